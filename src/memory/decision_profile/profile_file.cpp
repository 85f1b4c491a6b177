/*
 * Writes a profile as compact JSON and reads it back, refusing the whole document when a part of
 * it does not fit. The readings are stored as one flat array in which an axis name is followed by
 * the object with its values, and both directions depend on that pairing. Optional values are left
 * out when unset, since decode() refuses an explicit null.
 */
#include "profile_file.h"

#include "foundation/json_decoding.h"
#include "foundation/seconds_since_2001.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace DecisionProfileFile {

namespace {

QJsonObject encodeReading(const AxisReading &reading)
{
    QJsonObject object;
    if (reading.stated)
        object.insert(QLatin1String("stated"), *reading.stated);
    if (reading.inferred)
        object.insert(QLatin1String("inferred"), *reading.inferred);
    if (reading.confidence)
        object.insert(QLatin1String("confidence"), *reading.confidence);
    return object;
}

// A number or nothing; a null is a value of the wrong type, not an absent one.
std::optional<double> strictNumber(Json::ObjectReader &reader, QLatin1String key, bool &ok)
{
    // A missing key reads as undefined, which is not null, so only a written null clears the flag.
    // The flag is never set back to true, so one can serve several calls.
    if (reader.object().value(key).isNull())
        ok = false;
    return reader.optional<double>(key);
}

std::optional<AxisReading> decodeReading(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    bool ok = true;
    // Braces evaluate from left to right in the field order of AxisReading, so all three calls
    // have run before the flag is tested.
    AxisReading reading {strictNumber(reader, QLatin1String("stated"), ok),
                         strictNumber(reader, QLatin1String("inferred"), ok),
                         strictNumber(reader, QLatin1String("confidence"), ok)};
    if (!ok)
        return std::nullopt;
    return reader.finish(reading);
}

} // namespace

// A profile with only a stated reversibility of 0.25 and no dates becomes
// {"readings":["reversibility",{"stated":0.25}],"version":1}. The map iterates by key, so the
// pairs come out in axis order.
QByteArray encode(const UserDecisionProfile &profile)
{
    QJsonArray readings;
    for (auto it = profile.readings.cbegin(); it != profile.readings.cend(); ++it) {
        readings.append(decisionAxisName(it.key()));
        readings.append(encodeReading(it.value()));
    }
    QJsonObject object {{QLatin1String("version"), profile.version},
                        {QLatin1String("readings"), readings}};
    if (profile.intakeCompletedAt)
        object.insert(QLatin1String("intakeCompletedAt"),
                      secondsSince2001(*profile.intakeCompletedAt));
    if (profile.updatedAt)
        object.insert(QLatin1String("updatedAt"), secondsSince2001(*profile.updatedAt));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<UserDecisionProfile> decode(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Json::ObjectReader reader(document.object());
    UserDecisionProfile profile;
    profile.version = reader.required<int>(QLatin1String("version"));
    const QJsonValue readings = reader.object().value(QLatin1String("readings"));
    // Also refuses a document without the key. An empty array is accepted and gives a profile
    // without readings.
    if (!readings.isArray())
        return std::nullopt;
    const QJsonArray pairs = readings.toArray();
    // An even count guarantees that the name at i has a partner at i + 1.
    if (pairs.size() % 2 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        if (!pairs.at(i).isString())
            return std::nullopt;
        const std::optional<DecisionAxis> axis = decisionAxisFromName(pairs.at(i).toString());
        const std::optional<AxisReading> reading = decodeReading(pairs.at(i + 1));
        // One unknown axis name or one bad reading refuses the whole profile instead of being
        // skipped.
        if (!axis || !reading)
            return std::nullopt;
        profile.readings.insert(*axis, *reading); // a later pair replaces an earlier one
    }
    bool ok = true;
    // Both dates come back in UTC, and an absent one stays unset.
    if (const auto completed = strictNumber(reader, QLatin1String("intakeCompletedAt"), ok))
        profile.intakeCompletedAt
            = dateFromSecondsSince2001(*completed).toTimeZone(QTimeZone::utc());
    if (const auto updated = strictNumber(reader, QLatin1String("updatedAt"), ok))
        profile.updatedAt = dateFromSecondsSince2001(*updated).toTimeZone(QTimeZone::utc());
    if (!ok)
        return std::nullopt;
    return reader.finish(std::move(profile));
}

} // namespace DecisionProfileFile
