#pragma once

#include "diagnostics/debug_mirror/debug_state_snapshot.h"
#include "foundation/hook.h"

#include <QJsonValue>

#include <optional>
#include <utility>

namespace TallowinKit {
class Clock;
}

// What the state snapshot reads of the rest of the program, each reader a momentary view of a
// live store, grouped by the stores they read. Every reader is required: the composition root
// gives them all where the stores exist, and one left out fails to compile. Main thread.
struct DebugStateInputs
{
    struct RosterAgent
    {
        QString agentId;
        QString displayName;
        std::optional<QString> effectiveStatus;
        std::optional<QString> kind;
        std::optional<QStringList> roles;
        // The host that runs the agent, as the roster reports it.
        std::optional<QString> hostId;
    };
    struct ObjectNaming
    {
        QString kind;
        std::optional<QString> title;
    };
    // One terminal runtime as reached from a live terminal model under one agent id; the same
    // runtime may be reached twice (two ids, two models) and carries the same identity then.
    struct TerminalRuntime
    {
        const void *identity = nullptr;
        QString reachedUnder;
        bool isShell = false;
        // "claude", "codex", "cursor", "antigravity", "ollama".
        QString profileKind;
        std::optional<QString> agentIDOverride;
        bool isExited = false;
        std::optional<int> exitCode;
        bool hasView = false;
        bool needsAttention = false;
        QDateTime lastActivity;
    };
    struct UsageReading
    {
        QString agentId;
        std::optional<QString> model;
        std::optional<qint64> contextUsed;
        std::optional<qint64> contextWindow;
        qint64 input = 0;
        qint64 output = 0;
        qint64 cacheRead = 0;
        qint64 cacheCreate = 0;
    };
    struct ChildCounts
    {
        qint64 spawned = 0;
        qint64 exited = 0;
    };
    // An agent's working entry, given only while it is current.
    struct WorkingEntry
    {
        QDateTime startedAt;
        QDateTime lastProgressAt;
        std::optional<QDateTime> unobservedSince;
        std::optional<QString> scope;
    };
    struct Horizon
    {
        qint64 minutes = 0;
        QDateTime declaredAt;
        std::optional<QString> estimatedBy;
    };
    struct DeployedTeam
    {
        QString id;
        QString name;
        QString leadAgentId;
    };
    enum class CoordinatorCase { Unknown, None, Agent };
    struct WorkspaceCoordinator
    {
        CoordinatorCase which = CoordinatorCase::Unknown;
        QString agentId;
    };
    struct RoomRecord
    {
        std::optional<QString> coordinator;
        QString setAt;
        QString setBy;
        QString reason;
    };
    struct ReplyArc
    {
        QString eventId;
        QString scope;
        // The stage's case name: "waking", "held", "chasing", ...
        QString stage;
    };
    // A workspace credential's lookup: the keyring never prompts, so a locked one reads locked.
    enum class CredentialLookup { Present, Missing, Locked, Unavailable };

