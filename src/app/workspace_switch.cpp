// Switching workspaces, deep-link targets and which AI tools hold a workspace credential.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "app/status/deep_link_route.h"

#include <QPointer>

bool AppContext::hasWorkspaceCredential(ClientID client) const
{
    return m_shell->credentialPresence.has(selectedWorkspaceId(), client);
}

QCoro::Task<> AppContext::switchWorkspace(QString workspaceId)
{
    if (selectedWorkspaceId() == workspaceId)
        co_return;
    const QList<WorkspaceDTO> loaded = m_signIn->workspace.workspaces();
    for (const WorkspaceDTO &workspace : loaded) {
        if (workspace.id == workspaceId) {
            m_signIn->workspace.select(workspace);
            co_await refresh();
            co_return;
        }
    }
}

QCoro::Task<> AppContext::openDeepLinkTarget(DeepLinkRoute target)
{
    switch (target.target) {
    case DeepLinkRoute::Target::Object: {
        QPointer<AppContext> self = this;
        co_await switchWorkspace(target.workspaceId);
        if (self)
            setGraphRoot(GraphRootSelection {target.itemId, QString(), QString()});
        co_return;
    }
    case DeepLinkRoute::Target::Task:
        co_await switchWorkspace(target.workspaceId);
        co_return;
    case DeepLinkRoute::Target::Workspace:
    case DeepLinkRoute::Target::Artifact:
        co_return;
    }
}
