#pragma once

#include "agents/adapters/coding_tools.h"
#include "api/api_envelope.h"
#include "app/settings/developer_tools_rule.h"
#include "app/settings/settings_store.h"
#include "foundation/application_info.h"
#include "foundation/hook.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/single_flight.h"
#include "foundation/user_defaults.h"
#include "shell_notifications.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ProgramRoomWatchContext;
class RoomWatchContext;
class AgentDeliveryService;
class CloudflareStatusStore;
class CollectionsService;
class SystemModelOneShot;
class TerminalConsoleVisibility;
class WorkspaceGraph;
class WorkspaceRealtime;
struct AgentControlServices;
struct AppUseCases;
struct ConversationContext;
struct ConversationServices;
struct CoordinationServices;
struct CrashEvidence;
struct DeliveryHooks;
struct DiagnosticsServices;
class DebugCrud;
struct DebugInjection;
class DebugStateSnapshots;
struct HelperDeployResult;
struct HostingLeaves;
struct HostingServices;
struct InstallerServices;
struct LiveStateServices;
struct MemoryServices;
struct PaneSpawnSettings;
struct RoomServices;
struct RoomWatchServices;
struct ShellServices;
struct SignInServices;
class SourcesService;
class SourcesModels;
struct TeamServices;
struct TerminalLeaves;
struct TerminalRuntimeServices;
struct TerminalServices;
struct TerminalWorkspaceServices;
struct UsageServices;
struct WorkspaceDeliveryShared;

