#pragma once

#include "agents/providers/inference_chat_message.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The cloud models of in-app API agents, as the composition root offers them: whether a key is
// stored for a provider, and one reply (provider id, model, chat messages) or nothing. The
// providers are not built yet: this default has no keys, so no API agent is listed.
class ApiAgentSupport
{
public:
    virtual ~ApiAgentSupport() = default;
    virtual bool hasKey(const QString &providerId) const
    {
        Q_UNUSED(providerId)
        return false;
    }
    virtual QCoro::Task<std::optional<QString>> reply(QString providerId, QString model,
                                                      QList<InferenceChatMessage> messages)
    {
        Q_UNUSED(providerId)
        Q_UNUSED(model)
        Q_UNUSED(messages)
        co_return std::nullopt;
    }
};

// The on-device model as the composition root offers it to the in-app agents and consults:
// whether a model is ready, and one reply (model id, chat messages, optional tool schemas and
// tool runner) or nothing. This build runs no on-device model, so the composition root's form
// is this default: no model is ever ready and every reply is nothing.
class LocalAgentSupport
{
public:
    using ToolRunner = std::function<QCoro::Task<QString>(QString name, QString arguments)>;

    virtual ~LocalAgentSupport() = default;
    virtual QCoro::Task<bool> isModelReady(QString modelId)
    {
        Q_UNUSED(modelId)
        co_return false;
    }
    virtual QCoro::Task<std::optional<QString>> reply(QString modelId,
                                                      QList<InferenceChatMessage> messages,
                                                      std::optional<QJsonArray> toolSchemas,
                                                      ToolRunner toolRunner)
    {
        Q_UNUSED(modelId)
        Q_UNUSED(messages)
        Q_UNUSED(toolSchemas)
        Q_UNUSED(toolRunner)
        co_return std::nullopt;
    }
};
