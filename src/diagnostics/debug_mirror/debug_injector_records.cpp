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
