#pragma once

#include "hosting/hosted_page_report.h"
#include "hosting/pages/hosted_page_scanner.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

// The bookkeeping of one page transform: the files taken in and the limits on them, where each
// lands in the published site, the report, and the splicing of rewritten addresses into bytes.
namespace HostedPageTransformer {

struct Limits
{
    // The most files one page may publish, the entry counted.
    qint64 maxFiles = 0;
    // The most bytes in total.
    qint64 maxBytes = 0;
};

// A downloaded copy of an outside file, with the extension (no dot) it is stored under.
struct Copy
{
    QByteArray data;
    QString ext;
    bool operator==(const Copy &) const = default;
};

// The bytes of `range` replaced by the UTF-8 bytes of `text`.
struct Edit
{
    HostedPageScanner::ByteRange range;
    QString text;
};

// The edits spliced from the last start backwards. Insertions at one offset all land, their texts
// in the given order and before a replacement starting there; of replacements with one start the
// first given lands. An edit outside the bytes, or overlapping one already placed, is dropped: a
// later splice would read stale offsets.
QByteArray applyEdits(const QList<Edit> &edits, const QByteArray &bytes);

class State
{
public:
    enum class List { Adapted, LeftOut, WontWork };

    State(const QString &entry, const Limits &limits);

    void add(const QString &path, const QByteArray &data, const std::optional<QUrl> &origin);
    // Whether one more file of these bytes stays within the limits.
    bool canAdd(const QByteArray &data) const;
    // Lists the item once in the whole report.
    void note(List list, const QString &path, const QString &message);
    // Reports each network origin a script calls.
    void noteScriptCalls(const QString &scriptText);

    // Where a file would publish before names are made unique.
    QString outputPath(const QString &path) const;
    // Every file's published path, unique after canonical composition and lower case.
    QHash<QString, QString> outputPaths() const;

    QString entry;
    QString entryDir;
    Limits limits;
    QHash<QString, QByteArray> data;
    QStringList order;
    QHash<QString, QUrl> origin;
    QHash<QString, QString> vendor;
    qint64 bytes = 0;
    Report report;
    QSet<std::pair<QString, QString>> noted;
};

} // namespace HostedPageTransformer
