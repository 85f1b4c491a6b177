/*
 * Instantiates the listing model for incoming webhooks, matching the header's extern template
 * declaration, and forwards the constructor's arguments.
 */
#include "rooms/setup/room_webhooks_model.h"

#include "rooms/setup/room_listing_model_impl.h"

template class RoomListingModel<IncomingWebhookListing>;

RoomWebhooksModel::RoomWebhooksModel(IncomingWebhookServicing &service, QString workspaceId,
                                     QString roomId, QObject *parent)
    : RoomListingModel(service, std::move(workspaceId), std::move(roomId), parent)
{ }
