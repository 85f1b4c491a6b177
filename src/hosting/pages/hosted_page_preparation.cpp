/*
 * Takes a page from its raw bytes to an inspected scratch folder with a coordinator ready to
 * publish it. `prepare` loads the bytes, gathers the page's files, builds the folder on the thread
 * pool and assembles the result, ending early with a text when loading or building fails. The
 * page's data sits in one shared constant object, which pool jobs read and the later download
 * action keeps using. That action downloads outside files, gathers the page again with the copies
 * and builds a new scratch folder instead of changing the first.
 */
#include "hosting/pages/hosted_page_preparation.h"

#include "hosting/hosted_path_rules.h"
#include "hosting/pages/hosted_page_packager.h"

#include "discussion/sender_attribution.h"
#include "foundation/private_folder.h"
#include "memory/artifacts/artifact_nav_store.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace HostedPagePreparation {
namespace {

using HostedPageTransformer::Copy;
using HostedPageTransformer::Output;
using HostedPageTransformer::Report;
using File = HostedPagePackager::Package::File;

// What a preparation knows of its page, kept for preparing it again.
struct Page
{
    QString pageKey;
    QString filename;
    // The bytes as loaded; each gathering starts from them again, never from an earlier output.
    QByteArray bytes;
    std::optional<QString> authorFolder;
    std::optional<QString> authorSource;
    // May be null; the page is then transformed alone unless it is found on disk.
    std::shared_ptr<const Siblings> siblings;
    HostingLimitsDTO limits;
    HostedOutsideFiles::DownloadSetup downloads;
};

// A finished task without bytes, which lets the lambda in `siblingFetch` return a task on both
// paths without being a coroutine itself.
QCoro::Task<std::optional<QByteArray>> noBytes()
{
    co_return std::nullopt;
}

// The lambdas below are made in plain functions: a lambda inside a coroutine that captures
// its parameters is miscompiled by the compiler we build with.

QFuture<std::optional<QString>> locateOnPool(QString filename, QString digest, QString folder)
{
    return QtConcurrent::run(
        [filename, digest, folder] { return HostedPageSources::locate(filename, digest, folder); });
}

QFuture<Output> transformInFolder(std::shared_ptr<const Page> page, QString root, QString entry,
                                  HostedPageTransformer::Limits limits, QHash<QString, Copy> copies)
{
    // Everything is captured by value and the page by shared pointer, so the job stays valid
    // whatever happens to the caller.
    return QtConcurrent::run([page, root, entry, limits, copies] {
        return HostedPageTransformer::transform(
            entry, page->bytes, HostedPageSources::Folder(root, page->limits.maxFileBytes), limits,
            copies);
    });
}

QFuture<Output> transformAlone(std::shared_ptr<const Page> page,
                               HostedPageTransformer::Limits limits, QHash<QString, Copy> copies)
{
    // The memory source is empty, so the page's own bytes and the given copies are all the
    // transform has to work with.
    return QtConcurrent::run([page, limits, copies] {
        return HostedPageTransformer::transform(page->filename, page->bytes,
                                                HostedPageMemorySource({}), limits, copies);
    });
}

// Fetches the one sibling named as the path's last component.
HostedPageTransformer::Fetch siblingFetch(std::shared_ptr<const Siblings> siblings,
                                          QList<HostedPageSources::Candidate> candidates)
{
    return [siblings, candidates](QString path) -> QCoro::Task<std::optional<QByteArray>> {
        const std::optional<HostedPageSources::Candidate> match
            = HostedPageSources::pick(path, candidates);
        if (!match)
            return noBytes();
        return siblings->fetcher.fetch(match->objectId);
    };
}

// Where the page is on disk, as (folder, path in it); none when it isn't there.
QCoro::Task<std::optional<std::pair<QString, QString>>> locatePage(std::shared_ptr<const Page> page)
{
    if (!page->authorFolder)
        co_return std::nullopt;
    // The digest is taken from the loaded bytes, so the search can tell this page from another
    // file of the same name.
    const QString digest
        = hostedHexDigest(QCryptographicHash::hash(page->bytes, QCryptographicHash::Sha256));
    const QString folder = *page->authorFolder;
    const std::optional<QString> found = co_await locateOnPool(page->filename, digest, folder);
    if (!found)
        co_return std::nullopt;
    co_return std::pair(folder, *found);
}

// The page's files from the first source that has them, fitted to the page rules.
QCoro::Task<Output> gather(std::shared_ptr<const Page> page, QHash<QString, Copy> copies)
{
    // The sources are tried in a fixed order: the author's folder, then the siblings, then the
    // page alone. Siblings are listed only when the page isn't on disk, and whichever branch ran,
    // its output passes through `fitted`.
    const HostedPageTransformer::Limits limits = pageLimits(page->limits);
    const std::optional<std::pair<QString, QString>> onDisk = co_await locatePage(page);
    Output output;
    if (onDisk) {
        output = co_await transformInFolder(page, onDisk->first, onDisk->second, limits, copies);
    } else if (page->siblings) {
        const QList<HostedPageSources::Candidate> candidates
            = co_await page->siblings->candidates(page->pageKey, page->authorSource);
        output = co_await HostedPageTransformer::transformFetchingMissing(
            page->filename, page->bytes, {}, limits, copies,
            siblingFetch(page->siblings, candidates));
    } else {
        output = co_await transformAlone(page, limits, copies);
    }
    co_return fitted(std::move(output), page->bytes, page->limits);
}

// A fresh private scratch folder holding the files, inspected.
std::variant<Rebuilt, QString> buildScratch(const QList<File> &files, const Report &report,
                                            const HostingLimitsDTO &limits)
{
    const std::optional<QString> folder = freshPrivateFolder(scratchPrefix);
    if (!folder)
        return notReadyText;
    // Made before the first file is written, so a failed build lets go of the folder's owner on
    // return, and a successful one hands it on with the result.
    auto scratch = std::make_shared<HostedScratchFolder>(*folder);
    std::variant<InspectedBuild, QString> built = writeAndInspect(*folder, files, report, limits);
    if (auto *text = std::get_if<QString>(&built))
        return *text;
    return Rebuilt {std::get<InspectedBuild>(std::move(built)), std::move(scratch)};
}

QFuture<std::variant<Rebuilt, QString>> buildScratchOffThread(QList<File> files, Report report,
                                                              HostingLimitsDTO limits)
{
    return QtConcurrent::run(
        [files, report, limits] { return buildScratch(files, report, limits); });
}

// The outside addresses that have neither a copy nor a refusal yet.
QStringList pendingCopies(const Output &output, const QHash<QString, Copy> &copies,
                          const QHash<QString, HostedOutsideFiles::Refusal> &refusals)
{
    // Leaving out refused addresses keeps the second round from asking for them again.
    QStringList pending;
    for (const QString &url : output.report.downloadable)
        if (!copies.contains(url) && !refusals.contains(url))
            pending.append(url);
    return pending;
}

QCoro::Task<std::optional<Rebuilt>> prepareWithCopies(std::shared_ptr<const Page> page,
                                                      Output output)
{
    QHash<QString, Copy> copies;
    QHash<QString, HostedOutsideFiles::Refusal> refusals;
    // Copies can reveal more outside files (a style sheet's images); a second round takes
    // those, and there is never a third.
    for (int round = 0; round < 2; ++round) {
        // The first round works from the output of the first preparation, so nothing is gathered
        // again when there is nothing to download. An output that `fitted` cut down to the page
        // alone lists no downloads, which also ends the loop.
        const QStringList pending = pendingCopies(output, copies, refusals);
        if (pending.isEmpty())
            break;
        const HostedOutsideFiles::Downloads fetched = co_await HostedOutsideFiles::download(
            pending, page->limits.maxFileBytes, page->downloads);
        for (auto it = fetched.copies.cbegin(); it != fetched.copies.cend(); ++it)
            copies.insert(it.key(), it.value());
        for (auto it = fetched.refusals.cbegin(); it != fetched.refusals.cend(); ++it)
            refusals.insert(it.key(), it.value());
        // Runs the whole gathering again from the original bytes with the copies of both rounds so
        // far. Addresses that appear only now are picked up by the next `pendingCopies`.
        output = co_await gather(page, copies);
    }
    // Done once after the loop, so the report carries the refusals of both rounds.
    const Report report = HostedOutsideFiles::annotate(output.report, refusals);
    std::variant<Rebuilt, QString> built
        = co_await buildScratchOffThread(output.files, report, page->limits);
    // The failure text is dropped here, as the action's result can only say that there is no
    // rebuilt page.
    if (std::holds_alternative<QString>(built))
        co_return std::nullopt;
    co_return std::get<Rebuilt>(std::move(built));
}

// The prepared publish around a built scratch folder.
Prepared assemble(const Inputs &inputs, const std::shared_ptr<const Page> &page, Output output,
                  Rebuilt rebuilt)
{
    std::optional<HostedProjectDTO> existing = inputs.existing ? inputs.existing() : std::nullopt;
    // The coordinator keeps its service for as long as it lives.
    const std::shared_ptr<HostedProjectsServicing> service = inputs.service;
    // The coordinator is given the service object rather than the shared pointer, so the deleter's
    // capture is what keeps the service alive; it is released only after `delete` has run. Both
    // `service` and `sleeper` are dereferenced here and must be set. The scratch folder moves in
    // as well, while the build in `rebuilt.first` stays for the result below.
    std::shared_ptr<PublishCoordinator> coordinator(
        new PublishCoordinator(*service, *inputs.sleeper, std::nullopt, std::move(rebuilt.second)),
        [service](PublishCoordinator *made) { delete made; });
    // The coordinator is also the connection's context, so the connection ends with it. The
    // handler is copied into the lambda because `inputs` doesn't outlive the preparation, and the
    // lambda holds no pointer to the coordinator that would keep it alive in a cycle.
    if (inputs.onPublished)
        QObject::connect(coordinator.get(), &PublishCoordinator::published, coordinator.get(),
                         [onPublished = inputs.onPublished](
                             const PublishCoordinator::Outcome &outcome) { onPublished(outcome); });
    // Captures the page and the output by value, so the action can run long after `prepare` has
    // returned, and more than once, each time from the same starting output. The lambda only calls
    // the coroutine, whose by-value parameters then live in its own frame.
    DownloadCopies downloadCopies = [page, output]() { return prepareWithCopies(page, output); };
    // The title is read from the original bytes, not from the transformed file.
    const QString name = HostedPagePackager::suggestedName(
        HostedPagePackager::title(QString::fromUtf8(page->bytes)), inputs.filename);
    return Prepared {QUuid::createUuid(), std::move(rebuilt.first), name,
                     std::move(existing), std::move(coordinator),   std::move(downloadCopies)};
}

// Accepts plain relative paths such as "img/a.png". An empty part is refused too, so "a//b" and
// "a/" fail like "a/../b", and a backslash is refused because Windows reads it as a separator.
bool staysInside(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(u'/')
        || path.contains(u'\\'))
        return false;
    const QStringList parts = path.split(u'/');
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.isEmpty() || part == u"." || part == u"..";
    });
}

} // namespace

