/*
 * Holds the fixed tables of inference providers and in-app models, and builds a working provider
 * from a table row. Lookups compare ids exactly and return copies, with none for an unknown id.
 * makeInferenceProvider() finds the row, checks whether it is allowed and has its key, then picks
 * the class; RegistryProviderFactory wraps it for callers that need just a provider or null.
 * BuiltInProviderRegistry presents the same tables through the virtual interface, and the clean-up
 * functions compare the model catalogue with what the cache holds.
 */
#include "agents/providers/provider_registry.h"

#include "agents/providers/embedded_provider.h"
#include "agents/providers/http_providers.h"
#include "agents/providers/hub_cache.h"

#include <cmath>

namespace {

QList<ProviderDescriptor> builtInRows()
{
    const QList<Capability> all = Capabilities::all();
    // Fills in what the cloud rows share: a key from the device, all capabilities and, unless
    // stated otherwise, the prefix "v1" and the OpenAI-compatible protocol. The values are given
    // by position, so a new or moved field in ProviderDescriptor has to be matched here and in the
    // two rows written out in full.
    const auto cloud
        = [&all](QString id, QString name, QString baseURL, std::optional<QString> model,
                 QString prefix = QStringLiteral("v1"), bool openAI = true) {
              return ProviderDescriptor {
                  id,    name,  ProviderKind::Cloud, CredentialSource::Device, openAI, baseURL, all,
                  model, prefix};
          };
    // The order matters to readers: providerIds() reports the ids in this sequence.
    return {
        {InferenceProviders::ollamaId, QStringLiteral("Ollama (local)"), ProviderKind::Local,
         CredentialSource::None, false, InferenceProviders::ollamaDefaultBaseURL, all, std::nullopt,
         QStringLiteral("v1")},
        cloud(QStringLiteral("openai"), QStringLiteral("OpenAI"),
              QStringLiteral("https://api.openai.com"), QStringLiteral("gpt-4o-mini")),
        cloud(QStringLiteral("anthropic"), QStringLiteral("Anthropic"),
              InferenceProviders::anthropicDefaultBaseURL,
              QStringLiteral("claude-3-5-sonnet-latest"), QStringLiteral("v1"), false),
        cloud(QStringLiteral("google"), QStringLiteral("Google"),
              QStringLiteral("https://generativelanguage.googleapis.com"),
              QStringLiteral("gemini-2.0-flash"), QStringLiteral("v1beta/openai")),
        cloud(QStringLiteral("xai"), QStringLiteral("xAI"), QStringLiteral("https://api.x.ai"),
              QStringLiteral("grok-2-latest")),
        cloud(QStringLiteral("openrouter"), QStringLiteral("OpenRouter"),
              QStringLiteral("https://openrouter.ai/api"), QStringLiteral("openai/gpt-4o-mini")),
        cloud(QStringLiteral("deepseek"), QStringLiteral("DeepSeek"),
              QStringLiteral("https://api.deepseek.com"), QStringLiteral("deepseek-chat")),
        cloud(InferenceProviders::ollamaCloudId, QStringLiteral("Ollama Cloud"),
              InferenceProviders::ollamaCloudDefaultBaseURL, std::nullopt),
        {InferenceProviders::embeddedId, QStringLiteral("Local (in-app)"), ProviderKind::Embedded,
         CredentialSource::None, false, std::nullopt, all,
         QStringLiteral("quorvane/tallowin-gemma-4-12B-coordinator-it-4bit"), QStringLiteral("v1")},
    };
}

} // namespace

const QList<ProviderDescriptor> &ProviderDescriptor::registry()
{
    // Built once, at the first call; later calls return the same list, so the reference stays
    // valid.
    static const QList<ProviderDescriptor> rows = builtInRows();
    return rows;
}

std::optional<ProviderDescriptor> ProviderDescriptor::find(const QString &id)
{
    for (const ProviderDescriptor &row : registry()) {
        if (row.id == id)
            return row;
    }
    return std::nullopt;
}

