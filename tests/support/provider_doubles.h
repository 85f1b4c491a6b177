#pragma once

#include "agents/providers/inference_provider.h"

#include <deque>
#include <optional>

namespace TestSupport {

// What a scripted provider answers: its probe, then its model listing (none: the listing
// fails).
struct ProviderScript
{
    ProbeResult probe = ProbeResult::ok(QStringLiteral("0.5"));
    std::optional<int> models = 0;
};

class ScriptedProvider final : public InferenceProvider
{
public:
    ScriptedProvider(QString id, ProviderScript script)
        : m_id(std::move(id))
        , m_script(std::move(script))
    { }
    QString id() const override { return m_id; }
    QCoro::Task<ProbeResult> probe(Cancel) override { co_return m_script.probe; }
    QCoro::Task<InferenceResult<QList<InferenceModel>>> listModels(Cancel) override
    {
        if (!m_script.models)
            co_return InferenceError::offline();
        QList<InferenceModel> models;
        for (int i = 0; i < *m_script.models; ++i)
            models.append(InferenceModel {.name = QStringLiteral("model-%1").arg(i)});
        co_return models;
    }
    QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>> generate(InferenceChatRequest,
                                                                               Cancel) override
    {
        co_return InferenceError::runtime(QStringLiteral("scripted"));
    }

private:
    QString m_id;
    ProviderScript m_script;
};

// Builds scripted providers and records what each was built from; `refuses` builds none, as
// the registry's factory does for a row it cannot run.
class ScriptedProviderFactory final : public InferenceProviderFactory
{
public:
    struct Made
    {
        QString providerId;
        std::optional<QString> apiKey;
        std::optional<QString> baseURL;
    };

    std::shared_ptr<InferenceProvider> make(const QString &providerId,
                                            std::optional<QString> apiKey,
                                            std::optional<QString> baseURL) const override
    {
        made.push_back({providerId, apiKey, baseURL});
        if (refuses)
            return nullptr;
        return std::make_shared<ScriptedProvider>(providerId, script);
    }

    ProviderScript script;
    bool refuses = false;
    mutable std::deque<Made> made;
};

} // namespace TestSupport
