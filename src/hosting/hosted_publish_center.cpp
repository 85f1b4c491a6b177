/*
 * Runs a publish request along one of two paths. consider() tests the request against the send
 * ledger and starts publishAutomatically(), which publishes with no window; present() starts
 * preparePanel(), which inspects the build and then hands over to a session and its panel. Both
 * read the build through inspect(), on the thread pool, and a publish that ran to its end is
 * settled in finish(). What is known per request sits in tables on the main thread; configure()
 * raises m_epoch when it clears them, and a coroutine that resumes under another epoch stops
 * without touching them.
 */
#include "hosted_publish_center.h"

#include "hosted_request_payloads.h"

#include "discussion/discussion_service.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using RequestState = HostedPublishCenter::RequestState;

const QString checkingText = QStringLiteral("Checking the build…");
const QString publishingText = QStringLiteral("Publishing…");
const QString notUpdatableText = QStringLiteral("That project can't be updated right now.");
const QString notYoursText
    = QStringLiteral("That project isn't one of yours, so there is nothing to update.");

// The test for the panel path: preparePanel() refuses a project in another state, while visibility
// plays no part.
bool isUpdatable(const HostedProjectDTO &project)
{
    return project.state == HostedProjectState::Active
        || project.state == HostedProjectState::Unpublished;
}

// Stricter than isUpdatable(), for updates made without the panel. It is applied twice, to the
// listed project in consider() and to the freshly fetched one in publishAutomatically(). An
// unpublished project passes isUpdatable() but not this, so it is left to the panel.
bool isPrivateAndActive(const HostedProjectDTO &project)
{
    return project.visibility == HostedVisibility::Private
        && project.state == HostedProjectState::Active;
}

// The folder check and the inspection, on the thread pool.
std::variant<InspectedBuild, HostedPublishCenter::ReadError>
readBuild(const QString &dir, const QString &workingFolder,
          const std::optional<HostingLimitsDTO> &limits)
{
    // The check comes first, and the inspector gets the path it returned rather than the request's
    // own text.
    const auto folder = HostedPublishCenter::checkedFolder(dir, workingFolder);
    if (const auto *refused = std::get_if<HostedPublishCenter::FolderError>(&folder))
        return *refused;
    auto inspected = BuildOutputInspector::inspect(std::get<QString>(folder), limits);
    if (auto *failure = std::get_if<InspectionFailure>(&inspected))
        return *failure;
    return std::get<InspectedBuild>(std::move(inspected));
}

} // namespace

HostedPublishCenter::HostedPublishCenter(Around around, QObject *parent)
    : QObject(parent)
    , m_around(std::move(around))
    , m_makePanel([](Session &) { return std::unique_ptr<Panel>(); })
{ }

HostedPublishCenter::~HostedPublishCenter() = default;

void HostedPublishCenter::setPanelMaker(PanelMaker maker)
{
    // Calling an empty std::function throws, so an empty maker is replaced by one that returns no
    // panel and preparePanel() can call it untested.
    m_makePanel = maker ? std::move(maker) : [](Session &) { return std::unique_ptr<Panel>(); };
}

void HostedPublishCenter::configure(APIClient *api, std::optional<QString> workspaceId)
{
    // A new client for the same workspace keeps everything. Otherwise the raised epoch makes
    // coroutines already under way stop at their next current() test, so they cannot write results
    // back for a forgotten request.
    if (!api || workspaceId != m_workspaceId) {
        ++m_epoch;
        m_handled.clear();
        m_createdByRequest.clear();
        m_around.ledger.clear();
        // The ids are copied and the table emptied before the first signal, so a slot that calls
        // state() already gets idle.
        const QList<QString> forgotten = m_states.keys();
        m_states.clear();
        for (const QString &id : forgotten)
            Q_EMIT stateChanged(id);
    }
    m_api = api;
    m_workspaceId = std::move(workspaceId);
    m_around.store.bind(api);
}

RequestState HostedPublishCenter::state(const QString &requestEventId) const
{
    return m_states.value(requestEventId, RequestState::idle());
}

