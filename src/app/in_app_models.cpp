#include "app/in_app_models.h"

#include "agents/providers/inference_provider.h"
#include "agents/providers/provider_registry.h"
#include "api/credentials/provider_key_store.h"
#include "foundation/user_defaults.h"
#include "installers/background_work.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// One generation with a provider that was built; none when it was not or generation fails.
QCoro::Task<std::optional<QString>> generateWith(std::shared_ptr<InferenceProvider> provider,
                                                 InferenceChatRequest request)
{
    if (!provider)
        co_return std::nullopt;
    InferenceProvider::Cancel cancel; // none: the reply runs to its end or its time-out
    const InferenceResult<InferenceChatReply, GenerationError> reply
        = co_await provider->generate(std::move(request), std::move(cancel));
    if (!reply.ok())
        co_return std::nullopt;
    co_return reply.value().text;
}

} // namespace

ProviderApiAgentSupport::ProviderApiAgentSupport(std::shared_ptr<const ProviderKeyStoring> keys,
                                                 const ProviderRegistry &registry,
                                                 const InferenceProviderFactory &factory,
                                                 const UserDefaults &defaults)
    : m_keys(std::move(keys))
    , m_registry(registry)
    , m_factory(factory)
    , m_defaults(defaults)
{ }

bool ProviderApiAgentSupport::hasKey(const QString &providerId) const
{
    const QMutexLocker locker(&m_presence->lock);
    return m_presence->present.value(providerId, false);
}

QCoro::Task<> ProviderApiAgentSupport::refreshKeyPresence()
{
    // The worker fills the shared cache itself, so nothing of this object is touched once the
    // read has been handed over: the support may go away while the keyring is still answering.
    std::function<bool()> read
        = [keys = m_keys, presence = m_presence, ids = m_registry.providerIds()] {
              QHash<QString, bool> present;
              for (const QString &id : ids) {
                  const std::optional<QString> key = keys->key(id);
                  present.insert(id, key && !key->isEmpty());
              }
              const QMutexLocker locker(&presence->lock);
              presence->present = std::move(present);
              return true;
          };
    co_await runInBackground(std::move(read));
}

QCoro::Task<std::optional<QString>>
ProviderApiAgentSupport::reply(QString providerId, QString model,
                               QList<InferenceChatMessage> messages)
{
    // The keyring read may wait on an unlock prompt: off the main thread.
    std::function<std::optional<QString>()> read
        = [keys = m_keys, providerId] { return keys->key(providerId); };
    const std::optional<QString> key = co_await runInBackground(std::move(read));
    std::optional<QString> baseURL;
    if (providerId == InferenceProviders::ollamaCloudId) {
        const QString stored
            = m_defaults.stringValue(InferenceProviders::ollamaCloudBaseURLKey).trimmed();
        baseURL = stored.isEmpty() ? InferenceProviders::ollamaCloudDefaultBaseURL : stored;
    }
    std::shared_ptr<InferenceProvider> provider = m_factory.make(providerId, key, baseURL);
    if (!provider)
        co_return std::nullopt;
    QString chosen = model.trimmed();
    if (chosen.isEmpty()) {
        const std::optional<ProviderDescriptor> row = m_registry.find(providerId);
        chosen = row && row->defaultModel ? row->defaultModel->trimmed() : QString();
    }
    if (chosen.isEmpty())
        co_return std::nullopt;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    InferenceChatRequest request {chosen, std::move(messages), std::nullopt, std::nullopt,
                                  replyTimeout};
    co_return co_await generateWith(std::move(provider), std::move(request));
}

EmbeddedModelSupport::EmbeddedModelSupport(const InferenceProviderFactory &factory,
                                           QString defaultModel)
    : m_factory(factory)
    , m_defaultModel(std::move(defaultModel))
{ }

QCoro::Task<bool> EmbeddedModelSupport::isModelReady(QString modelId)
{
    Q_UNUSED(modelId)
    co_return false;
}

QCoro::Task<std::optional<QString>>
EmbeddedModelSupport::reply(QString modelId, QList<InferenceChatMessage> messages,
                            std::optional<QJsonArray> toolSchemas, ToolRunner toolRunner)
{
    // The tool inputs do not change the request.
    Q_UNUSED(toolSchemas)
    Q_UNUSED(toolRunner)
    std::shared_ptr<InferenceProvider> provider
        = m_factory.make(InferenceProviders::embeddedId, std::nullopt, std::nullopt);
    if (!provider)
        co_return std::nullopt;
    const QString trimmed = modelId.trimmed();
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    InferenceChatRequest request {trimmed.isEmpty() ? m_defaultModel : trimmed, std::move(messages),
                                  std::nullopt, std::nullopt, replyTimeout};
    co_return co_await generateWith(std::move(provider), std::move(request));
}