HostedPageTransformer::Limits pageLimits(const HostingLimitsDTO &limits)
{
    // The page byte limit can only lower the site limit: 100 for the site and 25 for the page give
    // 25, and no page limit gives 100.
    return {.maxFiles = limits.maxPageFiles.value_or(1),
            .maxBytes
            = std::min(limits.maxSiteBytes, limits.maxPageBytes.value_or(limits.maxSiteBytes))};
}

Output fitted(Output output, const QByteArray &page, const HostingLimitsDTO &limits)
{
    QList<std::pair<QString, qint64>> sizes;
    for (const File &file : std::as_const(output.files))
        sizes.append({file.path, file.data.size()});
    // A single file passes even when it breaks the rules, since there is nothing left to cut.
    if (output.files.size() < 2
        || !hostedPageManifestProblem(sizes, limits.maxPageFiles, limits.maxPageBytes))
        return output;
    Output alone;
    // Takes the page's original bytes, because the transformed version may point at files that are
    // now left out.
    alone.files = HostedPagePackager::package(page).files;
    // Starts at 1 because the first file is taken to be the page itself, which stays.
    for (qsizetype i = 1; i < output.files.size(); ++i)
        alone.report.leftOut.append({output.files.at(i).path, overPageText});
    // Carried over because it still applies to the page alone. The rest of the old report is not
    // copied.
    alone.report.wontWork = output.report.wontWork;
    return alone;
}

