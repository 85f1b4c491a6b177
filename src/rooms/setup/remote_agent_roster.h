#pragma once

#include "api/api_client.h"
#include "api/api_error.h"
#include "discussion/discussion_agent.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// One remote agent of a room as the server lists it: never with its URL.
struct RemoteAgentDTO
{
    QString id;
    QString room_id;
    QString agent_id;
    QString name;
    QString state; // "revoked" for a stopped one; anything else is live
    std::optional<QString> revoked_reason;
    QString created_at;
    std::optional<QString> rotated_at;
    std::optional<QString> revoked_at;
    std::optional<QString> last_checked_in_at;
    qint64 accepted_count = 0;
    qint64 rejected_count = 0;

    bool operator==(const RemoteAgentDTO &) const = default;
    static std::optional<RemoteAgentDTO> fromJson(const QJsonValue &value);
};

// The reply to a creation or a rotation: the record, its private endpoint (which no other reply
// carries) and, sometimes, where its instructions are.
struct RemoteAgentCreatedDTO
{
    RemoteAgentDTO remote_agent;
    QString url;
    std::optional<QString> guide_url;

    bool operator==(const RemoteAgentCreatedDTO &) const = default;
    static std::optional<RemoteAgentCreatedDTO> fromJson(const QJsonValue &value);
};

struct RemoteAgentRevokedDTO
{
    RemoteAgentDTO remote_agent;

    bool operator==(const RemoteAgentRevokedDTO &) const = default;
    static std::optional<RemoteAgentRevokedDTO> fromJson(const QJsonValue &value);
};

// A room's remote agents on the server: list, create, give a new URL, revoke. Every failure is
// the API client's APIError, unchanged.
class RemoteAgentServicing
{
public:
    virtual ~RemoteAgentServicing() = default;
    virtual QCoro::Task<APIResult<QList<RemoteAgentDTO>>> list(QString workspaceId, QString roomId)
        = 0;
    virtual QCoro::Task<APIResult<RemoteAgentCreatedDTO>> create(QString workspaceId,
                                                                 QString roomId, QString name)
        = 0;
    virtual QCoro::Task<APIResult<RemoteAgentCreatedDTO>> rotate(QString workspaceId,
                                                                 QString roomId, QString id)
        = 0;
    virtual QCoro::Task<APIResult<RemoteAgentDTO>> revoke(QString workspaceId, QString roomId,
                                                          QString id)
        = 0;
};

// Over the API client: JSON requests under
// "/api/workspaces/<ws>/work-packages/<room>/remote-agents", one token renewal allowed. Every id
// is one percent-encoded path segment.
class RemoteAgentService final : public RemoteAgentServicing
{
public:
    explicit RemoteAgentService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<QList<RemoteAgentDTO>>> list(QString workspaceId,
                                                       QString roomId) override;
    QCoro::Task<APIResult<RemoteAgentCreatedDTO>> create(QString workspaceId, QString roomId,
                                                         QString name) override;
    QCoro::Task<APIResult<RemoteAgentCreatedDTO>> rotate(QString workspaceId, QString roomId,
                                                         QString id) override;
    QCoro::Task<APIResult<RemoteAgentDTO>> revoke(QString workspaceId, QString roomId,
                                                  QString id) override;

private:
    APIClient &m_api;
};

// The name split at whitespace, empty pieces dropped, joined with single spaces; none when that
// is empty or longer than 60 user-perceived characters.
std::optional<QString> normalizedRemoteAgentName(const QString &name);

// What the person reads for a failed remote-agent call; `listCall` is true only for the listing,
// whose 404 says the workspace has no remote agents yet.
QString remoteAgentErrorText(const APIError &error, bool listCall);

// The prompt the person pastes into the outside app.
QString remoteAgentHandoffText(const QString &guide, const QString &url);

// Where the outside app's instructions are: the reply's guide when it gives one, else the URL up
// to its "/api/inbox/" followed by "/api/inbox", else the URL itself.
QString remoteAgentGuideURL(const RemoteAgentCreatedDTO &created);

// The live remote agents of one room, in roster order; none without a room.
QList<DiscussionAgent> remoteAgentsInRoom(const QList<DiscussionAgent> &roster,
                                          const std::optional<QString> &roomID);

// The roster as a room's conversation shows it: remote agents only in their own room; with a
// team set, only its members and the "human", "all" and "you" rows besides.
QList<DiscussionAgent> scopedRoster(const QList<DiscussionAgent> &roster,
                                    const std::optional<QSet<QString>> &teamAgentIDs,
                                    const std::optional<QString> &roomID);

// `agents` with the room's remote agents it lacks (by canonical id) appended in roster order.
QList<DiscussionAgent> addingRoomRemoteAgents(const QList<DiscussionAgent> &agents,
                                              const QList<DiscussionAgent> &roster,
                                              const std::optional<QString> &roomID);
