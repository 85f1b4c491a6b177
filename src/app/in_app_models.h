#pragma once

#include "coordination/responders/in_app_model_support.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <memory>

class InferenceProviderFactory;
class ProviderKeyStoring;
class ProviderRegistry;
class UserDefaults;

// The cloud models of in-app API agents over the stored provider keys and the provider factory:
// a reply is one generation of at most 90 s. Whether a key is stored is answered from a cache
// filled off the main thread (a keyring read may wait on an unlock prompt). Main thread.
class ProviderApiAgentSupport final : public ApiAgentSupport
{
public:
    static constexpr std::chrono::seconds replyTimeout {90};

    ProviderApiAgentSupport(std::shared_ptr<const ProviderKeyStoring> keys,
                            const ProviderRegistry &registry,
                            const InferenceProviderFactory &factory, const UserDefaults &defaults);

    bool hasKey(const QString &providerId) const override;
    QCoro::Task<std::optional<QString>> reply(QString providerId, QString model,
                                              QList<InferenceChatMessage> messages) override;

    // Re-reads, off the main thread, whether each of the registry's providers has a key: when a
    // workspace graph is built, and again whenever a key is saved. Returns once the cache holds
    // the answers.
    QCoro::Task<> refreshKeyPresence();

private:
    const std::shared_ptr<const ProviderKeyStoring> m_keys;
    const ProviderRegistry &m_registry;
    const InferenceProviderFactory &m_factory;
    const UserDefaults &m_defaults;
    struct KeyPresence
    {
        QMutex lock;
        QHash<QString, bool> present;
    };
    const std::shared_ptr<KeyPresence> m_presence = std::make_shared<KeyPresence>();
};

// The on-device model through the registry's "embedded" provider: never ready, and a reply is
// one generation of at most 300 s with the model given or the default coordinator model. The
// provider fails every generation with offline, so every reply is nothing. Main thread.
class EmbeddedModelSupport final : public LocalAgentSupport
{
public:
    static constexpr std::chrono::seconds replyTimeout {300};

    EmbeddedModelSupport(const InferenceProviderFactory &factory, QString defaultModel);

    QCoro::Task<bool> isModelReady(QString modelId) override;
    QCoro::Task<std::optional<QString>> reply(QString modelId, QList<InferenceChatMessage> messages,
                                              std::optional<QJsonArray> toolSchemas,
                                              ToolRunner toolRunner) override;

private:
    const InferenceProviderFactory &m_factory;
    const QString m_defaultModel;
};