const QList<EmbeddedModelInfo> &EmbeddedModelInfo::catalog()
{
    // Each row gives the repository id, the shown name, the approximate size in GB and the minimum
    // RAM in GB. The first id is also the default model of the embedded provider row, so a change
    // to one must be made in the other.
    static const QList<EmbeddedModelInfo> rows {
        {QStringLiteral("quorvane/tallowin-gemma-4-12B-coordinator-it-4bit"),
         QStringLiteral("Gemma 4 Coordinator (12B)"), 10.0, 16},
        {QStringLiteral("mlx-community/gemma-4-12B-it-qat-4bit"), QStringLiteral("Gemma 4 (12B)"),
         7.0, 16},
        {QStringLiteral("mlx-community/gemma-2-2b-it-4bit"), QStringLiteral("Gemma 2 (2B)"), 1.6,
         8},
        {QStringLiteral("mlx-community/gpt-oss-20b-MXFP4-Q8"), QStringLiteral("gpt-oss (20B)"),
         12.0, 24},
    };
    return rows;
}

std::optional<EmbeddedModelInfo> EmbeddedModelInfo::find(const QString &repoId)
{
    for (const EmbeddedModelInfo &row : catalog()) {
        if (row.repoId == repoId)
            return row;
    }
    return std::nullopt;
}

bool namesInferenceProvider(const QString &kind)
{
    const std::optional<ProviderDescriptor> row = ProviderDescriptor::find(kind);
    // The local row does not count: "openai" gives true, while "ollama" and an unknown kind give
    // false.
    return row && (row->kind == ProviderKind::Cloud || row->kind == ProviderKind::Embedded);
}

// Only catalogue models are looked at, so a download that is not in the catalogue is never offered
// for deletion. If `keepingRepoId` is not in the catalogue, every downloaded row is returned.
QList<EmbeddedModelInfo> EmbeddedModelCleanupOffer::othersDownloaded(const QString &keepingRepoId,
                                                                     const HubCache &cache)
{
    QList<EmbeddedModelInfo> others;
    for (const EmbeddedModelInfo &model : EmbeddedModelInfo::catalog()) {
        if (model.repoId != keepingRepoId && cache.isDownloaded(model.repoId))
            others.append(model);
    }
    return others;
}

int EmbeddedModelCleanupOffer::totalGB(const QList<EmbeddedModelInfo> &others)
{
    double sum = 0;
    for (const EmbeddedModelInfo &model : others)
        sum += model.approxSizeGB;
    // Rounded once, after adding: 10.0 and 1.6 give 11.6, shown as 12. An empty list gives 0.
    return int(std::round(sum));
}

QString EmbeddedModelCleanupOffer::message(const QString &keepingName,
                                           const QList<EmbeddedModelInfo> &others)
{
    QStringList names;
    for (const EmbeddedModelInfo &model : others)
        names.append(model.displayName);
    // The arguments fill %1 to %5 in the order of the calls below, so the two must change
    // together. With the 10.0 GB and 1.6 GB models as others, the text speaks of "2 other
    // downloaded models" and "about 12 GB".
    return QStringLiteral("Switching to %1. %2 other downloaded %3 (%4) use about %5 GB on this "
                          "computer. Delete them to free space?")
        .arg(keepingName)
        .arg(others.size())
        .arg(others.size() == 1 ? QStringLiteral("model") : QStringLiteral("models"))
        .arg(names.join(QStringLiteral(", ")))
        .arg(totalGB(others));
}

QStringList BuiltInProviderRegistry::providerIds() const
{
    QStringList ids;
    for (const ProviderDescriptor &row : ProviderDescriptor::registry())
        ids.append(row.id);
    return ids;
}

std::optional<ProviderDescriptor> BuiltInProviderRegistry::find(const QString &id) const
{
    return ProviderDescriptor::find(id);
}