void HostedPublishCenter::setState(const QString &requestEventId, RequestState state)
{
    // Setting an equal state emits nothing, which spares the cards a needless update.
    const auto found = m_states.constFind(requestEventId);
    if (found != m_states.cend() && *found == state)
        return;
    m_states.insert(requestEventId, std::move(state));
    Q_EMIT stateChanged(requestEventId);
}

std::optional<HostedPublishCenter::Destination> HostedPublishCenter::destination() const
{
    if (!m_api || !m_workspaceId)
        return std::nullopt;
    // Destination holds the client by reference, hence the null test above. A running publish
    // keeps the pair it started with.
    return Destination {*m_api, *m_workspaceId};
}

void HostedPublishCenter::consider(const HostedProjectRequestStamp &stamp, const Context &ctx)
{
    if (!m_around.store.available() || !stamp.parentEventId)
        return;
    const std::optional<HumanSend> send = m_around.ledger.lookup(*stamp.parentEventId);
    const QDateTime now = m_around.clock.now();
    if (stamp.visibility != HostedVisibility::Private || m_handled.contains(ctx.requestEventId))
        return;
    // Without a recorded send, a creation time or a parent, nothing shows that the request answers
    // the person, so it waits for the panel.
    if (!send || !ctx.createdAt || !ctx.parentId)
        return;
    // Posted in the thread of the very message it names, in that message's scope.
    if (*ctx.parentId != *stamp.parentEventId || send->scopeId != ctx.roomScopeId)
        return;
    // Only the agent's id is lowered here, so the match relies on the ledger holding its mentions
    // in lowercase.
    if (!send->mentions.contains(ctx.agentId.toLower()))
        return;
    // Both ages are measured against now. For a message sent at 12:00:00 and answered at 12:03:00,
    // a check at 12:10:00 gives 600 and 420 and passes; at 12:10:01 the first is 601 and the
    // request is left alone. A request dated before the message cannot be its answer.
    if (send->at.secsTo(now) > answerWindowSeconds
        || ctx.createdAt->secsTo(now) > answerWindowSeconds || *ctx.createdAt < send->at)
        return;
    std::optional<QString> projectId;
    if (stamp.projectId) {
        const QList<HostedProjectDTO> &projects = m_around.store.projects();
        const auto listed = std::find_if(projects.cbegin(), projects.cend(),
                                         [&](const auto &p) { return p.id == *stamp.projectId; });
        if (listed == projects.cend() || !isPrivateAndActive(*listed))
            return;
        projectId = stamp.projectId;
    }
    // One person's message answers one request.
    if (!m_around.ledger.take(*stamp.parentEventId))
        return;
    // Marked before the publish starts and not unmarked if it fails, so a card asking again does
    // not start a second one. A retry goes through present().
    m_handled.insert(ctx.requestEventId);
    publishAutomatically(stamp, ctx, projectId);
}

