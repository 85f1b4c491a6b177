#pragma once

#include "discussion.h"

#include "api/api_client.h"
#include "api/list_records.h"

// The workspace's discussion list: list, create, rename, delete, and the reset of every
// discussion and direct-message message.
class DiscussionThreadServicing
{
public:
    virtual ~DiscussionThreadServicing() = default;
    // The workspace's discussions, in the server's order.
    virtual QCoro::Task<APIResult<QList<Discussion>>> listDiscussions(QString workspaceId) = 0;
    // An empty coordinator or purpose is left out of the request.
    virtual QCoro::Task<APIResult<Discussion>>
    createDiscussion(QString workspaceId, QString name, std::optional<QString> coordinatorAgentId,
                     std::optional<QString> purpose)
        = 0;
    virtual QCoro::Task<APIResult<Discussion>> renameDiscussion(QString workspaceId,
                                                                QString discussionId, QString name)
        = 0;
    virtual QCoro::Task<APIResult<void>> deleteDiscussion(QString workspaceId, QString discussionId)
        = 0;
    // How many messages the server cleared. A member who is not the owner gets `forbidden`.
    virtual QCoro::Task<APIResult<qint64>> resetDiscussions(QString workspaceId) = 0;
};

class DiscussionThreadService final : public DiscussionThreadServicing
{
public:
    // The reply of the reset.
    struct Reset
    {
        bool reset = false;
        qint64 cleared = 0;
        static std::optional<Reset> fromJson(const QJsonValue &value);
    };

    // The records a page asks for at most.
    static constexpr int recordsPage = 100;
    // The discussions as the list reads them: every one, in pages of `recordsPage`.
    static RecordsReading discussionsReading(const QString &workspaceId);

    explicit DiscussionThreadService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<QList<Discussion>>> listDiscussions(QString workspaceId) override;
    QCoro::Task<APIResult<Discussion>> createDiscussion(QString workspaceId, QString name,
                                                        std::optional<QString> coordinatorAgentId,
                                                        std::optional<QString> purpose) override;
    QCoro::Task<APIResult<Discussion>> renameDiscussion(QString workspaceId, QString discussionId,
                                                        QString name) override;
    QCoro::Task<APIResult<void>> deleteDiscussion(QString workspaceId,
                                                  QString discussionId) override;
    QCoro::Task<APIResult<qint64>> resetDiscussions(QString workspaceId) override;

private:
    APIClient &m_api;
};
