#pragma once

#include "diagnostics/debug_mirror/debug_state_snapshot.h"

#include <QJsonValue>

#include <functional>
#include <optional>
#include <utility>

namespace TallowinKit {
class Clock;
}

// What the state snapshot reads of the rest of the program, each as a momentary view of a live
// store. The composition root fills the readers from the stores (several live where diagnostics
// may not look); a reader left empty reads as "nothing there": an empty list, an absent value.
// Main thread.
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

    // Agents and the stores around them.
    std::function<QList<RosterAgent>()> rosterAgents;
    std::function<std::optional<QString>(const QString &agentId)> roomOfAgent;
    std::function<std::optional<ObjectNaming>(const QString &objectId)> naming;
    std::function<QList<TerminalRuntime>()> terminalRuntimes;
    // Runtimes with a terminal view attached, over all live terminal models.
    std::function<qint64()> ownedTerminalViews;
    // Agent ids with a non-shell pane on this computer.
    std::function<QStringList()> liveTerminalAgentIDs;
    std::function<ChildCounts()> terminalChildCounts;
    std::function<QList<UsageReading>()> usage;
    std::function<QStringList()> liveHostIDs;
    std::function<QString(const QString &)> canonicalAgentID;
    std::function<bool(const QString &canonicalId)> hasAttention;
    std::function<bool(const QString &canonicalId)> isPaused;
    std::function<bool(const QString &canonicalId)> isWaking;
    std::function<bool(const QString &canonicalId)> isBusy;
    std::function<bool(const QString &canonicalId)> isThinking;
    std::function<std::optional<DebugStateSnapshot::RealtimeStatus>()> realtime;
    std::function<DebugStateSnapshot::DeliveryStatus()> delivery;
    std::function<DebugStateSnapshot::CacheCounters()> caches;
    std::function<QList<ReplyArc>()> replyArcs;

    // Work.
    std::function<std::optional<WorkingEntry>(const QString &canonicalId, const QDateTime &now)>
        workingEntry;
    std::function<bool(const QString &canonicalId, const QDateTime &now)> isUnobserved;
    std::function<bool(const QString &canonicalId, const QDateTime &now)> isAwaitingBackgroundTask;
    std::function<std::optional<Horizon>(const QString &canonicalId)> horizon;

    // Coordination.
    std::function<std::optional<QString>()> currentTeamId;
    std::function<QList<DeployedTeam>()> deployedTeams;
    std::function<QStringList()> roomsWithTeams;
    std::function<std::optional<DeployedTeam>(const QString &roomId)> teamOfRoom;
    std::function<std::optional<QString>(const QString &roomId)> leadOfRoom;
    std::function<WorkspaceCoordinator()> workspaceCoordinator;
    std::function<std::optional<QString>(const QString &roomId)> roomOverride;
    std::function<bool()> roomRecordsResolved;
    std::function<std::optional<RoomRecord>(const QString &roomId)> roomRecord;
    std::function<QStringList(const QString &roomId)> roomTeamAgentIDs;
    std::function<std::optional<QString>(const QString &boardId)> parentRoom;
    std::function<std::optional<QStringList>(const QString &roomId)> currentTeamAgentIDs;
    std::function<bool(const QString &roomId)> isHeld;

    // Settings and launch facts; the four launch-flag texts are read untrimmed, by kind.
    std::function<std::optional<QString>()> workspaceId;
    std::function<QString()> deviceUserID;
    std::function<QString()> apiBaseURL;
    std::function<QString()> approvalMode;
    std::function<std::optional<bool>(const QString &key)> preference;
    std::function<std::optional<QString>(const QString &key)> preferenceText;
    std::function<std::optional<QString>()> resolvedPATH;
    std::function<bool()> hostingLaunch;
    std::function<QString()> loginItemStatus;
    std::function<bool()> dashboardOpen;

    // Health: whether the helper and the runtime are executable, read once per build (the
    // runtime's version probe is bounded by the reader).
    std::function<std::pair<bool, bool>()> helperRuntimeStatus;
    std::function<std::optional<QString>()> helperGroup;
    std::function<std::optional<QString>()> helperError;
    std::function<std::optional<QString>()> provisionError;
    std::function<std::optional<QString>(const QString &canonicalId)> sessionWorkspace;
    std::function<CredentialLookup(const QString &workspaceId, const QString &kind,
                                   const QString &agentId, const std::optional<QString> &group)>
        loadCredential;
    std::function<QList<DebugStateSnapshot::ClientConfigState>(const QString &workspaceId)>
        clientConfigs;

    // The feed probe's latest reading, already in the snapshot's terms.
    std::function<std::optional<DebugStateSnapshot::FeedState>()> feed;
};

// The state snapshot: what "/state" answers and the relay's state frame carries. Builds a
// fresh snapshot from the inputs on every call and keeps nothing. Main thread.
class DebugStateSnapshots
{
public:
    DebugStateSnapshots(const DebugStateInputs &inputs, const TallowinKit::Clock &clock);

    DebugStateSnapshot build() const;
    // The snapshot's JSON document, or "[]" when it cannot be written whole.
    QJsonValue document() const;

    // Pieces of the build, open for the tests.
    DebugStateSnapshot::Settings settingsState() const;
    DebugStateSnapshot::Health
    healthState(const QList<DebugStateInputs::RosterAgent> &agents) const;
    DebugStateSnapshot::Coordination::RoomSeat roomSeat(const QString &roomId) const;
    std::optional<DebugStateSnapshot::WorkState> workState(const QString &agentId,
                                                           const QDateTime &now) const;

private:
    const DebugStateInputs &m_inputs;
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
