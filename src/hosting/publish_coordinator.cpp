/*
 * Takes an inspected build through project, deployment, uploads and activation, strictly in that
 * order, since each step needs an id or a result from the one before. publish() drives the steps
 * as coroutines that share one Run, and a step reports failure by returning a Failure. Two tokens
 * steer stopping: the run's token ends everything, while the uploads' token stops only the
 * workers. The created project is remembered between runs, so a retry reuses it.
 */
#include "publish_coordinator.h"

#include "hosted_path_rules.h"

#include "foundation/private_folder.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using Failure = PublishCoordinator::Failure;

// One file as read for its upload: its bytes, or why they can't be sent.
struct ReadFile
{
    // Meant to be sent only when refusal is empty; the refusing paths leave it empty.
    QByteArray bytes;
    std::optional<Failure::Kind> refusal;
};

// Reads the file an entry names, only inside the build's folder and never through a link, and
// checks its digest against the manifest. Read whole rather than mapped: an agent rebuilding
// the folder may truncate a mapped file under the reader. Runs on the thread pool.
ReadFile readChecked(const QString &root, const HostedManifestEntry &entry)
{
    // Tested before the disk is touched, so a path that breaks the hosting rules never becomes a
    // location.
    if (hostedPathProblem(entry.path))
        return {{}, Failure::Kind::Unreadable};
    const QString base = QFileInfo(root).canonicalFilePath();
    const QString location = QDir(root).filePath(entry.path);
    const QFileInfo info(location);
    // A deleted file has an empty canonical path, fails the prefix test and so counts as changed,
    // not unreadable. The added slash keeps a sibling out: "/tmp/site-old/a" doesn't start with
    // "/tmp/site/".
    if (base.isEmpty() || info.isSymLink() || !info.canonicalFilePath().startsWith(base + u'/'))
        return {{}, Failure::Kind::ChangedDuringPublish};
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, Failure::Kind::Unreadable};
    QByteArray bytes = file.readAll();
    // readAll() can return part of a file when reading fails, so the error state is checked before
    // the bytes are used.
    if (file.error() != QFileDevice::NoError)
        return {{}, Failure::Kind::Unreadable};
    const QString digest
        = hostedHexDigest(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    // Catches a file edited since the inspection, whose bytes would no longer match the manifest
    // sent to the server.
    if (digest != entry.sha256)
        return {{}, Failure::Kind::ChangedDuringPublish};
    return {std::move(bytes), std::nullopt};
}

// Both code and message must match, because "invalid_state" also arrives with "expired", which
// message() treats as a failure.
bool isAlreadyUploaded(const APIError &error)
{
    return error.kind() == APIError::Kind::Server && error.code() == QLatin1String("invalid_state")
        && error.message() == QLatin1String("already_uploaded");
}

// The failures worth sending again. Any other answer from the server ends the upload at once.
bool isNetworkFailure(const APIError &error)
{
    return error.kind() == APIError::Kind::Offline
        || (error.kind() == APIError::Kind::Server && error.code() == QLatin1String("transport"));
}

Failure serverFailure(APIError error)
{
    return Failure {Failure::Kind::Server, std::move(error), {}};
}

} // namespace

// State of one publish, held by shared pointer so that the coroutines can finish with it even
// after the coordinator is gone. The counters have no lock: only the coroutines change them, not
// the pool jobs.
struct PublishCoordinator::Run
{
    InspectedBuild build;
    Target target;
    std::optional<QString> originWorkspaceId;
    QString projectId;
    QString deploymentId;
    // The run's own token (cancel()) and the uploads' (also cut when one upload fails).
    TallowinKit::CancellationToken token;
    TallowinKit::CancellationToken uploads;
    qsizetype next = 0;
    int done = 0;
    std::optional<Failure> firstFailure;
};

// Runs when the last shared owner lets go, on that owner's thread. Copying is disabled, so two
// objects can't both delete one folder.
HostedScratchFolder::~HostedScratchFolder()
{
    removeFolderTree(m_path);
}

