#pragma once

#include "agents/ports/agent_usage.h"
#include "agents/recycler/context_handoff.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class AgentSessionScope;
class AgentWorkingState;
class APIClient;
class DispatchTelemetrySink;
struct NewestEventsList;
class TerminalRegistry;
// The runtime's reason a turn ended (declared with the terminal runtime).
enum class WorkEndReason;

// Refreshes an agent's CLI session when its context fills: arms agents whose reading reaches
// 70 %, recycles them at a safe turn boundary (or at 90 % after 180 s of quiet, or at once when
// they repeat themselves), writes the hand-off prompt for the fresh session and asks for the
// restart. It never stops or launches a process; the agent lifecycle answers `onRecycle`.
// Main thread.
class ContextRecycler final : public QObject
{
    Q_OBJECT
public:
    using Milliseconds = TallowinKit::Milliseconds;

    enum class Refusal {
        NotArmed,
        NotATurnBoundary,
        StillMidTurn,
        BelowCeiling,
        NotQuietEnough,
        WorkQueued,
        TooSoon,
        TooManyRecycles,
        UnmeasuredKind,
        NotLaunchedByUs,
        AlreadyRecycling,
    };
    static QString refusalName(Refusal refusal);
    static std::optional<Refusal> manualRefusal(const std::optional<QString> &kind,
                                                bool launchedByUs, bool alreadyRecycling);
    // The newest messages of a room (of the whole workspace when `roomId` is blank) a hand-off
    // quotes the agent's own last ones from, `recentMessagesLimit` of them.
    static constexpr int recentMessagesLimit = 100;
    static NewestEventsList recentMessagesList(const QString &workspaceId, const QString &roomId);

    // What prompted a decision.
    struct Trigger
    {
        enum class Kind { WorkEnded, Evaluation, Ceiling, UsageSnapshot };
        Kind kind = Kind::UsageSnapshot;
        WorkEndReason reason {}; // workEnded
        bool midTurn = false; // evaluation
        int percent = 0; // ceiling
        Milliseconds quiet {0}; // ceiling: since the pane's last activity
        bool turnEndObserved = false; // usageSnapshot

        static Trigger workEnded(WorkEndReason reason);
        static Trigger evaluation(bool midTurn);
        static Trigger ceiling(int percent, Milliseconds quiet);
        static Trigger usageSnapshot(bool turnEndObserved);
    };

    // The roster row of an agent, as the recycle notification carries it.
    struct RosterRow
    {
        QString agentId;
        std::optional<QString> kind;
        QString displayName;
    };

    struct Services
    {
        TallowinKit::Clock &clock;
        TerminalRegistry &terminals;
        const AgentSessionScope &sessions;
        DispatchTelemetrySink &telemetry;
        APIClient &api;
        AgentUsageSnapshots &usage;
        // Where the hand-offs read what they carry.
        ContextHandoffSources sources;
        // The working registry; none: no agent shows working and no turn end is known.
        const AgentWorkingState *working = nullptr;
        // The first roster row whose agent id, made canonical, equals the id.
        Hook<std::optional<RosterRow>(const QString &agentId)> rosterAgent {
            [](const QString &) { return std::optional<RosterRow>(); }};
        Hook<std::optional<QString>()> workspaceId {[] { return std::optional<QString>(); }};
    };

    static inline const QString budgetCause = QStringLiteral("context recycle (budget)");
    static inline const QString loopCause = QStringLiteral("context recycle (loop)");
    static inline const QString ceilingCause = QStringLiteral("context recycle (ceiling)");
    static inline const QString manualCause = QStringLiteral("context recycle (manual)");

    static constexpr int armingPercent = 70;
    static constexpr int ceilingPercent = 90;
    static constexpr Milliseconds freshestReading {60000};
    static constexpr Milliseconds ceilingQuiet {180000};
    static constexpr Milliseconds entryQuiet {180000};
    static constexpr Milliseconds progressWindow {180000};
    static constexpr Milliseconds backgroundTaskWindow {1200000};
    static constexpr Milliseconds queueVeto {120000};
    static constexpr Milliseconds minimumSpacing {600000};
    static constexpr Milliseconds capWindow {3600000};
    static constexpr int cap = 3;

    // Who hears of its restarts.
    struct Listeners
    {
        // A recycle started and its hand-off is stored: the lifecycle restarts the agent (the
        // composition root posts "twContextRecycle").
        Required<void(const RosterRow &row, const QString &cause)> onRecycle;
        // Coordinator observation forgets the agent's repeat-loop state; posts its cap note.
        Required<void(const QString &agentId)> onRecycleStarted;
        Required<void(const QString &agentId)> onCapReached;