    // The roster's agents and what names them.
    struct Agents
    {
        Required<QList<RosterAgent>()> rosterAgents;
        Required<std::optional<QString>(const QString &agentId)> roomOfAgent;
        Required<std::optional<ObjectNaming>(const QString &objectId)> naming;
        Required<QString(const QString &)> canonicalAgentID;
        Required<QList<UsageReading>()> usage;
        Required<QStringList()> liveHostIDs;
    };
    // The terminal panes on this computer and the registries over them.
    struct Terminals
    {
        Required<QList<TerminalRuntime>()> terminalRuntimes;
        // Runtimes with a terminal view attached, over all live terminal models.
        Required<qint64()> ownedTerminalViews;
        // Agent ids with a non-shell pane on this computer.
        Required<QStringList()> liveTerminalAgentIDs;
        Required<ChildCounts()> terminalChildCounts;
        Required<bool(const QString &canonicalId)> hasAttention;
        Required<bool(const QString &canonicalId)> isPaused;
        Required<bool(const QString &canonicalId)> isWaking;
        Required<bool(const QString &canonicalId)> isBusy;
    };
    // What the agents are doing.
    struct Work
    {
        Required<bool(const QString &canonicalId)> isThinking;
        Required<std::optional<WorkingEntry>(const QString &canonicalId, const QDateTime &now)>
            workingEntry;
        Required<bool(const QString &canonicalId, const QDateTime &now)> isUnobserved;
        Required<bool(const QString &canonicalId, const QDateTime &now)> isAwaitingBackgroundTask;
        Required<std::optional<Horizon>(const QString &canonicalId)> horizon;
    };
    // The wake socket, the delivery loop, the transcript caches, the reply arcs and the feed
    // probe's latest reading, already in the snapshot's terms.
    struct Flow
    {
        Required<std::optional<DebugStateSnapshot::RealtimeStatus>()> realtime;
        Required<DebugStateSnapshot::DeliveryStatus()> delivery;
        Required<DebugStateSnapshot::CacheCounters()> caches;
        Required<QList<ReplyArc>()> replyArcs;
        Required<std::optional<DebugStateSnapshot::FeedState>()> feed;
    };
    // Teams, rooms and who coordinates them.
    struct Coordination
    {
        Required<std::optional<QString>()> currentTeamId;
        Required<QList<DeployedTeam>()> deployedTeams;
        Required<QStringList()> roomsWithTeams;
        Required<std::optional<DeployedTeam>(const QString &roomId)> teamOfRoom;
        Required<std::optional<QString>(const QString &roomId)> leadOfRoom;
        Required<WorkspaceCoordinator()> workspaceCoordinator;
        Required<std::optional<QString>(const QString &roomId)> roomOverride;
        Required<bool()> roomRecordsResolved;
        Required<std::optional<RoomRecord>(const QString &roomId)> roomRecord;
        Required<QStringList(const QString &roomId)> roomTeamAgentIDs;
        Required<std::optional<QString>(const QString &boardId)> parentRoom;
        Required<std::optional<QStringList>(const QString &roomId)> currentTeamAgentIDs;
        Required<bool(const QString &roomId)> isHeld;
    };
    // Settings and launch facts; the four launch-flag texts are read untrimmed, by kind.
    struct Settings
    {
        Required<std::optional<QString>()> workspaceId;
        Required<QString()> deviceUserID;
        Required<QString()> apiBaseURL;
        Required<QString()> approvalMode;
        Required<std::optional<bool>(const QString &key)> preference;
        Required<std::optional<QString>(const QString &key)> preferenceText;
        Required<std::optional<QString>()> resolvedPATH;
        Required<bool()> hostingLaunch;
        Required<QString()> loginItemStatus;
        Required<bool()> dashboardOpen;
    };
    // Whether the helper and the runtime are executable, read once per build (the runtime's
    // version probe is bounded by the reader), and the workspace's credentials and tool files.
    struct Health
    {
        Required<std::pair<bool, bool>()> helperRuntimeStatus;
        Required<std::optional<QString>()> helperGroup;
        // What the last provisioning of the workspace's tool credentials failed with.
        Required<std::optional<QString>()> provisionError;
        Required<std::optional<QString>(const QString &canonicalId)> sessionWorkspace;
        Required<CredentialLookup(const QString &workspaceId, const QString &kind,
                                  const QString &agentId, const std::optional<QString> &group)>
            loadCredential;
        Required<QList<DebugStateSnapshot::ClientConfigState>(const QString &workspaceId)>
            clientConfigs;
    };

    Agents agents;
    Terminals terminals;
    Work work;
    Flow flow;
    Coordination coordination;
    Settings settings;
    Health health;
};

// The state snapshot: what "/state" answers and the relay's state frame carries. Builds a
// fresh snapshot from its readers on every call and keeps nothing else. Main thread.
class DebugStateSnapshots
{
public:
    DebugStateSnapshots(DebugStateInputs inputs, const TallowinKit::Clock &clock);

    DebugStateSnapshot build() const;
    // The snapshot's JSON document, or "[]" when it cannot be written whole.
    QJsonValue document() const;

    const DebugStateInputs &inputs() const { return m_inputs; }

    // Pieces of the build, open for the tests.
    DebugStateSnapshot::Settings settingsState() const;
    DebugStateSnapshot::Health
    healthState(const QList<DebugStateInputs::RosterAgent> &agents) const;
    DebugStateSnapshot::Coordination::RoomSeat roomSeat(const QString &roomId) const;
    std::optional<DebugStateSnapshot::WorkState> workState(const QString &agentId,
                                                           const QDateTime &now) const;

private:
    const DebugStateInputs m_inputs;
    const TallowinKit::Clock &m_clock;
};

// The delivery loop's verdict at `now`: "idle", "running", "hung", "stalled" or "healthy".
QString deliveryVerdict(const DebugStateSnapshot::DeliveryStatus &status, const QDateTime &now);
// Share of the context window in use, 0 to 100, halves away from zero; 0 for no window.
qint64 contextUsedPercent(qint64 used, qint64 window);
// Percent of a horizon elapsed at `now`, at most 99; none at or past its end or for no length.
std::optional<qint64> horizonFillPercent(qint64 minutes, const QDateTime &declaredAt,
                                         const QDateTime &now);
// A feed reading's derived geometry.
void fillFeedGeometry(DebugStateSnapshot::FeedState &feed);
