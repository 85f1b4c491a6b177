/*
 * Builds launch requests and carries them through JSON. Unset optional fields are left out when
 * writing and come back unset, while model, effort and the hidden flag are always written. Reading
 * is lenient about everything except the id.
 */
#include "terminal_launch_request.h"

#include <QUuid>

namespace {

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    // A missing key, null or a number all give none; an empty string stays a set value, which is
    // why namesAgent() also tests for emptiness.
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

void putOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

TerminalLaunchRequest TerminalLaunchRequest::fresh()
{
    TerminalLaunchRequest request;
    // Upper case without braces, 36 characters; ids are compared as plain strings, so case
    // matters.
    request.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return request;
}

QJsonObject TerminalLaunchRequest::toJson() const
{
    QJsonObject object {{QStringLiteral("id"), id},
                        {QStringLiteral("model"), model},
                        {QStringLiteral("reasoningEffort"), reasoningEffort},
                        {QStringLiteral("startHidden"), startHidden}};
    putOptional(object, QStringLiteral("cwd"), cwd);
    putOptional(object, QStringLiteral("agentID"), agentID);
    putOptional(object, QStringLiteral("kind"), kind);
    putOptional(object, QStringLiteral("identity"), identity);
    return object;
}

std::optional<TerminalLaunchRequest> TerminalLaunchRequest::fromJson(const QJsonObject &object)
{
    // The only refusal: an id that is absent or no string.
    if (!object.value(QStringLiteral("id")).isString())
        return std::nullopt;
    TerminalLaunchRequest request;
    request.id = object.value(QStringLiteral("id")).toString();
    request.cwd = optionalText(object, QStringLiteral("cwd"));
    request.agentID = optionalText(object, QStringLiteral("agentID"));
    request.kind = optionalText(object, QStringLiteral("kind"));
    // Absent or of another type, these become an empty string, and startHidden below becomes
    // false.
    request.model = object.value(QStringLiteral("model")).toString();
    request.reasoningEffort = object.value(QStringLiteral("reasoningEffort")).toString();
    request.identity = optionalText(object, QStringLiteral("identity"));
    request.startHidden = object.value(QStringLiteral("startHidden")).toBool();
    return request;
}
