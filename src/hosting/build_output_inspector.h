#pragma once

#include "hosted_page_report.h"
#include "hosted_wire_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// A checked build folder: the manifest of what would be published, the findings that block
// publishing and the names quietly left out. A non-empty `problems` list means it can't be
// published as it is.
struct InspectedBuild
{
    struct Problem
    {
        // Relative to the root; empty for findings about the whole site.
        QString path;
        QString message;
        QString identity() const { return path + message; }
        bool operator==(const Problem &) const = default;
    };

    // The folder as passed in.
    QString root;
    // Sorted by path; empty when the walk stopped early.
    QList<HostedManifestEntry> entries;
    qint64 totalBytes = 0;
    // In the order they were met.
    QList<Problem> problems;
    // Sorted by path when the walk completed.
    QList<Problem> skipped;
    // Some page or script read holds "/_tw/data/v1", the hosted project-data path.
    bool usesProjectData = false;
    // The item cap or a hosting limit cut the walk off.
    bool stoppedEarly = false;
    // Set by the page-publishing flow for a folder it built from a page; sent as "page".
    bool runsPageCode = false;
    std::optional<HostedPageTransformer::Report> pageReport;

    bool operator==(const InspectedBuild &) const = default;
};

// Why a folder could not be inspected at all (it could not be listed, or a file read failed).
struct InspectionFailure
{
    QString message;
    bool operator==(const InspectionFailure &) const = default;
};

// Walks a build folder once, never following a link, applies the name, path and type rules,
// the case and composition clash check and the hosting limits, then hashes each candidate in
// 1 MiB chunks. Blocking: callers run it off the main thread.
class BuildOutputInspector
{
public:
    // Items visited at most before the walk gives up.
    static constexpr int itemCap = 20000;

    static std::variant<InspectedBuild, InspectionFailure>
    inspect(const QString &root, const std::optional<HostingLimitsDTO> &limits);
};

// Decimal megabytes: "%.1f MB" below 10, "%.0f MB" from 10 on.
QString formatMegabytes(qint64 bytes);
// A digest's bytes as two-digit lower-case hexadecimal strings, in order.
QStringList hexDigits(const QByteArray &digest);
// The digest as one text of lower-case hexadecimal digits.
QString hostedHexDigest(const QByteArray &digest);
// The cleaned path of a file below a root: with the root's path dropped from its front and "/"
// trimmed from both ends; the file's last component when it is not below the root.
QString relativePath(const QString &filePath, const QString &rootPath);
