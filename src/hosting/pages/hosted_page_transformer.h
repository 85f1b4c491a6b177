#pragma once

#include "hosting/hosted_page_report.h"
#include "hosting/pages/hosted_page_packager.h"
#include "hosting/pages/hosted_page_state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Turns one local page (an HTML file and what it loads) into a self-contained set of files for
// a page project: the entry becomes "index.html", linked files are taken in and renamed where
// the hosting needs it, addresses that would no longer resolve are rewritten, base tags go,
// embedded outside pages become links, and the report says what changed and what won't work.
// Synchronous and pure over bytes (it reads only through its source); callers run it on a
// worker thread.
namespace HostedPageTransformer {

// Where a transform reads a page's files: a normalised path relative to the page's folder, to
// the bytes of a readable file there, or none.
class Source
{
public:
    virtual ~Source() = default;
    virtual std::optional<QByteArray> read(const QString &path) const = 0;
};

// The primary source's file, else the extra bytes (fetched for this publish). The primary
// must outlive it.
class Layered final : public Source
{
public:
    Layered(const Source &primary, QHash<QString, QByteArray> extra);
    std::optional<QByteArray> read(const QString &path) const override;

private:
    const Source &m_primary;
    QHash<QString, QByteArray> m_extra;
};

struct Output
{
    // In the order they were taken in, the entry first.
    QList<HostedPagePackager::Package::File> files;
    Report report;
    // Local paths looked for and not found, once each, in first-seen order.
    QStringList missing;
    bool operator==(const Output &) const = default;
};

Output transform(const QString &entry, const QByteArray &html, const Source &source,
                 const Limits &limits, const QHash<QString, Copy> &copies);

// A scanned page's edits with its base tags removed and each outside frame replaced by a link
// that opens it; the edits starting inside a replaced frame (nested frames among them) go with
// it. Counts the frames linked.
QList<Edit> adaptedPageEdits(const HostedPageScanner::Scan &scan, QList<Edit> edits,
                             const std::optional<QUrl> &origin, int *linkedFrames = nullptr);

// Fetches one missing path: its bytes, or none.
using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QString path)>;

// Transforms over the given files, then fetches the paths still missing one at a time and
// transforms again, until a batch brings nothing or the re-run limit (maxFiles, at least 1) is
// reached. Each transform runs on the thread pool.
QCoro::Task<Output> transformFetchingMissing(QString entry, QByteArray html,
                                             QHash<QString, QByteArray> files, Limits limits,
                                             QHash<QString, Copy> copies, Fetch fetch);

} // namespace HostedPageTransformer

// The page's files held in memory.
class HostedPageMemorySource final : public HostedPageTransformer::Source
{
public:
    explicit HostedPageMemorySource(QHash<QString, QByteArray> files);
    std::optional<QByteArray> read(const QString &path) const override;

private:
    QHash<QString, QByteArray> m_files;
};
