#pragma once

#include "hosting/build_output_inspector.h"
#include "hosting/pages/hosted_outside_download.h"
#include "hosting/pages/hosted_page_sources.h"
#include "hosting/pages/hosted_page_transformer.h"
#include "hosting/publish_coordinator.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace TallowinKit {
class Sleeper;
}

// Gets one HTML file ready to publish as a page project: the page is found in its author's
// working folder (by name and content) or gathered from sibling artifacts of the same tool, or
// taken alone; the transformed files are fitted to what one page may publish, written to a
// private scratch folder and inspected. The result carries the coordinator that publishes it
// and an action that prepares the page again with copies of the files it loads from other
// sites. Main thread; the disk search, the folder transform and the scratch build run on the
// thread pool.
namespace HostedPagePreparation {

// A rebuilt page and the scratch folder that holds it.
using Rebuilt = std::pair<InspectedBuild, std::shared_ptr<HostedScratchFolder>>;
// Prepares the page again with copies of its outside files; none when that fails.
using DownloadCopies = std::function<QCoro::Task<std::optional<Rebuilt>>()>;

// One prepared publish of a file. Copying it copies the build, the name and the existing
// project, and shares the coordinator and the action.
struct Prepared
{
    // New for every preparation: a new id is a new sheet.
    QUuid id;
    // The inspected scratch folder, marked as a page with the transform's report.
    InspectedBuild build;
    QString suggestedName;
    // The project this publish updates; none for a new project.
    std::optional<HostedProjectDTO> existing;
    // Holds the scratch folder and the service it publishes through.
    std::shared_ptr<PublishCoordinator> coordinator;
    DownloadCopies downloadCopies;
};

inline const QString unreadableText = QStringLiteral("Couldn't read this page.");
inline const QString notReadyText = QStringLiteral("Couldn't get this page ready.");
// Files beyond the page alone, when the gathered page breaks the page rules.
inline const QString overPageText = QStringLiteral("Over what one page can publish");
// Prefix of the scratch folders.
inline const QString scratchPrefix = QStringLiteral("hosted-page-");

// The sibling artifacts of the page and a way to fetch each one.
struct Siblings
{
    HostedPageArtifactFetcher fetcher;
    // The page's sibling candidates; the engine's listing over the workspace's files unless a
    // caller gives its own.
    std::function<QCoro::Task<QList<HostedPageSources::Candidate>>(
        QString pageObjectId, std::optional<QString> authorSource)>
        candidates;
};

// The engine's siblings of a page in the workspace: the other files of the first room that
// holds the page, written by the same tool, in the room's order; none without a source tag.
std::shared_ptr<const Siblings> workspaceSiblings(APIClient &api, QString workspaceId);

struct Inputs
{
    // The artifact's object id, the key of the remembered project.
    QString pageKey;
    QString filename;
    // The whole file; none on any failure.
    std::function<QCoro::Task<std::optional<QByteArray>>()> loadBytes;
    // The author agent's working folder on this computer.
    std::optional<QString> authorFolder;
    // The source tag of the tool that wrote the file.
    std::optional<QString> authorSource;
    // Present while the workspace and its client are known.
    std::shared_ptr<const Siblings> siblings;
    HostingLimitsDTO limits;
    // The coordinator publishes through it; kept alive as long as the coordinator.
    std::shared_ptr<HostedProjectsServicing> service;
    TallowinKit::Sleeper *sleeper = nullptr;
    // The project a publish would update, looked up once the scratch folder is built.
    std::function<std::optional<HostedProjectDTO>()> existing;
    // Called with the outcome each time the coordinator's publish goes live.
    std::function<void(const PublishCoordinator::Outcome &)> onPublished;
    // How copies of outside files are downloaded.
    HostedOutsideFiles::DownloadSetup downloads;
};

// The prepared publish, or the failure text to show.
QCoro::Task<std::variant<Prepared, QString>> prepare(Inputs inputs);

// What one page may publish: its file limit (1 without one) and the smaller byte limit.
HostedPageTransformer::Limits pageLimits(const HostingLimitsDTO &limits);

// The output when it meets the page rules or is a single file; otherwise the page alone as
// "index.html", every other file left out.
HostedPageTransformer::Output fitted(HostedPageTransformer::Output output, const QByteArray &page,
                                     const HostingLimitsDTO &limits);

// Writes the files into `folder` (each atomically, never outside it), then inspects it and
// marks the build as a page carrying `report`. The failure text when a file cannot be written
// or the folder cannot be inspected. Blocking.
std::variant<InspectedBuild, QString>
writeAndInspect(const QString &folder, const QList<HostedPagePackager::Package::File> &files,
                const HostedPageTransformer::Report &report, const HostingLimitsDTO &limits);

} // namespace HostedPagePreparation
