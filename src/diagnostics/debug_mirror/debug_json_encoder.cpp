#include "diagnostics/debug_mirror/debug_json_encoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QByteArray> DebugJSONEncoder::encode(const QJsonValue &value) const
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isUndefined())
        return std::nullopt;
    // A bare value: written as the one element of a list, without the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

const DebugJSONEncoder &debugJSONEncoder()
{
    static const DebugJSONEncoder encoder;
    return encoder;
}
