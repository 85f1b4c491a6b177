#pragma once

#include "coordination/supervision/agent_repeat_loop.h"
#include "coordination/supervision/coordinator_context.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/coordinator_observation.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class AgentPauseRegistry;
class AgentSessionScope;
class AgentWorkingRegistry;
class CoordinatorActions;
class CoordinatorDirectory;
class DispatchRecovery;
class DispatchResolution;
class DispatchStallRegistry;
class DispatchTelemetry;
class DispatchTelemetrySink;
class HostNotePublisher;
class LeaseRenewal;
class SeatReading;
class RoomBoardIndex;
class SubscriptionServicing;
class TerminalRegistry;
struct CoordinatorInfo;
struct DiagnosticFinding;

namespace TallowinKit {
class Clock;
}

// The workspace's observation, owned by its delivery service: every event the pipeline pulls is
// recorded for diagnostics, handed to the dispatch monitor with its scope's coordinator as this
// host sees it, and the monitor's actions carried out; the monitor's declared horizons and scope
// stalls are mirrored into the application's registries (observers told only on a change). Four
// focused observers follow: permission requests become gate notes put to the person, an agent's
// post closes its dispatch and is checked for a repeat loop, reclaimed and stale cards are
// escalated, and a server diagnostic note gets this host's live check. Nothing is persisted: a
// workspace change builds a new one. Main thread; its tasks do nothing once it is gone.
class WorkspaceCoordinatorObservation final
    : public QObject
    , public CoordinatorObservation
{
    Q_OBJECT

public:
    using Shared = CoordinatorObservationShared;

    struct Collaborators
    {
        CoordinatorObservationHost &host;
        DispatchResolution &resolution;
        CoordinatorActions &coordinatorActions;
        CoordinatorDirectory &directory;
        CoordinatorDispatchMonitor &coordinatorMonitor;
        TerminalRegistry &registry;
        DispatchRecovery &recovery;
        HostNotePublisher &notePublisher;
        SubscriptionServicing &subscriptions;
        QString workspaceId;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        const AgentPauseRegistry &pauses;
        // The dispatch lifecycles an agent's post answers.
        DispatchTelemetry &lifecycles;
        const RoomBoardIndex &boardIndex;
        const SeatReading &recipes;
        // The workspace each agent's terminal was started for (the host diagnostics' check).
        const AgentSessionScope &sessionScope;
        DispatchStallRegistry &stallRegistry;
        Shared shared;
    };

    // A permission request waiting behind the posted gate of its note key.
    struct DeferredGate
    {
        QString agent; // canonical
        QString coordinator;
        QString scope;
        QString action;
        QStringList options;
        bool operator==(const DeferredGate &) const = default;
    };

    struct State
    {
        QSet<QString> enrichedDiagnostics;
        QHash<QString, QString> permissionAgent; // request id -> canonical agent
        QSet<QString> permissionNoted;
        QHash<QString, QString> permissionPostedByKey; // note key -> request id
        QHash<QString, QString> permissionNoteKey; // request id -> note key
        QList<std::pair<QString, DeferredGate>> permissionDeferred;
        QHash<QString, AgentRepeatLoop::State> repeatStates; // feed key
    };

    static constexpr qsizetype repeatStateLimit = 500;

    explicit WorkspaceCoordinatorObservation(Collaborators collaborators);

    void observePermission(const TallowinKit::CoordinationEvent &event) override;
    void observe(const TallowinKit::CoordinationEvent &event) override;
    void settleGate(const QString &permissionRequestId) override;
    void forgetRepeatState(const QString &agentId) override;
    void noteRecycleCap(const QString &agentId) override;

    // One "[scope] " line when an agent with a pane here replies outside the scope it was last
    // dispatched in; changes nothing.
    void logScopeMismatch(const TallowinKit::CoordinationEvent &event);

    // Canonical agent, U+0001, scope, U+0001, the action's words lowercased.
    static QString gateNoteKey(const QString &agent, const QString &scope, const QString &action);
    // "Live check —" and one "• " line per finding's headline.
    static QString liveCheckText(const QList<DiagnosticFinding> &findings);

    const Collaborators &collaborators() const { return m_c; }
    const State &state() const { return m_state; }

private:
    std::optional<CoordinatorContext> coordinatorOf(const TallowinKit::CoordinationEvent &event);
    void mirrorHorizons(const TallowinKit::CoordinationEvent &event);
    void mirrorStalls();
    QString rosterName(const QString &agent) const;
    void post(const QString &text, const std::optional<QString> &scope, const QJsonObject &payload);
    void diag(const QString &line) const;

    // Permission gates.
    void applyGateAnswer(const TallowinKit::CoordinationEvent &event);
    void noteRequestedActivity(const TallowinKit::CoordinationEvent &event, const QString &agent);
    void poseGate(const QString &permId, const QString &agent,
                  const TallowinKit::CoordinationEvent &event);
    void postGate(const QString &permId, const QString &noteKey, const DeferredGate &gate);

    // Agent posts.
    void observeAgentPost(const TallowinKit::CoordinationEvent &event);

    // Reclaim escalations.
    void observeTaskEscalation(const TallowinKit::CoordinationEvent &event);
    void escalateReclaimedTask(const TallowinKit::CoordinationEvent &event,
                               const TaskEscalationEvent::Trigger &trigger, const QString &taskId,
                               const std::optional<QString> &prevOwner);
    CoordinatorContext coordinatorContext(const CoordinatorInfo &info);
    static QCoro::Task<> reclaimForOwner(QPointer<WorkspaceCoordinatorObservation> self,
                                         LeaseRenewal *leases, TallowinKit::CoordinationEvent event,
                                         int count, QString taskId, QString owner);

    // Host diagnostics relay.
    void relayHostDiagnostics(const TallowinKit::CoordinationEvent &event);
    static QString trimmedOfSpaces(const QString &text);
    static QCoro::Task<> liveCheck(QPointer<WorkspaceCoordinatorObservation> self,
                                   TallowinKit::CoordinationEvent event, QStringList agents);
    void postLiveCheck(const std::optional<QString> &subject, const QString &sourceEventId,
                       const QList<DiagnosticFinding> &findings);
    static QCoro::Task<> publishLiveCheck(QPointer<WorkspaceCoordinatorObservation> self,
                                          SubscriptionServicing *subscriptions, QString workspaceId,
                                          QString text, std::optional<QString> subject,
                                          QJsonObject payload);

    Collaborators m_c;
    State m_state;
};