// The parameters are taken by value because the coroutine outlives the call in consider(), whose
// arguments are references.
QCoro::Task<> HostedPublishCenter::publishAutomatically(HostedProjectRequestStamp stamp,
                                                        Context ctx,
                                                        std::optional<QString> projectId)
{
    const std::optional<Destination> to = destination();
    if (!m_around.store.service() || !to)
        co_return;
    QPointer<HostedPublishCenter> self = this;
    const quint64 epoch = m_epoch;
    // To be asked after each co_await and before any member is used: the centre may have been
    // destroyed or reconfigured while the coroutine was suspended. self is tested first, so
    // m_epoch is not read from a destroyed object.
    auto current = [&] { return self && self->m_epoch == epoch; };
    const QString id = ctx.requestEventId;
    setState(id, RequestState::working(publishingText));

    auto service = std::make_unique<HostedProjectsService>(to->api);
    PublishCoordinator::Target target
        = PublishCoordinator::Target::newProject(stamp.name, HostedVisibility::Private);
    if (projectId) {
        // The store's list may be behind the server, so the project is fetched again before
        // anything is sent to it.
        APIResult<HostedProjectDTO> fetched = co_await service->project(*projectId);
        if (!current())
            co_return;
        if (!fetched) {
            setState(id, RequestState::failed(message(fetched.error())));
            co_return;
        }
        if (!isPrivateAndActive(fetched.value())) {
            // No longer private and active: back to idle rather than failed, so the person can
            // still open the panel.
            setState(id, RequestState::idle());
            co_return;
        }
        // An update keeps the project's current name; the name in the request counts for new
        // projects only.
        target = PublishCoordinator::Target::update(*projectId, fetched.value().name,
                                                    HostedVisibility::Private);
    }
    std::variant<InspectedBuild, ReadError> read = co_await inspect(stamp, ctx);
    if (!current())
        co_return;
    if (const auto *error = std::get_if<ReadError>(&read)) {
        setState(id, RequestState::failed(message(*error)));
        co_return;
    }
    const InspectedBuild build = std::get<InspectedBuild>(std::move(read));
    if (!build.problems.isEmpty()) {
        // The person sees the problems in the panel.
        setState(id, RequestState::idle());
        // Has to follow the change to idle, because present() turns away a request that is still
        // working.
        present(stamp, ctx);
        co_return;
    }
    // What an earlier attempt for this request had already created is handed to the new
    // coordinator, so that it is not lost between attempts.
    const auto created = m_createdByRequest.constFind(id);
    PublishCoordinator coordinator(*service, m_around.sleeper,
                                   created != m_createdByRequest.cend() ? std::optional(*created)
                                                                        : std::nullopt);
    co_await coordinator.publish(build, target, to->workspaceId);
    if (!current())
        co_return;
    finish(ctx, *to, coordinator);
}

// Gathers on the main thread what the pool thread needs. QtConcurrent::run copies its arguments,
// so readBuild() uses neither the centre nor the store while they may change.
QCoro::Task<std::variant<InspectedBuild, HostedPublishCenter::ReadError>>
HostedPublishCenter::inspect(HostedProjectRequestStamp stamp, Context ctx)
{
    const std::optional<QString> folder = workingFolder(ctx.agentId);
    if (!folder)
        co_return ReadError {FolderError::NotHere};
    const std::optional<HostingPolicyDTO> &policy = m_around.store.policy();
    const std::optional<HostingLimitsDTO> limits
        = policy ? std::optional(policy->policy) : std::nullopt;
    QFuture<std::variant<InspectedBuild, ReadError>> reading
        = QtConcurrent::run(readBuild, stamp.dir, *folder, limits);
    co_return co_await reading;
}

// None becomes FolderError::NotHere in inspect(). A pane's folder is returned without a look at
// the disk; checkedFolder() deals with one that is missing.
std::optional<QString> HostedPublishCenter::workingFolder(const QString &agentId) const
{
    const std::optional<AgentPane> pane = m_around.agentPane(agentId);
    if (!pane)
        return std::nullopt;
    if (pane->cwd && !pane->cwd->isEmpty())
        return *pane->cwd;
    if (!m_workspaceId)
        return std::nullopt;
    // For workspace "ws1" and agent "a7" this gives "ws1/a7" under the workspaces folder. Unlike
    // the pane's folder, it is a guess, so it must exist to be used.
    QString fallback = m_around.workspacesFolder() + u'/' + *m_workspaceId;
    if (!agentId.isEmpty())
        fallback += u'/' + agentId;
    if (!QFileInfo::exists(fallback))
        return std::nullopt;
    return fallback;
}

std::variant<QString, HostedPublishCenter::FolderError>
HostedPublishCenter::checkedFolder(const QString &dir, const QString &workingFolder)
{
    const QString base = QFileInfo(workingFolder).canonicalFilePath();
    if (base.isEmpty())
        return FolderError::NotFound;
    const QString joined = QDir(workingFolder).filePath(dir);
    // Links resolved, so one pointing out of the working folder is seen for what it is.
    const QString resolved = QFileInfo(joined).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist. The cleaned path then takes its
    // place, so the ".." parts are folded before the prefix test.
    const QString result = resolved.isEmpty() ? QDir::cleanPath(joined) : resolved;
    // The slash matters: with base "/work/a7", the folder "/work/a70/dist" would pass a plain
    // prefix test. The working folder itself is refused too.
    if (!result.startsWith(base + u'/'))
        return FolderError::Outside;
    if (!QFileInfo(result).isDir())
        return FolderError::NotFound;
    return result;
}

