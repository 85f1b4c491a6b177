#pragma once

#include "agents/providers/inference_provider.h"
#include "tallowin_kit/clock.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class EmbeddedModelManager;
class HubCache;
struct ProviderTime;

enum class ProviderKind { Local, Cloud, Embedded };
// Where a provider's key comes from; "server" is treated like "device".
enum class CredentialSource { Device, Server, None };

// A row of the inference-provider registry; its id is also the agent kind that selects it.
struct ProviderDescriptor
{
    QString id;
    QString displayName;
    ProviderKind kind = ProviderKind::Local;
    CredentialSource credentialSource = CredentialSource::None;
    bool openAICompatible = false;
    std::optional<QString> defaultBaseURL;
    QList<Capability> capabilities;
    std::optional<QString> defaultModel;
    // Read only for OpenAI-compatible rows.
    QString apiPathPrefix = QStringLiteral("v1");

    bool operator==(const ProviderDescriptor &) const = default;

    // The nine built-in rows, in order.
    static const QList<ProviderDescriptor> &registry();
    // The first row whose id equals `id` exactly (case-sensitive, untrimmed).
    static std::optional<ProviderDescriptor> find(const QString &id);
};

// A row of the catalogue of in-app models.
struct EmbeddedModelInfo
{
    QString repoId;
    QString displayName;
    double approxSizeGB = 0;
    int minRAMGB = 0;

    bool operator==(const EmbeddedModelInfo &) const = default;

    static const QList<EmbeddedModelInfo> &catalog();
    static std::optional<EmbeddedModelInfo> find(const QString &repoId);
};

// The offer to delete the other downloaded catalogue models when the person switches to one.
struct EmbeddedModelCleanupOffer
{
    QString keepingRepoId;
    QList<EmbeddedModelInfo> others;

    bool operator==(const EmbeddedModelCleanupOffer &) const = default;

    // The catalogue rows, in order, other than `keepingRepoId` (exactly) that are downloaded.
    static QList<EmbeddedModelInfo> othersDownloaded(const QString &keepingRepoId,
                                                     const HubCache &cache);
    // The others' approximate sizes summed, to the nearest gigabyte (halves away from zero).
    static int totalGB(const QList<EmbeddedModelInfo> &others);
    static QString message(const QString &keepingName, const QList<EmbeddedModelInfo> &others);
};

// The provider registry and the in-app model catalogue as readers see them. The base is the
// null object, knowing no provider and no model; BuiltInProviderRegistry knows the real rows.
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

// Whether an agent kind (trimmed and lower-cased by the caller) names a cloud or in-app row.
bool namesInferenceProvider(const QString &kind);

class BuiltInProviderRegistry final : public ProviderRegistry
{
public:
    QStringList providerIds() const override;
    std::optional<ProviderDescriptor> find(const QString &id) const override;
    std::optional<EmbeddedModelInfo> embeddedModel(const QString &repoId) const override;
};

enum class ProviderFactoryFailure {
    UnknownProvider,
    MissingAPIKey,
    LocalNotAllowed,
    UnsupportedProvider
};

using ProviderOrFailure = std::variant<std::shared_ptr<InferenceProvider>, ProviderFactoryFailure>;

// A ready provider for a registry row, or why none can be built. `cloudOnly` refuses providers
// that run on this computer (checked before the key). Does no input or output. The in-app
// provider is built over `models`.
ProviderOrFailure makeInferenceProvider(ProviderTime time, EmbeddedModelManager &models,
                                        const QString &id, std::optional<QString> apiKey,
                                        std::optional<QString> baseURL, bool cloudOnly = false);

// The factory the application builds providers with; a failure builds none.
class RegistryProviderFactory final : public InferenceProviderFactory
{
public:
    RegistryProviderFactory(ProviderTime time, EmbeddedModelManager &models);
    std::shared_ptr<InferenceProvider> make(const QString &providerId,
                                            std::optional<QString> apiKey,
                                            std::optional<QString> baseURL) const override;

private:
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    EmbeddedModelManager &m_models;
};