PublishCoordinator::PublishCoordinator(HostedProjectsServicing &service,
                                       TallowinKit::Sleeper &sleeper,
                                       std::optional<Created> created,
                                       std::shared_ptr<HostedScratchFolder> scratch,
                                       QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_sleeper(sleeper)
    , m_created(std::move(created))
    , m_scratch(std::move(scratch))
{ }

// Signals a run still going to stop. Its coroutines see the cleared QPointer and no longer set
// this object's state.
PublishCoordinator::~PublishCoordinator()
{
    if (m_runToken)
        m_runToken->cancel();
}

// Only signals. The phase stays busy until publish() resumes and sets it to idle, and a publish()
// called in between does nothing.
void PublishCoordinator::cancel()
{
    if (m_runToken)
        m_runToken->cancel();
}

QCoro::Task<> PublishCoordinator::publish(InspectedBuild build, Target target,
                                          std::optional<QString> originWorkspaceId)
{
    if (!build.problems.isEmpty() || m_phase.isBusy())
        co_return;
    auto run = std::make_shared<Run>();
    run->build = std::move(build);
    run->target = std::move(target);
    run->originWorkspaceId = std::move(originWorkspaceId);
    run->token = TallowinKit::Cancellation::create();
    run->uploads = TallowinKit::Cancellation::create();
    // The link goes one way. Cancelling the run cuts the uploads, but a failed upload cuts only
    // the uploads, so the run ends as failed and not as cancelled.
    run->token->onCancel([uploads = run->uploads] { uploads->cancel(); });
    m_runToken = run->token;
    setPhase(Phase::of(Phase::Kind::Preparing));

    // The coordinator can be deleted during any wait, so self is tested before members are used
    // for the next step.
    QPointer<PublishCoordinator> self = this;
    std::optional<Failure> failure = co_await settleProject(run);
    if (self && !failure && !run->token->isCancelled()) {
        const QList<HostedManifestEntry> manifest = run->build.entries;
        APIResult<HostedStartDeploymentDTO> started = co_await m_service.startDeployment(
            run->projectId, manifest, run->build.runsPageCode, run->token);
        if (!started)
            failure = serverFailure(started.error());
        else
            run->deploymentId = started.value().deploymentId;
    }
    if (self && !failure && !run->token->isCancelled()) {
        setPhase(Phase::uploading(0, int(run->build.entries.size())));
        failure = co_await uploadAll(run);
    }
    if (self && !failure && !run->token->isCancelled()) {
        setPhase(Phase::of(Phase::Kind::Activating));
        failure = co_await activate(run);
    }
    if (!self)
        co_return;
    if (m_runToken == run->token)
        m_runToken.reset();
    // Tested before the failure, because calls cut short by cancel() come back as failures too and
    // would otherwise show an error line.
    if (run->token->isCancelled()) {
        // Cut short by cancel(): nothing went live and nothing is said.
        setPhase(Phase::idle());
        co_return;
    }
    if (failure) {
        setPhase(Phase::failed(message(*failure)));
        co_return;
    }
    // Set by activate() on the only path that gets here without a failure.
    const Outcome outcome = *m_outcome;
    setPhase(Phase::published(outcome.url, outcome.projectId));
    Q_EMIT published(outcome);
}

QCoro::Task<std::optional<PublishCoordinator::Failure>>
PublishCoordinator::settleProject(std::shared_ptr<Run> run)
{
    QPointer<PublishCoordinator> self = this;
    const Target &target = run->target;
    // An existing project needs no call here; its id is enough for the steps that follow.
    if (target.id) {
        run->projectId = *target.id;
        co_return std::nullopt;
    }
    if (!m_created) {
        APIResult<HostedProjectDTO> made = co_await m_service.create(
            target.name, target.visibility, run->originWorkspaceId, run->token);
        if (!made)
            co_return serverFailure(made.error());
        // Remembered as soon as the project exists, so that if a later step fails the next attempt
        // doesn't create a second one.
        if (self)
            m_created = Created {made.value().id, target.name, target.visibility};
        run->projectId = made.value().id;
        co_return std::nullopt;
    }
    // An earlier attempt made the project: it takes this attempt's name and visibility.
    const Created earlier = *m_created;
    if (earlier.name != target.name) {
        APIResult<HostedProjectDTO> renamed
            = co_await m_service.rename(earlier.id, target.name, run->token);
        if (!renamed)
            co_return serverFailure(renamed.error());
    }
    if (earlier.visibility != target.visibility) {
        APIResult<HostedProjectDTO> changed
            = co_await m_service.setVisibility(earlier.id, target.visibility, run->token);
        if (!changed)
            co_return serverFailure(changed.error());
    }
    if (self)
        m_created = Created {earlier.id, target.name, target.visibility};
    run->projectId = earlier.id;
    co_return std::nullopt;
}

QCoro::Task<std::optional<PublishCoordinator::Failure>>
PublishCoordinator::uploadAll(std::shared_ptr<Run> run)
{
    // Each worker takes the next entry when its last one was accepted, so at most four are in
    // flight and a new one starts only as one finishes.
    std::vector<QCoro::Task<>> workers;
    // A build of two files gets two workers, one of fifty gets four. QCoro tasks start when
    // called, so the workers already run side by side while the loop below waits for them in turn.
    const qsizetype count = std::min<qsizetype>(uploadsInFlight, run->build.entries.size());
    for (qsizetype i = 0; i < count; ++i)
        workers.push_back(uploadWorker(run));
    // All workers are awaited even after a failure, so none is still sending when the run ends.
    for (QCoro::Task<> &worker : workers)
        co_await worker;
    co_return run->firstFailure;
}

QCoro::Task<> PublishCoordinator::uploadWorker(std::shared_ptr<Run> run)
{
    QPointer<PublishCoordinator> self = this;
    while (run->next < run->build.entries.size() && !run->uploads->isCancelled()) {
        // The index moves on before the first wait, so two workers never take the same entry.
        const HostedManifestEntry entry = run->build.entries.at(run->next++);
        std::optional<Failure> failure = co_await uploadOne(run, entry);
        if (!self)
            co_return;
        if (failure) {
            // Only the first real failure is kept. Once the uploads are cancelled, the errors of
            // the other workers are mere results of that.
            if (!run->firstFailure && !run->uploads->isCancelled())
                run->firstFailure = std::move(failure);
            // The others stop too; the run waits for them to end.
            run->uploads->cancel();
            co_return;
        }
        ++run->done;
        setPhase(Phase::uploading(run->done, int(run->build.entries.size())));
    }
}

QCoro::Task<std::optional<PublishCoordinator::Failure>>
PublishCoordinator::uploadOne(std::shared_ptr<Run> run, HostedManifestEntry entry)
{
    const QString root = run->build.root;
    // Reading and hashing run on the pool; the coroutine picks up with the result.
    const ReadFile read = co_await QtConcurrent::run(readChecked, root, entry);
    if (read.refusal)
        co_return Failure {*read.refusal, std::nullopt, entry.path};
    TallowinKit::Sleeper &sleeper = m_sleeper;
    HostedProjectsServicing &service = m_service;
    for (int attempt = 0;; ++attempt) {
        // The same bytes on every send: the file is read and hashed once.
        APIResult<HostedUploadDTO> sent = co_await service.uploadFile(
            run->projectId, run->deploymentId, entry.path, read.bytes, run->uploads);
        // An earlier send may have arrived though its answer was lost; the server then says the
        // file is already there, which counts as accepted.
        if (sent || isAlreadyUploaded(sent.error()))
            co_return std::nullopt;
        // With three sends, attempts 0 and 1 wait 800 × 1 and 800 × 2 ms before the next one; a
        // network failure on attempt 2 is returned.
        if (!isNetworkFailure(sent.error()) || attempt == sendsPerFile - 1)
            co_return serverFailure(sent.error());
        const bool waited = co_await sleeper.sleep(retryStep * (attempt + 1), run->uploads);
        // The wait was cut short by the uploads' token, so no further send is made.
        if (!waited)
            co_return serverFailure(APIError::cancelled());
    }
}

QCoro::Task<std::optional<PublishCoordinator::Failure>>
PublishCoordinator::activate(std::shared_ptr<Run> run)
{
    QPointer<PublishCoordinator> self = this;
    APIResult<HostedActivateDTO> activated
        = co_await m_service.activate(run->projectId, run->deploymentId, run->token);
    if (!activated)
        co_return serverFailure(activated.error());
    // Strict parsing rejects a malformed address instead of repairing it. An empty one is invalid
    // as well and takes the same fallback.
    QUrl url(activated.value().url, QUrl::StrictMode);
    if (!url.isValid()) {
        // The deployment is live; only its link is unreadable. The project says it again.
        APIResult<HostedProjectDTO> project
            = co_await m_service.project(run->projectId, run->token);
        // A failed call or a project without an address gives an empty URL, which the next check
        // turns into LinkUnreadable.
        url = project && project.value().url ? QUrl(*project.value().url, QUrl::StrictMode)
                                             : QUrl();
        if (!url.isValid())
            co_return Failure {Failure::Kind::LinkUnreadable, std::nullopt, {}};
    }
    // Written only on success, so a failed run leaves the outcome of an earlier one in place.
    if (self)
        m_outcome = Outcome {run->projectId, activated.value().activeDeploymentId, url,
                             run->target.name, run->target.visibility};
    co_return std::nullopt;
}

void PublishCoordinator::setPhase(Phase phase)
{
    // Listeners hear only of real changes, and the new phase is stored before the signal so they
    // read the current value.
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

QString PublishCoordinator::message(const Failure &failure)
{
    switch (failure.kind) {
    case Failure::Kind::ChangedDuringPublish:
        return failure.path
            + QStringLiteral(" changed while publishing. Nothing went live; publish again.");
    case Failure::Kind::LinkUnreadable:
        return QStringLiteral("It went live, but its link couldn't be read.");
    // Unreadable files, server failures without an error and codes not matched below all leave the
    // switch for the general line at the end.
    case Failure::Kind::Unreadable:
        break;
    case Failure::Kind::Server: {
        if (!failure.error)
            break;
        const APIError &error = *failure.error;
        const auto code = [&](const char *name) {
            return error.kind() == APIError::Kind::Server && error.code() == QLatin1String(name);
        };
        if (error.kind() == APIError::Kind::RateLimited)
            return QStringLiteral(
                "You've reached a publishing limit. Nothing went live; try again later.");
        if (code("transport") || error.kind() == APIError::Kind::Offline)
            return QStringLiteral("Couldn't reach Tallowin. Nothing went live.");
        if (code("invalid_manifest"))
            return QStringLiteral("Some files can't be published. Nothing went live.");
        if (code("invalid_state") && error.message() == QLatin1String("expired"))
            return QStringLiteral("The upload took too long. Nothing went live; publish again.");
        break;
    }
    }
    return QStringLiteral("Publishing didn't finish. Nothing went live.");
}
