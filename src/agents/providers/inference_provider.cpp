/*
 * Maps capabilities to and from their raw texts, sorts transport failures into offline or not, and
 * gives providers a tool-taking call that falls back to plain generation. The reverse lookup walks
 * the capability list and compares forward texts, so the enum, the list and the switch must change
 * together.
 */
#include "agents/providers/inference_provider.h"

namespace Capabilities {

// A capability left out of this list still has a raw text, but fromRawValue can't read it back.
QList<Capability> all()
{
    return {Capability::Summarize,
            Capability::Classify,
            Capability::ExtractEntities,
            Capability::DiscoverRelationships,
            Capability::DetectDuplicates,
            Capability::DetectStaleness,
            Capability::Reason};
}

QString rawValue(Capability capability)
{
    switch (capability) {
    case Capability::Summarize:
        return QStringLiteral("summarize");
    case Capability::Classify:
        return QStringLiteral("classify");
    case Capability::ExtractEntities:
        return QStringLiteral("extract_entities");
    case Capability::DiscoverRelationships:
        return QStringLiteral("discover_relationships");
    case Capability::DetectDuplicates:
        return QStringLiteral("detect_duplicates");
    case Capability::DetectStaleness:
        return QStringLiteral("detect_staleness");
    case Capability::Reason:
        // Leaves the switch for the shared return, so a value without a case would also read
        // "reason".
        break;
    }
    return QStringLiteral("reason");
}

// The match is exact: "classify" gives Classify, while "Classify" or an empty text gives none.
std::optional<Capability> fromRawValue(const QString &raw)
{
    for (const Capability capability : all()) {
        if (rawValue(capability) == raw)
            return capability;
    }
    return std::nullopt;
}

} // namespace Capabilities

bool isOfflineURLError(TransportError error)
{
    switch (error) {
    case TransportError::CannotConnectToHost:
    case TransportError::CannotFindHost:
    case TransportError::NotConnectedToInternet:
    case TransportError::NetworkConnectionLost:
        return true;
    // A time-out doesn't count as offline, since the host may be reachable but slow.
    case TransportError::TimedOut:
    case TransportError::Cancelled:
    case TransportError::Other:
        break;
    }
    return false;
}

QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
InferenceProvider::generateWithTools(InferenceChatRequest request, QJsonArray tools,
                                     ToolHandler handler, Cancel cancel)
{
    Q_UNUSED(tools)
    Q_UNUSED(handler)
    co_return co_await generate(std::move(request), std::move(cancel));
}
