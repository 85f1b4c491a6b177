/*
 * Reads direct-message channels from JSON, finds the agent in them, and passes on requests to open
 * one.
 */
#include "direct_message.h"

#include "foundation/json_decoding.h"

std::optional<QString> DirectMessage::partnerAgentId() const
{
    static const QString prefix = QStringLiteral("agent:");
    // The first match wins: "user:1", "agent:a7", "agent:b2" gives "a7". Without an agent
    // participant there is no value.
    for (const QString &participant : participantIds) {
        if (participant.startsWith(prefix))
            return participant.mid(prefix.size());
    }
    return std::nullopt;
}

std::optional<DirectMessage> DirectMessage::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    DirectMessage channel;
    channel.id = json.required<QString>(QLatin1String("id"));
    channel.workspaceId = json.required<QString>(QLatin1String("workspace_id"));
    channel.name = json.required<QString>(QLatin1String("name"));
    channel.coordinatorAgentId = json.optional<QString>(QLatin1String("coordinator_agent_id"));
    channel.purpose = json.optional<QString>(QLatin1String("purpose"));
    channel.participantIds = json.required<QList<QString>>(QLatin1String("participant_ids"));
    channel.unreadCount = json.required<qint64>(QLatin1String("unread_count"));
    channel.createdAt = json.required<QString>(QLatin1String("created_at"));
    channel.updatedAt = json.required<QString>(QLatin1String("updated_at"));
    return json.finish(std::move(channel));
}

void DirectMessageOpener::setRequest(std::optional<Request> request)
{
    // An equal request sends no signal, so asking for the same agent twice in a row needs a new
    // sequence number.
    if (m_request == request)
        return;
    // Stored before the signal, because listeners read request() from their handler and may clear
    // it there, which signals again.
    m_request = std::move(request);
    Q_EMIT requestChanged();
}
