/*
 * Keeps the roster of one bound workspace current by polling and publishes changes through
 * signals. start resets the published state and launches pollLoop, which calls refresh; refresh
 * reads the agents, and at times the workspace row, then hands the result to applyAgents and
 * settleRegistries. A generation counter guards the shared members: a refresh applies its result
 * only if no later refresh, rebinding or restore has raised the counter while it waited. The
 * static lookups work on any list passed in and touch no store state.
 */
#include "workspace_roster_store.h"
#include "foundation/text_trimming.h"

#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "foundation/agent_id.h"
#include "realtime/managed_coordinator_name.h"
#include "realtime/ports/room_coordinator_overrides.h"

#include "tallowin_kit/coordination_contract.h"

#include <QPointer>
#include <QSet>

WorkspaceRosterStore::WorkspaceRosterStore(TallowinKit::Sleeper &sleeper,
                                           const TallowinKit::Clock &clock,
                                           RosterCollaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
    , m_clock(clock)
    , m_collaborators(std::move(collaborators))
{ }

// Cancelling lets a sleeping poll loop end; the loop holds its own token, so it can still test it
// after the store is gone.
WorkspaceRosterStore::~WorkspaceRosterStore()
{
    if (m_task)
        m_task->cancel();
}

void WorkspaceRosterStore::start(std::optional<QString> workspaceId, APIClient &api)
{
    start(std::move(workspaceId), std::make_shared<DiscussionService>(api));
}

void WorkspaceRosterStore::start(std::optional<QString> workspaceId,
                                 std::shared_ptr<DiscussionServicing> service)
{
    // The old token is cancelled, not reused: the previous loop keeps its copy and stops, while
    // the new loop gets a fresh one. Two loops therefore never go on polling side by side.
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    m_service = std::move(service);
    m_workspaceId = std::move(workspaceId);
    // A refresh still in flight belongs to the previous binding; it must not apply.
    ++m_fetchGeneration;

    setAgents({});
    m_participants.clear();
    Q_EMIT participantsChanged();
    // Only the flag for this binding is cleared. m_hasLoadedAnyWorkspace stays set once a roster
    // has loaded, so the two flags can differ after a switch.
    m_hasLoaded = false;
    Q_EMIT hasLoadedChanged();
    setPresenceConflicts({});
    setCoordinatorValue(WorkspaceCoordinator::unknown());
    setWorkspaceRow(std::nullopt);
    // Without a read time the first refresh of the new binding reads the workspace row at once.
    m_coordinatorReadAt.reset();

    if (m_workspaceId) {
        m_task = TallowinKit::Cancellation::create();
        // The task is not awaited; the coroutine starts eagerly and runs up to its first
        // suspension inside this call, so service and workspace id must be set before it.
        pollLoop(m_task);
    }
}

QCoro::Task<> WorkspaceRosterStore::pollLoop(TallowinKit::CancellationToken cancellation)
{
    // The store may be destroyed during either wait. The guarded pointer covers the refresh, and
    // the sleeper is copied out as a reference so that sleeping needs no member access; the
    // sleeper itself must outlive the loop.
    QPointer<WorkspaceRosterStore> self(this);
    TallowinKit::Sleeper &sleeper = m_sleeper;
    while (!cancellation->isCancelled()) {
        if (self)
            co_await self->refresh(false);
        // Tested again because cancellation may have come during the refresh; this avoids one more
        // sleep.
        if (cancellation->isCancelled())
            co_return;
        co_await sleeper.sleep(pollInterval, cancellation);
    }
}

QCoro::Task<> WorkspaceRosterStore::refresh(bool force)
{
    if (!m_service || !m_workspaceId)
        co_return;
    QPointer<WorkspaceRosterStore> self(this);
    // Taking a new number makes every earlier refresh still in flight stale, so of overlapping
    // refreshes only the latest started can apply.
    const qint64 generation = ++m_fetchGeneration;
    // Copies are used from here on because a rebinding can replace the members, or the store can
    // vanish, while the reads are suspended.
    const QString workspaceId = *m_workspaceId;
    const std::shared_ptr<DiscussionServicing> service = m_service;

    // With a 30000 ms limit, a row read 29999 ms ago is kept and one read 30000 ms ago is read
    // again. force skips the age test.
    const bool readRow = force || !m_coordinatorReadAt
        || m_coordinatorReadAt->msecsTo(m_clock.now()) >= coordinatorTTL.count();

    // Both reads run at once; tasks start eagerly.
    QCoro::Task<APIResult<QList<DiscussionAgent>>> agentsRead = service->listAgents(workspaceId);
    std::optional<QCoro::Task<APIResult<WorkspaceDTO>>> rowRead;
    if (readRow) {
        rowRead.emplace(service->fetchWorkspace(workspaceId));
        m_collaborators.roomOverrides.pull();
    }
    const APIResult<QList<DiscussionAgent>> fetched = co_await std::move(agentsRead);
    std::optional<WorkspaceDTO> row;
    // A failed row read leaves row empty and does not hold back the agents; the read time then
    // stays as it was, so an expired row is tried again on the next refresh.
    if (rowRead) {
        APIResult<WorkspaceDTO> rowResult = co_await std::move(*rowRead);
        if (rowResult)
            row = std::move(rowResult.value());
    }

    // The self test must come first, as the checks below read members. A failed agents read also
    // drops a row that arrived with it, leaving the last roster on show.
    if (!self || !fetched)
        co_return;
    if (m_fetchGeneration != generation || m_workspaceId != workspaceId)
        co_return;

    applyAgents(fetched.value());
    settleRegistries();
    Q_EMIT synced();
    if (row) {
        setCoordinatorValue(WorkspaceCoordinator::fromText(row->coordinatorAgentId));
        setWorkspaceRow(std::move(row));
        // Stamped only after a row was applied, so the age counts from the last successful read.
        m_coordinatorReadAt = m_clock.now();
    }
}

void WorkspaceRosterStore::applyAgents(const QList<DiscussionAgent> &fetched)
{
    // A poll that reads the roster as it was tells no one: every screen that shows it would lay
    // itself out and paint again every few seconds with nothing changed.
    const LocalHostPresence presence = m_collaborators.localPresence();
    QList<DiscussionAgent> agents = presence.reconcile(fetched);
    if (agents != m_agents)
        setAgents(std::move(agents));
    // Worked out even when the agents are equal, because the provider check is a second input that
    // can alter the outcome. It starts from m_agents, so the local presence overlay is already
    // included.
    QList<DiscussionAgent> participants
        = DiscussionAgent::dedupedRoster(m_agents, m_collaborators.isProviderKind);
    if (participants != m_participants) {
        m_participants = std::move(participants);
        Q_EMIT participantsChanged();
    }
    // Both flags share one signal. After a rebinding m_hasLoaded is false again, so the signal
    // fires once more on the first successful read, even if the roster is empty.
    if (m_hasLoaded && m_hasLoadedAnyWorkspace)
        return;
    m_hasLoaded = true;
    m_hasLoadedAnyWorkspace = true;
    Q_EMIT hasLoadedChanged();
}

// Brings the wake and busy registries in line with the participants just applied, so it must run
// after applyAgents. The wake registry hears only of online agents, the busy registry of online
// and offline ones alike.
void WorkspaceRosterStore::settleRegistries()
{
    AgentWakeRegistry &waking = m_collaborators.wakeRegistry;
    const LocalHostPresence presence = m_collaborators.localPresence();
    for (const DiscussionAgent &agent : std::as_const(m_participants)) {
        if (!agent.isOnline())
            continue;
        // Its CLI ended here but it runs on another host now: the end here is history.
        if (presence.hostedElsewhere(agent))
            waking.forgetEnd(agent.agentId);
        waking.settleOnline(agent.agentId);
    }
    for (const DiscussionAgent &agent : std::as_const(m_participants))
        m_collaborators.busyRegistry.observePresence(agent.agentId, agent.isOnline());
}

// Replaces the list and signals without comparing; applyAgents does the comparison for polls.
// Participants and the loaded flags are not touched here.
void WorkspaceRosterStore::setAgents(QList<DiscussionAgent> agents)
{
    m_agents = std::move(agents);
    std::optional<QString> live;
    for (const DiscussionAgent &agent : std::as_const(m_agents)) {
        // The first agent of a server-hosted kind decides the managed coordinator's name. If its
        // display name is blank the name is cleared, even when a later such agent has one, because
        // the loop stops there.
        if (agent.kind
            && TallowinKit::CoordinationContract::isServerHostedKind(
                agent.kind->trimmed().toLower())) {
            const QString trimmed = agent.displayName.trimmed();
            if (!trimmed.isEmpty())
                live = trimmed;
            break;
        }
    }
    m_collaborators.managedCoordinatorName.set(live);
    Q_EMIT agentsChanged();
}

void WorkspaceRosterStore::setPresenceConflicts(QList<PresenceConflict> conflicts)
{
    m_presenceConflicts = std::move(conflicts);
    Q_EMIT presenceConflictsChanged();
}

void WorkspaceRosterStore::setCoordinatorValue(WorkspaceCoordinator coordinator)
{
    m_coordinator = std::move(coordinator);
    Q_EMIT coordinatorChanged();
}

void WorkspaceRosterStore::setWorkspaceRow(std::optional<WorkspaceDTO> row)
{
    m_workspaceRow = std::move(row);
    Q_EMIT workspaceRowChanged();
}

// Shows the new choice before the server has answered. A successful call is followed by a forced
// refresh, which replaces the shown value with the one in the server's row; a failed call puts the
// earlier value back.
QCoro::Task<> WorkspaceRosterStore::setCoordinator(std::optional<QString> agentId)
{
    if (!m_service || !m_workspaceId)
        co_return;
    QPointer<WorkspaceRosterStore> self(this);
    const WorkspaceCoordinator previous = m_coordinator;
    setCoordinatorValue(WorkspaceCoordinator::fromText(agentId));
    const std::shared_ptr<DiscussionServicing> service = m_service;
    const APIResult<WorkspaceDTO> result
        = co_await service->setWorkspaceCoordinator(*m_workspaceId, agentId);
    if (!self)
        co_return;
    if (result)
        co_await refresh(true);
    else
        setCoordinatorValue(previous);
}

void WorkspaceRosterStore::applyWorkspaceRow(const QString &workspaceId)
{
    std::optional<WorkspaceDTO> row = m_workspaceRow;
    // For the bound workspace, dropping the read time makes the next refresh read the row, and
    // raising the generation discards a refresh in flight that may still carry the old pending
    // deletion. No read is started here.
    if (m_workspaceId == workspaceId) {
        if (row && row->id == workspaceId)
            row->pendingDeleteAt.reset();
        m_coordinatorReadAt.reset();
        ++m_fetchGeneration;
    }
    setWorkspaceRow(std::move(row));
}

// Several rows can share one canonical id, so matches are ranked: online with a kind, then any
// with a kind, then the first. For example, an online row without a kind loses to an offline row
// that has one. Within a rank, list order decides.
std::optional<DiscussionAgent>
WorkspaceRosterStore::resolveAgent(const std::optional<QString> &agentId,
                                   const QList<DiscussionAgent> &agents)
{
    if (!agentId || trimSpacesAndTabs(*agentId).isEmpty())
        return std::nullopt;
    const QString wanted = canonicalAgentID(*agentId);
    QList<const DiscussionAgent *> matches;
    for (const DiscussionAgent &agent : agents) {
        if (canonicalAgentID(agent.agentId) == wanted)
            matches << &agent;
    }
    if (matches.isEmpty())
        return std::nullopt;
    for (const DiscussionAgent *agent : matches) {
        if (agent->kind && agent->isOnline())
            return *agent;
    }
    for (const DiscussionAgent *agent : matches) {
        if (agent->kind)
            return *agent;
    }
    return *matches.first();
}

std::optional<QString> WorkspaceRosterStore::displayName(const std::optional<QString> &agentId,
                                                         const QList<DiscussionAgent> &agents)
{
    const std::optional<DiscussionAgent> agent = resolveAgent(agentId, agents);
    if (!agent)
        return std::nullopt;
    // Only the row resolveAgent picked is consulted; if its name is blank, no other match is
    // tried.
    const QString name = trimSpacesAndTabs(agent->displayName);
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// Maps canonical agent ids to display names; kind matters only through the ranking in
// resolveAgent. Ids without a usable name are left out, so a missing key means there is no name to
// show.
QHash<QString, QString> WorkspaceRosterStore::agentIndexByKind(const QList<DiscussionAgent> &agents)
{
    QSet<QString> canonicalIds;
    for (const DiscussionAgent &agent : agents)
        canonicalIds.insert(canonicalAgentID(agent.agentId));
    QHash<QString, QString> index;
    for (const QString &id : std::as_const(canonicalIds)) {
        if (id.isEmpty())
            continue;
        if (const std::optional<QString> name = displayName(id, agents))
            index.insert(id, *name);
    }
    return index;
}

std::optional<QString>
WorkspaceRosterStore::presenceConflictText(const QString &agentId,
                                           const QList<PresenceConflict> &conflicts)
{
    for (const PresenceConflict &conflict : conflicts) {
        // Ids are compared as given apart from case, without canonicalAgentID. The first matching
        // conflict decides the text, even when a later one names its host.
        if (conflict.agentId.compare(agentId, Qt::CaseInsensitive) != 0)
            continue;
        if (conflict.heldByHost && !conflict.heldByHost->name.isEmpty())
            return QStringLiteral("Already running on ") + conflict.heldByHost->name;
        return QStringLiteral("Already running on another computer");
    }
    return std::nullopt;
}
