#include "rooms/setup/room_webhooks_model.h"

#include <QPointer>

RoomWebhooksModel::RoomWebhooksModel(IncomingWebhookServicing &service, QString workspaceId,
                                     QString roomId, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_workspaceId(std::move(workspaceId))
    , m_roomId(std::move(roomId))
{ }

void RoomWebhooksModel::setRevealed(std::optional<Revealed> revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = std::move(revealed);
    Q_EMIT changed();
}

void RoomWebhooksModel::setConfirming(std::optional<Confirming> confirming)
{
    if (confirming == m_confirming)
        return;
    m_confirming = std::move(confirming);
    Q_EMIT changed();
}

void RoomWebhooksModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void RoomWebhooksModel::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

QCoro::Task<> RoomWebhooksModel::load()
{
    QPointer<RoomWebhooksModel> self(this);
    const quint64 call = ++m_listing;
    QCoro::Task<APIResult<QList<IncomingWebhookDTO>>> listing
        = m_service.list(m_workspaceId, m_roomId);
    APIResult<QList<IncomingWebhookDTO>> result = co_await listing;
    if (!self || call != m_listing)
        co_return;
    if (result) {
        m_hooks = std::move(result.value());
        m_unavailable = false;
        m_error.reset();
    } else {
        if (result.error().kind() == APIError::Kind::NotFound)
            m_unavailable = true;
        m_error = incomingWebhookErrorText(result.error(), true);
    }
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<bool> RoomWebhooksModel::create(QString name)
{
    const std::optional<QString> normalised = collapsedWhitespace(name);
    if (!normalised || m_busy)
        co_return false;
    QPointer<RoomWebhooksModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<IncomingWebhookCreatedDTO>> creating
        = m_service.create(m_workspaceId, m_roomId, *normalised);
    const APIResult<IncomingWebhookCreatedDTO> result = co_await creating;
    if (!self)
        co_return false;
    if (!result) {
        setError(incomingWebhookErrorText(result.error(), false));
        setBusy(false);
        co_return false;
    }
    setRevealed(Revealed {result.value().webhook.name, result.value().url});
    setError(std::nullopt);
    QCoro::Task<> reload = load();
    co_await reload;
    if (!self)
        co_return true;
    setBusy(false);
    co_return true;
}

QCoro::Task<> RoomWebhooksModel::confirm()
{
    if (!m_confirming || m_busy)
        co_return;
    const Confirming pending = *m_confirming;
    QPointer<RoomWebhooksModel> self(this);
    setConfirming(std::nullopt);
    setBusy(true);
    QCoro::Task<std::optional<APIError>> performing = perform(pending.id, pending.verb);
    const std::optional<APIError> failure = co_await performing;
    if (!self)
        co_return;
    if (failure) {
        setError(incomingWebhookErrorText(*failure, false));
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

QCoro::Task<std::optional<APIError>> RoomWebhooksModel::perform(QString id, Verb verb)
{
    QPointer<RoomWebhooksModel> self(this);
    if (verb == Verb::Revoke) {
        QCoro::Task<APIResult<IncomingWebhookDTO>> revoking
            = m_service.revoke(m_workspaceId, m_roomId, id);
        const APIResult<IncomingWebhookDTO> result = co_await revoking;
        if (!result)
            co_return result.error();
        co_return std::nullopt;
    }
    QCoro::Task<APIResult<IncomingWebhookCreatedDTO>> rotating
        = m_service.rotate(m_workspaceId, m_roomId, id);
    const APIResult<IncomingWebhookCreatedDTO> result = co_await rotating;
    if (!result)
        co_return result.error();
    if (self)
        self->setRevealed(Revealed {result.value().webhook.name, result.value().url});
    co_return std::nullopt;
}
