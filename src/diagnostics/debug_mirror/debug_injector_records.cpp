#include "diagnostics/debug_mirror/debug_injector_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Missing or null gives none; a value of another kind fails the whole body.
bool readText(const QJsonObject &object, const QString &key, std::optional<QString> &into)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

bool readTexts(const QJsonObject &object, const QString &key, std::optional<QStringList> &into)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    QStringList texts;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isString())
            return false;
        texts.append(entry.toString());
    }
    into = texts;
    return true;
}

std::optional<QJsonObject> bodyObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void putText(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

void putTexts(QJsonObject &object, const QString &key, const std::optional<QStringList> &value)
{
    if (value)
        object.insert(key, QJsonArray::fromStringList(*value));
}

bool readInt(const QJsonObject &object, const QString &key, std::optional<int> &into)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    into = value.toInt();
    return true;
}

} // namespace

std::optional<DebugInjectRequest> DebugInjectRequest::fromJson(const QByteArray &body)
{
    const std::optional<QJsonObject> object = bodyObject(body);
    if (!object)
        return std::nullopt;
    DebugInjectRequest request;
    if (!readText(*object, QStringLiteral("as"), request.asMode)
        || !readText(*object, QStringLiteral("agent"), request.agent)
        || !readText(*object, QStringLiteral("discussion"), request.discussion)
        || !readText(*object, QStringLiteral("text"), request.text)
        || !readTexts(*object, QStringLiteral("mentions"), request.mentions)
        || !readText(*object, QStringLiteral("parentId"), request.parentId))
        return std::nullopt;
    return request;
}

QJsonObject DebugInjectResult::toJson() const
{
    QJsonObject object {{QStringLiteral("ok"), ok}};
    putText(object, QStringLiteral("error"), error);
    putText(object, QStringLiteral("event_id"), eventId);
    putText(object, QStringLiteral("as"), asMode);
    putText(object, QStringLiteral("agent_id"), agentId);
    putText(object, QStringLiteral("discussion_id"), discussionId);
    putText(object, QStringLiteral("discussion_name"), discussionName);
    putTexts(object, QStringLiteral("mentions"), mentions);
    putTexts(object, QStringLiteral("unresolved_mentions"), unresolvedMentions);
    return object;
}

std::optional<DebugConsultRequest> DebugConsultRequest::fromJson(const QByteArray &body)
{
    const std::optional<QJsonObject> object = bodyObject(body);
    if (!object)
        return std::nullopt;
    DebugConsultRequest request;
    if (!readText(*object, QStringLiteral("expert"), request.expert)
        || !readText(*object, QStringLiteral("question"), request.question)
        || !readText(*object, QStringLiteral("discussion"), request.discussion))
        return std::nullopt;
    return request;
}

QJsonObject DebugConsultResult::toJson() const
{
    QJsonObject object {{QStringLiteral("ok"), ok}};
    putText(object, QStringLiteral("error"), error);
    putText(object, QStringLiteral("expert"), expert);
    putText(object, QStringLiteral("discussion_id"), discussionId);
    putText(object, QStringLiteral("discussion_name"), discussionName);
    putText(object, QStringLiteral("note"), note);
    return object;
}

QJsonObject DebugExpertInfo::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("role"), role},
            {QStringLiteral("model"), model},
            {QStringLiteral("effort"), effort}};
}

QJsonObject DebugDiscussionInfo::toJson() const
{
    QJsonObject object;
    putText(object, QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    putText(object, QStringLiteral("coordinator_agent_id"), coordinatorAgentId);
    return object;
}

QJsonObject DebugAgentInfo::toJson() const
{
    QJsonObject object {{QStringLiteral("agent_id"), agentId}, {QStringLiteral("name"), name}};
    putText(object, QStringLiteral("kind"), kind);
    object.insert(QStringLiteral("online"), online);
    putText(object, QStringLiteral("scope_room"), scopeRoom);
    putText(object, QStringLiteral("scope_mode"), scopeMode);
    return object;
}

QJsonObject DebugCurrentRoom::toJson() const
{
    QJsonObject object {{QStringLiteral("kind"), kind}};
    putText(object, QStringLiteral("room_id"), roomId);
    putText(object, QStringLiteral("name"), name);
    object.insert(QStringLiteral("default_scope"), defaultScope);
    putText(object, QStringLiteral("bound_team_id"), boundTeamId);
    putTexts(object, QStringLiteral("bound_team_members"), boundTeamMembers);
    putText(object, QStringLiteral("selected_team_id"), selectedTeamId);
    putTexts(object, QStringLiteral("selected_team"), selectedTeam);
    if (tasksDone)
        object.insert(QStringLiteral("tasks_done"), *tasksDone);
    if (tasksTotal)
        object.insert(QStringLiteral("tasks_total"), *tasksTotal);
    if (tasksByColumn) {
        QJsonObject columns;
        for (auto it = tasksByColumn->cbegin(); it != tasksByColumn->cend(); ++it)
            columns.insert(it.key(), it.value());
        object.insert(QStringLiteral("tasks_by_column"), columns);
    }
    return object;
}

std::optional<DebugCurrentRoom> DebugCurrentRoom::fromJson(const QByteArray &body)
{
    const std::optional<QJsonObject> object = bodyObject(body);
    if (!object)
        return std::nullopt;
    DebugCurrentRoom room;
    std::optional<QString> kind;
    std::optional<QString> defaultScope;
    if (!readText(*object, QStringLiteral("kind"), kind)
        || !readText(*object, QStringLiteral("default_scope"), defaultScope) || !kind
        || !defaultScope)
        return std::nullopt;
    room.kind = *kind;
    room.defaultScope = *defaultScope;
    if (!readText(*object, QStringLiteral("room_id"), room.roomId)
        || !readText(*object, QStringLiteral("name"), room.name)
        || !readText(*object, QStringLiteral("bound_team_id"), room.boundTeamId)
        || !readTexts(*object, QStringLiteral("bound_team_members"), room.boundTeamMembers)
        || !readText(*object, QStringLiteral("selected_team_id"), room.selectedTeamId)
        || !readTexts(*object, QStringLiteral("selected_team"), room.selectedTeam)
        || !readInt(*object, QStringLiteral("tasks_done"), room.tasksDone)
        || !readInt(*object, QStringLiteral("tasks_total"), room.tasksTotal))
        return std::nullopt;
    const QJsonValue columns = object->value(QStringLiteral("tasks_by_column"));
    if (!columns.isUndefined() && !columns.isNull()) {
        if (!columns.isObject())
            return std::nullopt;
        QHash<QString, int> counts;
        const QJsonObject table = columns.toObject();
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (!it.value().isDouble())
                return std::nullopt;
            counts.insert(it.key(), it.value().toInt());
        }
        room.tasksByColumn = counts;
    }
    return room;
}

std::optional<DebugRoomSelectRequest> DebugRoomSelectRequest::fromJson(const QByteArray &body)
{
    const std::optional<QJsonObject> object = bodyObject(body);
    if (!object)
        return std::nullopt;
    DebugRoomSelectRequest request;
    if (!readText(*object, QStringLiteral("room"), request.room)
        || !readText(*object, QStringLiteral("team"), request.team))
        return std::nullopt;
    return request;
}
