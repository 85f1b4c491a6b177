#pragma once

#include "api/api_error.h"
#include "rooms/setup/room_credential_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// A room's credentials of one kind as their sheet shows them: the listing, whether a change
// runs, the last failure's text, the rotation or revocation waiting for the person's
// confirmation, and the URL a creation or rotation hands out (kept only here, in memory, until the
// sheet clears it; never logged or stored). Main thread.
class RoomCredentialsModel final : public QObject
{
    Q_OBJECT
public:
    enum class Verb { Rotate, Revoke };
    struct Confirming
    {
        QString id;
        Verb verb = Verb::Rotate;
        bool operator==(const Confirming &) const = default;
    };
    // What a creation or rotation reveals: the name, the URL and, for a guided kind, where the
    // outside app's instructions are (empty for the others).
    struct Revealed
    {
        QString name;
        QString url;
        QString guide;
        bool operator==(const Revealed &) const = default;
    };

    RoomCredentialsModel(RoomCredentialService &service, QString workspaceId, QString roomId,
                         QObject *parent = nullptr);

    const RoomCredentialKind &kind() const { return m_service.kind(); }
    const QList<RoomCredentialDTO> &credentials() const { return m_credentials; }
    bool loaded() const { return m_loaded; }
    bool unavailable() const { return m_unavailable; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<Confirming> &confirming() const { return m_confirming; }
    const std::optional<Revealed> &revealed() const { return m_revealed; }

    // The sheet's own changes: asking for or cancelling a confirmation, dismissing the URL.
    void setConfirming(std::optional<Confirming> confirming);
    void setRevealed(std::optional<Revealed> revealed);

    // Lists the room's credentials; never fails (a failure ends in `error`). A reply that comes
    // back after a newer listing was asked for is dropped.
    QCoro::Task<> load();
    // Creates one named as typed (tidied first); true when the server created it. An empty or
    // over-long name, or a change already running, sends nothing and changes nothing: a second
    // create would reveal over the first, whose URL would then never be shown.
    QCoro::Task<bool> create(QString name);
    // Carries out the pending rotation or revocation, cleared before its request goes out; does
    // nothing while a change runs.
    QCoro::Task<> confirm();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<std::optional<APIError>> perform(Verb verb, QString id);
    Revealed revealing(const RoomCredentialCreatedDTO &created) const;
    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    RoomCredentialService &m_service;
    const QString m_workspaceId;
    const QString m_roomId;
    QList<RoomCredentialDTO> m_credentials;
    bool m_loaded = false;
    bool m_unavailable = false;
    bool m_busy = false;
    quint64 m_listing = 0;
    std::optional<QString> m_error;
    std::optional<Confirming> m_confirming;
    std::optional<Revealed> m_revealed;
};
