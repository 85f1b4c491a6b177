#pragma once

#include "rooms/setup/room_credential_service.h"
#include "rooms/setup/room_credentials_model.h"

// What a room's incoming webhooks bring to the listing model: their service, records and texts,
// and the name and URL a creation or rotation reveals.
struct IncomingWebhookListing
{
    using Service = IncomingWebhookServicing;
    using Item = IncomingWebhookDTO;
    using Created = IncomingWebhookCreatedDTO;
    struct Revealed
    {
        QString name;
        QString url;
        bool operator==(const Revealed &) const = default;
    };
    static std::optional<QString> normalisedName(const QString &name)
    {
        return collapsedWhitespace(name);
    }
    static QString errorText(const APIError &error, bool listCall)
    {
        return incomingWebhookErrorText(error, listCall);
    }
    static Revealed revealed(const Created &created)
    {
        return Revealed {created.webhook.name, created.url};
    }
};

extern template class RoomListingModel<IncomingWebhookListing>;

// A room's incoming webhooks as its sheet shows them. Main thread.
class RoomWebhooksModel final : public RoomListingModel<IncomingWebhookListing>
{
public:
    RoomWebhooksModel(IncomingWebhookServicing &service, QString workspaceId, QString roomId,
                      QObject *parent = nullptr);

    const QList<IncomingWebhookDTO> &hooks() const { return items(); }
    // Carries out the pending rotation or revocation, cleared before its request goes out; does
    // nothing while a change runs.
    QCoro::Task<> confirm() { return runConfirmed(); }
};
