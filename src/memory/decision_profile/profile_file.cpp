#include "profile_file.h"

#include "foundation/json_decoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace DecisionProfileFile {

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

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

std::optional<AxisReading> decodeReading(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    AxisReading reading {reader.optional<double>(QLatin1String("stated")),
                         reader.optional<double>(QLatin1String("inferred")),
                         reader.optional<double>(QLatin1String("confidence"))};
    return reader.finish(reading);
}

} // namespace

double secondsSinceReferenceDate(const QDateTime &time)
{
    return double(referenceDate().msecsTo(time)) / 1000.0;
}

QDateTime fromSecondsSinceReferenceDate(double seconds)
{
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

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
                      secondsSinceReferenceDate(*profile.intakeCompletedAt));
    if (profile.updatedAt)
        object.insert(QLatin1String("updatedAt"), secondsSinceReferenceDate(*profile.updatedAt));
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
    if (!readings.isArray())
        return std::nullopt;
    const QJsonArray pairs = readings.toArray();
    if (pairs.size() % 2 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        if (!pairs.at(i).isString())
            return std::nullopt;
        const std::optional<DecisionAxis> axis = decisionAxisFromName(pairs.at(i).toString());
        const std::optional<AxisReading> reading = decodeReading(pairs.at(i + 1));
        if (!axis || !reading)
            return std::nullopt;
        profile.readings.insert(*axis, *reading); // a later pair replaces an earlier one
    }
    if (const auto completed = reader.optional<double>(QLatin1String("intakeCompletedAt")))
        profile.intakeCompletedAt = fromSecondsSinceReferenceDate(*completed);
    if (const auto updated = reader.optional<double>(QLatin1String("updatedAt")))
        profile.updatedAt = fromSecondsSinceReferenceDate(*updated);
    return reader.finish(std::move(profile));
}

} // namespace DecisionProfileFile
