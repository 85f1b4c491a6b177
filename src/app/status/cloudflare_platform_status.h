#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// How bad the platform's trouble is, in rising rank (unknown and operational rank alike).
enum class PlatformSeverity { Unknown, Operational, Maintenance, Minor, Major };

namespace PlatformSeverities {
int rank(PlatformSeverity severity);
// The case name: "unknown", "operational", "maintenance", "minor", "major".
QString name(PlatformSeverity severity);
// The status page's overall indicator; a value it does not name counts as harmless.
PlatformSeverity fromIndicator(const QString &indicator);
} // namespace PlatformSeverities

// One row of the status page's component list, as the page gives it.
struct CloudflareComponentReading
{
    QString name;
    QString status;
    bool isGroup = false;
    bool operator==(const CloudflareComponentReading &) const = default;
};

// One unresolved incident, with the names of the components it lists.
struct CloudflareIncidentReading
{
    QString name;
    QString impact;
    QSet<QString> affectedComponentNames;
    bool operator==(const CloudflareIncidentReading &) const = default;
};

// The platform's status as far as this application cares: a severity, the incident that set
// it and the affected components among the watched ones, in page order.
struct CloudflarePlatformStatus
{
    PlatformSeverity severity = PlatformSeverity::Unknown;
    std::optional<QString> incidentName;
    QStringList affectedComponents;

    bool operator==(const CloudflarePlatformStatus &) const = default;

    static CloudflarePlatformStatus unknown() { return {}; }
    static CloudflarePlatformStatus operational()
    {
        return {PlatformSeverity::Operational, {}, {}};
    }

    // The components the application's cloud services run on; names compare exactly.
    static const QStringList &watchedComponents();
    // Reduces the page's details to a status: watched components set the severity and the
    // list, incidents on watched components raise it and name it.
    static CloudflarePlatformStatus classify(const QList<CloudflareComponentReading> &components,
                                             const QList<CloudflareIncidentReading> &incidents);
};

// Strict readings of the three documents: a missing required key or a value of the wrong type
// fails the whole document (none); keys not named are ignored.
namespace CloudflareStatusDocuments {
inline const QString statusPath = QStringLiteral("api/v2/status.json");
inline const QString componentsPath = QStringLiteral("api/v2/components.json");
inline const QString incidentsPath = QStringLiteral("api/v2/incidents/unresolved.json");

// The overall indicator of "status.json".
std::optional<QString> indicator(const QByteArray &body);
std::optional<QList<CloudflareComponentReading>> components(const QByteArray &body);
std::optional<QList<CloudflareIncidentReading>> incidents(const QByteArray &body);
} // namespace CloudflareStatusDocuments
