#pragma once

#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"

#include <QString>

#include <memory>

class APIClient;
class LeaseRenewal;
class WorkspaceRosterStore;

// The live graph of one workspace: built when the workspace is selected while signed in,
// dropped whole on a switch or at sign-out. So far it holds the coordinator directory and the
// coordinator dispatch monitor, and runs the lease keeper for the workspace while it lives.
// Main thread.
class WorkspaceGraph final
{
public:
    WorkspaceGraph(QString workspaceId, APIClient &api, WorkspaceRosterStore &roster,
                   const TallowinKit::Clock &clock,
                   CoordinatorDirectoryCollaborators collaborators = {},
                   LeaseRenewal *leaseRenewal = nullptr);
    ~WorkspaceGraph();

    const QString &workspaceId() const { return m_workspaceId; }
    CoordinatorDirectory &directory() { return *m_directory; }
    // Built with the workspace's constants; its ladder lines go to the dispatch log.
    CoordinatorDispatchMonitor &dispatchMonitor() { return *m_dispatchMonitor; }

    // The directory's callbacks over the cloud client and the roster store: a failed agents or
    // discussions list arrives as an empty list, the room list is not built yet, and the
    // workspace coordinator is the roster store's value.
    static CoordinatorDirectory::Callbacks directoryCallbacks(APIClient &api,
                                                              WorkspaceRosterStore &roster);

private:
    const QString m_workspaceId;
    std::unique_ptr<CoordinatorDirectory> m_directory;
    std::unique_ptr<CoordinatorDispatchMonitor> m_dispatchMonitor;
    LeaseRenewal *m_leaseRenewal = nullptr;
};
