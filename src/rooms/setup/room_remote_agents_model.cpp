/*
 * Instantiates the listing model for remote agents, the definition behind the header's extern
 * template declaration, and forwards the constructor's arguments to it.
 */
#include "rooms/setup/room_remote_agents_model.h"

#include "rooms/setup/room_listing_model_impl.h"

template class RoomListingModel<RemoteAgentListing>;

RoomRemoteAgentsModel::RoomRemoteAgentsModel(RemoteAgentServicing &service, QString workspaceId,
                                             QString roomId, QObject *parent)
    : RoomListingModel(service, std::move(workspaceId), std::move(roomId), parent)
{ }