HostedPublishCenter::SheetTarget
HostedPublishCenter::sheetTarget(const HostedProjectRequestStamp &stamp,
                                 const QList<HostedProjectDTO> &projects)
{
    if (!stamp.projectId)
        return {SheetTarget::Kind::New, std::nullopt, {}};
    for (const HostedProjectDTO &project : projects) {
        if (project.id == *stamp.projectId)
            return {SheetTarget::Kind::Update, project, project.id};
    }
    // Not in the list does not mean gone: preparePanel() asks the service for this id before it
    // decides.
    return {SheetTarget::Kind::NotListed, std::nullopt, *stamp.projectId};
}

// Settles a request from its coordinator, after an automatic publish or when a panel session ends.
void HostedPublishCenter::finish(const Context &ctx, const Destination &to,
                                 const PublishCoordinator &coordinator)
{
    const QString id = ctx.requestEventId;
    // Keeps the table in step with the coordinator, so that the next attempt starts from what this
    // one left behind.
    if (coordinator.created())
        m_createdByRequest.insert(id, *coordinator.created());
    else
        m_createdByRequest.remove(id);
    const std::optional<PublishCoordinator::Outcome> &outcome = coordinator.outcome();
    if (!outcome) {
        // No outcome means nothing was published. A failure shows its text, a leftover working
        // state is cleared, and other states stay as they are.
        if (coordinator.phase().kind == PublishCoordinator::Phase::Kind::Failed)
            setState(id, RequestState::failed(coordinator.phase().text));
        else if (state(id).kind == RequestState::Kind::Working)
            setState(id, RequestState::idle());
        return;
    }
    m_createdByRequest.remove(id);
    // A publish made through the panel counts as well, so consider() will not publish the same
    // request again.
    m_handled.insert(id);
    setState(id, RequestState::published(outcome->url, outcome->visibility));
    m_around.store.refresh();
    postReceipt(*outcome, ctx, to);
}

// Takes copies, since the coordinator that owns the outcome may be destroyed while the post is
// under way. The receipt goes to the workspace the publish started with, even if another is bound
// by now.
QCoro::Task<> HostedPublishCenter::postReceipt(PublishCoordinator::Outcome outcome, Context ctx,
                                               Destination destination)
{
    const HostedProjectReceiptStamp receipt {outcome.projectId, outcome.deploymentId, outcome.name,
                                             outcome.url, outcome.visibility};
    const QJsonObject body
        = receiptEventBody(receipt, {ctx.requestEventId, ctx.agentId, ctx.roomScopeId});
    DiscussionServicing &discussions = m_around.discussions();
    // A receipt that cannot be posted leaves the request shown as published.
    co_await discussions.postEvent(destination.workspaceId, body, QString());
}

void HostedPublishCenter::present(const HostedProjectRequestStamp &stamp, const Context &ctx)
{
    // One panel at a time: while a session is open, a call for another request also just raises
    // the existing window.
    if (m_session) {
        if (m_panel)
            m_panel->bringForward();
        return;
    }
    const std::optional<Destination> to = destination();
    if (!m_around.store.service() || !m_around.store.policy() || !to)
        return;
    // A second click while the build is being checked, or during an automatic publish, does
    // nothing.
    if (state(ctx.requestEventId).kind == RequestState::Kind::Working)
        return;
    setState(ctx.requestEventId, RequestState::working(checkingText));
    preparePanel(stamp, ctx, *to);
}

