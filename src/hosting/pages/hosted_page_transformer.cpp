/*
 * Follows a page's references outward from the entry, takes the files they name into one State,
 * then rewrites their text to match the names they are published under. Run does this in two
 * passes: collect() must end before the output names are read, since a file may refer to one taken
 * in later. Both passes call classify() with the same arguments, so a reference resolves alike in
 * each. What can't be taken in goes into the report instead of stopping the run. Local paths not
 * found come back in Output::missing, which transformFetchingMissing() fetches before running
 * transform() again from the start.
 */
#include "hosting/pages/hosted_page_transformer.h"

#include "hosting/hosted_path_rules.h"
#include "hosting/pages/hosted_page_classification.h"
#include "hosting/pages/hosted_page_paths.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>

namespace HostedPageTransformer {
namespace {

using HostedPageScanner::Reference;
using HostedPageScanner::Scan;
using List = State::List;

const QString hiddenMessage = QStringLiteral("Hidden, not published");
const QString notFoundMessage = QStringLiteral("Not found next to this page");
const QString wrongKindMessage = QStringLiteral("This kind of file isn't published with a page");
const QString overLimitMessage = QStringLiteral("Over what one page can publish");
const QString outsideFolderMessage = QStringLiteral("Outside the page's folder");

// What collect() learned about one file, kept for rewritten(). A stylesheet fills only
// scan.references; html tells the second pass whether to escape new text for an attribute and to
// run adaptPage().
struct ScannedFile
{
    Scan scan;
    bool html = false;
};

// True when a part of the path, folder or file, starts with a dot: both ".git/config" and
// "assets/.env" match, "assets/a.b.css" doesn't.
bool hasHiddenComponent(const QString &path)
{
    const QStringList components = path.split(u'/');
    return std::any_of(components.begin(), components.end(),
                       [](const QString &component) { return component.startsWith(u'.'); });
}

// The host to show to a reader. A URL can lack one, and then the generic words stand in so the
// sentence around it still reads.
QString hostOrAnotherSite(const QUrl &url)
{
    const QString host = url.host();
    return host.isEmpty() ? QStringLiteral("another site") : host;
}

// Builds the HTML that takes an outside frame's place. The address and the host are both escaped
// for a double-quoted attribute. The host also lands in element text, so a "<" in it is replaced
// as well.
QString frameLink(const QUrl &url)
{
    const auto escaped
        = [](const QString &text) { return HostedPageScanner::escapeForAttribute(text, '"'); };
    return QStringLiteral("<a href=\"") + escaped(addressKey(url))
        + QStringLiteral("\" target=\"_blank\" rel=\"noopener noreferrer\" style=\"display:inline-"
                         "block;padding:12px 16px;border:1px solid currentColor;border-radius:"
                         "8px;text-decoration:none\">Open ")
        + escaped(hostOrAnotherSite(url)).replace(u'<', QStringLiteral("&lt;"))
        + QStringLiteral(" \u2197</a>");
}

// One run: the state, the scans and what the collect pass found.
class Run
{
public:
    // Takes in the entry without asking the source or canAdd(), so it is there even under the
    // tightest limits. The source and the copies are kept by reference and must outlive the run.
    Run(const QString &entry, const QByteArray &html, const Source &source, const Limits &limits,
        const QHash<QString, Copy> &copies)
        : m_state(entry, limits)
        , m_source(source)
        , m_copies(copies)
    {
        m_state.add(entry, html, std::nullopt);
        m_queue.push_back(entry);
    }

