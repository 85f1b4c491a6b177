/*
 * Turns dispatch phases and transports into the raw texts that name them and back again, and sorts
 * phases by what they mean for a dispatch. Reading a text runs the naming function over a list of
 * values and compares, so each spelling stands in one place and both directions agree. The
 * predicates look at the phase alone and keep no state.
 */
#include "agents/terminal/dispatch_telemetry.h"

QString dispatchPhaseName(DispatchPhase phase)
{
    // There is no default case, so a compiler that checks enum switches can point at an enumerator
    // without a name. The empty return after the switch serves a value outside the enumeration.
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
        // not a tool's kind: the local transport's name
        return QStringLiteral("ollama");
    case DispatchTransport::Api:
        return QStringLiteral("api");
    case DispatchTransport::Embedded:
        return QStringLiteral("embedded");
    case DispatchTransport::Remote:
        return QStringLiteral("remote");
    }
    return {};
}

// Confirming is not the same as ending: InputVerified and SubmittedUnverified confirm a delivery
// that stays open, Responded does both, and Coalesced ends a dispatch without confirming it.
bool confirmsDelivery(DispatchPhase phase)
{
    return phase == DispatchPhase::InputVerified || phase == DispatchPhase::Responded
        || phase == DispatchPhase::SubmittedUnverified;
}

bool isTerminalPhase(DispatchPhase phase)
{
    switch (phase) {
    case DispatchPhase::Responded:
    case DispatchPhase::Coalesced:
    case DispatchPhase::TimedOut:
    case DispatchPhase::Failed:
    case DispatchPhase::Suppressed:
        return true;
    case DispatchPhase::Queued:
    case DispatchPhase::DeliveredToTransport:
    case DispatchPhase::InputVerified:
    case DispatchPhase::SubmittedUnverified:
        return false;
    }
    return false;
}

bool isFailurePhase(DispatchPhase phase)
{
    return phase == DispatchPhase::TimedOut || phase == DispatchPhase::Failed;
}

// The match is exact and case-sensitive: "timedOut" gives TimedOut, "TimedOut" gives none. The
// list is written by hand, so a phase added to the enumeration must be added here too, or its own
// name would not be read back.
std::optional<DispatchPhase> dispatchPhaseNamed(const QString &raw)
{
    for (const DispatchPhase phase :
         {DispatchPhase::Queued, DispatchPhase::DeliveredToTransport, DispatchPhase::InputVerified,
          DispatchPhase::Responded, DispatchPhase::Coalesced, DispatchPhase::SubmittedUnverified,
          DispatchPhase::TimedOut, DispatchPhase::Failed, DispatchPhase::Suppressed}) {
        if (dispatchPhaseName(phase) == raw)
            return phase;
    }
    return std::nullopt;
}

std::optional<DispatchTransport> dispatchTransportNamed(const QString &raw)
{
    for (const DispatchTransport transport :
         {DispatchTransport::Terminal, DispatchTransport::Ollama, DispatchTransport::Api,
          DispatchTransport::Embedded, DispatchTransport::Remote}) {
        if (dispatchTransportName(transport) == raw)
            return transport;
    }
    return std::nullopt;
}
