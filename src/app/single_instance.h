#pragma once

#include "tallowin_kit/clock.h"

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>

// Keeps one running copy per user. A local socket in the user's runtime folder carries two
// requests: "quit" (a newer copy takes over) and "open" (a launch that only carries links hands
// them over and exits). Both ends check that the other is the same user.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    // The socket path for an application identifier, in the user's runtime folder; without a
    // usable one, in a private folder of the user's own beside the temporary files
    // ("<temp>/<identifier>-<uid>", 0700), never in the shared temporary folder itself. Empty
    // (no single instance) when neither can be had.
    static QString socketPath(const QString &bundleIdentifier);
    // The links a launch carries: "tallowin:" URLs and the sign-in callback scheme.
    static QList<QUrl> urlsFromArguments(const QStringList &arguments,
                                         const QString &bundleIdentifier);

    // A connection must send its whole request within this; only so many are open at once, and
    // a new one past the cap closes the oldest that has sent nothing yet.
    static constexpr TallowinKit::Milliseconds readDeadline {2000};
    static constexpr int maxConnections = 8;

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Times the read deadline; the system clock's timers unless set.
    void setSleeper(TallowinKit::Sleeper &sleeper) { m_sleeper = &sleeper; }

    // Hands links to a running copy; true when it took them (this copy should then exit).
    bool handOver(const QList<QUrl> &urls,
                  std::chrono::milliseconds bound = std::chrono::seconds(3));
    // Asks a running copy to quit and waits until it has let go of the socket; false when none
    // was running.
    bool askRunningCopyToQuit(std::chrono::milliseconds bound = std::chrono::seconds(3));
    // Starts answering later launches; false (and logged) when the socket cannot be taken.
    bool listen();
    bool isListening() const;

Q_SIGNALS:
    void quitRequested();
    void urlsReceived(const QList<QUrl> &urls);

private:
    bool send(const QByteArray &request, std::chrono::milliseconds bound);
    void acceptConnection();
    void handleRequest(class QLocalSocket *socket, const QByteArray &line);
    QCoro::Task<> dropIfSilent(QPointer<class QLocalSocket> socket);

    QString m_socketPath;
    QLocalServer m_server;
    TallowinKit::SystemClock m_systemClock;
    TallowinKit::Sleeper *m_sleeper = &m_systemClock;
    // Cancelled as this goes, so a deadline still waiting ends instead of keeping its frame.
    TallowinKit::CancellationToken m_closing = TallowinKit::Cancellation::create();
    QList<QPointer<class QLocalSocket>> m_connections;
};
