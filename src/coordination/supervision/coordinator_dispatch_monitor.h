#pragma once

#include "agents/terminal/stall_diagnosis.h"
#include "coordination/delivery/usage_wall_ledger.h"
#include "coordination/supervision/agent_quiet_window.h"
#include "coordination/supervision/coordinator_context.h"
#include "coordination/supervision/coordinator_note.h"
#include "foundation/hook.h"
#include "tallowin_kit/wire_records.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

// A card escalation the board reported: reclaimed from its owner, dead-lettered after three
// reclaims, or blocked for a long time.
struct TaskEscalationEvent
{
    struct Reclaimed
    {
        int count = 0;
        bool operator==(const Reclaimed &) const = default;
    };
    struct Exhausted
    {
        int count = 0;
        bool operator==(const Exhausted &) const = default;
    };
    struct StaleBlocked
    {
        bool operator==(const StaleBlocked &) const = default;
    };
    using Trigger = std::variant<Reclaimed, Exhausted, StaleBlocked>;

    QString taskId;
    QString eventId;
    std::optional<QString> scope;
    std::optional<QString> prevOwner;
    QString title;
    Trigger trigger;

    bool operator==(const TaskEscalationEvent &) const = default;
};

// What an agent's turn looks like from here: running, ended, or not visible.
enum class AgentObservation { Working, Idle, Unobserved };

// The memory of coordinator supervision for one workspace: every message a person or a scope's
// coordinator addressed to agents that still waits for replies, every card an agent answered
// about but has not claimed, who published when, the quiet windows agents declared, and the
// marks that keep nudges from repeating. It decides and returns ordered action lists; it never
// posts, types or wakes. Main thread, synchronous, nothing on disk. Agent ids are canonical.
class CoordinatorDispatchMonitor final
{
public:
    using Seconds = std::chrono::seconds;

    // Fixed at construction.
    struct Constants
    {
        Seconds claimWatchRetention {600};
        Seconds timeout {180};
        int maxPending = 100;
        Seconds nudgeCooldown {120};
        int maxEscalations = 200;
        int maxReplyEscalations = 3;
        Seconds exhaustedRetention {1800};
        Seconds publishNudgeCooldown {60};
        Seconds reestimateCooldown {300};
        Seconds publishNudgeGrace {25};
        Seconds followUpBackoff {360};
        int maxClaimNudged = 1000;
    };

    // One tracked message.
    struct Pending
    {
        QString eventId;
        QString scope; // scope key
        QString coordinator;
        QString name; // the scope's name when the record was opened
        QStringList targets;
        std::optional<QString> taskId;
        qint64 seq = 0;
        QDateTime createdAt;
        QSet<QString> offlineNoted;
        QSet<QString> resolved;
        int escalations = 0;
        std::optional<QDateTime> lastEscalatedAt;
        bool workingNoted = false;
        QSet<QString> publishNudged;
        QString bodyExcerpt;
        bool handedToCoordinator = false;
        bool humanOrigin = false;
        bool wakeNudged = false;

        bool operator==(const Pending &) const = default;
        // The targets that have not replied, in target order.
        QStringList outstanding() const;
    };

    // A card an agent answered about while the board showed nothing for it.
    struct ClaimWatch
    {
        QString card;
        QString target;
        QString scope;
        QString eventId;
        qint64 recordSeq = 0;
        QDateTime armedAt;

        bool operator==(const ClaimWatch &) const = default;
    };

    // One scope's stalled asks.
    struct ScopeStall
    {
        QStringList waitingOn; // sorted
        int attempts = 0;
        int cap = 3;
        QStringList walled; // sorted

        bool operator==(const ScopeStall &) const = default;
    };

    // One open ask of a scope.
    struct OutstandingDetail
    {
        QStringList targets;
        QStringList waitingOn;
        QDateTime createdAt;
        std::optional<QString> taskId;
        QString ask;
        bool humanOrigin = false;
        std::optional<QDateTime> deadline;
        std::optional<QString> deadlineBy;

        bool operator==(const OutstandingDetail &) const = default;
        // The ask as one briefing line (who is awaited, the ask, the card, the wait and the
        // estimate), every agent id in it replaced by `nameOf` of the id.
        QString line(const std::function<QString(const QString &)> &nameOf,
                     const QDateTime &now) const;
    };

