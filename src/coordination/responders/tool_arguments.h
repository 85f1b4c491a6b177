#pragma once

#include "foundation/text_trimming.h"
#include "tallowin_kit/json_reading.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>

// How a coordinator tool reads its JSON arguments: a value of another type counts as missing,
// numbers never become strings nor strings numbers.
namespace ToolArguments {

// The argument text's object; anything else (bad JSON included) is an empty map.
inline QJsonObject map(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

inline std::optional<QString> text(const QJsonObject &args, const QString &key)
{
    const QJsonValue value = args.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A required text: trimmed of spaces and tabs; none when blank.
inline std::optional<QString> required(const QJsonObject &args, const QString &key)
{
    const std::optional<QString> value = text(args, key);
    if (!value)
        return std::nullopt;
    const QString trimmed = trimSpacesAndTabs(*value);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// An optional text with content: as given when its trimmed form is not blank.
inline std::optional<QString> content(const QJsonObject &args, const QString &key)
{
    const std::optional<QString> value = text(args, key);
    return value && !trimSpacesAndTabs(*value).isEmpty() ? value : std::nullopt;
}

// An optional text that counts as absent only when empty.
inline std::optional<QString> nonEmpty(const QJsonObject &args, const QString &key)
{
    const std::optional<QString> value = text(args, key);
    return value && !value->isEmpty() ? value : std::nullopt;
}

// A JSON integer; anything else gives the default.
inline int integer(const QJsonObject &args, const QString &key, int fallback)
{
    return TallowinKit::StrictObject::intOf(args.value(key)).value_or(fallback);
}

} // namespace ToolArguments
