#pragma once

#include "agents/providers/inference_chat_message.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

// One generation asked of a provider: the model, the chat, and how long the provider may take.
struct InferenceGenerationRequest
{
    QString model;
    QList<InferenceChatMessage> messages;
    std::optional<QString> responseFormat;
    std::optional<double> temperature;
    std::chrono::seconds timeout {0};
};

// A built provider of the registry: one generation's text, or none when it fails or times out.
class InferenceProvider
{
public:
    virtual ~InferenceProvider() = default;
    virtual QCoro::Task<std::optional<QString>> generate(InferenceGenerationRequest request) = 0;
};

// Builds the provider of a registry row from its id, key and base URL. The providers are not
// built yet: this default builds none.
class InferenceProviderFactory
{
public:
    virtual ~InferenceProviderFactory() = default;
    virtual std::unique_ptr<InferenceProvider> make(const QString &providerId,
                                                    std::optional<QString> apiKey,
                                                    std::optional<QUrl> baseURL) const
    {
        Q_UNUSED(providerId)
        Q_UNUSED(apiKey)
        Q_UNUSED(baseURL)
        return nullptr;
    }
};

namespace InferenceProviders {

inline const QString ollamaCloudId = QStringLiteral("ollama-cloud");
inline const QString embeddedId = QStringLiteral("embedded");
// The Ollama cloud service's public endpoint, unless "tallowin.prefs.ollamaCloudBaseURL" names
// another; the settings screen edits that preference.
inline const QUrl ollamaCloudDefaultBaseURL = QUrl(QStringLiteral("https://ollama.com"));
inline const QString ollamaCloudBaseURLKey = QStringLiteral("tallowin.prefs.ollamaCloudBaseURL");

} // namespace InferenceProviders
