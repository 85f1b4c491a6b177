#pragma once

#include "api/api_error.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// What every room listing with a one-time URL shares, whatever it lists: whether a change runs,
// the last failure's text and the rotation or revocation waiting for the person's confirmation.
// Main thread.
class RoomListingModelBase : public QObject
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

    bool loaded() const { return m_loaded; }
    bool unavailable() const { return m_unavailable; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<Confirming> &confirming() const { return m_confirming; }

    // The sheet's own change: asking for or cancelling a confirmation.
    void setConfirming(std::optional<Confirming> confirming);

Q_SIGNALS:
    void changed();

protected:
    RoomListingModelBase(QString workspaceId, QString roomId, QObject *parent);

    void setBusy(bool busy);
    void setError(std::optional<QString> error);

    const QString m_workspaceId;
    const QString m_roomId;
    bool m_loaded = false;
    bool m_unavailable = false;
    bool m_busy = false;
    quint64 m_listing = 0;
    std::optional<QString> m_error;
    std::optional<Confirming> m_confirming;
};

// A room's listing whose creations and rotations hand out a URL the server shows only once: the
// listing itself and that URL (kept only here, in memory, until the sheet clears it; never logged
// or stored). `Listing` names the service, its record types, its texts and what is revealed.
template<class Listing> class RoomListingModel : public RoomListingModelBase
{
public:
    using Service = typename Listing::Service;
    using Item = typename Listing::Item;
    using Created = typename Listing::Created;
    using Revealed = typename Listing::Revealed;

    const std::optional<Revealed> &revealed() const { return m_revealed; }

    // The sheet's own change: dismissing the URL.
    void setRevealed(std::optional<Revealed> revealed);

    // Lists the room's records; never fails (a failure ends in `error`). A reply that comes back
    // after a newer listing was asked for is dropped.
    QCoro::Task<> load();
    // Creates one named as typed (tidied first); true when the server created it. An empty or
    // over-long name, or a change already running, sends nothing and changes nothing: a second
    // create would reveal over the first, whose URL would then never be shown.
    QCoro::Task<bool> create(QString name);

protected:
    RoomListingModel(Service &service, QString workspaceId, QString roomId, QObject *parent)
        : RoomListingModelBase(std::move(workspaceId), std::move(roomId), parent)
        , m_service(service)
    { }

    const QList<Item> &items() const { return m_items; }
    // Carries out the pending rotation or revocation, cleared before its request goes out; does
    // nothing while a change runs.
    QCoro::Task<> runConfirmed();

private:
    QCoro::Task<std::optional<APIError>> perform(Verb verb, QString id);

    Service &m_service;
    QList<Item> m_items;
    std::optional<Revealed> m_revealed;
};
