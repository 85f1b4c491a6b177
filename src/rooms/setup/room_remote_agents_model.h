#pragma once

#include "rooms/setup/remote_agent_service.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

// A room's remote agents as its sheet shows them: the listing, whether a change runs, the last
// failure's text, the hand-off the server has just made possible (its private URL kept only
// here, in memory, until the sheet clears it; never logged or stored) and the rotation or
// revocation waiting for the person's confirmation. Main thread.
class RoomRemoteAgentsModel final : public QObject
{
    Q_OBJECT
public:
    enum class Verb { Rotate, Revoke };
    struct Revealed
    {
        QString name;
        QString url;
        QString guide;
        bool operator==(const Revealed &) const = default;
    };
    struct Confirming
    {
        QString id;
        Verb verb = Verb::Rotate;
        bool operator==(const Confirming &) const = default;
    };

    RoomRemoteAgentsModel(RemoteAgentServicing &service, QString workspaceId, QString roomId,
                          QObject *parent = nullptr);

    const QList<RemoteAgentDTO> &agents() const { return m_agents; }
    bool loaded() const { return m_loaded; }
    bool unavailable() const { return m_unavailable; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<Revealed> &revealed() const { return m_revealed; }
    const std::optional<Confirming> &confirming() const { return m_confirming; }

    void setRevealed(std::optional<Revealed> revealed);
    void setConfirming(std::optional<Confirming> confirming);

    // Lists the room's remote agents; never fails (a failure ends in `error`). A reply that
    // comes back after a newer listing was asked for is dropped.
    QCoro::Task<> load();
    // Creates one named as typed (collapsed first); true when the server created it. An empty or
    // over-long name, or a change already running, sends nothing and changes nothing: a second
    // create would reveal over the first, whose URL would then never be shown.
    QCoro::Task<bool> create(QString name);
    // Carries out the pending rotation or revocation, cleared before its request goes out; does
    // nothing while a change runs.
    QCoro::Task<> runConfirmed();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<std::optional<APIError>> perform(Verb verb, QString id);
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    RemoteAgentServicing &m_service;
    const QString m_workspaceId;
    const QString m_roomId;
    QList<RemoteAgentDTO> m_agents;
    bool m_loaded = false;
    bool m_unavailable = false;
    bool m_busy = false;
    quint64 m_listing = 0;
    std::optional<QString> m_error;
    std::optional<Revealed> m_revealed;
    std::optional<Confirming> m_confirming;
};
