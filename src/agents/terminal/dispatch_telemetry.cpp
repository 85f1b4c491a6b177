#include "agents/terminal/dispatch_telemetry.h"

QString dispatchPhaseName(DispatchPhase phase)
{
    switch (phase) {
    case DispatchPhase::Queued:
        return QStringLiteral("queued");
    case DispatchPhase::DeliveredToTransport:
        return QStringLiteral("deliveredToTransport");
    case DispatchPhase::InputVerified:
        return QStringLiteral("inputVerified");
    case DispatchPhase::Coalesced:
        return QStringLiteral("coalesced");
    case DispatchPhase::SubmittedUnverified:
        return QStringLiteral("submittedUnverified");
    case DispatchPhase::TimedOut:
        return QStringLiteral("timedOut");
    case DispatchPhase::Failed:
        return QStringLiteral("failed");
    case DispatchPhase::Suppressed:
        return QStringLiteral("suppressed");
    case DispatchPhase::Responded:
        return QStringLiteral("responded");
    }
    return {};
}

QString dispatchTransportName(DispatchTransport transport)
{
    switch (transport) {
    case DispatchTransport::Terminal:
        return QStringLiteral("terminal");
    case DispatchTransport::Ollama:
        return QStringLiteral("ollama");
    case DispatchTransport::Api:
        return QStringLiteral("api");
    case DispatchTransport::Embedded:
        return QStringLiteral("embedded");
    }
    return {};
}

bool confirmsDelivery(DispatchPhase phase)
{
    return phase == DispatchPhase::InputVerified || phase == DispatchPhase::Responded
        || phase == DispatchPhase::SubmittedUnverified;
}