    // Everything the monitor remembers. Maps that are walked are ordered by key, so action
    // lists come out the same every time.
    struct State
    {
        QMap<QString, ClaimWatch> claimWatches; // "<card>|<target>"
        QSet<QString> claimNudged;
        QHash<QString, qint64> lastTaskEventSeq;
        QMap<QString, Pending> pending; // by event id
        QHash<QString, QDateTime> lastNudgeAt; // by scope key
        QHash<QString, qint64> lastPublishSeq;
        QHash<QString, std::optional<QString>> lastPublishScope;
        QHash<QString, qint64> lastHumanSeqByScope;
        QSet<QString> seenEscalations;
        QMap<QString, QMap<QString, QDateTime>> bareWakes; // scope key -> agent -> wake time
        QStringList escalationOrder;
        QSet<QString> workingNotedAgents; // "<target>|<scope>"
        QHash<QString, QDateTime> lastPublishNudgeAt;
        QHash<QString, QDateTime> lastReestimateAt;
        QSet<QString> reestimatedAgents;
        UsageWallLedger::Noted wallNoted;
        QHash<QString, QString> coordinatorByScope;
        QSet<QString> checkinNotedAgents; // "<agent>|publish", "<agent>|reestimate"
        QHash<QString, QString> ladderTraceMemo;
        QMap<QString, AgentQuietWindow::Grant> quietWindows;
        QMap<QString, AgentQuietWindow::Seconds> quietSpent;
        QMap<QString, AgentQuietWindow::DeclaredHorizon> declaredHorizons;
        QMap<QString, QString> lastClaimByAgent;
        QStringList retiredHorizonAgents;
    };

    // A ladder line: scope (or none), agent (or none), text.
    using LadderLog = std::function<void(const std::optional<QString> &scope,
                                         const std::optional<QString> &agent, const QString &text)>;
    // The answers about an agent nobody knows.
    static std::optional<QString> noStatus(const QString &) { return std::nullopt; }
    static bool noAgent(const QString &) { return false; }

    // "ladder scope=<scope or -> agent=<agent or -> <text>" on the dispatch log.
    static void writeLadderLine(const std::optional<QString> &scope,
                                const std::optional<QString> &agent, const QString &text);

    // What the observer asks about an agent. A lookup not installed answers as for an unknown
    // agent: no status, "Unknown agent", not launchable, not paused, not remote.
    struct AgentLookups
    {
        Hook<std::optional<QString>(const QString &)> effectiveStatus {noStatus};
        Hook<QString(const QString &)> displayName {
            [](const QString &) { return QStringLiteral("Unknown agent"); }};
        Hook<bool(const QString &)> canLaunch {noAgent};
        Hook<bool(const QString &)> isPaused {noAgent};
        Hook<bool(const QString &)> isRemote {noAgent};

        std::optional<QString> statusOf(const QString &agent) const;
        bool isOnline(const QString &agent) const;
        QString nameOf(const QString &agent) const;
        bool launchable(const QString &agent) const;
        bool paused(const QString &agent) const;
        bool remote(const QString &agent) const;
    };

    using StallMemo = QHash<QString, TerminalStallReading>;
    using StallReader = std::function<TerminalStallReading(const QString &)>;
    using StatusLookup = std::function<std::optional<QString>(const QString &)>;
    using ObservationLookup = std::function<AgentObservation(const QString &)>;

    // What the sweep asks of the rest of the application. A lookup not installed answers as
    // for an agent nobody knows: no status, no name ("Unknown agent"), unobserved, unreadable,
    // never landed, never seen idle, not proddable.
    struct SweepLookups
    {
        Hook<std::optional<QString>(const QString &)> effectiveStatus {noStatus};
        Hook<QString(const QString &)> displayName {[](const QString &) { return QString(); }};
        Hook<AgentObservation(const QString &)> observation {
            [](const QString &) { return AgentObservation::Unobserved; }};
        Hook<TerminalStallReading(const QString &)> stallReading {
            [](const QString &) { return TerminalStallReading {}; }};
        Hook<std::optional<QDateTime>(const QString &eventId, const QString &agent)> landedAt {
            [](const QString &, const QString &) { return std::optional<QDateTime>(); }};
        Hook<std::optional<QDateTime>(const QString &)> observedIdleAt {
            [](const QString &) { return std::optional<QDateTime>(); }};
        Hook<bool(const QString &)> isProddable {noAgent};
        // The message waits in the agent's pane for the turn it works on to end: nothing of it
        // was typed, so no reply is due yet.
        Hook<bool(const QString &eventId, const QString &agent)> waitsForTurn {
            [](const QString &, const QString &) { return false; }};
    };

