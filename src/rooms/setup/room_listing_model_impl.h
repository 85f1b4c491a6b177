/*
 * Runs a room's listing for the type given as `Listing`, which supplies the name rule, the error
 * texts and the conversion of a created item into what is revealed. Creations and confirmed
 * changes share one busy flag, and on success both reload the listing before clearing it. Loads
 * ignore that flag and are ordered by a counter instead. Work resuming after a wait checks a
 * QPointer before it uses the model.
 */
#pragma once

// The listing model's template bodies: included only where a listing is instantiated.

#include "rooms/setup/room_credentials_model.h"

#include <QPointer>

template<class Listing>
void RoomListingModel<Listing>::setRevealed(std::optional<Revealed> revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = std::move(revealed);
    Q_EMIT changed();
}

template<class Listing> QCoro::Task<> RoomListingModel<Listing>::load()
{
    QPointer<RoomListingModel> self(this);
    // The newest load wins: with two running the counter has moved on to 2, so the one holding 1
    // returns without touching items, error or flags.
    const quint64 listing = ++m_listing;
    QCoro::Task<APIResult<QList<Item>>> listed = m_service.list(m_workspaceId, m_roomId);
    APIResult<QList<Item>> result = co_await listed;
    if (!self || listing != m_listing)
        co_return;
    if (result) {
        // The members are set directly, so the one `changed` at the end announces items, flags and
        // error together.
        m_items = std::move(result.value());
        m_unavailable = false;
        m_error.reset();
    } else {
        if (result.error().kind() == APIError::Kind::NotFound)
            m_unavailable = true;
        m_error = Listing::errorText(result.error(), true);
    }
    m_loaded = true;
    Q_EMIT changed();
}

template<class Listing> QCoro::Task<bool> RoomListingModel<Listing>::create(QString name)
{
    const std::optional<QString> normalised = Listing::normalisedName(name);
    // Tested before anything is set, so a refused name leaves the model as it was, its last error
    // included.
    if (!normalised || m_busy)
        co_return false;
    QPointer<RoomListingModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<Created>> creating
        = m_service.create(m_workspaceId, m_roomId, *normalised);
    const APIResult<Created> result = co_await creating;
    if (!self)
        co_return false;
    if (!result) {
        setError(Listing::errorText(result.error(), false));
        setBusy(false);
        co_return false;
    }
    // Revealed ahead of the reload, whose own failure sets the error but leaves the revealed value
    // alone.
    setRevealed(Listing::revealed(result.value()));
    setError(std::nullopt);
    QCoro::Task<> reload = load();
    co_await reload;
    if (!self)
        co_return true;
    // Busy lasts through the reload, so a second change can't start until that has ended.
    setBusy(false);
    co_return true;
}

template<class Listing> QCoro::Task<> RoomListingModel<Listing>::runConfirmed()
{
    if (!m_confirming || m_busy)
        co_return;
    const Confirming pending = *m_confirming;
    QPointer<RoomListingModel> self(this);
    setConfirming(std::nullopt);
    setBusy(true);
    QCoro::Task<std::optional<APIError>> performing = perform(pending.verb, pending.id);
    const std::optional<APIError> failure = co_await performing;
    if (!self)
        co_return;
    // The confirmation was cleared before the request and isn't restored here, so trying again
    // needs a new one.
    if (failure) {
        setError(Listing::errorText(*failure, false));
        setBusy(false);
        co_return;
    }
    setError(std::nullopt);
    QCoro::Task<> reload = load();
    co_await reload;
    if (!self)
        co_return;
    setBusy(false);
}

template<class Listing>
QCoro::Task<std::optional<APIError>> RoomListingModel<Listing>::perform(Verb verb, QString id)
{
    QPointer<RoomListingModel> self(this);
    if (verb == Verb::Revoke) {
        QCoro::Task<APIResult<Item>> revoking = m_service.revoke(m_workspaceId, m_roomId, id);
        const APIResult<Item> result = co_await revoking;
        if (!result)
            co_return result.error();
        co_return std::nullopt;
    }
    QCoro::Task<APIResult<Created>> rotating = m_service.rotate(m_workspaceId, m_roomId, id);
    const APIResult<Created> result = co_await rotating;
    if (!result)
        co_return result.error();
    // The rotation is done on the server either way; only showing its result depends on the model
    // still being there.
    if (self)
        self->setRevealed(Listing::revealed(result.value()));
    co_return std::nullopt;
}
