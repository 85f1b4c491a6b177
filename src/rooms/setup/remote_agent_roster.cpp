#include "rooms/setup/remote_agent_roster.h"

#include "foundation/agent_id.h"
#include "foundation/json_decoding.h"
#include "rooms/setup/room_listing_requests.h"
#include "tallowin_kit/coordination_contract.h"

namespace {

constexpr int agentNameLimit = 60;

QString agentsPath(const QString &workspaceId, const QString &roomId)
{
    return roomListingPath(workspaceId, roomId, QStringLiteral("remote-agents"));
}

bool isRemote(const DiscussionAgent &agent)
{
    if (!agent.kind)
        return false;
    return TallowinKit::CoordinationContract::isRemoteKind(agent.kind->trimmed().toLower());
}

} // namespace

std::optional<RemoteAgentDTO> RemoteAgentDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    RemoteAgentDTO agent {
        .id = reader.required<QString>(QLatin1String("id")),
        .room_id = reader.required<QString>(QLatin1String("room_id")),
        .agent_id = reader.required<QString>(QLatin1String("agent_id")),
        .name = reader.required<QString>(QLatin1String("name")),
        .state = reader.required<QString>(QLatin1String("state")),
        .revoked_reason = reader.optional<QString>(QLatin1String("revoked_reason")),
        .created_at = reader.required<QString>(QLatin1String("created_at")),
        .rotated_at = reader.optional<QString>(QLatin1String("rotated_at")),
        .revoked_at = reader.optional<QString>(QLatin1String("revoked_at")),
        .last_checked_in_at = reader.optional<QString>(QLatin1String("last_checked_in_at")),
        .accepted_count = reader.required<qint64>(QLatin1String("accepted_count")),
        .rejected_count = reader.required<qint64>(QLatin1String("rejected_count"))};
    return reader.finish(std::move(agent));
}

std::optional<RemoteAgentCreatedDTO> RemoteAgentCreatedDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    RemoteAgentCreatedDTO created {reader.required<RemoteAgentDTO>(QLatin1String("remote_agent")),
                                   reader.required<QString>(QLatin1String("url")),
                                   reader.optional<QString>(QLatin1String("guide_url"))};
    return reader.finish(std::move(created));
}

std::optional<RemoteAgentRevokedDTO> RemoteAgentRevokedDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    RemoteAgentRevokedDTO revoked {reader.required<RemoteAgentDTO>(QLatin1String("remote_agent"))};
    return reader.finish(std::move(revoked));
}

QCoro::Task<APIResult<QList<RemoteAgentDTO>>> RemoteAgentService::list(QString workspaceId,
                                                                       QString roomId)
{
    APIRequest request = roomListingRequest(HTTPMethod::Get, agentsPath(workspaceId, roomId));
    co_return co_await m_api.requestData<QList<RemoteAgentDTO>>(std::move(request));
}

QCoro::Task<APIResult<RemoteAgentCreatedDTO>>
RemoteAgentService::create(QString workspaceId, QString roomId, QString name)
{
    APIRequest request = roomListingRequest(HTTPMethod::Post, agentsPath(workspaceId, roomId),
                                            QJsonObject {{QStringLiteral("name"), name}});
    co_return co_await m_api.requestData<RemoteAgentCreatedDTO>(std::move(request));
}

QCoro::Task<APIResult<RemoteAgentCreatedDTO>> RemoteAgentService::rotate(QString workspaceId,
                                                                         QString roomId, QString id)
{
    APIRequest request = roomListingRequest(HTTPMethod::Post,
                                            roomListingItemPath(workspaceId, roomId,
                                                                QStringLiteral("remote-agents"), id,
                                                                QStringLiteral("rotate")));
    co_return co_await m_api.requestData<RemoteAgentCreatedDTO>(std::move(request));
}

