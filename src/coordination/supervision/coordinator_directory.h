#pragma once

#include "coordination/board/work_package_summary.h"
#include "coordination/supervision/coordinator_context.h"
#include "discussion/discussion.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

class SeatReading;
class RoomBoardIndex;
class RoomCoordinatorOverrides;

// The coordinator of one scope.
struct CoordinatorInfo
{
    QString agentID; // canonical
    std::optional<QString> purpose; // a discussion's purpose; none for the default and rooms
    QString name; // the discussion's name, the room's label, or "Lobby"

    bool operator==(const CoordinatorInfo &) const = default;
};

// The shared room index, persona store and room overrides a directory reads.
struct CoordinatorDirectoryCollaborators
{
    RoomBoardIndex &boardIndex;
    const SeatReading &recipes;
    const RoomCoordinatorOverrides &roomOverrides;
};

// Who is on one workspace's roster and what they are called, which agent coordinates a scope
// (a discussion, a room, a card or the workspace), which room an opaque scope belongs to, and
// whether an agent can be launched here. Queries answer at once from three throttled caches;
// only the refreshes wait, on the callbacks the per-workspace graph gives it, whose failures
// arrive as an empty list or none. Main thread; it keeps nothing on disk.
class CoordinatorDirectory final : public QObject
{
    Q_OBJECT
public:
    // The reads its refreshes wait on, all given when it is made; with `none()` each refresh
    // finds nothing (and changes nothing).
    struct Callbacks
    {
        Required<QCoro::Task<QList<DiscussionAgent>>(QString workspaceId)> listAgents;
        Required<QCoro::Task<QList<Discussion>>(QString workspaceId)> listDiscussions;
        Required<QCoro::Task<std::optional<QList<WorkPackageSummaryDTO>>>()> listWorkPackages;
        Required<QCoro::Task<WorkspaceCoordinator>()> fetchWorkspaceCoordinator;

        static Callbacks none();
    };

    using Collaborators = CoordinatorDirectoryCollaborators;

    static constexpr std::chrono::seconds rosterCacheTTL {30};
    static constexpr std::chrono::seconds coordinatorTTL {30};
    static constexpr std::chrono::seconds roomIndexTTL {60};
    static constexpr qsizetype maxScopeMemos = 200;
    static inline const QString workspaceDefaultName = QStringLiteral("Lobby");

    CoordinatorDirectory(QString workspaceId, Callbacks callbacks, const TallowinKit::Clock &clock,
                         Collaborators collaborators, QObject *parent = nullptr);

    // Refetches the roster unless a non-empty one is younger than 30 s; true when a non-empty
    // roster was stored. An empty fetch keeps the last roster.
    QCoro::Task<bool> refreshRoster();
    // Refetches the workspace default and the discussions' coordinators at most once per 30 s,
    // counted from the start of the refresh.
    QCoro::Task<> refreshCoordinators();
    // Refetches the room list into the room index at most once per 60 s after a success.
    QCoro::Task<> refreshRoomIndex();
    // The room list fetch without the throttle; none on failure or without a callback.
    QCoro::Task<std::optional<QList<WorkPackageSummaryDTO>>> reloadRoomIndex();
    // Refreshes the room index when the event points at a room this host does not know.
    QCoro::Task<> prepareRoomIndex(TallowinKit::CoordinationEvent event);
    // Remembers the staffed room an opaque scope belongs to, from an event's payload room.
    void learnScopeRoom(const TallowinKit::CoordinationEvent &event);

    // The room an opaque scope (a memoised scope, or a card) belongs to.
    std::optional<QString> canonicalScope(const std::optional<QString> &scope) const;
    // The scope's coordinator: the discussion's, the room's or its parent room's override, else
    // the workspace default; only agents local to this roster (any, while none is known).
    std::optional<CoordinatorInfo> coordinator(const std::optional<QString> &scope) const;
    // The scope an event's coordinator is looked up under.
    std::optional<QString> coordinatorKey(const TallowinKit::CoordinationEvent &event) const;
    // The candidate (as given) an unaddressed event goes to: its scope's coordinator, unless
    // the event is a note, a ready announcement or the coordinator's own.
    std::optional<QString> coordinatorRecipient(const TallowinKit::CoordinationEvent &event,
                                                const QSet<QString> &candidates) const;

    QSet<QString> rosterAgentIDs() const;
    // Lowercased display name -> canonical id; a name that spells another agent's id is left
    // out, and of two agents sharing a name the first in roster order wins.
    QHash<QString, QString> agentIDsByName() const;
    std::optional<QString> displayName(const QString &agentId) const;
    // `canonicalAgentId` is compared as given.
    std::optional<QString> effectiveStatus(const QString &canonicalAgentId) const;
    bool isLaunchable(const QString &canonicalAgentId) const;
    bool isRemote(const QString &agentId) const;

    // The agents of the team that serves the event's scope (the current team's when one is
    // selected).
    QSet<QString> teamAgentIDs(const TallowinKit::CoordinationEvent &event) const;
    bool roomHasBoundTeam(const QString &roomId) const;
    bool roomHasCastTeam(const QString &roomId) const;
    // The first candidate, trimmed, whose room has seated agents; else the first as given.
    std::optional<QString> roomIdWithCastTeam(const std::optional<QString> &first,
                                              const std::optional<QString> &second,
                                              const std::optional<QString> &third) const;

    const QString &workspaceId() const { return m_workspaceId; }
    const Callbacks &callbacks() const { return m_callbacks; }
    const Collaborators &collaborators() const { return m_collaborators; }
    const QList<DiscussionAgent> &lastRoster() const { return m_lastRoster; }
    const QHash<QString, QString> &nameByAgent() const { return m_nameByAgent; }
    const std::optional<QDateTime> &lastRosterFetch() const { return m_lastRosterFetch; }
    const QHash<QString, CoordinatorInfo> &coordinatorByScope() const
    {
        return m_coordinatorByScope;
    }
    const std::optional<CoordinatorInfo> &workspaceDefaultCoordinator() const
    {
        return m_workspaceDefaultCoordinator;
    }
    const std::optional<QDateTime> &lastCoordinatorFetch() const { return m_lastCoordinatorFetch; }
    const QHash<QString, QString> &roomByOpaqueScope() const { return m_roomByOpaqueScope; }
    const std::optional<QDateTime> &roomIndexFetchedAt() const { return m_roomIndexFetchedAt; }

private:
    QSet<QString> localAgentIDs() const;
    std::optional<CoordinatorInfo> workspaceDefault(const QSet<QString> &local) const;
    std::optional<CoordinatorInfo> roomOverride(const QString &roomId,
                                                const QSet<QString> &local) const;
    QString roomLabel(const QString &roomId) const;
    bool hasSeatedAgents(const std::optional<QString> &room) const;
    bool isFresh(const std::optional<QDateTime> &stamp, std::chrono::seconds ttl) const;

    const QString m_workspaceId;
    const Callbacks m_callbacks;
    const TallowinKit::Clock &m_clock;
    const Collaborators m_collaborators;

    QList<DiscussionAgent> m_lastRoster;
    QHash<QString, QString> m_nameByAgent;
    std::optional<QDateTime> m_lastRosterFetch;
    QHash<QString, CoordinatorInfo> m_coordinatorByScope;
    std::optional<CoordinatorInfo> m_workspaceDefaultCoordinator;
    std::optional<QDateTime> m_lastCoordinatorFetch;
    QHash<QString, QString> m_roomByOpaqueScope;
    std::optional<QDateTime> m_roomIndexFetchedAt;
};