    // Runs both passes and hands over the result. It adds notes to the report as it goes, so call
    // it once per Run.
    Output finish()
    {
        collect();
        // Names are settled only now, when the set of files is complete; rewriting a file earlier
        // could miss the name of one still in the queue.
        const QHash<QString, QString> names = m_state.outputPaths();
        QList<HostedPagePackager::Package::File> files;
        for (const QString &path : m_state.order)
            files.append({names.value(path), rewritten(path, names)});
        noteTakenIn(names);
        for (const QString &key : m_outsideAddresses) {
            if (!m_state.vendor.contains(key))
                m_state.report.downloadable.append(key);
        }
        return Output {files, m_state.report, m_missing};
    }

private:
    // The address a copied outside file came from, or none for a local file. classify() gets it so
    // that references inside the copy are judged against that address.
    std::optional<QUrl> originOf(const QString &path) const
    {
        const auto found = m_state.origin.constFind(path);
        return found == m_state.origin.cend() ? std::nullopt : std::optional<QUrl>(*found);
    }

    // First pass: a first-in, first-out queue, so files the entry names directly are taken before
    // those named by them. That decides which files get in when the limits run out.
    void collect()
    {
        while (!m_queue.empty()) {
            const QString path = m_queue.front();
            m_queue.pop_front();
            const QByteArray bytes = m_state.data.value(path);
            // Done before the kind check, so calls in a script file are noted even if its kind is
            // Other and nothing more is scanned.
            if (hostedMimeType(path) == u"text/javascript")
                m_state.noteScriptCalls(QString::fromUtf8(bytes));
            // A file of another kind gets no entry in m_scans, which is how rewritten() knows to
            // return its bytes unchanged.
            const ContentKind kind = contentKind(path);
            if (kind == ContentKind::Other)
                continue;
            ScannedFile scanned;
            scanned.html = kind == ContentKind::Html;
            if (scanned.html)
                scanned.scan = HostedPageScanner::scan(bytes);
            else
                scanned.scan.references
                    = HostedPageScanner::cssReferences(bytes, 0, bytes.size(), std::nullopt);
            // Inline scripts are cut out of the page by byte range and noted like script files.
            for (const auto &range : scanned.scan.scripts)
                m_state.noteScriptCalls(QString::fromUtf8(bytes.mid(range.start, range.length())));
            const std::optional<QUrl> origin = originOf(path);
            for (const Reference &reference : scanned.scan.references)
                take(reference, classify(reference, path, m_state.entryDir, origin));
            m_scans.insert(path, scanned);
        }
    }

    // Sends a classified reference to its handling. An ignored one leaves no trace in the report.
    void take(const Reference &reference, const Target &target)
    {
        switch (target.which) {
        case Target::Case::WontWork:
            m_state.note(List::WontWork, reference.value, target.message);
            return;
        case Target::Case::Local:
            takeLocal(reference, target.candidates);
            return;
        case Target::Case::Outside:
            takeOutside(target.url);
            return;
        case Target::Case::OutsideRoot:
            m_state.note(List::LeftOut, reference.value, outsideFolderMessage);
            return;
        case Target::Case::Ignore:
            return;
        }
    }

    // Takes in the file a local reference names, trying its candidates in order. It needs at least
    // one candidate, because the hidden check reads the first.
    void takeLocal(const Reference &reference, const QStringList &candidates)
    {
        // A file already taken in is not queued again, which also ends loops such as two
        // stylesheets importing each other.
        for (const QString &candidate : candidates) {
            if (m_state.data.contains(candidate))
                return;
        }
        // Checked before any read, and the path isn't added to m_missing, so a hidden file is
        // neither read here nor fetched later.
        if (hasHiddenComponent(candidates.first())) {
            m_state.note(List::LeftOut, reference.value, hiddenMessage);
            return;
        }
        // The first candidate that can be read settles the matter. If it is refused for its kind
        // or the limits, later candidates aren't tried and nothing counts as missing.
        for (const QString &candidate : candidates) {
            const std::optional<QByteArray> bytes = m_source.read(candidate);
            if (!bytes)
                continue;
            if (!isHostedPageFileType(candidate))
                m_state.note(List::LeftOut, reference.value, wrongKindMessage);
            else if (!m_state.canAdd(*bytes))
                m_state.note(List::LeftOut, reference.value, overLimitMessage);
            else {
                m_state.add(candidate, *bytes, std::nullopt);
                m_queue.push_back(candidate);
            }
            return;
        }
        // All the candidates are listed, since any of them could satisfy the reference once
        // fetched. Repeated references add them again; transform() drops the repeats.
        m_missing.append(candidates);
        m_state.note(List::LeftOut, reference.value, notFoundMessage);
    }

