#pragma once

#include "installed_tree.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The application's build-time facts and configuration keys. They come from the application
// info file installed beside the program ("tallowin-info.json", a JSON object of string, number
// or boolean values); an environment variable of the same name overrides each key.
class ApplicationInfo
{
public:
    // Known keys.
    static inline const QString apiBaseURLKey = QStringLiteral("TallowinAPIBaseURL");
    static inline const QString clerkPublishableKeyKey
        = QStringLiteral("TallowinClerkPublishableKey");
    static inline const QString teamIDKey = QStringLiteral("TallowinTeamID");
    // Development sign-in (used when no hosted-authentication key is configured).
    static inline const QString devEmailKey = QStringLiteral("TallowinDevEmail");
    static inline const QString devTokenKey = QStringLiteral("TallowinDevToken");
    static inline const QString feedURLKey = QStringLiteral("SUFeedURL");
    static inline const QString publicEDKeyKey = QStringLiteral("SUPublicEDKey");
    static inline const QString automaticChecksKey = QStringLiteral("SUEnableAutomaticChecks");
    static inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString bundleVersionKey = QStringLiteral("CFBundleVersion");
    static inline const QString bundleIdentifierKey = QStringLiteral("CFBundleIdentifier");
    // The host of the product website ("/terms", "/privacy" and the pages sign-in sends people
    // to).
    static inline const QString websiteHostKey = QStringLiteral("TallowinWebsiteHost");
    // The root of the public model hub on-device models are downloaded from.
    static inline const QString modelHubURLKey = QStringLiteral("TallowinModelHubURL");
    // The root of the platform's public status page (its API and the page the person opens).
    static inline const QString platformStatusURLKey = QStringLiteral("TallowinPlatformStatusURL");

    static inline const QString fileName = QLatin1String(InstalledTree::infoFile);

    using EnvironmentLookup = std::function<std::optional<QString>(const QString &name)>;

    // Reads `infoFilePath`; a missing or unreadable file leaves only the environment.
    explicit ApplicationInfo(const QString &infoFilePath,
                             EnvironmentLookup environment = processEnvironment());

    // The info file beside the running program, over the process environment.
    static ApplicationInfo forRunningProgram();
    static EnvironmentLookup processEnvironment();

    // The raw value of a key as text (booleans "true"/"false"), or none when absent.
    std::optional<QString> value(const QString &key) const;
    // The value trimmed; none when absent or blank.
    std::optional<QString> trimmedValue(const QString &key) const;
    // A boolean key ("true"/"false", "1"/"0", "yes"/"no"); none when absent or not a boolean.
    std::optional<bool> boolValue(const QString &key) const;

    QString version() const;
    QString bundleIdentifier() const;
    // The product website's host name, "tallowin.com" unless configured.
    QString websiteHost() const;

private:
    QHash<QString, QString> m_fileValues;
    EnvironmentLookup m_environment;
};
