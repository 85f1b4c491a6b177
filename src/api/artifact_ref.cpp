/*
 * Builds ArtifactRef values from JSON and renders byte counts as text. A reply record goes through
 * the strict reader, which needs all its members, while event payloads take the lenient way:
 * list() hands each attachment to fromPayloadElement() and keeps those that yield a ref.
 */
#include "artifact_ref.h"

#include "foundation/json_decoding.h"
#include "tallowin_kit/json_value.h"

#include <cmath>

using TallowinKit::JSONValue;

std::optional<ArtifactRef> ArtifactRef::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    ArtifactRef ref;
    ref.objectId = json.required<QString>(QLatin1String("object_id"));
    ref.filename = json.required<QString>(QLatin1String("filename"));
    ref.mime = json.required<QString>(QLatin1String("mime"));
    ref.sizeBytes = json.required<qint64>(QLatin1String("size_bytes"));
    ref.kind = json.required<QString>(QLatin1String("kind"));
    return json.finish(std::move(ref));
}

std::optional<ArtifactRef> ArtifactRef::fromPayloadElement(const JSONValue &value)
{
    const std::optional<JSONValue> object(value);
    const std::optional<QString> objectId
        = TallowinKit::stringMember(object, QStringLiteral("object_id"));
    // The id is the one member without a fallback; it also stands in for a missing filename.
    if (!objectId)
        return std::nullopt;
    ArtifactRef ref;
    ref.objectId = *objectId;
    ref.filename
        = TallowinKit::stringMember(object, QStringLiteral("filename")).value_or(*objectId);
    ref.mime = TallowinKit::stringMember(object, QStringLiteral("mime"))
                   .value_or(QStringLiteral("application/octet-stream"));
    ref.kind = TallowinKit::stringMember(object, QStringLiteral("kind"))
                   .value_or(QStringLiteral("other"));
    // A number that is not finite or beyond 64 bits has no size to show: 0.
    const std::optional<JSONValue> size = value[QStringLiteral("size_bytes")];
    if (size && size->kind() == JSONValue::Kind::Number)
        ref.sizeBytes = size->intValue().value_or(0);
    return ref;
}

QList<ArtifactRef> ArtifactRef::list(const std::optional<JSONValue> &payload)
{
    QList<ArtifactRef> refs;
    if (!payload)
        return refs;
    const std::optional<JSONValue> attachments = (*payload)[QStringLiteral("attachments")];
    if (!attachments)
        return refs;
    // If arrayValue() gives none, the loop runs over an empty array. Elements that yield no ref
    // are skipped, so the result can be shorter than the attachment list.
    for (const JSONValue &element : attachments->arrayValue().value_or(JSONValue::Array())) {
        if (std::optional<ArtifactRef> ref = fromPayloadElement(element))
            refs.append(std::move(*ref));
    }
    return refs;
}

QString formatByteCount(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 B");
    // The divisor is ln 1024, so this is the whole power of 1024 in the size: 1536 gives 7.34 /
    // 6.93 = 1.06, cut to 1, and the text becomes "1.5 KB".
    const auto exponent = qint64(std::log(double(bytes)) / 6.931471805599453);
    if (exponent == 0)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *const units[] = {"B", "KB", "MB", "GB"};
    // The table ends at GB, so larger sizes stay in that unit: 2048 GB is shown as such.
    const qint64 unit = std::min<qint64>(exponent, 3);
    const double value = double(bytes) / std::pow(2.0, 10.0 * double(unit));
    const QString number
        = value < 10 ? QString::asprintf("%.1f", value) : QString::number(std::llround(value));
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}
