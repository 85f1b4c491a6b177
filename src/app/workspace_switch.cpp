/*
 * Changes the selected workspace and awaits its refresh, and turns a link into such a change plus
 * an optional object id for the caller to show.
 */
#include "workspace_switch.h"

#include "api/workspace_session.h"
#include "app/status/deep_link_route.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WorkspaceSwitch::WorkspaceSwitch(WorkspaceSession &workspaces,
                                 std::function<QCoro::Task<>()> refresh)
    : m_workspaces(workspaces)
    , m_refresh(std::move(refresh))
{ }

QCoro::Task<> WorkspaceSwitch::switchTo(QString workspaceId)
{
    const std::optional<WorkspaceDTO> &selected = m_workspaces.selected();
    if (selected && selected->id == workspaceId)
        co_return;
    // A copy, because selecting and refreshing may change the session's list while this loop is
    // still on it.
    const QList<WorkspaceDTO> loaded = m_workspaces.workspaces();
    for (const WorkspaceDTO &workspace : loaded) {
        if (workspace.id == workspaceId) {
            m_workspaces.select(workspace);
            // The copy lives in the coroutine frame, so the function being awaited survives even
            // if this object is destroyed during the refresh.
            const std::function<QCoro::Task<>()> refresh = m_refresh;
            co_await refresh();
            co_return;
        }
    }
}

QCoro::Task<std::optional<QString>> WorkspaceSwitch::openDeepLinkTarget(DeepLinkRoute target)
{
    switch (target.target) {
    case DeepLinkRoute::Target::Object:
        co_await switchTo(target.workspaceId);
        // Returned whether or not switchTo found the workspace, so an id here does not prove that
        // the switch happened.
        co_return std::optional<QString>(target.itemId);
    case DeepLinkRoute::Target::Task:
        co_await switchTo(target.workspaceId);
        co_return std::nullopt;
    case DeepLinkRoute::Target::Workspace:
    case DeepLinkRoute::Target::Artifact:
        co_return std::nullopt;
    }
    co_return std::nullopt;
}
