#include "debug_relay_requests.h"

#include "diagnostics/debug_mirror/debug_json_encoder.h"

namespace DebugRelayRequests {

namespace {

QString textOf(const QJsonObject &frame)
{
    const std::optional<QByteArray> bytes = debugJSONEncoder().encode(frame);
    if (!bytes)
        return encodeFailedText;
    return QString::fromUtf8(*bytes);
}

} // namespace

QJsonObject ResultFrame::toJson() const
{
    QJsonObject json {{QStringLiteral("t"), QStringLiteral("result")}};
    if (cid)
        json.insert(QStringLiteral("cid"), *cid);
    json.insert(QStringLiteral("what"), what);
    if (name)
        json.insert(QStringLiteral("name"), *name);
    if (capped)
        json.insert(QStringLiteral("capped"), *capped);
    if (events)
        json.insert(QStringLiteral("events"), *events);
    if (error)
        json.insert(QStringLiteral("error"), *error);
    return json;
}

QJsonObject ChunkFrame::toJson() const
{
    QJsonObject json {{QStringLiteral("t"), QStringLiteral("chunk")}};
    if (cid)
        json.insert(QStringLiteral("cid"), *cid);
    json.insert(QStringLiteral("i"), i);
    json.insert(QStringLiteral("n"), n);
    json.insert(QStringLiteral("data"), data);
    return json;
}

QString resultText(const ResultFrame &frame)
{
    return textOf(frame.toJson());
}

QString chunkText(const ChunkFrame &frame)
{
    return textOf(frame.toJson());
}

QStringList frames(const std::optional<QString> &cid, const QByteArray &payload,
                   const ResultFrame &result)
{
    QStringList texts;
    const qsizetype count = (payload.size() + chunkBytes - 1) / chunkBytes;
    texts.reserve(count + 1);
    for (qsizetype k = 0; k < count; ++k) {
        const QByteArray slice = payload.mid(k * chunkBytes, chunkBytes);
        texts.append(chunkText({cid, k, count, QString::fromLatin1(slice.toBase64())}));
    }
    texts.append(resultText(result));
    return texts;
}

QStringList failureFrames(const std::optional<QString> &cid, const QString &error)
{
    return {resultText({.cid = cid, .what = QStringLiteral("history"), .error = error})};
}

} // namespace DebugRelayRequests
