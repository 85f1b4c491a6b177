#pragma once

#include "foundation/application_info.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// Reads the update feed (an appcast: RSS items with a version, a display version and a link)
// and tells whether it names a version above the running one. It downloads and installs
// nothing: the package manager does that.
class UpdateFeedChecker final
{
public:
    struct Item
    {
        QString version;
        QString displayVersion;
        QUrl link;
        bool operator==(const Item &) const = default;
    };
    struct Outcome
    {
        enum class Kind { UpdateFound, NoUpdate, Failed };
        Kind kind = Kind::NoUpdate;
        std::optional<Item> item;
        QString error;
    };

    // The feed's items; none when it is not a readable feed.
    static std::optional<QList<Item>> parseFeed(const QByteArray &xml);
    // Numeric parts compared in turn ("1.10" > "1.9"); a missing part counts as 0.
    static int compareVersions(const QString &a, const QString &b);
    // The newest item above `running`, if any.
    static Outcome decide(const QList<Item> &items, const QString &running);

    UpdateFeedChecker(QNetworkAccessManager &network, QUrl feed, QString runningVersion);
    QCoro::Task<Outcome> check();

private:
    QNetworkAccessManager &m_network;
    QUrl m_feed;
    QString m_running;
};

Q_DECLARE_METATYPE(UpdateFeedChecker::Item)

// What the settings and the "Check for Updates…" command read and do: whether updates are
// configured in this build, the automatic checks (after start, then daily), a check now, and the
// last outcome. Without a feed and key nothing runs and a check says so. Main thread.
class UpdateController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
                   automaticallyChecksChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
    Q_PROPERTY(QString lastResult READ lastResultText NOTIFY lastResultChanged)
public:
    static constexpr TallowinKit::Milliseconds checkInterval {24 * 60 * 60 * 1000};
    static inline const QString notConfiguredText
        = QStringLiteral("Updates aren't configured in this build.");
    static inline const QString upToDateText = QStringLiteral("You're up to date.");

    // A feed address and a public key that is not a "REPLACE_" placeholder.
    static bool isConfigured(const ApplicationInfo &info);

    UpdateController(const ApplicationInfo &info, QNetworkAccessManager &network,
                     TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                     QObject *parent = nullptr);
    ~UpdateController() override;

    bool configured() const { return m_configured; }
    bool automaticallyChecks() const { return m_automaticallyChecks; }
    void setAutomaticallyChecks(bool on);
    bool isChecking() const { return m_isChecking; }
    const std::optional<QString> &lastResult() const { return m_lastResult; }
    QString lastResultText() const { return m_lastResult.value_or(QString()); }
    // "Last checked …" against now; none before a check or without configuration.
    std::optional<QString> lastCheckedText() const;

    // At launch: with automatic checks on, a check now and then daily.
    void start();
    // The person asked: a check now; an update found is also announced (updateAnnounced).
    void checkForUpdates();

Q_SIGNALS:
    void automaticallyChecksChanged();
    void isCheckingChanged();
    void lastResultChanged();
    // A check the person asked for found this item: the shell offers to open its link.
    void updateAnnounced(const UpdateFeedChecker::Item &item);

private:
    QCoro::Task<> runCheck(bool userInitiated);
    QCoro::Task<> automaticLoop(TallowinKit::CancellationToken token);
    void setChecking(bool checking);
    void setLastResult(std::optional<QString> text);

    bool m_configured;
    std::optional<UpdateFeedChecker> m_checker;
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    bool m_automaticallyChecks = true;
    bool m_isChecking = false;
    bool m_launchCheckRequested = false;
    std::optional<QString> m_lastResult;
    std::optional<QDateTime> m_lastCheck;
    TallowinKit::CancellationToken m_loop;
};

// "1.4.0 (140)": the short version and the build, "?" for either when missing.
QString appVersionString(const ApplicationInfo &info);