std::variant<InspectedBuild, QString> writeAndInspect(const QString &folder,
                                                      const QList<File> &files,
                                                      const Report &report,
                                                      const HostingLimitsDTO &limits)
{
    // Cleaned first so that the prefix test below compares two paths in the same form.
    const QString root = QDir::cleanPath(folder);
    for (const File &file : files) {
        // A published path never leaves its folder; a path that would is a broken build.
        if (!staysInside(file.path))
            return notReadyText;
        const QString target = QDir::cleanPath(root + u'/' + file.path);
        // A second check on the final path. The added "/" matters: with the root "/tmp/x", the
        // path "/tmp/xy/a" must not pass.
        if (!target.startsWith(root + u'/'))
            return notReadyText;
        if (!QDir().mkpath(QFileInfo(target).path()))
            return notReadyText;
        // QSaveFile writes to a temporary file and renames it on commit, so a failure leaves no
        // partial file at the target. Files written earlier in the loop stay in the folder.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.data) != file.data.size()
            || !out.commit())
            return notReadyText;
    }
    // Runs after the last file is committed, so the inspection sees the complete folder.
    std::variant<InspectedBuild, InspectionFailure> inspected
        = BuildOutputInspector::inspect(root, limits);
    if (std::holds_alternative<InspectionFailure>(inspected))
        return notReadyText;
    InspectedBuild build = std::get<InspectedBuild>(std::move(inspected));
    // Set after the inspection because the inspector returns a fresh build, and these two values
    // come from the page's preparation rather than the folder.
    build.runsPageCode = true;
    build.pageReport = report;
    return build;
}

