#include "rooms/setup/room_credentials_model.h"

RoomListingModelBase::RoomListingModelBase(QString workspaceId, QString roomId, QObject *parent)
    : QObject(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_roomId(std::move(roomId))
{ }

void RoomListingModelBase::setConfirming(std::optional<Confirming> confirming)
{
    if (confirming == m_confirming)
        return;
    m_confirming = std::move(confirming);
    Q_EMIT changed();
}

void RoomListingModelBase::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void RoomListingModelBase::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}