    // Takes in the copy held for an outside address, or lists the address as one that could be
    // downloaded. A copy over the limits is reported as left out and doesn't join that list.
    void takeOutside(const QUrl &url)
    {
        const QString key = addressKey(url);
        if (m_state.vendor.contains(key))
            return;
        const auto copy = m_copies.constFind(key);
        if (copy == m_copies.cend()) {
            // Several references can share an address; it is listed once, though the note below is
            // made for each.
            if (!m_outsideAddresses.contains(key))
                m_outsideAddresses.append(key);
            m_state.note(List::WontWork, key, otherSiteMessage);
            return;
        }
        const QString path = vendorPath(url, copy->data, copy->ext);
        // Two addresses serving the same bytes share one copy.
        if (m_state.data.contains(path)) {
            m_state.vendor.insert(key, path);
            return;
        }
        if (!m_state.canAdd(copy->data)) {
            m_state.note(List::LeftOut, key, overLimitMessage);
            return;
        }
        // The file, its vendor entry and its place in the queue go together: replacement() finds
        // the new name through the vendor entry, and the queue gets the copy's own references
        // scanned.
        m_state.add(path, copy->data, url);
        m_state.vendor.insert(key, path);
        m_queue.push_back(path);
    }

    // The new text of a reference in the file published at `outputPath`, or none.
    std::optional<QString> replacement(const Reference &reference, const Target &target,
                                       const QString &outputPath,
                                       const QHash<QString, QString> &names) const
    {
        if (target.which == Target::Case::Outside) {
            const auto vendored = m_state.vendor.constFind(addressKey(target.url));
            if (vendored == m_state.vendor.cend())
                return std::nullopt;
            return HostedPagePaths::relativeURL(outputPath, names.value(*vendored));
        }
        if (target.which != Target::Case::Local)
            return std::nullopt;
        // Finds which candidate was taken in. None means the reference was left out, so its text
        // stays as written.
        const auto taken = std::find_if(
            target.candidates.begin(), target.candidates.end(),
            [&](const QString &candidate) { return m_state.data.contains(candidate); });
        if (taken == target.candidates.end())
            return std::nullopt;
        const QString published = names.value(*taken);
        const auto [pathPart, suffix] = HostedPagePaths::splitSuffix(reference.value.trimmed());
        // If the reference as written already leads to the published file from the new location,
        // it is left alone, which keeps edits and the "Links updated" note to real changes.
        if (HostedPagePaths::candidates(pathPart, outputPath).contains(published))
            return std::nullopt;
        return HostedPagePaths::relativeURL(outputPath, published) + suffix;
    }

    // Second pass for one file: classifies its references again and applies the resulting edits to
    // the original bytes. Byte ranges from the scan refer to those bytes, so edits are gathered
    // first and applied together.
    QByteArray rewritten(const QString &path, const QHash<QString, QString> &names)
    {
        const QByteArray bytes = m_state.data.value(path);
        const auto scanned = m_scans.constFind(path);
        if (scanned == m_scans.cend())
            return bytes;
        const QString outputPath = names.value(path);
        const std::optional<QUrl> origin = originOf(path);
        const Scan &scan = scanned->scan;
        QList<Edit> edits;
        for (const Reference &reference : scan.references) {
            const Target target = classify(reference, path, m_state.entryDir, origin);
            std::optional<QString> text = replacement(reference, target, outputPath, names);
            if (!text)
                continue;
            if (scanned->html)
                text = HostedPageScanner::escapeForAttribute(*text, reference.quote);
            edits.append(Edit {reference.range, *text});
        }
        // Tested before adaptPage() adds its own edits, so removing a base tag or linking a frame
        // doesn't by itself count as updated links.
        if (path == m_state.entry && !edits.isEmpty())
            m_state.note(List::Adapted, QStringLiteral("index.html"),
                         QStringLiteral("Links updated so it opens online"));
        if (scanned->html)
            adaptPage(scan, outputPath, origin, edits);
        return applyEdits(edits, bytes);
    }

