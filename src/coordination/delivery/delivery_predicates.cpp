#include "delivery_predicates.h"

#include "agents/providers/provider_registry.h"
#include "discussion/discussion_agent.h"

namespace {

// The last path piece of a model ("org/name" -> "name"), the whole model without one.
QString shortModelName(const QString &model)
{
    const QStringList pieces = model.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? model : pieces.last();
}

} // namespace

std::optional<QString> agentRuntimeLabel(const DiscussionAgent &agent,
                                         const ProviderRegistry &providers)
{
    const QString model = agent.model.value_or(QString()).trimmed();
    const QString shortModel = shortModelName(model);
    if (agent.embeddedProviderKind(providers)) {
        QString name = shortModel;
        if (const std::optional<EmbeddedModelInfo> info = providers.embeddedModel(model))
            name = info->displayName;
        else if (name.isEmpty())
            name = QStringLiteral("local model");
        return name + QStringLiteral(" — local, in-app");
    }
    if (const std::optional<QString> kind = agent.cloudProviderKind(providers)) {
        const std::optional<ProviderDescriptor> row = providers.find(*kind);
        const QString provider = row ? row->displayName : *kind;
        if (model.isEmpty())
            return provider + QStringLiteral(" — cloud");
        return model + QStringLiteral(" — cloud (") + provider + u')';
    }
    if (const std::optional<QString> kind = agent.cliKind()) {
        if (model.isEmpty())
            return *kind + QStringLiteral(" CLI");
        return *kind + QStringLiteral(" CLI · ") + shortModel;
    }
    return std::nullopt;
}
