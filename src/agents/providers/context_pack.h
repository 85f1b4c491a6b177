#pragma once

#include "api/api_result.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class APIClient;

// The workspace's context pack: the memory objects the server picks for a topic, each with an
// excerpt, within a token budget.
struct ContextPackDTO
{
    struct Item
    {
        QString object_id;
        QString type;
        QString title;
        QString excerpt;
        bool operator==(const Item &) const = default;
    };
    QList<Item> items;

    static std::optional<ContextPackDTO> fromJson(const QJsonValue &value);
    bool operator==(const ContextPackDTO &) const = default;
};

struct ContextPackRequest
{
    QString query;
    int tokenBudget = 2000;
    bool includeNeighbors = true;
    std::optional<int> seedLimit;
};

// POST "/api/workspaces/<ws>/context-pack".
QCoro::Task<APIResult<ContextPackDTO>> requestContextPack(APIClient &api, QString workspaceId,
                                                          ContextPackRequest request);
