#pragma once

#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/pipeline/dispatch_enricher.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class AgentPauseRegistry;
class BoardHoldRegistry;
class CarriedDeliveries;
class CoordinatorDirectory;
class CoordinatorObservation;
class CoordinatorWake;
class DispatchScopeIndex;
class DispatchScopeReconciler;
class DispatchTelemetrySink;
class HostedAgentResponder;
class MessageDeliveryRegistry;
class PendingDeliveryQueue;
class SeatReading;
class RelayBreaker;
class RoomBoardIndex;
class TaskEventNotifier;
class TerminalRegistry;

// Carries one workspace event to the agents on this computer: observe, gate, work out the
// targets, hold it for offline addressees, and route it to each target's pane (with the
// enricher's text), to its in-app model, or to nowhere with a failed record. Remembers the
// scope each agent was last dispatched in. Main thread.
class DeliveryPipeline final
{
public:
    struct Collaborators
    {
        CoordinatorDirectory &directory;
        HostedAgentResponder &responder;
        DispatchEnricher &enricher;
        CoordinatorObservation &observation;
        CoordinatorWake &wake;
        PendingDeliveryQueue &pending;
        TerminalRegistry &registry;
        RelayBreaker &relayBreaker;
        DispatchScopeReconciler &scopeReconciler;
        BoardHoldRegistry &boardHolds;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        // Marked as each message is delivered to one of its agents at least.
        MessageDeliveryRegistry &receipts;
        // Paused agents are not delivered to.
        const AgentPauseRegistry &pauses;
        // The room each local agent is seated in, and the room a card's board belongs to.
        const SeatReading &recipes;
        const RoomBoardIndex &boardIndex;
        // Told of every card event observed.
        TaskEventNotifier &taskEvents;
        // Where each dispatch handed to a pane came from, so the turn it starts is stamped.
        DispatchScopeIndex &dispatchScopes;
        // Keeps the person's messages handed to a pane until answered (none: nothing kept).
        CarriedDeliveries *carried = nullptr;
    };

    struct Verdict
    {
        bool isHuman = false;
        bool humanOrCoordinator = false;
        QString feedScopeKey;
        bool operator==(const Verdict &) const = default;
    };

    struct Resolution
    {
        QStringList targets;
        QSet<QString> candidates;
        QSet<QString> rosterCandidates;
    };

    explicit DeliveryPipeline(Collaborators collaborators);

    void observe(const TallowinKit::CoordinationEvent &event);
    // None when the event is not for agents or its board is stopped; `label` names the caller
    // in the line.
    std::optional<Verdict> gate(const TallowinKit::CoordinationEvent &event, const QString &label);
    bool isHeld(const TallowinKit::CoordinationEvent &event, bool isHuman);
    QCoro::Task<Resolution> targets(TallowinKit::CoordinationEvent event,
                                    QSet<QString> localAgentIds, bool isHuman,
                                    bool useCachedCoordinator);
    // True when the queue kept the event for an addressee not routed here.
    bool stashAndWake(const TallowinKit::CoordinationEvent &event, const QStringList &targets,
                      const QSet<QString> &rosterCandidates);
    QCoro::Task<> deliver(QStringList targets, TallowinKit::CoordinationEvent event);
    void noteDispatched(const TallowinKit::CoordinationEvent &event, const QString &agentId,
                        bool viaTerminal);

    std::optional<QString> lastScope(const QString &agentId) const;
    void rememberScope(const QString &agentId, const std::optional<QString> &scope);

    // The agent id, U+001F and the trimmed subject or "__general__".
    static QString promptedKey(const QString &agentId, const TallowinKit::CoordinationEvent &event);

private:
    void record(const TallowinKit::CoordinationEvent &event, DispatchPhase phase,
                DispatchTransport transport, const QString &agentId, const QString &detail);
    QCoro::Task<bool> handOff(TallowinKit::CoordinationEvent event, QString target, QString agent,
                              DispatchTextMemo &memo);

    Collaborators m_c;
    QHash<QString, QString> m_lastScopeByAgent;
};
