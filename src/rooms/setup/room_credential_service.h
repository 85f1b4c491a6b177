#pragma once

#include "api/api_client.h"
#include "api/api_error.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// One incoming webhook of a room as the server lists it: never with its URL.
struct IncomingWebhookDTO
{
    QString id;
    QString room_id;
    QString name;
    QString state; // "revoked" for a stopped one; anything else is live
    std::optional<QString> revoked_reason;
    QString created_at;
    std::optional<QString> rotated_at;
    std::optional<QString> revoked_at;
    std::optional<QString> last_accepted_at;
    qint64 accepted_count = 0;
    qint64 rejected_count = 0;

    bool operator==(const IncomingWebhookDTO &) const = default;
    static std::optional<IncomingWebhookDTO> fromJson(const QJsonValue &value);
};

// The reply to a creation or a rotation: the webhook and its secret URL, which no other reply
// carries.
struct IncomingWebhookCreatedDTO
{
    IncomingWebhookDTO webhook;
    QString url;

    bool operator==(const IncomingWebhookCreatedDTO &) const = default;
    static std::optional<IncomingWebhookCreatedDTO> fromJson(const QJsonValue &value);
};

struct IncomingWebhookRevokedDTO
{
    IncomingWebhookDTO webhook;

    bool operator==(const IncomingWebhookRevokedDTO &) const = default;
    static std::optional<IncomingWebhookRevokedDTO> fromJson(const QJsonValue &value);
};

// A room's incoming webhooks on the server: list, create, give a new URL, revoke. Every failure
// is the API client's APIError, unchanged.
class IncomingWebhookServicing
{
public:
    virtual ~IncomingWebhookServicing() = default;
    virtual QCoro::Task<APIResult<QList<IncomingWebhookDTO>>> list(QString workspaceId,
                                                                   QString roomId)
        = 0;
    virtual QCoro::Task<APIResult<IncomingWebhookCreatedDTO>> create(QString workspaceId,
                                                                     QString roomId, QString name)
        = 0;
    virtual QCoro::Task<APIResult<IncomingWebhookCreatedDTO>>
    rotate(QString workspaceId, QString roomId, QString webhookId) = 0;
    virtual QCoro::Task<APIResult<IncomingWebhookDTO>> revoke(QString workspaceId, QString roomId,
                                                              QString webhookId)
        = 0;
};

// Over the API client: JSON requests under "/api/workspaces/<ws>/work-packages/<room>/webhooks",
// one token renewal allowed. Every id is one percent-encoded path segment.
class IncomingWebhookService final : public IncomingWebhookServicing
{
public:
    explicit IncomingWebhookService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<QList<IncomingWebhookDTO>>> list(QString workspaceId,
                                                           QString roomId) override;
    QCoro::Task<APIResult<IncomingWebhookCreatedDTO>> create(QString workspaceId, QString roomId,
                                                             QString name) override;
    QCoro::Task<APIResult<IncomingWebhookCreatedDTO>> rotate(QString workspaceId, QString roomId,
                                                             QString webhookId) override;
    QCoro::Task<APIResult<IncomingWebhookDTO>> revoke(QString workspaceId, QString roomId,
                                                      QString webhookId) override;

private:
    APIClient &m_api;
};

// The name split at whitespace (line breaks included), empty pieces dropped, joined with single
// spaces; none when that is empty or longer than 80 user-perceived characters.
std::optional<QString> collapsedWhitespace(const QString &name);

// What the person reads for a failed webhook call; `listCall` is true only for the listing,
// whose 404 says the workspace has no webhooks yet.
QString incomingWebhookErrorText(const APIError &error, bool listCall);
