#include "agents/terminal/terminal_workspace_model.h"

#include "foundation/agent_id.h"

#include <QUuid>

namespace {

// "<prefix>" and the first 8 characters of a new UUID in upper case.
QString newWorkspaceModelId(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

} // namespace

TerminalWorkspaceModel::TerminalWorkspaceModel(std::optional<QString> cwd,
                                               TerminalRegistry &registry,
                                               TerminalRuntimeServices services, QObject *parent)
    : QObject(parent)
    , m_cwd(std::move(cwd))
    , m_services(std::move(services))
{
    registry.registerWorkspace(this);
}

TerminalWorkspaceModel::~TerminalWorkspaceModel() = default;

void TerminalWorkspaceModel::openShellTabIfEmpty()
{
    if (!m_dock.tabs.isEmpty())
        return;
    TerminalRuntime *shell = launchShell();
    TerminalTab tab;
    tab.id = newWorkspaceModelId(QStringLiteral("tab_"));
    tab.name = QStringLiteral("Shell");
    tab.panes = {TerminalPane {shell->id(), std::nullopt,
                               TerminalProfiles::displayName(TerminalProfile::Shell)}};
    m_dock.tabs.append(tab);
    m_dock.selectedTabID = tab.id;
    m_focusedPaneID = shell->id();
    Q_EMIT dockChanged();
    if (onChange)
        onChange(m_dock);
}

TerminalRuntime *TerminalWorkspaceModel::launchShell()
{
    const QString paneId = newWorkspaceModelId(QStringLiteral("pane_"));
    auto *runtime = new TerminalRuntime(paneId, TerminalProfile::Shell, std::nullopt,
                                        TerminalCliBehaviour::forProfile(TerminalProfile::Shell),
                                        m_services, this);
    runtime->setCwd(m_cwd);
    m_runtimes.insert(paneId, runtime);
    return runtime;
}

QList<TerminalRuntime *> TerminalWorkspaceModel::runtimesForAgent(const QString &agentId) const
{
    QList<TerminalRuntime *> out;
    const QString wanted = canonicalAgentID(agentId);
    for (TerminalRuntime *runtime : m_runtimes) {
        const auto id = runtime->agentID();
        if (runtime->profile() != TerminalProfile::Shell && id && canonicalAgentID(*id) == wanted)
            out.append(runtime);
    }
    return out;
}

int TerminalWorkspaceModel::clearAttention(const QString &agentId)
{
    int cleared = 0;
    for (TerminalRuntime *runtime : runtimesForAgent(agentId)) {
        if (runtime->needsAttention()) {
            runtime->setNeedsAttention(false, runtime->attentionSource());
            ++cleared;
        }
    }
    return cleared;
}
