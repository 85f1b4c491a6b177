/*
 * Holds the pieces a tool's handler and schema are built from, and the row type of the tool table.
 * A handler reads its arguments as text, sends requests through CloudCalls and answers through
 * done, often by way of passOn, which turns a reply into an Outcome. The property builders keep to
 * keywords that SchemaCheck knows; another one would be shown to the agent but not enforced.
 */
#pragma once

#include "cloud_calls.h"
#include "workspace_tools.h"

#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>

// What every tool of the table is made of: reading its arguments, its answers, and the pieces
// of its schema.
namespace ToolParts {

using Done = WorkspaceTools::Done;
using Outcome = WorkspaceTools::Outcome;
using Handler = std::function<void(CloudCalls &, const QJsonObject &, Done)>;

// A whole number comes back as its digits, so a limit of 50 reads as "50" and one reader serves
// both kinds. A missing member, a boolean, a list or an object gives an empty string, the same as
// blank text.
inline QString textArgument(const QJsonObject &arguments, const char *name)
{
    const QJsonValue value = arguments.value(QLatin1String(name));
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString().trimmed();
}

// An empty or dot-only id becomes an empty segment, which CloudCalls refuses to send.
inline QString segment(const QString &id)
{
    return TallowinKit::pathSegment(id);
}

inline Outcome failed(const QString &text)
{
    return {true, text};
}

inline Outcome succeeded(const QJsonValue &data)
{
    // A JSON document has an object or an array at its root, so another value is wrapped: true
    // becomes {"value":true}.
    const QJsonDocument document = data.isArray()
        ? QJsonDocument(data.toArray())
        : QJsonDocument(data.isObject() ? data.toObject() : QJsonObject {{"value", data}});
    return {false, QString::fromUtf8(document.toJson(QJsonDocument::Compact))};
}

// Hands a reply on as the tool's outcome.
inline CloudCalls::Done passOn(Done done)
{
    return [done = std::move(done)](const CloudCalls::Reply &reply) {
        done(reply.error.isEmpty() ? succeeded(reply.data) : failed(reply.error));
    };
}

// When this returns nothing it has already answered through done, so the caller must just return.
inline std::optional<QString> requiredText(const QJsonObject &arguments, const char *name,
                                           Done &done)
{
    const QString value = textArgument(arguments, name);
    if (value.isEmpty()) {
        done(failed(QString::fromLatin1(name) + QStringLiteral(" is required.")));
        return std::nullopt;
    }
    return value;
}

inline void addQuery(QUrlQuery &query, const QJsonObject &arguments, const char *argument,
                     const char *parameter)
{
    const QString value = textArgument(arguments, argument);
    if (!value.isEmpty())
        query.addQueryItem(QString::fromLatin1(parameter), value);
}

inline QJsonObject stringProperty(const QString &description)
{
    return {{QStringLiteral("type"), QStringLiteral("string")},
            {QStringLiteral("description"), description}};
}

inline QJsonObject integerProperty(const QString &description)
{
    return {{QStringLiteral("type"), QStringLiteral("integer")},
            {QStringLiteral("description"), description}};
}

// The members are not described, so the schema check accepts whatever the object holds.
inline QJsonObject objectProperty(const QString &description)
{
    return {{QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("description"), description}};
}

inline QJsonObject idListProperty(const QString &description)
{
    return {
        {QStringLiteral("type"), QStringLiteral("array")},
        {QStringLiteral("items"), QJsonObject {{QStringLiteral("type"), QStringLiteral("string")}}},
        {QStringLiteral("description"), description}};
}

} // namespace ToolParts

// The table fills these fields by position, so a change in their order has to be made in the rows
// too.
struct WorkspaceTools::Tool
{
    QString name;
    QString description;
    QJsonObject properties;
    // Each name must also stand in properties: inputSchema closes the object, so a required name
    // missing there could be neither sent nor left out.
    QStringList required;
    // Its calls change the workspace: its requests carry the call's idempotency key.
    bool writes = false;
    ToolParts::Handler run;
};
