/*
 * Turns the hosting API's JSON into typed records, and writes manifest entries back as bytes. A
 * single record is decoded through one ObjectReader: its fields are read first, then finish
 * returns either the filled record or none, so the values mean nothing until finish has run.
 * Records nest, as a project holds deployments and data usage, and the project list is decoded
 * element by element. The questions a decoded project answers about its link and its rollback
 * depend on its fields alone, with no call to the server.
 */
#include "hosted_wire_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <array>

namespace {

using Json::ObjectReader;

// Both directions of the state conversion read this one table, so a new state needs its row here;
// without one it would be written as "unknown" and its word would read back as Unknown.
constexpr std::array<std::pair<HostedProjectState, const char *>, 6> stateNames {{
    {HostedProjectState::Active, "active"},
    {HostedProjectState::Unpublished, "unpublished"},
    {HostedProjectState::Suspended, "suspended"},
    {HostedProjectState::Deleting, "deleting"},
    {HostedProjectState::Deleted, "deleted"},
    {HostedProjectState::Unknown, "unknown"},
}};

QLatin1String key(const char *name)
{
    return QLatin1String(name);
}

} // namespace

QString hostedProjectStateText(HostedProjectState state)
{
    for (const auto &[known, name] : stateNames) {
        if (known == state)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("unknown");
}

// The comparison is exact and case-sensitive: "deleted" gives Deleted, while "Deleted" or an empty
// text falls through to Unknown.
HostedProjectState hostedProjectStateFromText(const QString &text)
{
    for (const auto &[state, name] : stateNames) {
        if (text == QLatin1String(name))
            return state;
    }
    return HostedProjectState::Unknown;
}

std::optional<HostedDeploymentDTO> HostedDeploymentDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    // The values fill the members by position, so the reads must keep the order in which the
    // struct declares them. Swapping "totalBytes" and "fileCount" would still compile, both being
    // qint64, and would silently exchange the two numbers.
    HostedDeploymentDTO d {
        r.required<QString>(key("id")),        r.required<QString>(key("state")),
        r.required<qint64>(key("totalBytes")), r.required<qint64>(key("fileCount")),
        r.required<double>(key("createdAt")),  r.optional<double>(key("activatedAt"))};
    return r.finish(std::move(d));
}

std::optional<HostedDataUsageDTO> HostedDataUsageDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    HostedDataUsageDTO d {r.required<qint64>(key("bytes")), r.required<qint64>(key("limit")),
                          r.required<qint64>(key("records")),
                          r.required<qint64>(key("record_limit"))};
    return r.finish(d);
}

std::optional<HostingLimitsDTO> HostingLimitsDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    // The two page limits are optional, so a policy without them still decodes and leaves them
    // empty; the other six must be there. Six of the eight members share one type and the other
    // two wrap it, so the compiler can't catch a wrong order.
    HostingLimitsDTO d {r.required<qint64>(key("maxProjectsPerOwner")),
                        r.required<qint64>(key("maxSiteBytes")),
                        r.required<qint64>(key("maxFiles")),
                        r.required<qint64>(key("maxFileBytes")),
                        r.optional<qint64>(key("maxPageFiles")),
                        r.optional<qint64>(key("maxPageBytes")),
                        r.required<qint64>(key("maxDataBytesPerProject")),
                        r.required<qint64>(key("recoveryDays"))};
    return r.finish(d);
}

std::optional<HostingPolicyDTO> HostingPolicyDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    HostingPolicyDTO d {
        r.required<HostingLimitsDTO>(key("policy")), r.required<QString>(key("hosting_domain")),
        r.required<bool>(key("public_enabled")), r.required<qint64>(key("projects_used")),
        r.required<qint64>(key("projects_free"))};
    return r.finish(std::move(d));
}

