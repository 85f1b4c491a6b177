/*
 * Builds a discussion from one JSON object, with finish() deciding at the end whether the
 * collected members make a valid record.
 */
#include "discussion.h"

#include "foundation/json_decoding.h"

std::optional<Discussion> Discussion::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    Discussion discussion;
    discussion.id = json.required<QString>(QLatin1String("id"));
    discussion.workspaceId = json.required<QString>(QLatin1String("workspace_id"));
    discussion.name = json.required<QString>(QLatin1String("name"));
    // The coordinator and the purpose may be absent; they stay unset and the discussion is still
    // accepted.
    discussion.coordinatorAgentId = json.optional<QString>(QLatin1String("coordinator_agent_id"));
    discussion.purpose = json.optional<QString>(QLatin1String("purpose"));
    discussion.createdAt = json.required<QString>(QLatin1String("created_at"));
    discussion.updatedAt = json.required<QString>(QLatin1String("updated_at"));
    return json.finish(std::move(discussion));
}
