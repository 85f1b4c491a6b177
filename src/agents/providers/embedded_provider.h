#pragma once

#include "agents/providers/inference_provider.h"

class EmbeddedModelManager;

// The in-app on-device models as a provider, over the model manager. No code path runs a model
// here: it is offline to a probe, lists nothing, and fails every generation with offline at
// once, loading nothing.
class EmbeddedProvider final : public InferenceProvider
{
public:
    explicit EmbeddedProvider(EmbeddedModelManager &manager)
        : m_manager(manager)
    { }
    EmbeddedModelManager &manager() const { return m_manager; }

    QString id() const override { return InferenceProviders::embeddedId; }
    QCoro::Task<ProbeResult> probe(Cancel cancel = {}) override
    {
        Q_UNUSED(cancel)
        co_return ProbeResult::offline();
    }
    QCoro::Task<InferenceResult<QList<InferenceModel>>> listModels(Cancel cancel = {}) override
    {
        Q_UNUSED(cancel)
        co_return QList<InferenceModel> {};
    }
    QCoro::Task<InferenceResult<InferenceChatReply, GenerationError>>
    generate(InferenceChatRequest request, Cancel cancel = {}) override
    {
        Q_UNUSED(request)
        Q_UNUSED(cancel)
        co_return InferenceError::offline();
    }

private:
    EmbeddedModelManager &m_manager;
};

// Whether the in-app provider `factory` builds can run an on-device model: its probe answers ok.
// What offers a local coordinator stays hidden until then.
inline QCoro::Task<bool> inAppProviderReady(const InferenceProviderFactory &factory)
{
    const std::shared_ptr<InferenceProvider> inApp
        = factory.make(InferenceProviders::embeddedId, std::nullopt, std::nullopt);
    if (!inApp)
        co_return false;
    const ProbeResult probed = co_await inApp->probe();
    co_return probed.kind == ProbeResult::Kind::Ok;
}
