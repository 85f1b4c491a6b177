#pragma once

#include "api/api_result.h"
#include "coordination/delivery/carried_deliveries.h"
#include "coordination/delivery/pending_delivery.h"
#include "coordination/delivery/run_coalescer.h"
#include "coordination/pipeline/host_presence_state.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/pipeline/room_brief_sessions.h"
#include "coordination/ports/card_dispatch_recording.h"
#include "coordination/supervision/coordinator_observation.h"
#include "foundation/hook.h"
#include "realtime/subscription_records.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

class AgentPauseRegistry;
class AgentUsageSnapshots;
class AgentWorkingState;
class DispatchRecovery;
class DispatchResolution;
class DispatchStallRegistry;
class DispatchTelemetry;
class AgentSessionScope;
class BugReportRecording;
class WorkspaceRosterStore;
struct DiscussionAgent;
struct LocalHostPresence;
class DispatchScopeIndex;
class BoardHoldRegistry;
class CoordinatorActions;
class CoordinatorDirectory;
class CoordinatorDispatchMonitor;
class CoordinatorWake;
class DeliveryLoopHealth;
class DeliveryPipeline;
class DispatchEnricher;
class DispatchScopeReconciler;
class DispatchTelemetrySink;
class HostNotePublisher;
class HostSessionSync;
class HostedAgentResponder;
class LocalAgentEgressBridge;
class MessageDeliveryRegistry;
class ProviderRegistry;
class SeatReading;
class RelayBreaker;
class InterruptedWorkReading;
class CoordinatorDispatchStateWriter;
class ReplyArcRegistry;
class RoomBoardIndex;
class RoomOpenQuestions;
class SubscriptionServicing;
class TaskEventNotifier;
class TerminalRegistry;
class WorkflowSteps;
struct DeliveryHooks;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// The wait of the poll loop: the floor after a pass that found events, doubling to the ceiling
// while idle or failing.
struct SyncBackoff
{
    double floor = 2;
    double ceiling = 8;
    double multiplier = 2;
    double current = 2;

    double grow() { return current = std::min(current * multiplier, ceiling); }
    double reset() { return current = floor; }
};

