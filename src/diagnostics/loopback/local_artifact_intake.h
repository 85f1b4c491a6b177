#pragma once

#include "diagnostics/loopback/debug_http_server.h"
#include "diagnostics/loopback/local_intake_handling.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class DebugInjector;

// The loopback server's owner and the intake through which a page an agent built on this
// computer hands its result into a room. It starts the one server, publishes its address (the
// `serverURL` property and "local-intake.url") and keeps the intake token every post must
// carry: the UUID in "local-intake.token" (0600), read on first use, or a fresh one written
// there when the file holds none. Both files sit in the application folder agents are told
// about. Main thread.
class LocalArtifactIntake final : public LocalIntakeHandling
{
    Q_OBJECT
    Q_PROPERTY(QString token READ token NOTIFY tokenChanged)
public:
    static inline const QString tokenFileName = QStringLiteral("local-intake.token");
    static inline const QString urlFileName = QStringLiteral("local-intake.url");
    static constexpr int maxReceipts = 32;

    // One successful form intake, so its confirmation page can name it.
    struct Receipt
    {
        QString id;
        QString roomName;
        QString filename;
    };
    using URLSubscriber = std::function<void(const std::optional<QUrl> &)>;

    // `folder` is the application folder; the server listens on `ports`.
    LocalArtifactIntake(QString folder, TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                        DebugHTTPServer::Options ports = {}, QObject *parent = nullptr);

    // The one loopback server; the debug mirror attaches to it.
    DebugHTTPServer &server() { return m_server; }

    // Starts the server once (a start while starting or running does nothing); the address
    // arrives later. A start after every port failed tries the whole range again.
    void start();
    // Stops the server, forgets the publisher and the address and removes the URL file. The
    // token (in memory and on disk), the receipts and the subscriber stay.
    void stop();
    // What publishes an intake; none refuses intakes as not signed in.
    void setInjector(DebugInjector *injector) { m_injector = injector; }
    DebugInjector *injector() const { return m_injector; }
    // The one subscriber to the address: told it at once when there is one, then each report.
    void subscribeURL(std::optional<URLSubscriber> subscriber);

    // The token in use, loaded on first use.
    QString token();
    // A new token replaces the one in use at once, so pages holding the old one are refused;
    // the file is rewritten (a failed write leaves the new token in use, unreported).
    void regenerateToken();

    // "http://127.0.0.1:" and the port, without a slash, while the server listens.
    const std::optional<QUrl> &serverURL() const { return m_serverURL; }
    QString urlFilePath() const;
    QString tokenFilePath() const;

    // Oldest first, at most the last 32.
    const QList<Receipt> &receipts() const { return m_receipts; }
    QString addReceipt(const QString &roomName, const QString &filename);

    QCoro::Task<LocalIntakeResponse> handleIntake(IntakeDecoding decoding, bool wantsJSON) override;
    QCoro::Task<LocalIntakeResponse> savedPage(QString receiptId) override;

Q_SIGNALS:
    void tokenChanged();
    void serverURLChanged();

private:
    void serverDidBecomeReady(const std::optional<QUrl> &url);
    void setServerURL(const std::optional<QUrl> &url);
    QString loadOrCreateToken();
    void storeToken(const QString &token) const;

    const QString m_folder;
    DebugHTTPServer m_server;
    std::optional<QUrl> m_serverURL;
    bool m_binding = false;
    std::optional<QString> m_token;
    DebugInjector *m_injector = nullptr;
    std::optional<URLSubscriber> m_urlSubscriber;
    QList<Receipt> m_receipts;
};
