#pragma once

#include <QString>
#include <QStringList>

#include <optional>

enum class ProviderKind { Local, Cloud, Embedded };

// A row of the inference-provider registry. Only what is read so far.
struct ProviderDescriptor
{
    QString id;
    QString displayName;
    ProviderKind kind = ProviderKind::Local;
    std::optional<QString> defaultModel;

    bool operator==(const ProviderDescriptor &) const = default;
};

// A row of the catalogue of in-app models. Only what is read so far.
struct EmbeddedModelInfo
{
    QString repoId;
    QString displayName;

    bool operator==(const EmbeddedModelInfo &) const = default;
};

// The provider registry and the in-app model catalogue. Until the providers are built this
// default knows no provider and no model.
class ProviderRegistry
{
public:
    virtual ~ProviderRegistry() = default;
    // The ids of the rows, in registry order.
    virtual QStringList providerIds() const { return {}; }
    // The row whose id equals `id` exactly.
    virtual std::optional<ProviderDescriptor> find(const QString &id) const
    {
        Q_UNUSED(id)
        return std::nullopt;
    }
    // The catalogue row whose repository id equals `repoId` exactly.
    virtual std::optional<EmbeddedModelInfo> embeddedModel(const QString &repoId) const
    {
        Q_UNUSED(repoId)
        return std::nullopt;
    }
};
