#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Steps of a dispatch's life, from its acceptance to its end.
enum class DispatchPhase {
    Queued,
    DeliveredToTransport,
    InputVerified,
    Responded,
    Coalesced,
    SubmittedUnverified,
    TimedOut,
    Failed,
    Suppressed
};
// The road a dispatch travels: a CLI pane, an Ollama pane, an in-app cloud or on-device model,
// or another host through a host command.
enum class DispatchTransport { Terminal, Ollama, Api, Embedded, Remote };

QString dispatchPhaseName(DispatchPhase phase);
QString dispatchTransportName(DispatchTransport transport);
// inputVerified, responded and submittedUnverified confirm delivery.
bool confirmsDelivery(DispatchPhase phase);
// responded, coalesced, timedOut, failed and suppressed end a dispatch; the rest are open.
bool isTerminalPhase(DispatchPhase phase);
// timedOut and failed: the phases recovery acts on.
bool isFailurePhase(DispatchPhase phase);
// None for a text that is not a raw value.
std::optional<DispatchPhase> dispatchPhaseNamed(const QString &raw);
std::optional<DispatchTransport> dispatchTransportNamed(const QString &raw);

// What a transport reports about dispatches: phase transitions and diagnostic lines. The
// dispatch lifecycle implements it; the default records nothing.
class DispatchTelemetrySink
{
public:
    virtual ~DispatchTelemetrySink() = default;
    // One log line for a transition (synchronous).
    virtual void logTransition(const QString &dispatchId, DispatchPhase phase,
                               DispatchTransport transport, const QString &agentId,
                               const std::optional<QString> &scope, const QString &detail,
                               int attempt)
    {
        Q_UNUSED(dispatchId)
        Q_UNUSED(phase)
        Q_UNUSED(transport)
        Q_UNUSED(agentId)
        Q_UNUSED(scope)
        Q_UNUSED(detail)
        Q_UNUSED(attempt)
    }
    // Records the transition in the dispatch's lifecycle; callers do not wait for it. `attempt`
    // counts automatic re-dispatches (0 for the first delivery).
    virtual void transition(const QString &dispatchId, DispatchPhase phase,
                            DispatchTransport transport, const QString &agentId,
                            const std::optional<QString> &scope, const QString &detail, int attempt,
                            const QDateTime &at)
    {
        Q_UNUSED(dispatchId)
        Q_UNUSED(phase)
        Q_UNUSED(transport)
        Q_UNUSED(agentId)
        Q_UNUSED(scope)
        Q_UNUSED(detail)
        Q_UNUSED(attempt)
        Q_UNUSED(at)
    }
    // The whole report of a phase: its log line and its transition now (the telemetry also
    // marks a delivery-confirming phase received).
    virtual void report(const QString &dispatchId, DispatchPhase phase, DispatchTransport transport,
                        const QString &agentId, const std::optional<QString> &scope,
                        const QString &detail, int attempt)
    {
        logTransition(dispatchId, phase, transport, agentId, scope, detail, attempt);
        transition(dispatchId, phase, transport, agentId, scope, detail, attempt,
                   QDateTime::currentDateTimeUtc());
    }
    // A diagnostic line ("[terminal] claude ...").
    virtual void diag(const QString &line) { Q_UNUSED(line) }
    // A supervision decision of the dispatch monitor's ladder.
    virtual void logLadder(const std::optional<QString> &scope,
                           const std::optional<QString> &agentId, const QString &text)
    {
        Q_UNUSED(scope)
        Q_UNUSED(agentId)
        Q_UNUSED(text)
    }
};
