#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// The local intake through which a page an agent built on this computer hands its result into
// a room, over the loopback server (which is built around it, and alone accepts a request that
// carries the token in use). It owns that write token: the
// UUID kept in "local-intake.token" in the data folder (0600), read on first use, or a fresh
// one written there when the file holds none. Main thread.
class LocalArtifactIntake final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString token READ token NOTIFY tokenChanged)
public:
    static inline const QString tokenFileName = QStringLiteral("local-intake.token");

    explicit LocalArtifactIntake(QString dataFolder, QObject *parent = nullptr);

    // The token in use, loaded on first use.
    QString token();
    // A new token replaces the one in use at once, so pages holding the old one are refused;
    // the file is rewritten (a failed write leaves the new token in use, unreported).
    void regenerateToken();

    // The loopback server's address once it listens; none before.
    const std::optional<QUrl> &serverURL() const { return m_serverURL; }

Q_SIGNALS:
    void tokenChanged();
    void serverURLChanged();

private:
    QString tokenFilePath() const;

    const QString m_dataFolder;
    std::optional<QString> m_token;
    std::optional<QUrl> m_serverURL;
};
