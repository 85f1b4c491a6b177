#pragma once

#include "http_message.h"
#include "kept_rows.h"
#include "router.h"
#include "state_keeping.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace LocalCloud {

class CloudState;

// One version of a hosted project: its manifest, the files that arrived, and its state
// ("pending" until activated, then "active", "previous" or "superseded").
struct HostedDeployment
{
    QString id;
    QString state = QStringLiteral("pending");
    QList<QJsonObject> manifest; // {"path", "bytes", "mime", "sha256"}
    QHash<QString, QByteArray> files;
    qint64 totalBytes = 0;
    double createdAt = 0; // milliseconds since 1970
    std::optional<double> activatedAt;
    double expiresAt = 0;
    bool page = false;
};

// One hosted project of a user.
struct HostedProject
{
    QString id; // "hp_" and 32 hex digits
    QString ownerUserId;
    QString name;
    QString label; // one DNS label, unique
    QString visibility = QStringLiteral("private");
    QString state = QStringLiteral("active");
    // The state a restore returns to.
    QString stateBeforeDelete;
    std::optional<QString> originWorkspaceId;
    std::optional<QString> activeDeploymentId;
    std::optional<QString> previousDeploymentId;
    std::optional<QString> purgeAt;
    QString createdAt;
    QList<HostedDeployment> deployments;
    bool visitorWrites = false;
    // Hooks: the next this many reads say "live_known": false and no active deployment.
    int unsettledReads = 0;
    std::optional<QJsonObject> dataUsage;
    std::optional<qint64> inboxCount;
    QJsonValue exportData = QJsonObject {};

    HostedDeployment *deployment(const QString &deploymentId);
    const HostedDeployment *deployment(const QString &deploymentId) const;
};

// The hosted-projects resource ("/api/hosted-projects", per user) and the sites it serves.
// Per-area state: state.area<HostedProjects>(). Kept in the state file: the projects, their
// deployments and files; the settings and the tests' hooks start afresh in every run. A project
// changed is reached through `find` or `byLabel`, which record it for the next save; a project
// added and a file uploaded are recorded by whoever adds them.
struct HostedProjects
{
    static inline const QString keptAs = QStringLiteral("hosted-projects");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return changes; }
    void forgetKept()
    {
        projects.clear();
        m_indexed = -1;
    }
    // A project was added last, a file uploaded.
    void added(const HostedProject &project);
    void uploaded(const HostedProject &project, const HostedDeployment &deployment,
                  const QString &path);

    struct Limits
    {
        qint64 maxProjectsPerOwner = 10;
        qint64 maxSiteBytes = 50'000'000;
        qint64 maxFiles = 1000;
        qint64 maxFileBytes = 10'000'000;
        std::optional<qint64> maxPageFiles = 60;
        std::optional<qint64> maxPageBytes = 20'000'000;
        qint64 maxDataBytesPerProject = 1'000'000;
        qint64 recoveryDays = 30;
    };

    // Hook: false answers 404 on the policy and the list (hosting not offered).
    bool offered = true;
    Limits limits;
    // A ".test" domain: its sites are reached on loopback, by Host header or "/__sites/".
    QString hostingDomain = QStringLiteral("tallowin-sites.test");
    bool publicEnabled = true;
    // How long a deployment takes uploads.
    qint64 uploadWindowMs = 15 * 60 * 1000;
    ChangedRows changes;
    QList<HostedProject> projects;

    // A project as the hosting screens' tests and galleries want it: `versions` deployments a
    // day apart (the newest live, the one before it restorable), saved data of `dataBytes`
    // against the per-project limit, form responses and an export.
    struct Seed
    {
        QString name;
        QString visibility = QStringLiteral("private");
        QString state = QStringLiteral("active");
        int versions = 0;
        std::optional<qint64> dataBytes;
        std::optional<qint64> inboxCount;
        bool visitorWrites = false;
        QJsonValue exportData = QJsonObject {};
    };
    HostedProject &seed(CloudState &state, const QString &ownerUserId, const Seed &seed);

    // The project to change, or null.
    HostedProject *find(const QString &id, const QString &ownerUserId);
    HostedProject *byLabel(const QString &label);
    // The project of that label to read, or null.
    const HostedProject *withLabel(const QString &label) const;
    // The places of an owner's projects in `projects`, in order: the person's own list costs
    // what the person has, however many projects others keep.
    QList<qsizetype> placesOfOwner(const QString &ownerUserId) const;
    QString siteUrl(const HostedProject &project) const;
    QJsonObject projectJson(HostedProject &project);

private:
    // Each project's place by id and by label, made again when the list's length changed
    // under them (tests change it as it is).
    qsizetype placeOf(const QString &id) const;
    qsizetype placeOfLabel(const QString &label) const;
    void index() const;
    mutable QHash<QString, qsizetype> m_byId;
    mutable QHash<QString, qsizetype> m_byLabel;
    mutable QHash<QString, QList<qsizetype>> m_byOwner;
    mutable qsizetype m_indexed = -1;
};

// The active site a request addresses (its Host header's first label, or "/__sites/<label>/"),
// served with the manifest's types; none when the request is for the API. A private site opens
// for its owner's credentials only: `caller` finds them, asked only then (a request for the API
// is not authenticated here).
std::optional<HttpResponse> serveHostedSite(CloudState &state, const HttpRequest &request,
                                            const std::function<std::optional<Caller>()> &caller);

} // namespace LocalCloud
