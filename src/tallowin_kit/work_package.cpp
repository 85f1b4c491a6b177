/*
 * Reads a work package with its links and the task state behind each link, mixing two levels of
 * strictness. The detail record goes through StrictObject, while links, targets and task states
 * are read by hand with textOr() and optionalText(), which replace unusable members with defaults.
 * Reading runs from the detail down to each link, its target and that target's task.
 */
#include "work_package.h"

#include "json_reading.h"

#include <QJsonArray>
#include <QJsonObject>

namespace TallowinKit {

namespace {

// A missing key, a null and a number all give the fallback, which is empty text unless the caller
// passes another. A present "" is returned as it is.
QString textOr(const QJsonObject &object, const QString &key, const QString &fallback = {})
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

// For members where absence has to stay distinct from empty text.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

// Goes through taskStatusOf(), so a change to how that reads status text also changes what counts
// as active or done.
bool WPTaskState::isActive() const
{
    const TaskStatus read = taskStatusOf(status);
    return read == TaskStatus::Claimed || read == TaskStatus::Running;
}

bool WPTaskState::isDone() const
{
    return taskStatusOf(status) == TaskStatus::Completed;
}

// An empty object is enough and gives a state of defaults.
std::optional<WPTaskState> WPTaskState::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    WPTaskState state;
    state.status = textOr(object, QStringLiteral("status"));
    state.agentID = optionalText(object, QStringLiteral("agent_id"));
    state.blockerReason = optionalText(object, QStringLiteral("blocker_reason"));
    // A missing count reads as 0, whereas step below stays nullopt, so step 0 and no step can be
    // told apart.
    state.reclaimCount
        = StrictObject::integerOf(object.value(QStringLiteral("reclaim_count"))).value_or(0);
    state.dueDate = optionalText(object, QStringLiteral("due_date"));
    state.step = StrictObject::integerOf(object.value(QStringLiteral("step")));
    return state;
}

std::optional<WorkPackageLinkDTO::Target>
WorkPackageLinkDTO::Target::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // The id is the one member without a default. An empty text passes, since only its type is
    // tested.
    const auto id = optionalText(object, QStringLiteral("id"));
    if (!id)
        return std::nullopt;
    Target target;
    target.id = *id;
    target.title = textOr(object, QStringLiteral("title"));
    target.kind = textOr(object, QStringLiteral("kind"));
    target.type = textOr(object, QStringLiteral("type"));
    // A task that is missing or not an object leaves this empty without failing the target.
    target.task = WPTaskState::fromJson(object.value(QStringLiteral("task")));
    return target;
}

std::optional<WorkPackageLinkDTO> WorkPackageLinkDTO::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto edgeId = optionalText(object, QStringLiteral("edge_id"));
    auto target = Target::fromJson(object.value(QStringLiteral("target")));
    // edge_id and target are checked before anything is stored, so no half-filled link is
    // returned.
    if (!edgeId || !target)
        return std::nullopt;
    WorkPackageLinkDTO link;
    link.edge_id = *edgeId;
    link.edge_type = textOr(object, QStringLiteral("edge_type"));
    const QJsonValue metadata = object.value(QStringLiteral("metadata"));
    // An explicit null is treated like a missing key, so metadata never holds a JSON null from
    // here.
    if (!metadata.isNull() && !metadata.isUndefined())
        link.metadata = JSONValue::fromJson(metadata);
    link.target = std::move(*target);
    link.created_at = textOr(object, QStringLiteral("created_at"));
    return link;
}

// Strictness returns at this level: a link without an edge_id fails the whole detail, while a link
// whose title is a number survives with an empty title.
std::optional<WorkPackageDetailDTO> WorkPackageDetailDTO::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    WorkPackageDetailDTO detail;
    detail.work_package = r.optionalRecord<MemoryObjectDTO>(QStringLiteral("work_package"));
    detail.links = r.requiredList<WorkPackageLinkDTO>(QStringLiteral("links"));
    return r.finish(std::move(detail));
}

} // namespace TallowinKit
