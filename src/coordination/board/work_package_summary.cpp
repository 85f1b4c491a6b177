#include "coordination/board/work_package_summary.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

std::optional<QString> textMember(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue member = object.value(key);
    return member.isString() ? std::optional<QString>(member.toString()) : std::nullopt;
}

} // namespace

std::optional<WPTaskRollup> WPTaskRollup::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    WPTaskRollup rollup;
    rollup.total = object.value(QLatin1String("total")).toInt();
    rollup.done = object.value(QLatin1String("done")).toInt();
    rollup.active = object.value(QLatin1String("active")).toInt();
    rollup.blocked = object.value(QLatin1String("blocked")).toInt();
    const QJsonObject byStatus = object.value(QLatin1String("by_status")).toObject();
    for (auto it = byStatus.begin(); it != byStatus.end(); ++it)
        rollup.byStatus.insert(it.key(), it.value().toInt());
    for (const QJsonValue &agent : object.value(QLatin1String("agent_ids")).toArray()) {
        if (agent.isString())
            rollup.agentIds << agent.toString();
    }
    return rollup;
}

std::optional<WorkPackageSummaryDTO> WorkPackageSummaryDTO::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const std::optional<QString> id = textMember(object, QLatin1String("id"));
    if (!id)
        return std::nullopt;
    WorkPackageSummaryDTO room;
    room.id = *id;
    room.status = textMember(object, QLatin1String("status")).value_or(QString());
    room.archivedAt = textMember(object, QLatin1String("archived_at"));
    room.parentId = textMember(object, QLatin1String("parent_id"));
    room.tasks = WPTaskRollup::fromJson(object.value(QLatin1String("tasks")));
    room.name = textMember(object, QLatin1String("name")).value_or(QString());
    room.objectiveTitle = textMember(object, QLatin1String("objective"));
    return room;
}
