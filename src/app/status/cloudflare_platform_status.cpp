/*
 * Reduces the three JSON documents of the Cloudflare status page to one severity, an incident name
 * and a list of affected components. The readers in CloudflareStatusDocuments turn raw bytes into
 * plain readings, or into no value when a document does not have the expected shape, and classify
 * then folds the readings into a single status. Which of two severities is worse is decided
 * through rank, not by enum value. Nothing here does I/O or keeps changing state between calls.
 */
#include "cloudflare_platform_status.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace PlatformSeverities {

// Unknown shares 0 with Operational, so a comparison by rank cannot tell them apart; a caller that
// must do so needs the enum value itself.
int rank(PlatformSeverity severity)
{
    switch (severity) {
    case PlatformSeverity::Unknown:
    case PlatformSeverity::Operational:
        return 0;
    case PlatformSeverity::Maintenance:
        return 1;
    case PlatformSeverity::Minor:
        return 2;
    case PlatformSeverity::Major:
        return 3;
    }
    return 0;
}

QString name(PlatformSeverity severity)
{
    switch (severity) {
    case PlatformSeverity::Unknown:
        return QStringLiteral("unknown");
    case PlatformSeverity::Operational:
        return QStringLiteral("operational");
    case PlatformSeverity::Maintenance:
        return QStringLiteral("maintenance");
    case PlatformSeverity::Minor:
        return QStringLiteral("minor");
    case PlatformSeverity::Major:
        return QStringLiteral("major");
    }
    return QStringLiteral("unknown");
}

// Matches exactly, including case. Critical folds into Major because the enum has no higher step,
// and text that matches no branch ends at rank 0, the same as a healthy page.
PlatformSeverity fromIndicator(const QString &indicator)
{
    if (indicator == QLatin1String("maintenance"))
        return PlatformSeverity::Maintenance;
    if (indicator == QLatin1String("minor"))
        return PlatformSeverity::Minor;
    if (indicator == QLatin1String("major") || indicator == QLatin1String("critical"))
        return PlatformSeverity::Major;
    return PlatformSeverity::Operational;
}

} // namespace PlatformSeverities

namespace {

// No value stands both for a healthy component and for a status word not listed here; classify
// skips such components, so they neither raise the severity nor join the affected list.
std::optional<PlatformSeverity> componentSeverity(const QString &status)
{
    if (status == QLatin1String("under_maintenance"))
        return PlatformSeverity::Maintenance;
    if (status == QLatin1String("degraded_performance"))
        return PlatformSeverity::Minor;
    if (status == QLatin1String("partial_outage") || status == QLatin1String("major_outage"))
        return PlatformSeverity::Major;
    return std::nullopt;
}

std::optional<QJsonObject> rootObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// QJsonObject::value gives Undefined for a missing key, so the one isString test rejects missing,
// null and wrongly typed values alike. An empty string passes.
std::optional<QString> requiredText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The array under `key` whose elements are all objects.
std::optional<QList<QJsonObject>> objectArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    // One element that is not an object fails the whole array instead of being dropped; an empty
    // array is valid and gives an empty list.
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

} // namespace

const QStringList &CloudflarePlatformStatus::watchedComponents()
{
    static const QStringList names {QStringLiteral("API"),
                                    QStringLiteral("D1"),
                                    QStringLiteral("CDN/Cache"),
                                    QStringLiteral("Access"),
                                    QStringLiteral("Authoritative DNS"),
                                    QStringLiteral("Dashboard")};
    return names;
}