// The composition root's product: the process-wide plumbing, each area's services built once in
// dependency order (a lower area's port comes after the subsystem that implements it, so that
// subsystem is built first), and the selected workspace's live graph. Every window reaches the
// services through it. Main thread only.
class AppContext final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAt NOTIFY lastSyncedAtChanged)
public:
    // What the composition root is given from outside: the application's configuration and
    // where its user defaults live (empty: the user's settings file).
    struct Environment
    {
        ApplicationInfo info = ApplicationInfo::forRunningProgram();
        QString userDefaultsPath;
        // The keyring schema of the session and credential items (empty: the application's).
        QString keyringSchema;
        // The time every service reads and every loop waits on (none: the system's).
        TallowinKit::Clock *clock = nullptr;
        TallowinKit::Sleeper *sleeper = nullptr;
        // Where the loopback server looks for a free port (none: its own range). Programs
        // that run side by side take ranges of their own.
        struct LoopbackPorts
        {
            quint16 first = 0;
            int count = 0;
        };
        std::optional<LoopbackPorts> loopbackPorts;
        // The bus name of the desktop's notification service (empty:
        // "org.freedesktop.Notifications"). Programs side by side on one bus take their own.
        QString notificationService;
    };

    // Builds every application-wide service once, in a fixed order. Starts nothing: no loop,
    // socket or network call runs until the start-up bootstrap.
    static std::unique_ptr<AppContext> makeDefault(Environment environment);
    static std::unique_ptr<AppContext> makeDefault();
    ~AppContext() override;

    // Process-wide plumbing.
    TallowinKit::Clock &clock() { return m_clock; }
    TallowinKit::Sleeper &sleeper() { return m_sleeper; }
    UserDefaults &defaults() { return *m_defaults; }
    // The settings' role and API, and the preferences the settings screen edits.
    SettingsStore &settings() { return m_settings; }
    AppPreferences &preferences() { return m_preferences; }
    const ApplicationInfo &info() const { return m_info; }
    ShellNotificationHub &notificationHub() { return m_hub; }

    // Each area's services, in the order they are built.
    SignInServices &signIn() { return *m_signIn; }
    InstallerServices &installers() { return *m_installers; }
    DiagnosticsServices &diagnostics() { return *m_diagnostics; }
    LiveStateServices &liveState() { return *m_liveState; }
    UsageServices &usage() { return *m_usage; }
    // The platform's status page, read for the whole run (the banner, the lifecycle's and the
    // delivery notes' incident hints).
    CloudflareStatusStore &platformStatus() { return *m_platformStatus; }
    MemoryServices &memory() { return *m_memory; }
    RoomServices &rooms() { return *m_rooms; }
    TeamServices &teams() { return *m_teams; }
    // The six slots through which the discussion views and the panes reach the selected
    // workspace's running delivery service.
    DeliveryHooks &deliveryHooks() { return *m_deliveryHooks; }
    ConversationServices &conversations() { return *m_conversations; }
    CoordinationServices &coordination() { return *m_coordination; }
    // The selected workspace's wake socket and roster.
    WorkspaceRealtime &realtime() { return *m_realtime; }
    TerminalServices &terminals() { return *m_terminals; }
    HostingServices &hosting() { return *m_hosting; }
    ShellServices &shell() { return *m_shell; }
    // The AI tools' MCP connections of the selected workspace, for the whole run.
    SourcesService &sources() { return *m_sources; }
    // The selected workspace's sources view model, replaced at each selection; also the setup
    // wizard's way to connect the tools.
    SourcesModels &sourcesModels() { return *m_sourcesModels; }
    AgentControlServices &agentControl() { return *m_agentControl; }
    // What the last provisioning of the workspace's tool credentials failed with (the
    // bootstrap's); none after one that succeeded.
    const std::optional<QString> &credentialProvisionError() const
    {
        return m_credentialProvisionError;
    }
    void setCredentialProvisionError(std::optional<QString> text);
    // The use cases that span the areas (stopping agents, the identity purge, switching...).
    AppUseCases &useCases() { return *m_useCases; }
    // The loopback server's "/rooms" and "/teams", over the selected workspace and the persona
    // store.
    DebugCrud &loopbackWrites() { return *m_loopbackWrites; }
    // The workspace injector: the debug mirror's posts, consults and room selection, and the
    // intake's page publish.
    DebugInjection &debugInjection() { return *m_debugInjection; }
    // The debug state snapshot ("/state" and the relay's state frame), over every area's stores.
    const DebugStateSnapshots &debugState() const { return *m_debugState; }

    // What a pane's runtime reports to; a pane's ready signal, dispatches, and a local model's
    // reply blocks and file requests go to the delivery service's slots, read at each call.
    TerminalRuntimeServices runtimeServices();
    // What every console's workspace model takes: the runtime services, the preferences, the
    // adapters, the pane events' router and the console windows' visibility.
    TerminalWorkspaceServices workspaceServices();
    // The console windows (the shell's): revealing an agent's console so its pane gets a view,
    // and what the keep-alive hides again.
    void setConsoleWindows(std::function<void(const QString &agentId)> revealToReattach,
                           TerminalConsoleVisibility *visibility);
    // The settings in force now, for the next pane spawn.
    PaneSpawnSettings paneSpawnSettings() const;
    // The folder the workspace bootstrap manages for this workspace, when stored.
    std::optional<QString> managedWorkspaceDir() const;
    // The folder an agent's pane runs in (the workspace's managed folder, the agent's own within
    // it when an id is given), after writing the agent's scope file there; none without a
    // selected workspace or a usable folder. The folder gets the MCP configuration of `tool`, the
    // kind of the CLI that runs the agent (of the tools on this computer for another kind; with
    // none, of the tools here connected to the workspace).
    QCoro::Task<std::optional<QString>>
    writeAgentScopeFile(std::optional<QString> agentId, std::optional<QString> roomId,
                        std::optional<QString> tool = std::nullopt);
    // Quietly repairs the AI tools' MCP entries for the selected workspace, then checks the
    // permission gate (the shell's `mcpRepair` keeps what it left alone); nothing when no
    // workspace is selected.
    QCoro::Task<> repairMCPConfigs();
    // What each conversation model of the selected workspace is given.
    ConversationContext conversationContext();

    int badgeTotal() const { return m_badgeTotal; }
    // The selected workspace's live graph (its coordinator directory); none while nothing is
    // selected or signed out.
    WorkspaceGraph *workspaceGraph() const { return m_workspaceGraph.get(); }
    // The selected workspace's delivery service; none while nothing is selected.
    AgentDeliveryService *deliveryService() const;
    // What a room watch pass reads and reaches now: the live graph's delivery while it is up.
    RoomWatchServices roomWatchServices();
    // What the room watch reads of the program; the open room registers with it.
    RoomWatchContext &roomWatchContext();

    // The id of the selected workspace, none when nothing is selected.
    std::optional<QString> selectedWorkspaceId() const;

    // Told each bootstrap step's name as it runs; steps whose service is absent are not told.
    void setBootstrapObserver(std::function<void(const QString &step)> observer)
    {
        m_bootstrapObserver = std::move(observer);
    }
    // The helper deployment a bootstrap awaits (off the main thread); the bootstrap then stores
    // or clears the degraded-fallback note as the result says. The default deploys this
    // program's helper.
    using HelperDeploy = std::function<QCoro::Task<HelperDeployResult>()>;
    void setHelperDeploy(HelperDeploy deploy) { m_helperDeploy = std::move(deploy); }
    // What the crash sentinel found of the previous run, taken by the first agent reconciliation:
    // a crash is announced once ("com.tallowin.shell.crashDetected"), other kinds are dropped.
    void setPendingCrashEvidence(std::optional<CrashEvidence> evidence);

    // The per-workspace refresh, given a copy of the selected workspace's record: the workspace
    // bootstrap, unless another is installed (an empty one puts the bootstrap back).
    using WorkspaceRefresh = std::function<QCoro::Task<>(WorkspaceDTO workspace)>;
    void setWorkspaceRefresh(WorkspaceRefresh refresh) { m_workspaceRefresh = std::move(refresh); }
    // Refreshes the selected workspace; callers for the same workspace share one run, another
    // workspace runs alongside. Returns at once when nothing is selected.
    QCoro::Task<> refresh();
    bool isRefreshing(const QString &workspaceId) const
    {
        return m_refreshes.isInFlight(workspaceId);
    }
    // For a factory reset: from now on no workspace is bound or refreshed, and a bootstrap
    // under way ends after its current step; returns once it has ended. Never released: the
    // program restarts after a reset.
    QCoro::Task<> holdWorkspaceWork();
    bool isWorkspaceWorkHeld() const { return m_workspaceWorkHeld; }
    // For a quit: holds the workspace work as a reset does and returns once the start-up and
    // workspace bootstraps under way have ended, each after its current step. When `limit` is
    // cancelled, the cloud requests still waiting end and later ones end at once, so a peer that
    // never answers holds neither the bootstraps nor the termination hook.
    QCoro::Task<> endWorkInFlight(TallowinKit::CancellationToken limit);

    // The single-flight start-up bootstrap's guard (the windowing side owns the body).
    SingleFlight &bootstrapFlight() { return m_bootstrap; }

    QDateTime lastSyncedAt() const { return m_lastSyncedAt; }
    void setLastSyncedAt(const QDateTime &at);

    // Brings the workspace's "team" objects in line with the deployed teams, the first run of
    // each workspace taking back the rooms' teams this computer lost. One run in the process at
    // a time: a call while one runs does nothing and is not remembered.
    QCoro::Task<> syncWorkspaceObjects(QString workspaceId);

    // Brings the workspace's "steps" objects in line with the Steps lists and their arms, with
    // the client, user and store of the moment it runs. The Steps sync gate runs one at a time.
    QCoro::Task<> syncStepsObjects(QString workspaceId);

    // Publishes the decision profile as this user's one "user_decision_profile" object of the
    // workspace, through the shell's profile gate: a request while a pass runs gives one more
    // pass, for the latest workspace asked for.
    QCoro::Task<> syncDecisionProfile(QString workspaceId);
    // One pass of that publishing, with the client, user and profile of the moment it runs.
    QCoro::Task<> publishDecisionProfile(QString workspaceId);

    // Hydrates the client state once per signed-in user (the refresh runs it first).
    QCoro::Task<> hydrateClientStateIfNeeded();
    // The user the client state was last hydrated for; cleared by the identity purge.
    std::optional<QString> hydratedUserId() const { return m_hydratedUserId; }
    void setHydratedUserId(std::optional<QString> userId);

