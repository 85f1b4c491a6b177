#include "discussion.h"

#include "foundation/json_decoding.h"

std::optional<Discussion> Discussion::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    Discussion discussion;
    discussion.id = json.required<QString>(QLatin1String("id"));
    discussion.name = json.required<QString>(QLatin1String("name"));
    discussion.coordinatorAgentId = json.optional<QString>(QLatin1String("coordinator_agent_id"));
    discussion.purpose = json.optional<QString>(QLatin1String("purpose"));
    return json.finish(std::move(discussion));
}
