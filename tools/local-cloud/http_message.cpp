/*
 * Reads a request's query and body on demand, turning raw bytes into typed values. JSON passes
 * through decodeJsonBody, which parses the bytes and then has jsonNesting measure the result
 * against the depth limit. jsonBody prefers the result already stored in the request and otherwise
 * decodes again on each call, storing nothing.
 */
#include "http_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace LocalCloud {

std::optional<QString> HttpRequest::queryValue(const QString &key) const
{
    // queryItemValue gives an empty string for a missing key too, so this check keeps "?a=" apart
    // from no "a" at all.
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QStringList HttpRequest::queryValues(const QString &key) const
{
    return query.allQueryItemValues(key, QUrl::FullyDecoded);
}

int jsonNesting(const QJsonValue &value)
{
    int deepest = 0;
    std::vector<std::pair<QJsonValue, int>> open {{value, 1}};
    while (!open.empty()) {
        // A copy, not a reference: pop_back destroys the element, and the pushes below may
        // reallocate the vector.
        const auto [current, level] = open.back();
        open.pop_back();
        if (current.isObject()) {
            deepest = std::max(deepest, level);
            for (const QJsonValue member : current.toObject())
                open.emplace_back(member, level + 1);
        } else if (current.isArray()) {
            deepest = std::max(deepest, level);
            for (const QJsonValue entry : current.toArray())
                open.emplace_back(entry, level + 1);
        }
    }
    return deepest;
}

DecodedBody decodeJsonBody(const QByteArray &body)
{
    DecodedBody decoded;
    if (body.isEmpty())
        return decoded;
    const QString tooDeep = QStringLiteral("The body nests objects and lists deeper than %1 "
                                           "levels.")
                                .arg(DecodedBody::maxBodyNesting);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::DeepNesting) {
        decoded.refusal = tooDeep;
        return decoded;
    }
    if (error.error != QJsonParseError::NoError)
        return decoded;
    const QJsonValue value
        = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    // The body's own level counts as 1, hence the + 1: with a limit of 64, depth 65 passes and 66
    // is refused.
    if (jsonNesting(value) > DecodedBody::maxBodyNesting + 1) {
        decoded.refusal = tooDeep;
        return decoded;
    }
    decoded.value = value;
    return decoded;
}

std::optional<QJsonObject> HttpRequest::jsonBody() const
{
    const DecodedBody read = decoded ? *decoded : decodeJsonBody(body);
    if (!read.value || !read.value->isObject())
        return std::nullopt;
    return read.value->toObject();
}

QHash<QString, QString> HttpRequest::formBody() const
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Splitting comes before decoding, so an escaped "%26" or "%3D" stays inside its field.
        // Only the first "=" divides: "a=b=c" gives "a" the value "b=c".
        const qsizetype equals = pair.indexOf('=');
        const auto decode
            = [](QByteArray part) { return QUrl::fromPercentEncoding(part.replace('+', ' ')); };
        fields.insert(decode(pair.left(equals < 0 ? pair.size() : equals)),
                      equals < 0 ? QString() : decode(pair.mid(equals + 1)));
    }
    return fields;
}

} // namespace LocalCloud
