#pragma once

#include "discussion_agent.h"

#include "api/api_client.h"
#include "api/api_envelope.h"

// The discussion REST calls the roster needs.
class DiscussionServicing
{
public:
    virtual ~DiscussionServicing() = default;
    // The workspace's agents, in the server's order.
    virtual QCoro::Task<APIResult<QList<DiscussionAgent>>> listAgents(QString workspaceId) = 0;
    virtual QCoro::Task<APIResult<WorkspaceDTO>> fetchWorkspace(QString workspaceId) = 0;
    // Sets the default coordinator; none clears it (sent as JSON null).
    virtual QCoro::Task<APIResult<WorkspaceDTO>>
    setWorkspaceCoordinator(QString workspaceId, std::optional<QString> agentId) = 0;
};

class DiscussionService final : public DiscussionServicing
{
public:
    explicit DiscussionService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<QList<DiscussionAgent>>> listAgents(QString workspaceId) override;
    QCoro::Task<APIResult<WorkspaceDTO>> fetchWorkspace(QString workspaceId) override;
    QCoro::Task<APIResult<WorkspaceDTO>>
    setWorkspaceCoordinator(QString workspaceId, std::optional<QString> agentId) override;

private:
    APIClient &m_api;
};
