#pragma once

#include "discussion.h"

#include "api/api_client.h"

// The discussion calls of the discussion model.
class DiscussionThreadServicing
{
public:
    virtual ~DiscussionThreadServicing() = default;
    // The workspace's discussions, in the server's order.
    virtual QCoro::Task<APIResult<QList<Discussion>>> listDiscussions(QString workspaceId) = 0;
};

class DiscussionThreadService final : public DiscussionThreadServicing
{
public:
    explicit DiscussionThreadService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<QList<Discussion>>> listDiscussions(QString workspaceId) override;

private:
    APIClient &m_api;
};
