#pragma once

#include "agents/ports/cli_catalog_source.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The catalog of agent CLIs in force: for each kind its models (with their concrete versions),
// its efforts and how it is launched. "bundled" is the one built into the program; the server's
// replaces it whole.
struct CLICatalog
{
    QString version;
    QHash<QString, CLICatalogKind> kinds;

    bool operator==(const CLICatalog &) const = default;

    static const CLICatalog &builtIn();

    // The versions of the first model of the kind with that id; empty when there are none.
    QList<CLICatalogOption> versions(const QString &modelId, const QString &kind) const;
    // The first version the installed tool offers (no minimum, no installed version known, or
    // a minimum it meets); none when no version qualifies.
    std::optional<QString> bestVersion(const QString &modelId, const QString &kind,
                                       const std::optional<QString> &installedVersion) const;
    bool hasVersions(const QString &modelId, const QString &kind) const;
    // The kind's own launch settings, else its built-in ones.
    LaunchSpec effectiveLaunchSpec(const QString &kind) const;
};

// Numeric dotted components: "v2.1.3-beta" gives 2, 1, 3; a piece without leading digits is 0.
QList<qint64> versionComponents(const QString &version);
// Whether `version` equals or is newer than `minimum`, missing components read as 0.
bool versionIsAtLeast(const QString &version, const QString &minimum);

// The JSON form of the catalog. Decoding is strict: a missing or mistyped required key anywhere
// refuses the whole value; optional keys may be absent or null; unknown keys are ignored.
std::optional<LaunchSpec> decodeLaunchSpec(const QJsonValue &value);
QJsonObject encodeLaunchSpec(const LaunchSpec &spec);
std::optional<CLICatalog> decodeCLICatalog(const QJsonValue &value);
QJsonObject encodeCLICatalog(const CLICatalog &catalog);
// The reply body {"data": catalog}; none when it does not decode.
std::optional<CLICatalog> decodeCLICatalogEnvelope(const QByteArray &body);
