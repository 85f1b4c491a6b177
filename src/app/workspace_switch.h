#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class WorkspaceSession;
struct DeepLinkRoute;

// Switching to another loaded workspace, and following a link into a workspace. Main thread.
class WorkspaceSwitch final
{
public:
    // `refresh` refreshes the selected workspace, which bootstraps it (required).
    WorkspaceSwitch(WorkspaceSession &workspaces, std::function<QCoro::Task<>()> refresh);

    // Selects another of the loaded workspaces and refreshes it; the selected one, or an id not
    // loaded, changes nothing.
    QCoro::Task<> switchTo(QString workspaceId);
    // A link to an object or task switches to its workspace; the object to centre the graph on
    // for an object's link (the windows show it). Workspace and artifact links are left to the
    // caller.
    QCoro::Task<std::optional<QString>> openDeepLinkTarget(DeepLinkRoute target);

private:
    WorkspaceSession &m_workspaces;
    std::function<QCoro::Task<>()> m_refresh;
};
