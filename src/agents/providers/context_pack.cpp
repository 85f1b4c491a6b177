/*
 * Asks the server for a context pack and decodes the JSON form of one. The request's settings
 * become a JSON body posted under the workspace's path, and the result comes back as a
 * ContextPackDTO or an API error.
 */
#include "context_pack.h"

#include "api/api_client.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonObject>

std::optional<ContextPackDTO> ContextPackDTO::fromJson(const QJsonValue &value)
{
    // A missing or non-array `items` fails the decode, while an empty array gives an empty pack.
    if (!value.isObject() || !value.toObject().value(QLatin1String("items")).isArray())
        return std::nullopt;
    ContextPackDTO pack;
    for (const QJsonValue &entry : value.toObject().value(QLatin1String("items")).toArray()) {
        // An entry that is not an object is kept as an item with four empty strings, as are
        // missing fields.
        const QJsonObject item = entry.toObject();
        pack.items.append({item.value(QLatin1String("object_id")).toString(),
                           item.value(QLatin1String("type")).toString(),
                           item.value(QLatin1String("title")).toString(),
                           item.value(QLatin1String("excerpt")).toString()});
    }
    return pack;
}

// The id and request are taken by value so they outlive a suspension; `api` is a reference and
// must stay alive until the task ends.
QCoro::Task<APIResult<ContextPackDTO>> requestContextPack(APIClient &api, QString workspaceId,
                                                          ContextPackRequest request)
{
    QJsonObject body {{QStringLiteral("query"), request.query},
                      {QStringLiteral("token_budget"), request.tokenBudget},
                      {QStringLiteral("include_neighbors"), request.includeNeighbors}};
    // Without a limit the key is left out of the body, not sent as null.
    if (request.seedLimit)
        body.insert(QStringLiteral("seed_limit"), *request.seedLimit);
    APIRequest apiRequest = APIRequest::withJson(
        HTTPMethod::Post, TallowinKit::workspacePath(workspaceId) + QStringLiteral("/context-pack"),
        body);
    co_return co_await api.requestData<ContextPackDTO>(std::move(apiRequest));
}