    // The workspace's constants, nothing remembered yet.
    explicit CoordinatorDispatchMonitor(LadderLog ladderLog = &writeLadderLine);
    CoordinatorDispatchMonitor(Constants constants, LadderLog ladderLog, State state);

    const Constants &constants() const { return m_constants; }
    const LadderLog &ladderLog() const { return m_ladderLog; }
    const State &state() const { return m_state; }

    // --- Observation ---------------------------------------------------------------------

    // One workspace event, in the order observed; the actions to perform, in order.
    QList<Supervision::CoordinatorAction>
    observe(const TallowinKit::CoordinationEvent &event,
            const std::optional<CoordinatorContext> &coordinator, const QDateTime &now,
            const QHash<QString, QString> &displayNames, const AgentLookups &lookups);
    // The quiet-window rules for one post by `sender` (canonical, not empty); `addressees` are
    // the canonical ids the event names.
    void applyCheckBack(const TallowinKit::CoordinationEvent &event, const QString &sender,
                        const std::optional<QString> &coordinatorId, const QStringList &addressees,
                        bool addressesEveryone, const QDateTime &now);
    // Writes the line unless the text is what was last written under the key.
    void traceOnce(const QString &key, const std::optional<QString> &scope,
                   const std::optional<QString> &agent, const QString &text);
    static QString notEnforcingReason(const CoordinatorContext &coordinator);
    // The agents whose horizon was retired since the last call.
    QStringList takeRetiredHorizonAgents();

    // --- The supervision sweep ------------------------------------------------------------

    // Overdue horizons, claim watches, pending replies with their publish prods and escalation
    // ladder, then the working marks' pruning; the actions in the order decided.
    QList<Supervision::CoordinatorAction> sweep(const QDateTime &now, const SweepLookups &lookups);
    // The prod for an agent that answered but left the card in To Do, on one line.
    static QString claimProdText(const QString &card);

    // --- Bare wakes and publishing ------------------------------------------------------

    // The coordinator woke an agent (already running here) without giving it anything.
    void settleAgent(const QString &agentId, const QString &scope, const QDateTime &now);
    // The person stopped the agent with the message, or its turn for the message failed: the
    // message waits for the agent no longer, so nothing chases it (the record goes once no
    // target is left).
    void endFor(const QString &eventId, const QString &agentId);
    std::optional<qint64> publishSeq(const QString &agentId) const;
    bool hasPublished(const QString &agentId, std::optional<qint64> since,
                      const QSet<QString> &scopes) const;
    // The creation time of the oldest record still waiting on the agent.
    std::optional<QDateTime> oldestOpenAsk(const QString &agentId) const;
    // The keys of the records that pass the test, in table order.
    QStringList records(const std::function<bool(const Pending &)> &test) const;
    QList<Pending> recordsForTask(const QString &taskId) const;

    // --- Claim watches, capacity and card escalations -----------------------------------

    void armClaimWatch(const Pending &record, const QString &target, const QDateTime &now);
    // A newer dispatch of the card: older watches and targets it leaves out stop being chased.
    void supersedeCard(const QString &card, const QStringList &newTargets,
                       const TallowinKit::CoordinationEvent &newEvent);
    // From the 101st record on, drops one: a settled one first, else the oldest open one.
    void evictIfOverCapacity();
    QList<Supervision::CoordinatorAction>
    escalateTask(const TaskEscalationEvent &escalation,
                 const std::optional<CoordinatorContext> &coordinator, const QDateTime &now,
                 const AgentLookups &lookups);

    // --- Queries ------------------------------------------------------------------------

