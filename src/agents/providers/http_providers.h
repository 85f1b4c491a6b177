#pragma once

#include "agents/providers/provider_http.h"

#include <QUrl>

// The Anthropic Messages API: "v1/models" and "v1/messages" below the base URL, version
// "2023-06-01", at most 2048 output tokens, the key in "x-api-key" only when there is one.
class AnthropicProvider final : public InferenceProvider
{
public:
    static constexpr int maxTokens = 2048;
    // A base-URL text that does not parse gives the API's public root.
    AnthropicProvider(ProviderTime time, const QString &baseURL, std::optional<QString> apiKey);

    QString id() const override { return InferenceProviders::anthropicId; }
    QCoro::Task<ProbeResult> probe(Cancel cancel = {}) override;
    QCoro::Task<InferenceResult<QList<InferenceModel>>> listModels(Cancel cancel = {}) override;
    QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
    generate(InferenceChatRequest request, Cancel cancel = {}) override;

    const QUrl &baseURL() const { return m_baseURL; }

private:
    ProviderHttp::Request request(QByteArray method, const QString &path,
                                  std::chrono::milliseconds timeout) const;

    QUrl m_baseURL;
    std::optional<QString> m_apiKey;
    ProviderHttp m_http;
};

// One class for every service that speaks the OpenAI chat-completions protocol: the model list
// and one non-streaming completion below `pathPrefix`, a bearer key only when there is one.
class OpenAICompatibleProvider final : public InferenceProvider
{
public:
    OpenAICompatibleProvider(ProviderTime time, QString id, QUrl baseURL,
                             std::optional<QString> apiKey, QString pathPrefix);

    QString id() const override { return m_id; }
    QCoro::Task<ProbeResult> probe(Cancel cancel = {}) override;
    QCoro::Task<InferenceResult<QList<InferenceModel>>> listModels(Cancel cancel = {}) override;
    QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
    generate(InferenceChatRequest request, Cancel cancel = {}) override;

    const QUrl &baseURL() const { return m_baseURL; }
    const QString &pathPrefix() const { return m_pathPrefix; }

private:
    ProviderHttp::Request request(QByteArray method, const QString &endpoint,
                                  std::chrono::milliseconds timeout) const;

    QString m_id;
    QUrl m_baseURL;
    std::optional<QString> m_apiKey;
    QString m_pathPrefix;
    ProviderHttp m_http;
};

// A local Ollama runtime: "api/version", "api/tags" and "api/chat" below the base URL, no
// credentials; a chat is read as newline-delimited JSON chunks and joined into one text.
class OllamaProvider final : public InferenceProvider
{
public:
    // A base-URL text that does not parse (the empty one too) gives the loopback default.
    OllamaProvider(ProviderTime time, const QString &baseURL);

    QString id() const override { return InferenceProviders::ollamaId; }
    QCoro::Task<ProbeResult> probe(Cancel cancel = {}) override;
    QCoro::Task<InferenceResult<QList<InferenceModel>>> listModels(Cancel cancel = {}) override;
    QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
    generate(InferenceChatRequest request, Cancel cancel = {}) override;

    const QUrl &baseURL() const { return m_baseURL; }

private:
    QUrl m_baseURL;
    ProviderHttp m_http;
};

// The URL a base-URL text names, when it parses as one with a scheme and a host.
std::optional<QUrl> parsedBaseURL(const QString &text);
