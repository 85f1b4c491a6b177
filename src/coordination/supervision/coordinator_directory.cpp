/*
 * Works out which agent coordinates a scope, from cached copies of the roster, the discussions'
 * coordinators and the room list. The refresh coroutines wait on a callback and then replace a
 * cache, so queries answer from the last stored state even while a fetch is running. A scope is
 * first mapped to a staffed room where possible, then looked up as a discussion, a room override,
 * the parent room's override and the workspace default. The directory can be destroyed during a
 * wait, so a refresh tests a QPointer before it touches members again.
 */
#include "coordinator_directory.h"

#include "coordination/delivery/event_payload.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "discussion/wake_notes.h"
#include "foundation/agent_id.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "tallowin_kit/coordination_contract.h"

#include <QPointer>

namespace CC = TallowinKit::CoordinationContract;

namespace {

std::optional<QString> trimmedScope(const std::optional<QString> &scope)
{
    if (!scope)
        return std::nullopt;
    const QString trimmed = scope->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// An empty local set lifts the restriction instead of refusing everyone. localAgentIDs gives one
// before the first roster arrives, and also when the roster lists no agent of a local kind.
bool isAcceptableCoordinator(const QString &agentId, const QSet<QString> &local)
{
    const QString canonical = canonicalAgentID(agentId);
    return !canonical.isEmpty() && (local.isEmpty() || local.contains(canonical));
}

std::optional<QString> normalisedKind(const std::optional<QString> &kind)
{
    return kind ? std::optional<QString>(kind->trimmed().toLower()) : std::nullopt;
}

// The first candidate that, trimmed, is not empty and passes `test` (that trimmed id); else the
// first candidate exactly as given.
std::optional<QString> firstRoomId(const std::optional<QString> &first,
                                   const std::optional<QString> &second,
                                   const std::optional<QString> &third,
                                   const std::function<bool(const QString &)> &test)
{
    for (const std::optional<QString> *candidate : {&first, &second, &third}) {
        if (!*candidate)
            continue;
        const QString trimmed = (*candidate)->trimmed();
        if (!trimmed.isEmpty() && test(trimmed))
            return trimmed;
    }
    return first;
}

} // namespace

// The clock and the collaborators are kept as references, so they must outlive the directory.
CoordinatorDirectory::CoordinatorDirectory(QString workspaceId, Callbacks callbacks,
                                           const TallowinKit::Clock &clock,
                                           Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_callbacks(std::move(callbacks))
    , m_clock(clock)
    , m_collaborators(collaborators)
{ }

CoordinatorDirectory::Callbacks CoordinatorDirectory::Callbacks::none()
{
    // The refreshes read the empty lists and the missing room list as failed fetches, so the
    // roster, the discussions' coordinators and the room index keep what they hold.
    return {
        [](QString) -> QCoro::Task<QList<DiscussionAgent>> { co_return QList<DiscussionAgent>(); },
        [](QString) -> QCoro::Task<QList<Discussion>> { co_return QList<Discussion>(); },
        []() -> QCoro::Task<std::optional<QList<WorkPackageSummaryDTO>>> {
            co_return std::nullopt;
        },
        []() -> QCoro::Task<WorkspaceCoordinator> { co_return WorkspaceCoordinator {}; }};
}

bool CoordinatorDirectory::isFresh(const std::optional<QDateTime> &stamp,
                                   std::chrono::seconds ttl) const
{
    // No stamp counts as stale, and so does an age equal to the limit: with 30 s, 29,999 ms is
    // fresh and 30,000 ms is not.
    return stamp && stamp->msecsTo(m_clock.now()) < std::chrono::milliseconds(ttl).count();
}

QCoro::Task<bool> CoordinatorDirectory::refreshRoster()
{
    if (isFresh(m_lastRosterFetch, rosterCacheTTL) && !m_lastRoster.isEmpty())
        co_return false;
    QPointer<CoordinatorDirectory> self = this;
    // A copy: the callback's captures must outlive the suspension.
    const auto fetch = m_callbacks.listAgents;
    const QList<DiscussionAgent> roster = co_await fetch(m_workspaceId);
    if (!self || roster.isEmpty())
        co_return false;
    // Stamped only after a usable answer, so a failed fetch is retried by the next call instead of
    // waiting out the 30 s.
    m_lastRosterFetch = m_clock.now();
    m_lastRoster = roster;
    m_nameByAgent = WorkspaceRosterStore::agentIndexByKind(roster);
    co_return true;
}

QCoro::Task<> CoordinatorDirectory::refreshCoordinators()
{
    if (isFresh(m_lastCoordinatorFetch, coordinatorTTL))
        co_return;
    // Stamped before anything is fetched: overlapping, failed and slow refreshes wait too.
    m_lastCoordinatorFetch = m_clock.now();
    QPointer<CoordinatorDirectory> self = this;
    const auto fetch = m_callbacks.fetchWorkspaceCoordinator;
    const WorkspaceCoordinator value = co_await fetch();
    if (!self)
        co_return;
    // The default is settled before the second wait, so it is updated even if the discussions
    // cannot be read. None clears it, while Unknown leaves the last known default standing.
    switch (value.kind) {
    case WorkspaceCoordinator::Kind::Agent:
        m_workspaceDefaultCoordinator
            = CoordinatorInfo {canonicalAgentID(value.agentId), std::nullopt, workspaceDefaultName};
        break;
    case WorkspaceCoordinator::Kind::None:
        m_workspaceDefaultCoordinator.reset();
        break;
    case WorkspaceCoordinator::Kind::Unknown:
        break;
    }
    const auto list = m_callbacks.listDiscussions;
    const QList<Discussion> discussions = co_await list(m_workspaceId);
    if (!self || discussions.isEmpty())
        co_return;
    // Built aside and swapped in whole, so a discussion that has lost its coordinator or is gone
    // from the list also leaves the map.
    QHash<QString, CoordinatorInfo> byScope;
    for (const Discussion &discussion : discussions) {
        const QString coordinator = discussion.coordinatorAgentId.value_or(QString()).trimmed();
        if (coordinator.isEmpty())
            continue;
        byScope.insert(
            discussion.id,
            CoordinatorInfo {canonicalAgentID(coordinator), discussion.purpose, discussion.name});
    }
    m_coordinatorByScope = byScope;
}

QCoro::Task<> CoordinatorDirectory::refreshRoomIndex()
{
    if (isFresh(m_roomIndexFetchedAt, roomIndexTTL))
        co_return;
    co_await reloadRoomIndex();
}

QCoro::Task<std::optional<QList<WorkPackageSummaryDTO>>> CoordinatorDirectory::reloadRoomIndex()
{
    QPointer<CoordinatorDirectory> self = this;
    const auto fetch = m_callbacks.listWorkPackages;
    const std::optional<QList<WorkPackageSummaryDTO>> rooms = co_await fetch();
    // A failure leaves index and stamp alone, so it does not hold back refreshRoomIndex. An empty
    // list is a valid answer here, unlike for the roster, and rebuilds the index with no rooms.
    // The fetched list is returned even when the directory is gone.
    if (!self || !rooms)
        co_return rooms;
    m_roomIndexFetchedAt = m_clock.now();
    m_collaborators.boardIndex.rebuild(*rooms);
    co_return rooms;
}

QCoro::Task<> CoordinatorDirectory::prepareRoomIndex(TallowinKit::CoordinationEvent event)
{
    if (hasSeatedAgents(event.subject_object_id))
        co_return;
    const std::optional<QString> room = payloadRoomID(event);
    // The fetch is worth its wait only if the event names a room without seated agents and the
    // subject cannot yet be mapped to a room. When the named room is staffed, learnScopeRoom can
    // make the link without a fetch.
    if (!room || hasSeatedAgents(room) || canonicalScope(event.subject_object_id))
        co_return;
    co_await refreshRoomIndex();
}

void CoordinatorDirectory::learnScopeRoom(const TallowinKit::CoordinationEvent &event)
{
    const std::optional<QString> scope = trimmedScope(event.subject_object_id);
    if (!scope || hasSeatedAgents(scope))
        return;
    const std::optional<QString> room = payloadRoomID(event);
    if (!room || !hasSeatedAgents(room))
        return;
    // A later event naming another staffed room overwrites the entry. The 201st distinct scope
    // passes the limit of 200, and the memo is emptied with that entry in it.
    m_roomByOpaqueScope.insert(*scope, *room);
    // Emptied whole past its limit; later events fill it again.
    if (m_roomByOpaqueScope.size() > maxScopeMemos)
        m_roomByOpaqueScope.clear();
}

std::optional<QString>
CoordinatorDirectory::canonicalScope(const std::optional<QString> &scope) const
{
    const std::optional<QString> trimmed = trimmedScope(scope);
    if (!trimmed)
        return std::nullopt;
    // The memo comes first, so a room learnt from an event wins over the board index's answer for
    // the same id.
    if (const auto memo = m_roomByOpaqueScope.constFind(*trimmed);
        memo != m_roomByOpaqueScope.cend())
        return memo.value();
    return m_collaborators.boardIndex.roomForTask(*trimmed);
}

std::optional<CoordinatorInfo>
CoordinatorDirectory::coordinator(const std::optional<QString> &scope) const
{
    const QSet<QString> local = localAgentIDs();
    const std::optional<QString> trimmed = trimmedScope(scope);
    if (!trimmed)
        return workspaceDefault(local);
    // The scope keeps its own id if that room is staffed, and otherwise moves to its mapped room
    // if that one is. Card "c1" mapped to staffed "r1" is looked up as "r1"; if neither is
    // staffed, as "c1".
    const QString key
        = roomIdWithCastTeam(trimmed, std::nullopt, canonicalScope(trimmed)).value_or(*trimmed);
    if (const auto discussion = m_coordinatorByScope.constFind(key);
        discussion != m_coordinatorByScope.cend()) {
        // A discussion's coordinator that is not acceptable is not replaced by a room's.
        if (isAcceptableCoordinator(discussion->agentID, local))
            return discussion.value();
        return workspaceDefault(local);
    }
    if (const std::optional<CoordinatorInfo> room = roomOverride(key, local))
        return room;
    if (const std::optional<QString> parent = m_collaborators.boardIndex.parentBoard(key)) {
        if (const std::optional<CoordinatorInfo> room = roomOverride(*parent, local))
            return room;
    }
    return workspaceDefault(local);
}

std::optional<QString>
CoordinatorDirectory::coordinatorKey(const TallowinKit::CoordinationEvent &event) const
{
    // The payload's room is tried before the mapped one: with an unstaffed subject "c1", payload
    // room "r2" and a memo of "r1", both staffed, the key is "r2". If none is staffed, the subject
    // comes back untrimmed.
    return roomIdWithCastTeam(event.subject_object_id, payloadRoomID(event),
                              canonicalScope(event.subject_object_id));
}

std::optional<QString>
CoordinatorDirectory::coordinatorRecipient(const TallowinKit::CoordinationEvent &event,
                                           const QSet<QString> &candidates) const
{
    const std::optional<CoordinatorInfo> info = coordinator(coordinatorKey(event));
    if (!info)
        return std::nullopt;
    if (event.type == u"coordinator.note" || isReadyAnnouncement(event))
        return std::nullopt;
    // Returning the coordinator here would send its own message back to it.
    if (canonicalAgentID(event.source) == info->agentID)
        return std::nullopt;
    // Sorted, so the same candidates always give the same answer.
    QStringList ordered(candidates.cbegin(), candidates.cend());
    ordered.sort();
    for (const QString &candidate : std::as_const(ordered)) {
        // The stored agentID is already canonical, so only the candidate is converted. It is
        // returned in the caller's spelling, so that the caller can find it in its own set.
        if (canonicalAgentID(candidate) == info->agentID)
            return candidate;
    }
    return std::nullopt;
}

QSet<QString> CoordinatorDirectory::rosterAgentIDs() const
{
    QSet<QString> ids;
    for (const DiscussionAgent &agent : m_lastRoster)
        ids.insert(canonicalAgentID(agent.agentId));
    return ids;
}

QHash<QString, QString> CoordinatorDirectory::agentIDsByName() const
{
    const QSet<QString> ids = rosterAgentIDs();
    QHash<QString, QString> byName;
    QSet<QString> visited;
    // Roster order, so the first agent with a shared name wins.
    for (const DiscussionAgent &agent : m_lastRoster) {
        const QString id = canonicalAgentID(agent.agentId);
        if (visited.contains(id))
            continue;
        visited.insert(id);
        const auto name = m_nameByAgent.constFind(id);
        if (name == m_nameByAgent.cend())
            continue;
        const QString lowered = name->toLower();
        // A name that equals another agent's id is dropped, so that the id cannot lead to the
        // wrong agent. With ids "a1" and "b2", an "a1" named "B2" gets no entry, while a "b2"
        // named "B2" keeps its own.
        const bool kept = ids.isEmpty() || !ids.contains(lowered) || id == lowered;
        if (kept && !byName.contains(lowered))
            byName.insert(lowered, id);
    }
    return byName;
}

std::optional<QString> CoordinatorDirectory::displayName(const QString &agentId) const
{
    return WorkspaceRosterStore::displayName(agentId, m_lastRoster);
}

std::optional<QString> CoordinatorDirectory::effectiveStatus(const QString &canonicalAgentId) const
{
    for (const DiscussionAgent &agent : m_lastRoster) {
        if (canonicalAgentID(agent.agentId) == canonicalAgentId)
            return agent.effectiveStatus;
    }
    return std::nullopt;
}

bool CoordinatorDirectory::isLaunchable(const QString &canonicalAgentId) const
{
    for (const DiscussionAgent &agent : m_lastRoster) {
        // A row with the right id but another kind does not end the search, so one matching row
        // among duplicates is enough.
        if (canonicalAgentID(agent.agentId) == canonicalAgentId
            && CC::isCLIAgentKind(normalisedKind(agent.kind)))
            return true;
    }
    return false;
}

bool CoordinatorDirectory::isRemote(const QString &agentId) const
{
    const QString wanted = canonicalAgentID(agentId);
    for (const DiscussionAgent &agent : m_lastRoster) {
        if (canonicalAgentID(agent.agentId) == wanted
            && CC::isRemoteKind(normalisedKind(agent.kind)))
            return true;
    }
    return false;
}

QSet<QString> CoordinatorDirectory::teamAgentIDs(const TallowinKit::CoordinationEvent &event) const
{
    const std::optional<QString> key = coordinatorKey(event);
    const QSet<QString> base = m_collaborators.recipes.roomTeamAgentIds(key);
    std::optional<QString> room = trimmedScope(key);
    // The current team is asked for under the parent room, while base comes from the key itself:
    // for "s1" under "r1", base is the team of "s1" and the current team that of "r1". Without a
    // current team, base is the answer.
    if (room) {
        if (const std::optional<QString> parent = m_collaborators.boardIndex.parentBoard(*room))
            room = parent;
    }
    return m_collaborators.recipes.currentTeamAgentIds(room).value_or(base);
}

bool CoordinatorDirectory::roomHasBoundTeam(const QString &roomId) const
{
    // Matches the id exactly, with neither the trimming nor the parent lookup of roomHasCastTeam.
    return m_collaborators.recipes.teamByRoom().contains(roomId);
}

bool CoordinatorDirectory::roomHasCastTeam(const QString &roomId) const
{
    const QString trimmed = roomId.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (!m_collaborators.recipes.castAgentIds(trimmed).isEmpty())
        return true;
    // A room without seats of its own counts as staffed through its parent. roomIdWithCastTeam
    // still returns the child's id then, which is why coordinator looks up the parent's override
    // itself.
    const std::optional<QString> parent = m_collaborators.boardIndex.parentBoard(trimmed);
    return parent && !m_collaborators.recipes.castAgentIds(*parent).isEmpty();
}

std::optional<QString>
CoordinatorDirectory::roomIdWithCastTeam(const std::optional<QString> &first,
                                         const std::optional<QString> &second,
                                         const std::optional<QString> &third) const
{
    return firstRoomId(first, second, third,
                       [this](const QString &room) { return roomHasCastTeam(room); });
}

QSet<QString> CoordinatorDirectory::localAgentIDs() const
{
    QSet<QString> local;
    for (const DiscussionAgent &agent : m_lastRoster) {
        const std::optional<QString> kind
            = agent.kind ? std::optional<QString>(agent.kind->toLower()) : std::nullopt;
        if (CC::isLocalKind(kind))
            local.insert(canonicalAgentID(agent.agentId));
    }
    return local;
}

std::optional<CoordinatorInfo>
CoordinatorDirectory::workspaceDefault(const QSet<QString> &local) const
{
    const std::optional<CoordinatorInfo> &fallback = m_workspaceDefaultCoordinator;
    // The default's id was made canonical when stored, so it is compared directly. A default that
    // is not local yields none, and the scope then has no coordinator.
    if (!fallback || fallback->agentID.isEmpty()
        || (!local.isEmpty() && !local.contains(fallback->agentID)))
        return std::nullopt;
    return fallback;
}

std::optional<CoordinatorInfo> CoordinatorDirectory::roomOverride(const QString &roomId,
                                                                  const QSet<QString> &local) const
{
    if (roomId.trimmed().isEmpty())
        return std::nullopt;
    // A room without an entry gives an empty string, which the next test reads as no override.
    // Unlike a discussion's coordinator, an override that is not acceptable lets coordinator go on
    // to its next source.
    const QString agent = m_collaborators.roomOverrides.overrides().value(roomId);
    if (agent.trimmed().isEmpty() || !isAcceptableCoordinator(agent, local))
        return std::nullopt;
    return CoordinatorInfo {canonicalAgentID(agent), std::nullopt, roomLabel(roomId)};
}

QString CoordinatorDirectory::roomLabel(const QString &roomId) const
{
    if (const std::optional<QString> title = m_collaborators.boardIndex.titleById(roomId))
        return *title;
    if (const std::optional<DeployedTeam> team = m_collaborators.recipes.deployedTeam(roomId))
        return team->name;
    // Gives a name to a room that neither the board index nor the recipes can label.
    return QStringLiteral("this room");
}

bool CoordinatorDirectory::hasSeatedAgents(const std::optional<QString> &room) const
{
    return !m_collaborators.recipes.roomTeamAgentIds(room).isEmpty();
}