std::optional<HostedProjectDTO> HostedProjectDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    // Assigned by member name, because the reads don't follow the struct's order: "deployments" is
    // read before "active_deployment_id" but declared after it.
    HostedProjectDTO d;
    d.id = r.required<QString>(key("id"));
    d.name = r.required<QString>(key("name"));
    d.label = r.required<QString>(key("label"));
    d.url = r.optional<QString>(key("url"));
    d.visibility = r.required<HostedVisibility>(key("visibility"));
    // An unfamiliar word gives Unknown and keeps the project, whereas a state that isn't a string
    // fails it.
    d.state = r.required<HostedProjectState>(key("state"));
    d.deployments = r.optional<QList<HostedDeploymentDTO>>(key("deployments"));
    d.dataUsage = r.optional<HostedDataUsageDTO>(key("data_usage"));
    d.visitorWrites = r.optional<bool>(key("visitor_writes"));
    d.inboxCount = r.optional<qint64>(key("inbox_count"));
    d.activeDeploymentId = r.optional<QString>(key("active_deployment_id"));
    d.previousDeploymentId = r.optional<QString>(key("previous_deployment_id"));
    d.liveKnown = r.optional<bool>(key("live_known"));
    d.purgeAt = r.optional<QString>(key("purge_at"));
    d.createdAt = r.required<QString>(key("created_at"));
    return r.finish(std::move(d));
}

bool HostedProjectDTO::isLive() const
{
    // A project without an address has no link to offer, and strict parsing also turns down an
    // empty or malformed one instead of repairing it.
    if (!url || !QUrl(*url, QUrl::StrictMode).isValid())
        return false;
    if (state != HostedProjectState::Active)
        return false;
    // An active deployment settles the answer whatever liveKnown says. Without one, only an
    // explicit false counts as live; a missing value or true does not.
    if (activeDeploymentId)
        return true;
    // The server says "not known yet" while it settles a site it has just made live.
    return liveKnown.has_value() && !*liveKnown;
}

// With previousDeploymentId "d1" and "d2" live, only "d1" passes. The deployment's own state is
// checked too, so one marked "active" is refused even if its id matches.
bool HostedProjectDTO::canRollBack(const HostedDeploymentDTO &deployment) const
{
    if (state != HostedProjectState::Active || deployment.state == QLatin1String("active")
        || !previousDeploymentId)
        return false;
    return *previousDeploymentId == deployment.id;
}

std::optional<HostedProjectList> HostedProjectList::fromJson(const QJsonValue &value)
{
    // None here means the value as a whole could not be read as a list; a list whose projects were
    // all dropped still gives a result, an empty one.
    const auto each = Json::EachDecoded<HostedProjectDTO>::fromJson(value);
    if (!each)
        return std::nullopt;
    return HostedProjectList {each->items};
}

QByteArray HostedManifestEntry::toJsonBytes() const
{
    // QJsonObject sorts its keys; the entry's order is written by hand.
    auto text = [](const QString &value) {
        // The JSON writer takes only an array or object at the top, so the string is wrapped in an
        // array for escaping and the brackets are cut off. The text a"b becomes ["a\"b"], and
        // without its first and last byte "a\"b".
        const QByteArray array = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    return QByteArrayLiteral("{\"path\":") + text(path) + QByteArrayLiteral(",\"bytes\":")
        + QByteArray::number(bytes) + QByteArrayLiteral(",\"mime\":") + text(mime)
        + QByteArrayLiteral(",\"sha256\":") + text(sha256) + '}';
}

std::optional<HostedManifestEntry> HostedManifestEntry::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    HostedManifestEntry d {r.required<QString>(key("path")), r.required<qint64>(key("bytes")),
                           r.required<QString>(key("mime")), r.required<QString>(key("sha256"))};
    return r.finish(std::move(d));
}

std::optional<HostedStartDeploymentDTO> HostedStartDeploymentDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    HostedStartDeploymentDTO d {r.required<QString>(key("deploymentId")),
                                r.required<qint64>(key("totalBytes")),
                                r.required<double>(key("expiresAt"))};
    return r.finish(std::move(d));
}

std::optional<HostedUploadDTO> HostedUploadDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    HostedUploadDTO d {r.required<qint64>(key("remaining"))};
    return r.finish(d);
}

std::optional<HostedActivateDTO> HostedActivateDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    HostedActivateDTO d {r.required<QString>(key("activeDeploymentId")),
                         r.required<QString>(key("url"))};
    return r.finish(std::move(d));
}

std::optional<HostedRollbackDTO> HostedRollbackDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    HostedRollbackDTO d {r.required<QString>(key("activeDeploymentId"))};
    return r.finish(std::move(d));
}
