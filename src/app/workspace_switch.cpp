// Switching workspaces, deep-link targets and which AI tools hold a workspace credential.
#include "api/credentials/credential_broker.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/credential_presence.h"
#include "app/status/deep_link_route.h"

#include <QPointer>

void AppContext::followCredentialPresence()
{
    // A copy of the broker: the reads run on pool threads.
    m_credentialPresence
        = std::make_unique<CredentialPresence>([broker = *m_credentials](const QString &workspace) {
              QSet<ClientID> present;
              for (const ClientID client : allClientIDs) {
                  const CredentialLoad stored
                      = broker.load(CredentialBroker::account(workspace, clientIDText(client)));
                  if (std::holds_alternative<WorkspaceCredential>(stored))
                      present.insert(client);
              }
              return present;
          });
    built(QStringLiteral("CredentialPresence"));
    connect(m_workspace.get(), &WorkspaceSession::selectedChanged, this, [this] {
        if (const std::optional<QString> selected = selectedWorkspaceId())
            m_credentialPresence->refresh(*selected);
    });
    if (const std::optional<QString> selected = selectedWorkspaceId())
        m_credentialPresence->refresh(*selected);
}

bool AppContext::hasWorkspaceCredential(ClientID client) const
{
    return m_credentialPresence->has(selectedWorkspaceId(), client);
}

QCoro::Task<> AppContext::switchWorkspace(QString workspaceId)
{
    if (selectedWorkspaceId() == workspaceId)
        co_return;
    const QList<WorkspaceDTO> loaded = m_workspace->workspaces();
    for (const WorkspaceDTO &workspace : loaded) {
        if (workspace.id == workspaceId) {
            m_workspace->select(workspace);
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