// The delivery hub of the selected workspace: pulls the workspace's events by cursor, hands
// each to the delivery pipeline, delivers what a discussion view has just posted at once, holds
// deliveries for agents without a pane and flushes them when the pane is ready, announces ready
// agents. It builds the collaborators that call back into it with itself, and they reach it as
// their `CoordinatorObservationHost` and `HostSessionSyncHost`. Delivery runs only
// while "tallowin.prefs.appManagedDelivery" is on, read afresh at every decision. Main thread.
class AgentDeliveryService final
    : public QObject
    , public CoordinatorObservationHost
    , public HostSessionSyncHost
{
    Q_OBJECT
public:
    static constexpr int pollLimit = 50;
    static constexpr qsizetype seenLimit = 2000;
    static constexpr double disabledWaitSeconds = 5;
    static constexpr double watchdogSeconds = 60;
    static constexpr double presenceIntervalSeconds = 30;
    static constexpr double timeoutSweepSeconds = 180;

    using FetchThread = std::function<QCoro::Task<QList<TallowinKit::CoordinationEvent>>(
        QString workspaceId, QString rootId)>;
    using FetchArtifactText
        = std::function<QCoro::Task<std::optional<QString>>(QString workspaceId, QString objectId)>;

    static std::optional<QJsonObject> noQuestion(const QString &, const QString &, const QString &)
    {
        return std::nullopt;
    }
    static QCoro::Task<QList<TallowinKit::CoordinationEvent>> noThread(QString, QString)
    {
        co_return QList<TallowinKit::CoordinationEvent>();
    }
    static QCoro::Task<std::optional<QString>> noArtifactText(QString, QString)
    {
        co_return std::nullopt;
    }
    static bool noInAppModel(const QString &, const QString &, const QString &) { return false; }

    // The registries of the run the service reads and reports to, all given by the caller
    // (the workspace graph hands out the application's; tests take a delivery world's).
    struct Registries
    {
        AgentPauseRegistry &pauses;
        const SeatReading &recipes;
        const RoomBoardIndex &boardIndex;
        // The Steps lists briefs and stamping texts follow.
        WorkflowSteps &steps;
        // The reply arcs: supervision's notes move them and every supervision tick sweeps them.
        ReplyArcRegistry &replyArcs;
        TaskEventNotifier &taskEvents;
        DispatchScopeIndex &dispatchScopes;
        // The person's open questions and answers.
        const RoomOpenQuestions &roomQuestions;
        // Names the teammates' model providers.
        const ProviderRegistry &providers;
        // The dispatch lifecycles: the failure hook, the timeout sweep and observed replies.
        DispatchTelemetry &lifecycles;
        // Told the monitor's stalls per scope after every supervision tick.
        DispatchStallRegistry &stallRegistry;
        const AgentWorkingState &working;
        // The person's answer to resuming interrupted work.
        const InterruptedWorkReading &interrupted;
        // What this host's session sync reads and reports to.
        BugReportRecording &claims;
        WorkspaceRosterStore &roster;
        LocalHostPresence &localPresence;
        AgentSessionScope &sessionScope;
        // Each agent's latest usage reading, whose model and context the presence sync reports.
        const AgentUsageSnapshots &usage;
    };

    // What the per-workspace graph gives the service. The collaborators that never call back
    // into it come built (the graph's, or a test's); those that do (the host session sync, the
    // supervision actions that wake through it, the observation and the pipeline) the service
    // builds on first use from the fields below.
    struct Dependencies
    {
        QString workspaceId;
        QString subscriber; // "console-native:" + this computer's id
        SubscriptionServicing &subscriptions;
        CoordinatorDirectory &directory;
        CoordinatorDispatchMonitor &monitor;
        TerminalRegistry &registry;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        DeliveryLoopHealth &loopHealth;
        DeliveryHooks &hooks;
        BoardHoldRegistry &boardHolds;
        // Answers the in-app agents and wakes offline addressees (the workspace's responders;
        // the base classes host and wake nobody).
        HostedAgentResponder &responder;
        CoordinatorWake &wake;
        // Posts the host's coordinator notes, and is told of every dispatch.
        HostNotePublisher &notePublisher;
        DispatchScopeReconciler &scopeReconciler;
        // Marked as each message is queued for its agents.
        MessageDeliveryRegistry &receipts;
        // How this host starts and stops agents for the server's commands.
        LocalAgentCommands &agentCommands;
        Registries registries;
        // What the observation writes to and records in beyond the workspace.
        CoordinatorObservationShared observationShared;
        // The preference, read at each decision.
        Required<bool()> deliveryEnabled;
        // Publishes local models' replies (it may go before the service).
        LocalAgentEgressBridge &egressBridge;
        // Where each hand-off of a card to an agent is recorded (the room board's registry),
        // emptied at every start; `CardDispatchRecording::none()` keeps nothing.
        CardDispatchRecording &cardDispatches;
        // A thread's events and an artifact's text (`noThread`, `noArtifactText`: none).
        Required<QCoro::Task<QList<TallowinKit::CoordinationEvent>>(QString workspaceId,
                                                                    QString rootId)>
            fetchThread;
        Required<QCoro::Task<std::optional<QString>>(QString workspaceId, QString objectId)>
            fetchArtifactText;
        // Told whether each poll reached the server.
        Required<void(bool reached)> recordPoll;
        // The decision-request objects of the resume and kickoff questions (room id, title or
        // text, coordinator's canonical id); none (`noQuestion`) leaves "decision_request" out.
        Required<std::optional<QJsonObject>(const QString &, const QString &, const QString &)>
            resumeQuestion;
        Required<std::optional<QJsonObject>(const QString &, const QString &, const QString &)>
            kickoffQuestion;
        // An in-app coordinator's answer to a nudge (coordinator, scope, text); false
        // (`noInAppModel`): this host runs no in-app model for it.
        Required<bool(const QString &, const QString &, const QString &)> decideInApp;
        // The room brief's reads of a room's messages and binding decisions, and the board
        // listing the coordinator context reads; the service gives the rest of the sources.
        // With `RoomBriefSessions::WorkspaceReads::none()` a room brief holds only the scope's
        // open asks.
        RoomBriefSessions::WorkspaceReads briefReads;
    };

    explicit AgentDeliveryService(Dependencies dependencies, QObject *parent = nullptr);
    ~AgentDeliveryService() override;

    const QString &workspaceId() const { return m_d.workspaceId; }
    const Dependencies &dependencies() const { return m_d; }
    const QString &subscriber() const { return m_d.subscriber; }

    // Reloads the held deliveries, forgets the cards' hand-offs, installs the hooks and starts
    // the loops; nothing when started.
    void start();
    // Saves the held deliveries, cancels the loops and empties the hooks.
    void stop();
    bool isStarted() const { return m_loopToken != nullptr; }
    // Asks for a pass now (a realtime wake, the network's return, a wake from sleep).
    void poke();
    // The agents, ready here, that joined a room since they said they were ready say so again
    // in that room.
    void announceInTheirRooms(const QStringList &agentIds);

    // One pass under the 60 s watchdog; the seconds to wait before the next.
    QCoro::Task<double> tick();
    // Delivers an event a discussion view has just posted, in posting order.
    void deliverNow(const TallowinKit::CoordinationEvent &event);
    void supervisionTick() override;

    FlushHooks pendingFlushHooks();
    void forgetHeld(const QSet<QString> &eventIds);
    // The held deliveries the person chose not to resume: dropped, and each reads as not
    // answered before the quit. How many it dropped per room (an empty key: outside any room).
    QHash<QString, int> dropInterruptedDeliveries(const QSet<QString> &eventIds);
    // At the start's resume scan, before it counts what is held: what the last run carried goes
    // back into the held deliveries of the agents the person left running (`RestartCarry`), to
    // wait for the resume prompt's answer, and the rest reads as not answered before the quit.
    void carryAfterRestart(const QSet<QString> &leftRunning);
    void resumeHeldDeliveries();
    // The agents a reply text mentions, for the reply's mentions, without its author.
    QStringList teammates(const QString &text, const QString &authorAgentId,
                          const std::optional<QString> &roomId) const;

    // Ready announcements and asks.
    void handleAgentReady(const QString &agentId);
    void announceReady(const QString &agentId) override;
    void flushHeld(const QString &agentId) override;
    // The ready agents held while paused that are no longer paused.
    void announceResumed();
    // Says the agent is being woken, as its scope's coordinator or to answer the message.
    void announceWaking(const QString &agentId, const std::optional<QString> &subjectId,
                        bool asCoordinator);
    // Asks the person whether a room's interrupted work should continue, or to start a room;
    // true when the question was published.
    QCoro::Task<bool> askResume(QString coordinatorId, std::optional<QString> subjectId,
                                QString roomId, QString title);
    QCoro::Task<bool> askKickoff(QString coordinatorId, std::optional<QString> subjectId,
                                 QString roomId, QString text);

    // The collaborators given built.
    HostedAgentResponder &responder() { return m_d.responder; }
    CoordinatorWake &wake() { return m_d.wake; }
    HostNotePublisher &notePublisher() { return m_d.notePublisher; }
    DispatchScopeReconciler &scopeReconciler() { return m_d.scopeReconciler; }
    // The collaborators it composes.
    DeliveryPipeline &pipeline();
    DispatchEnricher &enricher();
    // The room briefs and the coordinator context the enricher gives a room's coordinator.
    RoomBriefSessions &briefs();
    RelayBreaker &relayBreaker();
    PendingDeliveryQueue &pending() { return *m_pending; }
    const CarriedDeliveries &carried() const { return m_carried; }
    HostSessionSync &hostSessionSync();
    CoordinatorActions &coordinatorActions();
    CoordinatorObservation &observation();
    DispatchResolution &resolution();
    // Sweeps the dispatch monitor and carries out its decisions (the supervision tick's sweep).
    void sweepSupervision();
    CoordinatorDispatchStateWriter &dispatchStateWriter();
    DispatchRecovery &recovery();
    std::optional<QString> lastDispatchScope(const QString &agentId) const override;

    // For tests and the debug state.
    qint64 cursor() const { return m_cursor; }
    const QSet<QString> &seen() const { return m_seen; }
    const QList<QString> &seenOrder() const { return m_seenOrder; }
    bool isRegistered() const { return m_registered; }
    const SyncBackoff &backoff() const { return m_backoff; }
    bool isTicking() const { return m_isTicking; }
    HostPresenceState &presence() { return m_presence; }
    // Agents with a pane here, plus in-app agents this host serves that cannot be launched.
    QSet<QString> routableLocals();

Q_SIGNALS:
    // A pass ended (its wait in seconds).
    void passFinished(double wait);
    // An immediate delivery ended.
    void deliverNowFinished(const QString &eventId);

private:
    struct TickLatch;
    static QCoro::Task<> passInto(QPointer<AgentDeliveryService> self,
                                  std::shared_ptr<TickLatch> latch,
                                  TallowinKit::CancellationToken passToken);
    static QCoro::Task<> watchdog(QPointer<AgentDeliveryService> self,
                                  TallowinKit::Sleeper &sleeper, DeliveryLoopHealth &health,
                                  std::shared_ptr<TickLatch> latch,
                                  TallowinKit::CancellationToken passToken,
                                  TallowinKit::CancellationToken watchToken);
    static QCoro::Task<> resumeHeld(QPointer<AgentDeliveryService> self);
    static QCoro::Task<> publishNote(QPointer<AgentDeliveryService> self, QString text,
                                     std::optional<QString> subject, QJsonObject payload);
    QCoro::Task<bool> ask(QString kind, QString coordinatorId, std::optional<QString> subjectId,
                          QString roomId, QString text, std::optional<QJsonObject> question,
                          QString area);
    bool enabled() const;
    QCoro::Task<> pollLoop(TallowinKit::CancellationToken token);
    QCoro::Task<> presenceLoop(TallowinKit::CancellationToken token);
    QCoro::Task<> runCoalescedTicks(TallowinKit::CancellationToken token, bool fromLoop,
                                    double *wait);
    QCoro::Task<double> pass(TallowinKit::CancellationToken token);
    // The next page of the subscription, asked for in fewer events while a page is larger than
    // the program reads (down to one a page), and past an event that alone is: one event costs
    // itself, not the poll. The page grows back as pages fit.
    QCoro::Task<APIResult<SubscriptionPage>> pollPage();
    // The page's events not seen yet, without what the last run typed and saw answered; a
    // carried message answered since is held no longer.
    QList<TallowinKit::CoordinationEvent>
    freshEvents(const QList<TallowinKit::CoordinationEvent> &page);
    // Immediate deliveries one after another, in posting order.
    QCoro::Task<> drainPosted(TallowinKit::CancellationToken token);
    QCoro::Task<> startupRefresh(TallowinKit::CancellationToken token);
    // Re-reads the in-app API agents and hands each one listed the messages held for it while
    // it was not (its key not read yet, say): nothing else would ever deliver them.
    QCoro::Task<> refreshApiAgents();
    struct HeldForApi
    {
        QString agentId;
        QList<TallowinKit::CoordinationEvent> events;
    };
    // The held messages of every listed API agent, no longer held.
    QList<HeldForApi> takeHeldForApiAgents();
    QCoro::Task<> publishReady(QString agentId, std::optional<QString> room);
    void markSeen(const QString &eventId);
    QString routingLine(const QString &prefix, const TallowinKit::CoordinationEvent &event,
                        bool human, const QSet<QString> &candidates,
                        const QStringList &targets) const;
    void installHooks();
    void diag(const QString &line) const;

    Dependencies m_d;
    std::unique_ptr<PendingDeliveryQueue> m_pending;
    CarriedDeliveries m_carried;
    qint64 m_cursor = 0;
    // The events a poll asks for: fewer while pages are larger than the program reads.
    int m_pollLimit = pollLimit;
    QSet<QString> m_seen;
    QList<QString> m_seenOrder;
    bool m_registered = false;
    SyncBackoff m_backoff;
    bool m_isTicking = false;
    RunCoalescer m_wakeCoalescer;
    HostPresenceState m_presence;
    TallowinKit::CancellationToken m_loopToken;
    TallowinKit::CancellationToken m_postedToken;
    struct PostedDelivery
    {
        TallowinKit::CoordinationEvent event;
        bool isHuman = false;
        bool humanOrCoordinator = false;
    };
    QList<PostedDelivery> m_posted;
    bool m_delivering = false;
    quint64 m_generation = 0;

    // Built last, from everything above.
    struct Collaborators;
    std::unique_ptr<Collaborators> m_c;
};
