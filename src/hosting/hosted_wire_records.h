#pragma once

#include "discussion/ports/hosted_visibility.h"
#include "foundation/json_decoding.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The records of the hosted-projects API. Key casing differs by record and is part of the wire
// format: projects, the policy and data usage are snake_case; limits, deployments and the
// deployment-step records camelCase; manifest entries single lower-case words. Decoding is
// strict (a required key missing, null or of the wrong type fails the record), except that an
// unknown project state reads as `Unknown` and a list drops the projects that fail.

enum class HostedProjectState { Active, Unpublished, Suspended, Deleting, Deleted, Unknown };

QString hostedProjectStateText(HostedProjectState state);
// Any string reads: one outside the six names is `Unknown`.
HostedProjectState hostedProjectStateFromText(const QString &text);

// One deployment (a version) of a project; times in milliseconds since 1970 UTC.
struct HostedDeploymentDTO
{
    QString id;
    // The server's word; "active" marks the live deployment.
    QString state;
    qint64 totalBytes = 0;
    qint64 fileCount = 0;
    double createdAt = 0;
    std::optional<double> activatedAt;

    static std::optional<HostedDeploymentDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostedDeploymentDTO &) const = default;
};

// Data visitors saved in a project.
struct HostedDataUsageDTO
{
    qint64 bytes = 0;
    qint64 limit = 0;
    qint64 records = 0;
    qint64 recordLimit = 0;

    static std::optional<HostedDataUsageDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostedDataUsageDTO &) const = default;
};

// The server's limits for the owner.
struct HostingLimitsDTO
{
    qint64 maxProjectsPerOwner = 0;
    qint64 maxSiteBytes = 0;
    qint64 maxFiles = 0;
    qint64 maxFileBytes = 0;
    std::optional<qint64> maxPageFiles;
    std::optional<qint64> maxPageBytes;
    qint64 maxDataBytesPerProject = 0;
    qint64 recoveryDays = 0;

    static std::optional<HostingLimitsDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostingLimitsDTO &) const = default;
};

// The owner's hosting policy.
struct HostingPolicyDTO
{
    HostingLimitsDTO policy;
    QString hostingDomain;
    bool publicEnabled = false;
    qint64 projectsUsed = 0;
    qint64 projectsFree = 0;

    static std::optional<HostingPolicyDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostingPolicyDTO &) const = default;
};

// One hosted project; its identity is `id`. Timestamps stay the server's text.
struct HostedProjectDTO
{
    QString id;
    QString name;
    QString label;
    std::optional<QString> url;
    HostedVisibility visibility = HostedVisibility::Private;
    HostedProjectState state = HostedProjectState::Unknown;
    std::optional<QString> activeDeploymentId;
    std::optional<QString> previousDeploymentId;
    std::optional<bool> liveKnown;
    std::optional<QString> purgeAt;
    QString createdAt;
    std::optional<QList<HostedDeploymentDTO>> deployments;
    std::optional<HostedDataUsageDTO> dataUsage;
    std::optional<bool> visitorWrites;
    std::optional<qint64> inboxCount;

    // Whether the project's link may be offered.
    bool isLive() const;
    // Whether that deployment may be restored: only the previous one of an active project.
    bool canRollBack(const HostedDeploymentDTO &deployment) const;

    static std::optional<HostedProjectDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostedProjectDTO &) const = default;
};

// The project list: a bare array whose elements that fail to decode are left out.
struct HostedProjectList
{
    QList<HostedProjectDTO> projects;

    static std::optional<HostedProjectList> fromJson(const QJsonValue &value);
    bool operator==(const HostedProjectList &) const = default;
};

// One file of an upload manifest.
struct HostedManifestEntry
{
    QString path;
    qint64 bytes = 0;
    QString mime;
    // 64 lower-case hexadecimal digits.
    QString sha256;

    // Compact JSON with the keys in the order "path", "bytes", "mime", "sha256".
    QByteArray toJsonBytes() const;
    static std::optional<HostedManifestEntry> fromJson(const QJsonValue &value);
    bool operator==(const HostedManifestEntry &) const = default;
};

struct HostedStartDeploymentDTO
{
    QString deploymentId;
    qint64 totalBytes = 0;
    double expiresAt = 0;

    static std::optional<HostedStartDeploymentDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostedStartDeploymentDTO &) const = default;
};

struct HostedUploadDTO
{
    qint64 remaining = 0;

    static std::optional<HostedUploadDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostedUploadDTO &) const = default;
};

struct HostedActivateDTO
{
    QString activeDeploymentId;
    QString url;

    static std::optional<HostedActivateDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostedActivateDTO &) const = default;
};

struct HostedRollbackDTO
{
    QString activeDeploymentId;

    static std::optional<HostedRollbackDTO> fromJson(const QJsonValue &value);
    bool operator==(const HostedRollbackDTO &) const = default;
};

namespace Json {
template<> struct Decoder<HostedVisibility>
{
    static std::optional<HostedVisibility> decode(const QJsonValue &value)
    {
        return value.isString() ? hostedVisibilityFromText(value.toString()) : std::nullopt;
    }
};
template<> struct Decoder<HostedProjectState>
{
    static std::optional<HostedProjectState> decode(const QJsonValue &value)
    {
        if (!value.isString())
            return std::nullopt;
        return hostedProjectStateFromText(value.toString());
    }
};
} // namespace Json