Q_SIGNALS:
    void lastSyncedAtChanged();
    void hydratedUserIdChanged();
    void badgeTotalChanged();
    void credentialProvisionErrorChanged();

private:
    explicit AppContext(Environment environment);
    // The in-app models and the lifecycle controller, whose reaches run through this context.
    std::unique_ptr<AgentControlServices> makeAgentControl();
    std::unique_ptr<SourcesService> makeSources();
    void wireAreas();
    void followSignInAndSelection();
    void bindWorkspace(std::optional<QString> workspaceId);
    // The selected workspace's rooms model, rebuilt at a switch and loaded at once.
    void bindRooms(const std::optional<QString> &workspaceId);
    // What each workspace graph's delivery service takes from this context.
    WorkspaceDeliveryShared deliveryShared();
    // At a workspace's start: installs the interrupted work's functions over the workspace's
    // delivery service and board, and holds what the last quit interrupted.
    void prepareResume(const QString &workspaceId);
    // The per-workspace bootstrap, the body of the selected workspace's refresh: it prepares the
    // account and the AI tools, keeps the workspace's live graph while its delivery service runs
    // or else tears the previous graph down and builds this one, and finishes with the
    // workspace's role, approvals, folder and sync time. After each of its waits it ends when the
    // workspace is no longer the selected one.
    QCoro::Task<> bootstrapWorkspace(WorkspaceDTO workspace);
    // The bootstrap's table and its steps (workspace_bootstrap.cpp).
    friend struct WorkspaceBootstrapSteps;
    void tearDownLiveGraph();
    void buildLiveGraph(const QString &workspaceId);
    void installGraphHooks();

    // Members in build order; teardown is the reverse, so a service goes before what it was
    // given. What needs nothing of the areas comes first (the terminals' leaves before the usage
    // meter, the hooks and the publishing engine's leaves before the conversations), then the
    // areas, each after what it takes by reference. The coding tools' kinds come before all,
    // since the layers below the agents read them.
    const CodingTools::KindsFilled m_codingToolKinds;
    const ApplicationInfo m_info;
    TallowinKit::SystemClock m_systemClock;
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    const std::unique_ptr<UserDefaults> m_defaults;
    AppPreferences m_preferences;
    ShellNotificationHub m_hub;
    const std::unique_ptr<SignInServices> m_signIn;
    // Its API prunes keys over the sign-in's client.
    SettingsStore m_settings;
    const std::unique_ptr<InstallerServices> m_installers;
    const std::unique_ptr<DiagnosticsServices> m_diagnostics;
    // Developer tools off stops the debug mirror and its relay.
    DeveloperToolsRule m_developerTools;
    const std::unique_ptr<LiveStateServices> m_liveState;
    const std::unique_ptr<TerminalLeaves> m_terminalLeaves;
    const std::unique_ptr<UsageServices> m_usage;
    const std::unique_ptr<CloudflareStatusStore> m_platformStatus;
    const std::unique_ptr<MemoryServices> m_memory;
    // The operating system's own model, which this computer does not offer (it answers nothing).
    const std::unique_ptr<SystemModelOneShot> m_systemModel;
    const std::unique_ptr<RoomServices> m_rooms;
    const std::unique_ptr<TeamServices> m_teams;
    const std::unique_ptr<DeliveryHooks> m_deliveryHooks;
    const std::unique_ptr<HostingLeaves> m_hostingLeaves;
    const std::unique_ptr<ConversationServices> m_conversations;
    const std::unique_ptr<CoordinationServices> m_coordination;
    const std::unique_ptr<WorkspaceRealtime> m_realtime;
    const std::unique_ptr<TerminalServices> m_terminals;
    const std::unique_ptr<HostingServices> m_hosting;
    const std::unique_ptr<ShellServices> m_shell;
    const std::unique_ptr<SourcesService> m_sources;
    const std::unique_ptr<SourcesModels> m_sourcesModels;
    const std::unique_ptr<AgentControlServices> m_agentControl;
    const std::unique_ptr<AppUseCases> m_useCases;
    const std::unique_ptr<DebugCrud> m_loopbackWrites;
    const std::unique_ptr<DebugInjection> m_debugInjection;
    const std::unique_ptr<DebugStateSnapshots> m_debugState;
    std::unique_ptr<WorkspaceGraph> m_workspaceGraph;
    std::unique_ptr<ProgramRoomWatchContext> m_roomWatchContext;
    std::unique_ptr<CrashEvidence> m_pendingCrashEvidence;
    Hook<void(const QString &)> m_revealConsole;
    // Never null: before the shell's console windows come and after they go, none to hide.
    TerminalConsoleVisibility *m_consoleVisibility;
    Hook<QCoro::Task<>(WorkspaceDTO workspace)> m_workspaceRefresh;
    Hook<void(const QString &)> m_bootstrapObserver;
    HelperDeploy m_helperDeploy;
    SingleFlight m_refreshes;
    bool m_workspaceWorkHeld = false;
    SingleFlight m_bootstrap;
    QDateTime m_lastSyncedAt;
    // The workspaces whose published rooms' teams the team sync has read back in this run of
    // the program: only the first listing is, so a team the person takes off a room later in the
    // run is not put back from a copy published before.
    QSet<QString> m_roomTeamsRead;
    std::optional<QString> m_hydratedUserId;
    int m_badgeTotal = 0;
    std::optional<QString> m_credentialProvisionError;
};
