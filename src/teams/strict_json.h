#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Strict JSON field readers of the library's records: a required key must be there with its
// type; an optional key may be missing (and, where its form says so, null). Each answers false
// when the value is refused, leaving `out` as it was.
namespace StrictJson {

enum class Null { Refused, Absent };

inline bool readText(const QJsonObject &object, const QString &key, QString &out)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

inline bool readOptionalText(const QJsonObject &object, const QString &key,
                             std::optional<QString> &out, Null null)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || (null == Null::Absent && value.isNull()))
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// An array of strings; none for anything else.
inline std::optional<QStringList> texts(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

} // namespace StrictJson