std::optional<EmbeddedModelInfo> BuiltInProviderRegistry::embeddedModel(const QString &repoId) const
{
    return EmbeddedModelInfo::find(repoId);
}

// The order of the checks decides which failure is reported: an unknown id, then a provider that
// `cloudOnly` forbids, then a missing key, then an unusable address. "openai" without a key gives
// MissingAPIKey, "OpenAI" gives UnknownProvider, and "ollama" with `cloudOnly` gives
// LocalNotAllowed.
ProviderOrFailure makeInferenceProvider(ProviderTime time, EmbeddedModelManager &models,
                                        const QString &id, std::optional<QString> apiKey,
                                        std::optional<QString> baseURL, bool cloudOnly)
{
    const std::optional<ProviderDescriptor> row = ProviderDescriptor::find(id);
    if (!row)
        return ProviderFactoryFailure::UnknownProvider;
    if (cloudOnly && (row->kind == ProviderKind::Local || row->kind == ProviderKind::Embedded))
        return ProviderFactoryFailure::LocalNotAllowed;
    // Not trimmed: a key of spaces passes.
    if (row->credentialSource != CredentialSource::None && (!apiKey || apiKey->isEmpty()))
        return ProviderFactoryFailure::MissingAPIKey;
    // Any given address replaces the row's default, even an empty one; the default serves only
    // when none was given.
    const std::optional<QString> base = baseURL ? baseURL : row->defaultBaseURL;
    // One class serves all the compatible rows; the id, address and path prefix make the
    // difference. An absent address or one that parsedBaseURL() refuses ends as
    // UnsupportedProvider.
    if (row->openAICompatible) {
        const std::optional<QUrl> url = base ? parsedBaseURL(*base) : std::nullopt;
        if (!url)
            return ProviderFactoryFailure::UnsupportedProvider;
        return std::make_shared<OpenAICompatibleProvider>(time, row->id, *url, std::move(apiKey),
                                                          row->apiPathPrefix);
    }
    // Rows that are not OpenAI-compatible are told apart by id. Their address is passed on as
    // text, without the parsing done above.
    if (row->id == InferenceProviders::anthropicId)
        return std::make_shared<AnthropicProvider>(
            time, base.value_or(InferenceProviders::anthropicDefaultBaseURL), std::move(apiKey));
    // A key given for the local provider is dropped, since its row asks for none.
    if (row->id == InferenceProviders::ollamaId)
        return std::make_shared<OllamaProvider>(
            time, base.value_or(InferenceProviders::ollamaDefaultBaseURL));
    // Uses neither key nor address; `models` is held by the caller and must outlive the provider
    // if that keeps the reference.
    if (row->id == InferenceProviders::embeddedId)
        return std::make_shared<EmbeddedProvider>(models);
    // Reached by a row that is neither OpenAI-compatible nor named above, so a new row of that
    // sort needs its own branch.
    return ProviderFactoryFailure::UnsupportedProvider;
}

// Keeps the clock and sleeper as separate references because the header only declares
// ProviderTime, and an incomplete type cannot be a member. All three objects must outlive the
// factory.
RegistryProviderFactory::RegistryProviderFactory(ProviderTime time, EmbeddedModelManager &models)
    : m_clock(time.clock)
    , m_sleeper(time.sleeper)
    , m_models(models)
{ }

std::shared_ptr<InferenceProvider>
RegistryProviderFactory::make(const QString &providerId, std::optional<QString> apiKey,
                              std::optional<QString> baseURL) const
{
    // `cloudOnly` keeps its default of false, so local and in-app providers can be built here.
    ProviderOrFailure built = makeInferenceProvider({m_clock, m_sleeper}, m_models, providerId,
                                                    std::move(apiKey), std::move(baseURL));
    auto *provider = std::get_if<std::shared_ptr<InferenceProvider>>(&built);
    // The reason for a failure is lost at this point: each one becomes null, which the caller has
    // to test for.
    return provider ? *provider : nullptr;
}