QCoro::Task<APIResult<RemoteAgentDTO>> RemoteAgentService::revoke(QString workspaceId,
                                                                  QString roomId, QString id)
{
    APIRequest request = roomListingRequest(HTTPMethod::Post,
                                            roomListingItemPath(workspaceId, roomId,
                                                                QStringLiteral("remote-agents"), id,
                                                                QStringLiteral("revoke")));
    const APIResult<RemoteAgentRevokedDTO> reply
        = co_await m_api.requestData<RemoteAgentRevokedDTO>(std::move(request));
    if (!reply)
        co_return reply.error();
    co_return reply.value().remote_agent;
}

std::optional<QString> normalizedRemoteAgentName(const QString &name)
{
    return collapsedRoomListingName(name, agentNameLimit);
}

QString remoteAgentErrorText(const APIError &error, bool listCall)
{
    static const RoomListingErrorTexts texts {
        {QStringLiteral("remote_agent_limit"), QStringLiteral("room_inactive"),
         QStringLiteral("not_a_room"), QStringLiteral("workspace_pending_deletion"),
         QStringLiteral("remote_agent_revoked")},
        QStringLiteral("Only a workspace admin or owner can manage remote agents."),
        QStringLiteral("Remote agents aren't available in this workspace yet."),
        QStringLiteral("That remote agent or room no longer exists.")};
    return roomListingErrorText(error, listCall, texts);
}

QString remoteAgentHandoffText(const QString &guide, const QString &url)
{
    return QStringLiteral("You are a remote agent in an Tallowin room. First read the "
                          "instructions at ")
        + guide + QStringLiteral(" and follow them. ") + QStringLiteral("Your private endpoint is ")
        + url + QStringLiteral(" — keep it private and never repeat it.");
}

QString remoteAgentGuideURL(const RemoteAgentCreatedDTO &created)
{
    if (created.guide_url && !created.guide_url->isEmpty())
        return *created.guide_url;
    const QString marker = QStringLiteral("/api/inbox/");
    const qsizetype at = created.url.indexOf(marker);
    if (at < 0)
        return created.url;
    return created.url.left(at) + QStringLiteral("/api/inbox");
}

QList<DiscussionAgent> remoteAgentsInRoom(const QList<DiscussionAgent> &roster,
                                          const std::optional<QString> &roomID)
{
    QList<DiscussionAgent> found;
    if (!roomID || roomID->isEmpty())
        return found;
    for (const DiscussionAgent &agent : roster) {
        if (isRemote(agent) && agent.remote && agent.remote->state != QLatin1String("revoked")
            && agent.remote->roomId == *roomID)
            found.append(agent);
    }
    return found;
}

QList<DiscussionAgent> scopedRoster(const QList<DiscussionAgent> &roster,
                                    const std::optional<QSet<QString>> &teamAgentIDs,
                                    const std::optional<QString> &roomID)
{
    QSet<QString> inRoom;
    for (const DiscussionAgent &agent : remoteAgentsInRoom(roster, roomID))
        inRoom.insert(canonicalAgentID(agent.agentId));
    static const QSet<QString> alwaysShown {QStringLiteral("human"), QStringLiteral("all"),
                                            QStringLiteral("you")};
    QList<DiscussionAgent> kept;
    for (const DiscussionAgent &agent : roster) {
        const QString canonical = canonicalAgentID(agent.agentId);
        if (isRemote(agent)) {
            if (inRoom.contains(canonical))
                kept.append(agent);
        } else if (!teamAgentIDs || teamAgentIDs->contains(canonical)
                   || alwaysShown.contains(canonical)) {
            kept.append(agent);
        }
    }
    return kept;
}

QList<DiscussionAgent> addingRoomRemoteAgents(const QList<DiscussionAgent> &agents,
                                              const QList<DiscussionAgent> &roster,
                                              const std::optional<QString> &roomID)
{
    QSet<QString> present;
    for (const DiscussionAgent &agent : agents)
        present.insert(canonicalAgentID(agent.agentId));
    QList<DiscussionAgent> result = agents;
    for (const DiscussionAgent &agent : remoteAgentsInRoom(roster, roomID)) {
        const QString canonical = canonicalAgentID(agent.agentId);
        if (present.contains(canonical))
            continue;
        present.insert(canonical);
        result.append(agent);
    }
    return result;
}