    // Reports what behaves differently online and passes the edits through adaptedPageEdits().
    // Forms and file inputs only add notes; base tags and frames change the page.
    void adaptPage(const Scan &scan, const QString &outputPath, const std::optional<QUrl> &origin,
                   QList<Edit> &edits)
    {
        if (scan.forms > 0)
            m_state.note(List::Adapted, outputPath,
                         QStringLiteral("Forms on this page send their answers to you"));
        if (scan.fileInputs > 0)
            m_state.note(List::WontWork, outputPath,
                         QStringLiteral("Files can't be sent with a form online"));
        int linked = 0;
        edits = adaptedPageEdits(scan, std::move(edits), origin, &linked);
        if (!scan.baseTags.isEmpty())
            m_state.note(List::Adapted, outputPath,
                         QStringLiteral("A base address was removed so links open online"));
        if (linked > 0)
            m_state.note(List::Adapted, outputPath,
                         QStringLiteral("An embedded page became a link that opens it"));
    }

    // Adds a note for each file taken in besides the entry. An outside origin is tested first, so
    // a copy is described by its host; of the local files, one whose final name differs from
    // outputPath() is reported as renamed.
    void noteTakenIn(const QHash<QString, QString> &names)
    {
        for (const QString &path : m_state.order) {
            if (path == m_state.entry)
                continue;
            const QString published = names.value(path);
            if (const std::optional<QUrl> origin = originOf(path))
                m_state.note(List::Adapted, published,
                             QStringLiteral("A copy from ") + hostOrAnotherSite(*origin));
            else if (published == m_state.outputPath(path))
                m_state.note(List::Adapted, published, QStringLiteral("Published with this page"));
            else
                m_state.note(List::Adapted, published,
                             QStringLiteral("Renamed so it can be published"));
        }
    }

    State m_state;
    const Source &m_source;
    const QHash<QString, Copy> &m_copies;
    std::deque<QString> m_queue;
    QHash<QString, ScannedFile> m_scans;
    // Keys of outside addresses that had no copy, in first-seen order; finish() turns them into
    // the report's downloadable list.
    QStringList m_outsideAddresses;
    QStringList m_missing;
};

// Keeps the first of each path and the order, which is the order transformFetchingMissing()
// fetches in.
QStringList withoutRepeats(const QStringList &paths)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &path : paths) {
        if (!seen.contains(path)) {
            seen.insert(path);
            out.append(path);
        }
    }
    return out;
}

} // namespace

// The result isn't sorted by position: replacements are appended after the edits they didn't
// displace. The count is added to linkedFrames, so the caller sets it to zero first.
QList<Edit> adaptedPageEdits(const HostedPageScanner::Scan &scan, QList<Edit> edits,
                             const std::optional<QUrl> &origin, int *linkedFrames)
{
    // A replaced range takes the edits that start inside it (a base tag's own style address,
    // a frame's source and whatever it encloses).
    const auto replace = [&](const HostedPageScanner::ByteRange &range, const QString &text) {
        // The range is half open. For a tag at 100 to 160, edits starting at 100 and 120 go and
        // one starting at 160 stays.
        edits.removeIf([&](const Edit &edit) {
            return edit.range.start >= range.start && edit.range.start < range.end;
        });
        edits.append(Edit {range, text});
    };
    // An empty replacement deletes the tag.
    for (const auto &base : scan.baseTags)
        replace(base, QString());
    std::optional<HostedPageScanner::ByteRange> replaced;
    for (const auto &frame : scan.frames) {
        // A frame inside one already turned into a link goes with that replacement.
        if (replaced && frame.range.start >= replaced->start && frame.range.start < replaced->end)
            continue;
        // A frame without such a URL stays and isn't recorded as replaced, so an outside frame
        // nested in it can still become a link.
        const std::optional<QUrl> url = frameURL(frame.src, origin);
        if (!url)
            continue;
        replace(frame.range, frameLink(*url));
        replaced = frame.range;
        if (linkedFrames)
            ++*linkedFrames;
    }
    return edits;
}