std::shared_ptr<const Siblings> workspaceSiblings(APIClient &api, QString workspaceId)
{
    auto siblings
        = std::make_shared<Siblings>(Siblings {HostedPageArtifactFetcher(api, workspaceId), {}});
    // The lambda keeps a plain pointer, so the client must outlive the returned siblings.
    APIClient *client = &api;
    // This lambda is a coroutine with captures, which live in the stored function and not in the
    // coroutine's frame. The siblings object must therefore exist until the task ends; `gather`
    // ensures that by holding the page, which shares ownership of it.
    siblings->candidates
        = [client, workspaceId](QString pageObjectId, std::optional<QString> authorSource)
        -> QCoro::Task<QList<HostedPageSources::Candidate>> {
        // Without a source tag no file could match, so the listing is never requested.
        if (!authorSource)
            co_return {};
        ArtifactNavStore store(*client, workspaceId);
        // Must finish before `groups` is read, since the store has just been created for this
        // call.
        co_await store.reload(pageObjectId);
        // Both tags are brought to canonical form before comparing, so different spellings of one
        // tool still match.
        const QString source = canonicalClientID(*authorSource);
        for (const ArtifactNav::Group &group : store.groups()) {
            const bool holdsPage = std::any_of(
                group.files.cbegin(), group.files.cend(),
                [&](const ArtifactNav::File &f) { return f.ref.objectId == pageObjectId; });
            if (!holdsPage)
                continue;
            QList<HostedPageSources::Candidate> found;
            // Skips the page itself and files without a source tag. The return after this loop
            // ends the search at the first group holding the page, even when no sibling was found
            // in it.
            for (const ArtifactNav::File &file : group.files)
                if (file.ref.objectId != pageObjectId && file.authorSource
                    && canonicalClientID(*file.authorSource) == source)
                    found.append(
                        HostedPageSources::Candidate {file.ref.objectId, file.ref.filename});
            co_return found;
        }
        co_return {};
    };
    return siblings;
}

QCoro::Task<std::variant<Prepared, QString>> prepare(Inputs inputs)
{
    // `inputs` is a by-value parameter, so the callback and all it captured stay alive while the
    // load is awaited.
    auto loading = inputs.loadBytes();
    const std::optional<QByteArray> bytes = co_await loading;
    if (!bytes)
        co_return unreadableText;
    // Constant from here on, which lets pool jobs and the download action share it without a lock.
    const auto page = std::make_shared<const Page>(
        Page {inputs.pageKey, inputs.filename, *bytes, inputs.authorFolder, inputs.authorSource,
              inputs.siblings, inputs.limits, inputs.downloads});
    // The first gathering has no copies; files from other sites come in only if the download
    // action is run later.
    QCoro::Task<Output> gathering = gather(page, {});
    Output output = co_await gathering;
    std::variant<Rebuilt, QString> built
        = co_await buildScratchOffThread(output.files, output.report, page->limits);
    if (auto *text = std::get_if<QString>(&built))
        co_return *text;
    Rebuilt rebuilt = std::get<Rebuilt>(std::move(built));

    // Reached only with a finished build, so no coordinator is created and no existing project is
    // looked up for a page that failed.
    co_return assemble(inputs, page, std::move(output), std::move(rebuilt));
}

} // namespace HostedPagePreparation
