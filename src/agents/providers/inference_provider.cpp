#include "agents/providers/inference_provider.h"

namespace Capabilities {

QList<Capability> all()
{
    return {Capability::summarize,
            Capability::classify,
            Capability::extractEntities,
            Capability::discoverRelationships,
            Capability::detectDuplicates,
            Capability::detectStaleness,
            Capability::reason};
}

QString rawValue(Capability capability)
{
    switch (capability) {
    case Capability::summarize:
        return QStringLiteral("summarize");
    case Capability::classify:
        return QStringLiteral("classify");
    case Capability::extractEntities:
        return QStringLiteral("extract_entities");
    case Capability::discoverRelationships:
        return QStringLiteral("discover_relationships");
    case Capability::detectDuplicates:
        return QStringLiteral("detect_duplicates");
    case Capability::detectStaleness:
        return QStringLiteral("detect_staleness");
    case Capability::reason:
        break;
    }
    return QStringLiteral("reason");
}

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
    case TransportError::cannotConnectToHost:
    case TransportError::cannotFindHost:
    case TransportError::notConnectedToInternet:
    case TransportError::networkConnectionLost:
        return true;
    case TransportError::timedOut:
    case TransportError::cancelled:
    case TransportError::other:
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
