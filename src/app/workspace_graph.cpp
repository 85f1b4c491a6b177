#include "workspace_graph.h"

#include "api/api_client.h"
#include "coordination/delivery/lease_renewal.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_thread_service.h"
#include "realtime/workspace_roster_store.h"
#include "shell_logging.h"

#include <QPointer>

WorkspaceGraph::WorkspaceGraph(QString workspaceId, APIClient &api, WorkspaceRosterStore &roster,
                               const TallowinKit::Clock &clock,
                               CoordinatorDirectoryCollaborators collaborators,
                               LeaseRenewal *leaseRenewal)
    : m_workspaceId(std::move(workspaceId))
    , m_directory(std::make_unique<CoordinatorDirectory>(
          m_workspaceId, directoryCallbacks(api, roster), clock, collaborators))
    , m_dispatchMonitor(std::make_unique<CoordinatorDispatchMonitor>())
    , m_leaseRenewal(leaseRenewal)
{
    qCInfo(lcShell) << "[coordinator] directory and dispatch monitor built for workspace"
                    << m_workspaceId;
    if (m_leaseRenewal)
        m_leaseRenewal->start(api, m_workspaceId);
}

WorkspaceGraph::~WorkspaceGraph()
{
    if (m_leaseRenewal && m_leaseRenewal->workspaceID() == m_workspaceId)
        m_leaseRenewal->stop();
    qCInfo(lcShell) << "[coordinator] directory and dispatch monitor dropped for workspace"
                    << m_workspaceId;
}

CoordinatorDirectory::Callbacks WorkspaceGraph::directoryCallbacks(APIClient &api,
                                                                   WorkspaceRosterStore &roster)
{
    auto agents = std::make_shared<DiscussionService>(api);
    auto discussions = std::make_shared<DiscussionThreadService>(api);
    QPointer<WorkspaceRosterStore> store = &roster;
    CoordinatorDirectory::Callbacks callbacks;
    callbacks.listAgents = [agents](QString workspaceId) -> QCoro::Task<QList<DiscussionAgent>> {
        APIResult<QList<DiscussionAgent>> listed = co_await agents->listAgents(workspaceId);
        if (!listed) {
            qCWarning(lcShell) << "[coordinator] agents list failed:"
                               << listed.error().errorDescription();
            co_return QList<DiscussionAgent>();
        }
        co_return listed.value();
    };
    callbacks.listDiscussions
        = [discussions](QString workspaceId) -> QCoro::Task<QList<Discussion>> {
        APIResult<QList<Discussion>> listed = co_await discussions->listDiscussions(workspaceId);
        if (!listed) {
            qCWarning(lcShell) << "[coordinator] discussions list failed:"
                               << listed.error().errorDescription();
            co_return QList<Discussion>();
        }
        co_return listed.value();
    };
    callbacks.fetchWorkspaceCoordinator = [store]() -> QCoro::Task<WorkspaceCoordinator> {
        co_return store ? store->coordinator() : WorkspaceCoordinator::unknown();
    };
    return callbacks;
}
