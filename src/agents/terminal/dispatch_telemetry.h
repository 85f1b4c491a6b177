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
// The road a dispatch travels: a CLI pane, an Ollama pane, an in-app cloud or on-device model.
enum class DispatchTransport { Terminal, Ollama, Api, Embedded };

QString dispatchPhaseName(DispatchPhase phase);
QString dispatchTransportName(DispatchTransport transport);
// inputVerified, responded and submittedUnverified confirm delivery.
bool confirmsDelivery(DispatchPhase phase);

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
    // Records the transition in the dispatch's lifecycle; callers do not wait for it.
    virtual void transition(const QString &dispatchId, DispatchPhase phase,
                            DispatchTransport transport, const QString &agentId,
                            const std::optional<QString> &scope, const QString &detail,
                            const QDateTime &at)
    {
        Q_UNUSED(dispatchId)
        Q_UNUSED(phase)
        Q_UNUSED(transport)
        Q_UNUSED(agentId)
        Q_UNUSED(scope)
        Q_UNUSED(detail)
        Q_UNUSED(at)
    }
    // A diagnostic line ("[terminal] claude ...").
    virtual void diag(const QString &line) { Q_UNUSED(line) }
};
