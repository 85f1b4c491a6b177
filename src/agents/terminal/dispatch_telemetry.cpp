#include "agents/terminal/dispatch_telemetry.h"

QString dispatchPhaseName(DispatchPhase phase)
{
    switch (phase) {
    case DispatchPhase::DeliveredToTransport:
        return QStringLiteral("deliveredToTransport");
    case DispatchPhase::InputVerified:
        return QStringLiteral("inputVerified");
    case DispatchPhase::Coalesced:
        return QStringLiteral("coalesced");
    case DispatchPhase::SubmittedUnverified:
        return QStringLiteral("submittedUnverified");
    case DispatchPhase::Failed:
        return QStringLiteral("failed");
    case DispatchPhase::Responded:
        return QStringLiteral("responded");
    }
    return {};
}

bool confirmsDelivery(DispatchPhase phase)
{
    return phase == DispatchPhase::InputVerified || phase == DispatchPhase::Responded
        || phase == DispatchPhase::SubmittedUnverified;
}