Layered::Layered(const Source &primary, QHash<QString, QByteArray> extra)
    : m_primary(primary)
    , m_extra(std::move(extra))
{ }

std::optional<QByteArray> Layered::read(const QString &path) const
{
    // The primary wins when both have the path; the extra bytes only fill gaps.
    if (std::optional<QByteArray> bytes = m_primary.read(path))
        return bytes;
    const auto found = m_extra.constFind(path);
    return found == m_extra.cend() ? std::nullopt : std::optional<QByteArray>(*found);
}

Output transform(const QString &entry, const QByteArray &html, const Source &source,
                 const Limits &limits, const QHash<QString, Copy> &copies)
{
    // An entry path that can't be normalised falls back to "index.html", so the run still has a
    // usable key for the entry.
    const QString entryPath
        = HostedPagePaths::normalized(entry).value_or(QStringLiteral("index.html"));
    Output output = Run(entryPath, html, source, limits, copies).finish();
    output.missing = withoutRepeats(output.missing);
    return output;
}

// Arguments are taken by value because the coroutine uses them after it has suspended, when a
// caller's own variables may be gone.
QCoro::Task<Output> transformFetchingMissing(QString entry, QByteArray html,
                                             QHash<QString, QByteArray> files, Limits limits,
                                             QHash<QString, Copy> copies, Fetch fetch)
{
    const HostedPageMemorySource memory(std::move(files));
    QHash<QString, QByteArray> extra;
    const auto runOnPool = [&]() {
        // The job copies extra, so it works on the files fetched so far, while memory is shared by
        // reference and isn't changed.
        return QtConcurrent::run([entry, html, &memory, extra, limits, copies]() {
            return transform(entry, html, Layered(memory, extra), limits, copies);
        });
    };
    auto first = runOnPool();
    Output output = co_await first;
    // Each round can uncover one more level: the first run misses a stylesheet, the second scans
    // it and misses its image, the third has both. A maxFiles of 0 or 1 gives one re-run, 20 gives
    // up to 20.
    const qint64 rerunLimit = limits.maxFiles < 2 ? 1 : limits.maxFiles;
    QSet<QString> tried;
    for (qint64 reruns = 0; reruns < rerunLimit; ++reruns) {
        QStringList toFetch;
        // A path already tried is skipped even if it is still missing, so a failed fetch isn't
        // repeated and the loop can end early.
        for (const QString &path : output.missing) {
            if (!tried.contains(path))
                toFetch.append(path);
        }
        if (toFetch.isEmpty())
            co_return output;
        bool fetchedAny = false;
        for (const QString &path : toFetch) {
            tried.insert(path);
            auto fetching = fetch(path);
            const std::optional<QByteArray> bytes = co_await fetching;
            if (bytes) {
                extra.insert(path, *bytes);
                fetchedAny = true;
            }
        }
        // With nothing new, another run would give the same output.
        if (!fetchedAny)
            co_return output;
        auto again = runOnPool();
        output = co_await again;
    }
    // Reached at the re-run limit; the last output may still list missing paths that were never
    // tried.
    co_return output;
}

} // namespace HostedPageTransformer

HostedPageMemorySource::HostedPageMemorySource(QHash<QString, QByteArray> files)
    : m_files(std::move(files))
{ }

std::optional<QByteArray> HostedPageMemorySource::read(const QString &path) const
{
    const auto found = m_files.constFind(path);
    return found == m_files.cend() ? std::nullopt : std::optional<QByteArray>(*found);
}
