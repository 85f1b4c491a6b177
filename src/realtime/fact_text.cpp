#include "fact_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QString> factText(const QJsonValue &value)
{
    QByteArray json;
    if (value.isString())
        return value.toString();
    if (value.isObject())
        json = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        json = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        return std::nullopt;
    // QJsonObject keeps its keys sorted. A "/" can only stand inside a JSON string, so escaping
    // every one gives the same text the server's other clients write.
    json.replace('/', "\\/");
    return QString::fromUtf8(json);
}
