/*
 * Keeps a roster store and a realtime wake client on the workspace the program is in. The roster
 * is made once and restarted when its workspace changes, while bind() replaces the wake client at
 * each change. Both the client's wake callback and the return of the network end in
 * m_center.wakeAll(), which wakes whatever waits there.
 */
#include "workspace_realtime.h"

#include "api/api_client.h"
#include "api/token_providing.h"
#include "realtime/workspace_roster_store.h"
#include "shell_logging.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WorkspaceRealtime::WorkspaceRealtime(
    QUrl baseURL, APIClient &api, TokenProviding &tokens, std::function<bool()> wakeEnabled,
    TallowinKit::Sleeper &sleeper, TallowinKit::Clock &clock, AgentWakeRegistry &wakeRegistry,
    AgentBusyRegistry &busyRegistry, Required<LocalHostPresence()> localPresence,
    ManagedCoordinatorName &managedCoordinatorName, Required<bool(const QString &)> isProviderKind,
    RoomCoordinatorOverrides &roomOverrides, QObject *parent)
    : QObject(parent)
    , m_baseURL(std::move(baseURL))
    , m_api(api)
    , m_tokens(tokens)
    , m_wakeEnabled(std::move(wakeEnabled))
    , m_sleeper(sleeper)
    , m_clock(clock)
{
    RosterCollaborators collaborators {.wakeRegistry = wakeRegistry,
                                       .busyRegistry = busyRegistry,
                                       .roomOverrides = roomOverrides,
                                       .managedCoordinatorName = managedCoordinatorName,
                                       .localPresence = std::move(localPresence),
                                       .isProviderKind = std::move(isProviderKind)};
    m_roster = std::make_unique<WorkspaceRosterStore>(m_sleeper, m_clock, std::move(collaborators));
}

WorkspaceRealtime::~WorkspaceRealtime()
{
    // The client goes first because its callback captures this object and it holds a pointer to
    // m_lastStatus.
    m_wakeClient.reset();
    m_roster.reset();
}

void WorkspaceRealtime::followWorkspace(std::optional<QString> workspaceId)
{
    // Asking for the workspace the roster already follows does nothing, so bind() can call this
    // after an earlier followWorkspace() without restarting it.
    if (workspaceId != m_roster->workspaceId())
        m_roster->start(std::move(workspaceId), m_api);
}

void WorkspaceRealtime::bind(std::optional<QString> workspaceId)
{
    if (workspaceId == m_workspaceId)
        return;
    m_workspaceId = workspaceId;
    // The old client is destroyed before the new one is made, so two never share m_lastStatus.
    // Binding to none stops here: the client is gone, but the roster stays on its last workspace.
    m_wakeClient.reset();
    if (!workspaceId)
        return;
    followWorkspace(workspaceId);
    qCInfo(lcShell) << "[realtime] binding workspace" << *workspaceId;
    m_wakeClient = std::make_unique<RealtimeWakeClient>(
        m_baseURL, *workspaceId, m_tokens, m_wakeEnabled, [this] { m_center.wakeAll(); }, m_sleeper,
        m_clock, &m_lastStatus);
    m_wakeClient->start();
}

void WorkspaceRealtime::refreshRoster()
{
    m_roster->refresh(true);
}

void WorkspaceRealtime::restoreAfterNetworkReturn()
{
    // There is no client while nothing is bound, yet the waiters are woken in either case.
    if (m_wakeClient)
        m_wakeClient->restart();
    m_center.wakeAll();
}
