#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QUrl>

#include <chrono>

// Keeps one running copy per user. A local socket in the user's runtime folder, accepting only
// peers of the same user, carries two requests: "quit" (a newer copy takes over) and "open"
// (a launch that only carries links hands them over and exits).
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    // The socket path for an application identifier, in the user's runtime folder.
    static QString socketPath(const QString &bundleIdentifier);
    // The links a launch carries: "tallowin:" URLs and the sign-in callback scheme.
    static QList<QUrl> urlsFromArguments(const QStringList &arguments,
                                         const QString &bundleIdentifier);

    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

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

    QString m_socketPath;
    QLocalServer m_server;
};
