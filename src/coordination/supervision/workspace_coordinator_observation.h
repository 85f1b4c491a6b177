#pragma once

#include "coordination/supervision/coordinator_context.h"
#include "coordination/supervision/coordinator_observation.h"

#include <QObject>
#include <QString>

#include <optional>

class AgentHorizonRegistry;
class AgentPauseRegistry;
class BugReportLifecycles;
class CoordinatorActions;
class CoordinatorDirectory;
class CoordinatorDispatchMonitor;
class DebugMirrorDispatch;
class DispatchRecovery;
class DispatchResolution;
class DispatchStallRegistry;
class DispatchTelemetry;
class DispatchTelemetrySink;
class HostNotePublisher;
class SubscriptionServicing;
class TerminalRegistry;

namespace TallowinKit {
class Clock;
}

// The workspace's observation, owned by its delivery service: every event the pipeline pulls is
// recorded for diagnostics, handed to the dispatch monitor with its scope's coordinator as this
// host sees it, and the monitor's actions carried out; the monitor's declared horizons and scope
// stalls are mirrored into the application's registries (observers told only on a change), and
// an agent's post closes its open dispatch. Nothing is persisted: a workspace change builds a
// new one. Main thread.
class WorkspaceCoordinatorObservation final
    : public QObject
    , public CoordinatorObservation
{
    Q_OBJECT

public:
    // The application-wide pieces it writes to and records in; each may be absent.
    struct Shared
    {
        AgentHorizonRegistry *horizons = nullptr;
        BugReportLifecycles *bugReports = nullptr;
        DebugMirrorDispatch *mirror = nullptr;
    };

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
        const AgentPauseRegistry *pauses = nullptr;
        DispatchStallRegistry *stallRegistry = nullptr;
        // The dispatch lifecycles an agent's post answers; none closes none.
        DispatchTelemetry *lifecycles = nullptr;
        Shared shared;
    };

    explicit WorkspaceCoordinatorObservation(Collaborators collaborators);

    void observe(const TallowinKit::CoordinationEvent &event) override;

    // One "[scope] " line when an agent with a pane here replies outside the scope it was last
    // dispatched in; changes nothing.
    void logScopeMismatch(const TallowinKit::CoordinationEvent &event);

    const Collaborators &collaborators() const { return m_c; }

private:
    std::optional<CoordinatorContext> coordinatorOf(const TallowinKit::CoordinationEvent &event);
    void mirrorHorizons(const TallowinKit::CoordinationEvent &event);
    void mirrorStalls();
    void observeTaskEscalation(const TallowinKit::CoordinationEvent &event);
    void relayHostDiagnostics(const TallowinKit::CoordinationEvent &event);
    void observeAgentPost(const TallowinKit::CoordinationEvent &event);
    void diag(const QString &line) const;

    Collaborators m_c;
};
