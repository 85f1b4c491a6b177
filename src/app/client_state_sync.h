#pragma once

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

class APIClient;
class ShellNotificationHub;
class UserDefaults;

// One synced setting: a boolean, integer, double or text, as JSON {"bool": {"_0": true}}.
struct TWDefaultValue
{
    std::variant<bool, qint64, double, QString> value;

    // A stored setting as one of the four kinds; none for any other kind (lists, dates, ...).
    static std::optional<TWDefaultValue> fromVariant(const QVariant &value);
    QVariant toVariant() const;
    QJsonObject toJson() const;
    // Fails on an object with no key or more than one, or an unknown kind.
    static std::optional<TWDefaultValue> fromJson(const QJsonValue &json);
    bool operator==(const TWDefaultValue &) const = default;
};

// Keeps a per-device copy of the persona library, the decision profile and the synced settings
// ("tallowin." and "tw." keys) on the server, and restores it into an empty library once per
// signed-in user. Pushes 5 s after the last change, and once more, limited, at sign-out. Pushes
// stay off until a hydration reconciled the local state with the server's copy. Main thread.
class ClientStateSync final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        HydrationOutcome hydrationOutcome READ hydrationOutcome NOTIFY hydrationOutcomeChanged)
public:
    enum class HydrationOutcome { NotAttempted, NotNeeded, Restored, Failed };
    Q_ENUM(HydrationOutcome)

    // The stored copy; `files` keyed by library path, `defaults` by settings key.
    struct Envelope
    {
        int envelopeVersion = 1;
        QDateTime capturedAt;
        QMap<QString, QByteArray> files;
        QMap<QString, TWDefaultValue> defaults;

        // Sorted keys, no indentation; the date as seconds since 2001-01-01 UTC, files base64.
        QByteArray toJson() const;
        static std::optional<Envelope> fromJson(const QByteArray &json);
    };

    static constexpr TallowinKit::Milliseconds pushDelay {5000};
    static constexpr TallowinKit::Milliseconds signOutFlushLimit {5000};
    static const QStringList &libraryFiles();
    static bool capturedDefaultKey(const QString &key);
    // The files a restore may write: known paths, non-empty JSON objects of version 1.
    static QMap<QString, QByteArray> acceptedFiles(const Envelope &envelope);
    // Writes the accepted files (0600) and the synced settings; nothing when `directory` is
    // missing. Returns how many files were written.
    static int restore(const Envelope &envelope, const QString &directory, UserDefaults &defaults);
    static std::optional<Envelope> capture(const QString &directory, const UserDefaults &defaults,
                                           const QDateTime &now);

    struct Services
    {
        APIClient &api;
        UserDefaults &defaults;
        ShellNotificationHub &notifications;
        TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        // This computer's stable device id.
        std::function<QString()> deviceId;
        // The application's data folder (the library lives below it).
        QString directory;
        // Reads the persona library and the decision profile again after a restore (required,
        // as every member).
        std::function<void()> reloadLibrary;
    };
    explicit ClientStateSync(Services services, QObject *parent = nullptr);
    ~ClientStateSync() override;

    HydrationOutcome hydrationOutcome() const { return m_outcome; }
    bool mayPush() const { return m_mayPush; }
    bool isPushing() const { return m_pushing; }

    QCoro::Task<> hydrate();
    // Restarts the 5 s wait; only the last of a burst pushes.
    void schedulePush();
    // Pushes now; returns when the push ended, or gives it up after `timeout`.
    QCoro::Task<> flushPush(TallowinKit::Milliseconds timeout);
    // Forgets the hydration (the next user hydrates again); pushes are off until then.
    void reset();

Q_SIGNALS:
    void hydrationOutcomeChanged();
    // Internal: a push ended, or a flush gave up waiting (flushes wait on it).
    void pushEnded();

private:
    QString path() const;
    void setOutcome(HydrationOutcome outcome);
    QCoro::Task<> debounced(TallowinKit::CancellationToken token);
    QCoro::Task<> push(TallowinKit::CancellationToken cancellation = {});

    Services m_services;
    HydrationOutcome m_outcome = HydrationOutcome::NotAttempted;
    bool m_mayPush = false;
    bool m_pushing = false;
    // A push asked for while one was in flight runs when that one ends.
    bool m_pushAgain = false;
    TallowinKit::CancellationToken m_pushTask;
};