CloudflarePlatformStatus
CloudflarePlatformStatus::classify(const QList<CloudflareComponentReading> &components,
                                   const QList<CloudflareIncidentReading> &incidents)
{
    const QStringList &watched = watchedComponents();
    // Starts from Operational, not from the struct's default of Unknown, so with nothing watched
    // in trouble the answer is a definite Operational.
    CloudflarePlatformStatus status = operational();
    for (const CloudflareComponentReading &component : components) {
        if (component.isGroup || !watched.contains(component.name))
            continue;
        const std::optional<PlatformSeverity> severity = componentSeverity(component.status);
        if (!severity)
            continue;
        status.affectedComponents.append(component.name);
        // The strict comparison keeps the highest severity whatever the page order: Minor (2) then
        // Major (3) ends at Major, and a later Maintenance (1) changes nothing.
        if (PlatformSeverities::rank(*severity) > PlatformSeverities::rank(status.severity))
            status.severity = *severity;
    }
    for (const CloudflareIncidentReading &incident : incidents) {
        const bool touchesWatched
            = std::any_of(watched.begin(), watched.end(), [&incident](const QString &name) {
                  return incident.affectedComponentNames.contains(name);
              });
        if (!touchesWatched)
            continue;
        if (incident.impact == QLatin1String("major")
            || incident.impact == QLatin1String("critical")) {
            // Set without a check since nothing ranks higher, so of several such incidents the
            // last one listed gives the name.
            status.severity = PlatformSeverity::Major;
            status.incidentName = incident.name;
        } else if (incident.impact == QLatin1String("minor")) {
            // A severity that is already Minor still takes this name, so an incident can name
            // trouble that a component showed first. If a partial_outage has already made it
            // Major, a minor incident changes neither severity nor name.
            if (status.severity != PlatformSeverity::Major) {
                status.severity = PlatformSeverity::Minor;
                status.incidentName = incident.name;
            }
        } else if (PlatformSeverities::rank(status.severity)
                   <= PlatformSeverities::rank(PlatformSeverity::Maintenance)) {
            // Any other impact on a watched component still counts as Minor, but only when the
            // rank so far is 0 or 1. With D1 at degraded_performance the rank is already 2, so
            // such an incident does not even give its name.
            status.severity = PlatformSeverity::Minor;
            status.incidentName = incident.name;
        }
    }
    return status;
}

namespace CloudflareStatusDocuments {

std::optional<QString> indicator(const QByteArray &body)
{
    const std::optional<QJsonObject> root = rootObject(body);
    if (!root)
        return std::nullopt;
    const QJsonValue status = root->value(QStringLiteral("status"));
    if (!status.isObject())
        return std::nullopt;
    const QJsonObject fields = status.toObject();
    // The description is optional, but when present it must be text.
    const QJsonValue description = fields.value(QStringLiteral("description"));
    if (!description.isUndefined() && !description.isNull() && !description.isString())
        return std::nullopt;
    return requiredText(fields, QStringLiteral("indicator"));
}

std::optional<QList<CloudflareComponentReading>> components(const QByteArray &body)
{
    const std::optional<QJsonObject> root = rootObject(body);
    if (!root)
        return std::nullopt;
    const std::optional<QList<QJsonObject>> rows = objectArray(*root, QStringLiteral("components"));
    if (!rows)
        return std::nullopt;
    QList<CloudflareComponentReading> readings;
    for (const QJsonObject &row : *rows) {
        const std::optional<QString> name = requiredText(row, QStringLiteral("name"));
        const std::optional<QString> status = requiredText(row, QStringLiteral("status"));
        const QJsonValue group = row.value(QStringLiteral("group"));
        // The group flag must be present as a real boolean; one row without it fails the whole
        // document, since classify relies on it to leave group rows out.
        if (!name || !status || !group.isBool())
            return std::nullopt;
        readings.append({*name, *status, group.toBool()});
    }
    return readings;
}

std::optional<QList<CloudflareIncidentReading>> incidents(const QByteArray &body)
{
    const std::optional<QJsonObject> root = rootObject(body);
    if (!root)
        return std::nullopt;
    const std::optional<QList<QJsonObject>> rows = objectArray(*root, QStringLiteral("incidents"));
    if (!rows)
        return std::nullopt;
    QList<CloudflareIncidentReading> readings;
    for (const QJsonObject &row : *rows) {
        const std::optional<QString> name = requiredText(row, QStringLiteral("name"));
        const std::optional<QString> impact = requiredText(row, QStringLiteral("impact"));
        if (!name || !impact)
            return std::nullopt;
        CloudflareIncidentReading reading {*name, *impact, {}};
        const QJsonValue listed = row.value(QStringLiteral("components"));
        // The list is optional here, unlike in the components document: missing or null leaves the
        // set empty, and classify then passes over the incident because it touches no watched
        // name.
        if (!listed.isUndefined() && !listed.isNull()) {
            const std::optional<QList<QJsonObject>> affected
                = objectArray(row, QStringLiteral("components"));
            if (!affected)
                return std::nullopt;
            for (const QJsonObject &component : *affected) {
                const std::optional<QString> componentName
                    = requiredText(component, QStringLiteral("name"));
                if (!componentName)
                    return std::nullopt;
                reading.affectedComponentNames.insert(*componentName);
            }
        }
        readings.append(std::move(reading));
    }
    return readings;
}

} // namespace CloudflareStatusDocuments