        // For a recycler whose restarts nobody hears of.
        static Listeners none();
    };

    ContextRecycler(Services services, Listeners listeners, QObject *parent = nullptr);

    // A workspace's services start: reset and follow the usage meter.
    void bind();
    // Live services stop: the meter is no longer followed, and everything is reset.
    void unbind();
    // Live services stop: everything is forgotten, and a recycle still gathering stores and
    // posts nothing.
    void reset();

    void evaluate(const QHash<QString, AgentUsageSnapshots::Snapshot> &snapshots);
    void evaluateNow(const QString &agentId);
    // One of the agent's panes stopped working (the pane events' work-ended hook).
    void workEnded(const QString &agentId, WorkEndReason reason,
                   std::optional<Milliseconds> queueHeadAt);
    void forceArm(const QString &agentId, const QString &reason);
    void clearForceArm(const QString &agentId);
    void recycleManually(const QString &agentId);
    void consider(const QString &agentId, const Trigger &trigger,
                  std::optional<Milliseconds> queueHeadAt, const QString &cause, Milliseconds now);

    // "♻️ Refreshing <name>'s context — briefly offline, back in a moment."
    static QString refreshingNotice(const QString &name);
    // The rounded context percentage of a reading; a usable snapshot is at most 60 s old.
    static int contextPercent(const AgentUsageSnapshots::Snapshot &snapshot);
    static bool isUsable(const AgentUsageSnapshots::Snapshot &snapshot, const QDateTime &now);

    // The hand-off (after a recycle) and the recap (after a quit) of an agent.
    QCoro::Task<ContextHandoffInputs> gatherInputs(QString agentId);
    QCoro::Task<std::optional<QString>> resumePrompt(QString agentId);
    bool isCoordinator(const QString &agentId) const;
    std::optional<QString> roomOfAgent(const QString &agentId) const;
    QCoro::Task<QStringList> recentMessages(QString workspaceId, QString roomId, QString agentId);
    struct CoordinatorFacts
    {
        QStringList commitments;
        std::optional<QString> steps;
        std::optional<QString> note;
    };
    QCoro::Task<CoordinatorFacts> coordinatorFacts(QString workspaceId, QString scope,
                                                   QDateTime now);

    // The lifecycle takes the hand-off when it launches the agent, and ends the recycle after.
    std::optional<QString> takePendingHandoff(const QString &agentId);
    void finishRecycle(const QString &agentId);

    const QSet<QString> &armed() const { return m_armed; }
    const QSet<QString> &recycling() const { return m_recycling; }
    const QSet<QString> &forceArmed() const { return m_forceArmed; }
    const QHash<QString, QString> &pendingHandoff() const { return m_pendingHandoff; }
    std::optional<Refusal> lastRefusal(const QString &agentId) const;

Q_SIGNALS:
    void changed();

private:
    void updateArmed(const QHash<QString, AgentUsageSnapshots::Snapshot> &snapshots,
                     const QDateTime &wall);
    void checkBudgetAndLoop(const QHash<QString, AgentUsageSnapshots::Snapshot> &snapshots,
                            const QDateTime &wall, Milliseconds now);
    void checkCeiling(const QHash<QString, AgentUsageSnapshots::Snapshot> &snapshots,
                      const QDateTime &wall, Milliseconds now);
    QString loopOrBudgetCause(const QString &agentId) const;
    std::optional<Milliseconds> queueHead(const QString &agentId) const;
    std::optional<QString> agentKind(const QString &agentId) const;
    bool launchedByUs(const QString &agentId) const;
    void startRecycle(const QString &agentId, const QString &cause);
    QCoro::Task<> writeHandoff(QString agentId, RosterRow row, QString cause, quint64 generation);
    void diag(const QString &line);

    Services m_services;
    Listeners m_listeners;
    QSet<QString> m_armed;
    QSet<QString> m_recycling;
    QSet<QString> m_forceArmed;
    QHash<QString, Milliseconds> m_lastRecycleAt;
    QHash<QString, QList<Milliseconds>> m_recycleTimes;
    QSet<QString> m_capNoted;
    QHash<QString, QString> m_pendingHandoff;
    QHash<QString, Refusal> m_lastRefusalByAgent;
    // Advanced by every reset: a recycle that began before it stores and posts nothing.
    quint64 m_generation = 0;
};