QCoro::Task<> HostedPublishCenter::preparePanel(HostedProjectRequestStamp stamp, Context ctx,
                                                Destination to)
{
    QPointer<HostedPublishCenter> self = this;
    const quint64 epoch = m_epoch;
    auto current = [&] { return self && self->m_epoch == epoch; };
    const QString id = ctx.requestEventId;
    auto service = std::make_unique<HostedProjectsService>(to.api);
    const SheetTarget target = sheetTarget(stamp, m_around.store.projects());
    std::optional<HostedProjectDTO> existing = target.project;
    if (target.kind == SheetTarget::Kind::NotListed) {
        APIResult<HostedProjectDTO> fetched = co_await service->project(target.projectId);
        if (!current())
            co_return;
        if (!fetched) {
            setState(id,
                     RequestState::failed(fetched.error().kind() == APIError::Kind::NotFound
                                              ? notYoursText
                                              : message(fetched.error())));
            co_return;
        }
        existing = fetched.value();
    }
    // Covers listed and fetched projects alike, before time is spent on reading the build.
    if (existing && !isUpdatable(*existing)) {
        setState(id, RequestState::failed(notUpdatableText));
        co_return;
    }
    std::variant<InspectedBuild, ReadError> read = co_await inspect(stamp, ctx);
    if (!current())
        co_return;
    if (const auto *error = std::get_if<ReadError>(&read)) {
        setState(id, RequestState::failed(message(*error)));
        co_return;
    }
    // The check is over, so the card is released before the panel opens. Problems in the build do
    // not stop the session; they travel in it.
    setState(id, RequestState::idle());
    const std::optional<HostingPolicyDTO> policy = m_around.store.policy();
    // Tested again because two requests can be prepared at once: the first to get here opens its
    // panel, the other stays idle.
    if (m_session || !policy)
        co_return;
    const auto created = m_createdByRequest.constFind(id);
    // The coordinator refers to the service object, not to the pointer. Moving the unique_ptr into
    // the session below leaves the object where it is, so the reference stays valid.
    auto coordinator = std::make_unique<PublishCoordinator>(
        *service, m_around.sleeper,
        created != m_createdByRequest.cend() ? std::optional(*created) : std::nullopt);
    const QString name = existing ? existing->name : stamp.name;
    m_session
        = std::make_unique<Session>(Session {.stamp = stamp,
                                             .ctx = ctx,
                                             .destination = to,
                                             .service = std::move(service),
                                             .coordinator = std::move(coordinator),
                                             .build = std::get<InspectedBuild>(std::move(read)),
                                             .policy = *policy,
                                             .existing = existing,
                                             .name = name});
    // The session is stored first, as the maker receives a reference to it. Without a panel it is
    // ended at once through the same route as a closed window.
    m_panel = m_makePanel(*m_session);
    if (!m_panel)
        panelClosed();
}

bool HostedPublishCenter::mayClosePanel() const
{
    return !m_session || !m_session->coordinator->phase().isBusy();
}

void HostedPublishCenter::panelClosed()
{
    if (!m_session)
        return;
    // Moved out first, so that a repeated call, say from the panel's destructor or a stateChanged
    // slot, finds no session and returns. The local keeps the session alive until the panel is
    // destroyed and finish() has read the coordinator.
    const std::unique_ptr<Session> session = std::move(m_session);
    // The window is gone or going; its object goes with the session.
    m_panel.reset();
    finish(session->ctx, session->destination, *session->coordinator);
}

void HostedPublishCenter::closePanelIfDone()
{
    // close() leads to panelClosed(), which does the settling; nothing is finished here.
    if (m_session && m_panel && !m_session->coordinator->phase().isBusy())
        m_panel->close();
}

QString HostedPublishCenter::message(const ReadError &error)
{
    if (const auto *folder = std::get_if<FolderError>(&error)) {
        switch (*folder) {
        case FolderError::NotFound:
            return QStringLiteral("Couldn't find that build folder on this computer.");
        case FolderError::Outside:
            return QStringLiteral(
                "That folder is outside the agent's working folder, so it wasn't published.");
        case FolderError::NotHere:
            return QStringLiteral(
                "That agent isn't running on this computer, so its build can't be read here.");
        }
    }
    if (const auto *api = std::get_if<APIError>(&error)) {
        // A server error with the code "transport" is worded like being offline. Both texts can
        // say that nothing went live because these errors arise before the coordinator starts.
        if (api->kind() == APIError::Kind::Offline
            || (api->kind() == APIError::Kind::Server && api->code() == QLatin1String("transport")))
            return QStringLiteral("Couldn't reach Tallowin. Nothing went live.");
        return QStringLiteral("Couldn't check that project. Nothing went live.");
    }
    // What remains is an InspectionFailure.
    return QStringLiteral("Couldn't read that build.");
}
