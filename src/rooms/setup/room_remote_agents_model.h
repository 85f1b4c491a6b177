#pragma once

#include "rooms/setup/remote_agent_roster.h"
#include "rooms/setup/room_credentials_model.h"

// What a room's remote agents bring to the listing model: their service, records and texts, and
// the hand-off a creation or rotation makes possible (name, private URL and the guide's address).
struct RemoteAgentListing
{
    using Service = RemoteAgentServicing;
    using Item = RemoteAgentDTO;
    using Created = RemoteAgentCreatedDTO;
    struct Revealed
    {
        QString name;
        QString url;
        QString guide;
        bool operator==(const Revealed &) const = default;
    };
    static std::optional<QString> normalisedName(const QString &name)
    {
        return normalizedRemoteAgentName(name);
    }
    static QString errorText(const APIError &error, bool listCall)
    {
        return remoteAgentErrorText(error, listCall);
    }
    static Revealed revealed(const Created &created)
    {
        return Revealed {created.remote_agent.name, created.url, remoteAgentGuideURL(created)};
    }
};

extern template class RoomListingModel<RemoteAgentListing>;

// A room's remote agents as its sheet shows them. Main thread.
class RoomRemoteAgentsModel final : public RoomListingModel<RemoteAgentListing>
{
public:
    RoomRemoteAgentsModel(RemoteAgentServicing &service, QString workspaceId, QString roomId,
                          QObject *parent = nullptr);

    const QList<RemoteAgentDTO> &agents() const { return items(); }
    using RoomListingModel::runConfirmed;
};
