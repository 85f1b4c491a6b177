#pragma once

#include "api/api_client.h"
#include "api/api_error.h"

#include <QCoroTask>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What tells one kind of a room's named credentials from another (incoming webhooks, remote
// agents): where they live under the room, the keys their records are read by, the rule for their
// names and what their failures read as. Each is listed, created, given a new URL and revoked the
// same way; the URL a creation or rotation returns is in no other reply.
struct RoomCredentialKind
{
    QString collection; // the path segment under the room: "webhooks", "remote-agents"
    QLatin1String recordKey; // the record's key in the reply to a change
    QLatin1String lastActiveKey; // when the credential was last used
    bool namesAnAgent = false; // each record names the roster agent it is
    bool guided = false; // a creation or rotation may say where the outside app's instructions are
    int nameLimit = 0; // in user-perceived characters
    QStringList passedThrough; // server codes whose own message the person reads
    QString forbidden;
    QString listingNotFound; // a 404 on the listing: the workspace has none of these yet
    QString itemNotFound;

    static const RoomCredentialKind &incomingWebhooks();
    static const RoomCredentialKind &remoteAgents();

    // The name split at whitespace (line breaks included), empty pieces dropped, joined with
    // single spaces; none when that is empty or longer than `nameLimit`.
    std::optional<QString> tidiedName(const QString &name) const;
    // What the person reads for a failed call; `listCall` is true only for the listing.
    QString errorText(const APIError &error, bool listCall) const;
};

// One credential of a room as the server lists it: never with its URL.
struct RoomCredentialDTO
{
    QString id;
    QString room_id;
    std::optional<QString> agent_id; // the roster agent a remote agent is; none for a webhook
    QString name;
    QString state; // "revoked" for a stopped one; anything else is live
    std::optional<QString> revoked_reason;
    QString created_at;
    std::optional<QString> rotated_at;
    std::optional<QString> revoked_at;
    std::optional<QString> last_active_at; // a webhook's last card, a remote agent's last check-in
    qint64 accepted_count = 0;
    qint64 rejected_count = 0;

    bool operator==(const RoomCredentialDTO &) const = default;
    static std::optional<RoomCredentialDTO> fromJson(const QJsonValue &value,
                                                     const RoomCredentialKind &kind);
};

// The reply to a creation or a rotation: the record, its URL (which no other reply carries) and,
// for a guided kind, sometimes where its instructions are.
struct RoomCredentialCreatedDTO
{
    RoomCredentialDTO credential;
    QString url;
    std::optional<QString> guide_url;

    bool operator==(const RoomCredentialCreatedDTO &) const = default;
    static std::optional<RoomCredentialCreatedDTO> fromJson(const QJsonValue &value,
                                                            const RoomCredentialKind &kind);
};

// A room's credentials of one kind on the server, over the API client: JSON requests under
// "/api/workspaces/<ws>/work-packages/<room>/<collection>", one token renewal allowed. Every id
// is one percent-encoded path segment; every failure is the API client's APIError, unchanged.
// A reply is read without the service (the kinds are the program's own), so a call may outlive
// the sheet that owned it.
class RoomCredentialService
{
public:
    RoomCredentialService(APIClient &api, const RoomCredentialKind &kind)
        : m_api(api)
        , m_kind(kind)
    { }

    const RoomCredentialKind &kind() const { return m_kind; }

    QCoro::Task<APIResult<QList<RoomCredentialDTO>>> list(QString workspaceId, QString roomId);
    QCoro::Task<APIResult<RoomCredentialCreatedDTO>> create(QString workspaceId, QString roomId,
                                                            QString name);
    QCoro::Task<APIResult<RoomCredentialCreatedDTO>> rotate(QString workspaceId, QString roomId,
                                                            QString id);
    QCoro::Task<APIResult<RoomCredentialDTO>> revoke(QString workspaceId, QString roomId,
                                                     QString id);

private:
    APIClient &m_api;
    const RoomCredentialKind &m_kind;
};

// The prompt the person pastes into the outside app a remote agent is.
QString remoteAgentHandoffText(const QString &guide, const QString &url);

// Where the outside app's instructions are: the reply's guide when it gives one, else the URL up
// to its "/api/inbox/" followed by "/api/inbox", else the URL itself.
QString remoteAgentGuideURL(const RoomCredentialCreatedDTO &created);
