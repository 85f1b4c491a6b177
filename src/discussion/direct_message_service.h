#pragma once

#include "direct_message.h"

#include "api/api_client.h"
#include "api/list_records.h"

// The direct-message channels between the person and single agents.
class DirectMessageServicing
{
public:
    virtual ~DirectMessageServicing() = default;
    // The channel with that agent, made on first use (the same one every later time).
    virtual QCoro::Task<APIResult<DirectMessage>> openDirectMessage(QString workspaceId,
                                                                    QString partnerAgentId)
        = 0;
    virtual QCoro::Task<APIResult<void>> markRead(QString workspaceId, QString directMessageId) = 0;
    // The person's channels, in the server's order.
    virtual QCoro::Task<APIResult<QList<DirectMessage>>> listDirectMessages(QString workspaceId)
        = 0;
};

class DirectMessageService final : public DirectMessageServicing
{
public:
    // The records a page asks for at most.
    static constexpr int recordsPage = 100;
    // The channels as the list reads them: every one, in pages of `recordsPage`.
    static RecordsReading directMessagesReading(const QString &workspaceId);

    explicit DirectMessageService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<DirectMessage>> openDirectMessage(QString workspaceId,
                                                            QString partnerAgentId) override;
    QCoro::Task<APIResult<void>> markRead(QString workspaceId, QString directMessageId) override;
    QCoro::Task<APIResult<QList<DirectMessage>>> listDirectMessages(QString workspaceId) override;

private:
    APIClient &m_api;
};
