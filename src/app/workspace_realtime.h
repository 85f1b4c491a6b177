#pragma once

#include "foundation/hook.h"
#include "realtime/local_host_presence.h"
#include "realtime/realtime_wake_center.h"
#include "realtime/realtime_wake_client.h"
#include "tallowin_kit/clock.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AgentBusyRegistry;
class AgentWakeRegistry;
class APIClient;
class ManagedCoordinatorName;
class RoomCoordinatorOverrides;
class TokenProviding;
class WorkspaceRosterStore;

// The realtime layer of the bootstrapped workspace: one wake socket fanned out through the wake
// centre, and the shared roster store settling the wake and busy registries. The roster follows
// the selected workspace from the moment it is selected (`followWorkspace`), so the agents show
// with the rooms and the Lobby rather than once the bootstrap reaches the socket; `bind` replaces
// the wake socket for another workspace (and the roster, when it follows another), or stops the
// socket for none. Main thread.
class WorkspaceRealtime final : public QObject
{
    Q_OBJECT
public:
    WorkspaceRealtime(QUrl baseURL, APIClient &api, TokenProviding &tokens,
                      std::function<bool()> wakeEnabled, TallowinKit::Sleeper &sleeper,
                      TallowinKit::Clock &clock, AgentWakeRegistry &wakeRegistry,
                      AgentBusyRegistry &busyRegistry, Required<LocalHostPresence()> localPresence,
                      ManagedCoordinatorName &managedCoordinatorName,
                      Required<bool(const QString &kind)> isProviderKind,
                      RoomCoordinatorOverrides &roomOverrides, QObject *parent = nullptr);
    ~WorkspaceRealtime() override;

    // The roster reads the workspace (restarted for another, stopped for none); the same
    // workspace again keeps it.
    void followWorkspace(std::optional<QString> workspaceId);
    // Rebinds to a workspace (a new wake client, the roster following it) or stops the wake
    // client for none. The same workspace again keeps what runs.
    void bind(std::optional<QString> workspaceId);
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }

    // Re-reads the roster with the coordinator forced (after a wake or a network return).
    void refreshRoster();
    // The network came back: a running wake socket reconnects at once, every subscriber pulls.
    void restoreAfterNetworkReturn();

    RealtimeWakeCenter &wakeCenter() { return m_center; }
    WorkspaceRosterStore &roster() { return *m_roster; }
    RealtimeWakeClient *wakeClient() const { return m_wakeClient.get(); }
    const RealtimeWakeClient::LastStatus &lastWakeStatus() const { return m_lastStatus; }

private:
    const QUrl m_baseURL;
    APIClient &m_api;
    TokenProviding &m_tokens;
    const std::function<bool()> m_wakeEnabled;
    TallowinKit::Sleeper &m_sleeper;
    TallowinKit::Clock &m_clock;
    RealtimeWakeCenter m_center;
    RealtimeWakeClient::LastStatus m_lastStatus;
    std::unique_ptr<WorkspaceRosterStore> m_roster;
    std::optional<QString> m_workspaceId;
    std::unique_ptr<RealtimeWakeClient> m_wakeClient;
};
