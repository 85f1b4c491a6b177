#include "rooms/setup/room_remote_agents_model.h"

#include <QPointer>

RoomRemoteAgentsModel::RoomRemoteAgentsModel(RemoteAgentServicing &service, QString workspaceId,
                                             QString roomId, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_workspaceId(std::move(workspaceId))
    , m_roomId(std::move(roomId))
{ }

void RoomRemoteAgentsModel::setRevealed(std::optional<Revealed> revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = std::move(revealed);
    Q_EMIT changed();
}

void RoomRemoteAgentsModel::setConfirming(std::optional<Confirming> confirming)
{
    if (confirming == m_confirming)
        return;
    m_confirming = std::move(confirming);
    Q_EMIT changed();
}

void RoomRemoteAgentsModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void RoomRemoteAgentsModel::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

QCoro::Task<> RoomRemoteAgentsModel::load()
{
    QPointer<RoomRemoteAgentsModel> self(this);
    const quint64 listing = ++m_listing;
    QCoro::Task<APIResult<QList<RemoteAgentDTO>>> listed = m_service.list(m_workspaceId, m_roomId);
    APIResult<QList<RemoteAgentDTO>> result = co_await listed;
    if (!self || listing != m_listing)
        co_return;
    if (result) {
        m_agents = std::move(result.value());
        m_unavailable = false;
        m_error.reset();
    } else {
        if (result.error().kind() == APIError::Kind::NotFound)
            m_unavailable = true;
        m_error = remoteAgentErrorText(result.error(), true);
    }
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<bool> RoomRemoteAgentsModel::create(QString name)
{
    const std::optional<QString> normalised = normalizedRemoteAgentName(name);
    if (!normalised || m_busy)
        co_return false;
    QPointer<RoomRemoteAgentsModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<RemoteAgentCreatedDTO>> creating
        = m_service.create(m_workspaceId, m_roomId, *normalised);
    const APIResult<RemoteAgentCreatedDTO> result = co_await creating;
    if (!self)
        co_return false;
    if (!result) {
        setError(remoteAgentErrorText(result.error(), false));
        setBusy(false);
        co_return false;
    }
    const RemoteAgentCreatedDTO &created = result.value();
    setRevealed(Revealed {created.remote_agent.name, created.url, remoteAgentGuideURL(created)});
    setError(std::nullopt);
    QCoro::Task<> reload = load();
    co_await reload;
    if (!self)
        co_return true;
    setBusy(false);
    co_return true;
}

QCoro::Task<> RoomRemoteAgentsModel::runConfirmed()
{
    if (!m_confirming || m_busy)
        co_return;
    const Confirming pending = *m_confirming;
    QPointer<RoomRemoteAgentsModel> self(this);
    setConfirming(std::nullopt);
    setBusy(true);
    QCoro::Task<std::optional<APIError>> performing = perform(pending.verb, pending.id);
    const std::optional<APIError> failure = co_await performing;
    if (!self)
        co_return;
    if (failure) {
        setError(remoteAgentErrorText(*failure, false));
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

QCoro::Task<std::optional<APIError>> RoomRemoteAgentsModel::perform(Verb verb, QString id)
{
    QPointer<RoomRemoteAgentsModel> self(this);
    if (verb == Verb::Revoke) {
        QCoro::Task<APIResult<RemoteAgentDTO>> revoking
            = m_service.revoke(m_workspaceId, m_roomId, id);
        const APIResult<RemoteAgentDTO> result = co_await revoking;
        if (!result)
            co_return result.error();
        co_return std::nullopt;
    }
    QCoro::Task<APIResult<RemoteAgentCreatedDTO>> rotating
        = m_service.rotate(m_workspaceId, m_roomId, id);
    const APIResult<RemoteAgentCreatedDTO> result = co_await rotating;
    if (!result)
        co_return result.error();
    if (self) {
        const RemoteAgentCreatedDTO &created = result.value();
        self->setRevealed(
            Revealed {created.remote_agent.name, created.url, remoteAgentGuideURL(created)});
    }
    co_return std::nullopt;
}