    // The open asks of a scope (compared exactly), oldest first, at most `limit`.
    QList<OutstandingDetail> outstanding(const QString &scope, int limit) const;
    QMap<QString, ScopeStall> scopeStalls() const;
    OutstandingDetail outstandingDetail(const Pending &record) const;
    QString statusLabel(const QString &agentId, const StatusLookup &effectiveStatus,
                        const QDateTime &now, StallMemo &memo, const StallReader &readStall,
                        const ObservationLookup &activity) const;
    static bool isAtPermanentWall(const QString &agentId, StallMemo &memo,
                                  const StallReader &readStall);
    std::optional<AgentQuietWindow::DeclaredHorizon> declaredHorizon(const QString &agentId) const;
    QStringList walledAgents(const QString &key, const QSet<QString> &agents) const;
    bool isWorkingUnnoted(const QString &agentId, const QString &scope) const;
    bool isWallNoted(const QString &agentId, const QString &key) const;
    static QStringList workingKeys(const Pending &record);

    // --- Texts and selections -----------------------------------------------------------

    static QString bareWakeNudgeText(const QStringList &names);
    static Supervision::CoordinatorAction
    handOffAction(const Pending &record, const QStringList &targets,
                  const std::function<QString(const QString &)> &displayName);
    static QString reestimateProdText();
    static QString publishProdText();
    static QString cardLabel(const QString &title);
    static QString cardReference(const QString &title, const QString &taskId);
    // The scope trimmed, or "__general__" when absent or blank.
    static QString scopeKey(const std::optional<QString> &scope);
    static std::optional<QString> eventCard(const TallowinKit::CoordinationEvent &event);
    QMap<QString, Pending> pendingAwaiting(const QString &agent, const QString &scope) const;
    static QStringList reachableTargets(const QStringList &targets, const AgentLookups &lookups);
    static QStringList bareWokenAgents(const QMap<QString, QDateTime> &wakes,
                                       const QDateTime &since,
                                       const std::optional<QString> &coordinator);
    static QStringList agentsAtWall(const QStringList &agents, StallMemo &memo,
                                    const StallReader &readStall);
    static QStringList notWorkingMembers(const QSet<QString> &members,
                                         const ObservationLookup &observation,
                                         const QStringList &within);
    static QList<Supervision::CoordinatorAction>
    serverHostedFilter(const QList<Supervision::CoordinatorAction> &actions);

private:
    struct Sweep;
    void sweepHorizons(Sweep &sweep);
    void sweepClaimWatches(Sweep &sweep);
    void sweepRecord(Sweep &sweep, const QString &key);
    void publishProds(Sweep &sweep, Pending &record);
    void ladderStep(Sweep &sweep, Pending record);
    void ladder(const std::optional<QString> &scope, const std::optional<QString> &agent,
                const QString &text) const;
    void observeBoardEvent(const TallowinKit::CoordinationEvent &event);
    void retireBudgetRecords(const TallowinKit::CoordinationEvent &event);
    void noteSender(const TallowinKit::CoordinationEvent &event, const QString &sender,
                    bool readyAnnouncement);
    void applyWindow(const QString &sender, std::optional<int> minutes, const QDateTime &now);
    QList<Supervision::CoordinatorAction> detectReplies(const TallowinKit::CoordinationEvent &event,
                                                        const QString &scope, const QString &sender,
                                                        const CoordinatorContext &coordinator,
                                                        const QDateTime &now,
                                                        const AgentLookups &lookups);
    void clearExhaustedRecords(const TallowinKit::CoordinationEvent &event, const QString &scope);
    QList<Supervision::CoordinatorAction>
    track(const TallowinKit::CoordinationEvent &event, const QString &scope, const QString &sender,
          const CoordinatorContext &coordinator, bool humanOrigin, const QStringList &addressees,
          bool addressesEveryone, const QDateTime &now, const AgentLookups &lookups,
          QList<Supervision::CoordinatorAction> actions);
    QList<Supervision::CoordinatorAction> offlineHolds(Pending &record,
                                                       const CoordinatorContext &coordinator,
                                                       const AgentLookups &lookups) const;

    Constants m_constants;
    LadderLog m_ladderLog;
    State m_state;
};
