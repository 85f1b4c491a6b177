/*
 * Converts file references to and from JSON and formats their sizes. Reading has two paths:
 * fromJson() rejects the whole value when a member is wrong, while from() goes through a payload's
 * "attachments", skips entries without an id and fills in the rest. Both writers use the same five
 * keys that the two readers look up, so a renamed key has to change in all four places.
 */
#include "artifact_ref.h"

#include "json_reading.h"

#include <cmath>
#include <limits>

namespace TallowinKit {

JSONValue ArtifactRef::jsonValue() const
{
    // The size travels as a double here, which is exact up to 2^53 bytes; toJson() passes the
    // 64-bit integer instead.
    return JSONValue::object({{QStringLiteral("object_id"), JSONValue::string(object_id)},
                              {QStringLiteral("filename"), JSONValue::string(filename)},
                              {QStringLiteral("mime"), JSONValue::string(mime)},
                              {QStringLiteral("size_bytes"), JSONValue::number(double(size_bytes))},
                              {QStringLiteral("kind"), JSONValue::string(kind)}});
}

QJsonObject ArtifactRef::toJson() const
{
    return {{QStringLiteral("object_id"), object_id},
            {QStringLiteral("filename"), filename},
            {QStringLiteral("mime"), mime},
            {QStringLiteral("size_bytes"), size_bytes},
            {QStringLiteral("kind"), kind}};
}

std::optional<ArtifactRef> ArtifactRef::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    ArtifactRef ref;
    ref.object_id = r.requiredString(QStringLiteral("object_id"));
    ref.filename = r.requiredString(QStringLiteral("filename"));
    ref.mime = r.requiredString(QStringLiteral("mime"));
    ref.size_bytes = r.requiredInt(QStringLiteral("size_bytes"));
    ref.kind = r.requiredString(QStringLiteral("kind"));
    return r.finish(std::move(ref));
}

QList<ArtifactRef> ArtifactRef::from(const std::optional<JSONValue> &payload)
{
    QList<ArtifactRef> refs;
    if (!payload)
        return refs;
    const auto attachments = (*payload)["attachments"];
    if (!attachments)
        return refs;
    // A value that is not an array yields no elements, and so an empty list. Order and repeated
    // ids are kept as they come.
    for (const auto &element : attachments->arrayValue().value_or(JSONValue::Array())) {
        const auto objectId = stringMember(element, QStringLiteral("object_id"));
        // The id is the one member without a default, as it also serves as the fallback file name.
        if (!objectId || objectId->isEmpty())
            continue;
        ArtifactRef ref;
        ref.object_id = *objectId;
        ref.filename = stringMember(element, QStringLiteral("filename")).value_or(*objectId);
        ref.mime = stringMember(element, QStringLiteral("mime"))
                       .value_or(QStringLiteral("application/octet-stream"));
        const auto size = element[QStringLiteral("size_bytes")];
        // Without a numeric size the field keeps its initial 0. Fractions are cut towards zero:
        // 1536.9 becomes 1536.
        if (size && size->doubleValue()) {
            // Sizes outside the 64-bit range are clamped rather than failing the list.
            const double truncated = std::trunc(*size->doubleValue());
            if (std::isnan(truncated))
                ref.size_bytes = 0;
            else if (truncated >= 9223372036854775807.0)
                ref.size_bytes = std::numeric_limits<qint64>::max();
            else if (truncated <= -9223372036854775808.0)
                ref.size_bytes = std::numeric_limits<qint64>::min();
            else
                ref.size_bytes = qint64(truncated);
        }
        ref.kind = stringMember(element, QStringLiteral("kind")).value_or(QStringLiteral("other"));
        refs.append(ref);
    }
    return refs;
}

namespace ArtifactFormat {

QString bytes(qint64 count)
{
    // Also keeps zero and negative counts away from the logarithm below.
    if (count < 1)
        return QStringLiteral("0 B");
    static const char *units[] = {"B", "KB", "MB", "GB"};
    // The divisor is ln(1024), so the quotient is the base-1024 logarithm, cut to a whole unit
    // step: 1536 gives 1.06, so 1 (KB), and then 1.5. The cap at 3 keeps the index inside the
    // table, so 5 * 2^40 bytes read "5120 GB".
    const int exponent = std::min(3, int(std::log(double(count)) / 6.931471805599453));
    if (exponent == 0)
        return QString::number(count) + QStringLiteral(" B");
    const double quotient = double(count) / std::pow(2.0, 10 * exponent);
    if (quotient >= 10)
        return QString::number(qint64(std::round(quotient))) + u' '
            + QLatin1String(units[exponent]);
    // QString::number always writes a full stop, whatever the process locale.
    return QString::number(quotient, 'f', 1) + u' ' + QLatin1String(units[exponent]);
}

} // namespace ArtifactFormat

} // namespace TallowinKit
