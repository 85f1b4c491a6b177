/*
 * Keeps a locked copy of the selected workspace's id in step with the session, and builds the
 * services that read it. The engine's lambda shares ownership of the mirror, so copies of the
 * engine running on workers can still read it.
 */
#include "installer_services.h"

#include "api/workspace_session.h"

#include <QDateTime>

std::optional<QString> SelectedWorkspaceMirror::id() const
{
    const QMutexLocker locker(&m_lock);
    return m_value;
}

void SelectedWorkspaceMirror::set(std::optional<QString> id)
{
    const QMutexLocker locker(&m_lock);
    m_value = std::move(id);
}

namespace {

std::optional<QString> selectedIdOf(const WorkspaceSession &workspace)
{
    const std::optional<WorkspaceDTO> &selected = workspace.selected();
    return selected ? std::optional<QString>(selected->id) : std::nullopt;
}

std::shared_ptr<SelectedWorkspaceMirror> mirrorOf(WorkspaceSession &workspace)
{
    auto mirror = std::make_shared<SelectedWorkspaceMirror>();
    // Filled before connecting, because the signal reports only later changes: a workspace
    // selected already would otherwise read as none until the next switch.
    mirror->set(selectedIdOf(workspace));
    // The session is the connection's context: the mirror is shared, so it outlives neither.
    QObject::connect(&workspace, &WorkspaceSession::selectedChanged, &workspace,
                     [mirror, session = &workspace] { mirror->set(selectedIdOf(*session)); });
    return mirror;
}

} // namespace

// The mirror and the deployment must be declared before the engine, whose initialiser reads both.
InstallerServices::InstallerServices(const ApplicationInfo &info, WorkspaceSession &workspace,
                                     std::optional<QString> keychainGroup)
    : selectedWorkspace(mirrorOf(workspace))
    , helperDeployment(HelperLocations::forRunningProgram(info), std::move(keychainGroup))
    , engine(OnboardingLiveInstallerEngine::makeDefault(
          helperDeployment, [mirror = selectedWorkspace] { return mirror->id(); },
          &QDateTime::currentDateTimeUtc))
{ }
