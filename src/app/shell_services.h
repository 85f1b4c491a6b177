#pragma once

#include "app_shell_hooks.h"
#include "client_state_sync.h"
#include "connection_recovery.h"
#include "credential_presence.h"
#include "device_telemetry_reporter.h"
#include "installers/sources/sources_viewing.h"
#include "launcher_entry_badge.h"
#include "loading_counts_cache.h"
#include "mcp_config_repair.h"
#include "needs_you_store.h"
#include "onboarding/helper_setup_access.h"
#include "onboarding/script_console.h"
#include "ports/interactive_sign_in.h"
#include "project_mcp_setup.h"
#include "screen_release.h"
#include "shell_toast_center.h"
#include "status/agent_reply_milestone.h"
#include "status/desktop_setup_notifications.h"
#include "status/in_memory_cache_store.h"
#include "status/network_health_store.h"
#include "status/notification_service.h"
#include "terminal_pane_events.h"
#include "update_controller.h"
#include "workspace_objects/profile_sync_gate.h"

class ApplicationInfo;
class ShellNotificationHub;
class UserProfileStore;
class UserDefaults;
struct InstallerServices;
struct LiveStateServices;
struct SignInServices;
struct TeamServices;
struct TerminalServices;
class WorkspaceRealtime;
class TerminalAttentionCenter;

// The shell's own services, built last and in this order: the toasts, the hooks the workspace
// bootstrap fills, where every pane's events go, the connection recovery, the project-level MCP
// set-up of agent folders and the tools' MCP repair, the script console (none shows until the shell
// gives its windows), which AI tools hold a credential, the first-agent-reply milestone, the
// network's phase, the notification gate, the read cache, the loading skeletons' counts, what waits
// on the person and the launcher badge, the update check, this computer's report and the per-device
// client state. Main thread.
struct ShellServices
{
    struct Around
    {
        const ApplicationInfo &info;
        UserDefaults &defaults;
        TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        ShellNotificationHub &hub;
        SignInServices &signIn;
        InstallerServices &installers;
        TeamServices &teams;
        LiveStateServices &liveState;
        TerminalServices &terminals;
        WorkspaceRealtime &realtime;
        // Read again with the persona library after a client-state restore.
        UserProfileStore &userProfile;
        // The desktop notification service's bus name (empty: the standard one).
        QString notificationService;
        // One publishing pass of the decision profile, the profile gate's.
        Required<QCoro::Task<>(QString workspaceId)> profilePass;
    };

    explicit ShellServices(Around around);
    ~ShellServices();
    ShellServices(const ShellServices &) = delete;
    ShellServices &operator=(const ShellServices &) = delete;

    // Where a road that drops the workspace's models tells the windows first.
    ScreenRelease screenRelease;
    // The toasts at the bottom of the main window, shown one after another.
    ShellToastCenter toasts;
    AppShellHooks hooks;
    ShellTerminalPaneEvents paneEvents;
    // The network's phase, from the path verdicts and the delivery polls; connection recovery
    // retries only while it is online and looks again at each change.
    NetworkHealthStore networkHealth;
    // Retries a failed workspace load and publishes the fix to offer.
    ConnectionRecoveryController recovery;
    ProjectMCPSetup projectMCP;
    // One decision-profile publishing pass at a time, the latest workspace's pass remembered.
    ProfileSyncGate profileSync;
    // The bootstrap's quiet repair of the AI tools' entries, ending with the permission-gate
    // check; what it left alone is kept for the Sources screen.
    MCPConfigRepair mcpRepair;

private:
    TerminalAttentionCenter &m_attention;
    ScriptConsole m_noScriptConsole;
    ScriptConsole *m_scriptConsole = &m_noScriptConsole;

public:
    // Where command scripts (install, update, sign-in) run in front of the person; the shell
    // gives its windows. The default shows nothing.
    ScriptConsole &scriptConsole() { return *m_scriptConsole; }
    // None puts the default back.
    void setScriptConsole(ScriptConsole *console)
    {
        m_scriptConsole = console ? console : &m_noScriptConsole;
    }

private:
    SessionSignIn m_sessionSignIn;
    InteractiveSignIn *m_interactiveSignIn = &m_sessionSignIn;

public:
    // How the person is asked to sign in; the shell presents the hosted sign-in sheet.
    InteractiveSignIn &interactiveSignIn() { return *m_interactiveSignIn; }
    // None puts the session's own sign-in back.
    void setInteractiveSignIn(InteractiveSignIn *signIn)
    {
        m_interactiveSignIn = signIn ? signIn : &m_sessionSignIn;
    }

    // Whether each AI tool holds a credential for the selected workspace, read off the main
    // thread at each selection, provisioning and purge.
    CredentialPresence credentialPresence;
    // The first agent reply; forgotten by the identity purge.
    AgentReplyMilestone agentReplyMilestone;
    // The gate of the desktop notifications; an agent pane that newly needs the person while
    // the application is in the background raises "Approval needed" through it.
    NotificationService notifications;
    // What the setup wizard reaches of the application: the helper's deployment and the
    // desktop's notification answer.
    DesktopSetupNotifications setupNotifications;

private:
    HelperSetupAccess m_deploymentSetupHelper;
    SetupHelperAccess *m_setupHelper = &m_deploymentSetupHelper;
    NoSourcesViewing m_noSources;
    SourcesViewing *m_setupSources = &m_noSources;

public:
    // The helper the wizard deploys and probes: by default this program's own deployment.
    SetupHelperAccess &setupHelper() { return *m_setupHelper; }
    // None puts the deployment's back.
    void setSetupHelper(SetupHelperAccess *helper)
    {
        m_setupHelper = helper ? helper : &m_deploymentSetupHelper;
    }
    // The sources view the wizard connects the AI tools through; the default has no rows.
    SourcesViewing &setupSources() { return *m_setupSources; }
    // None puts the default back.
    void setSetupSources(SourcesViewing *sources)
    {
        m_setupSources = sources ? sources : &m_noSources;
    }
    // Reads the desktop's notification permission into the gate, once a launch.
    void readNotificationPermission();
    // The on-device read cache; the settings' Data pane clears it.
    InMemoryCacheStore readCache;
    // The room and participant counts the loading skeletons are sized by.
    LoadingCountsCache loadingCounts;
    // What waits on the person in the selected workspace; with the waiting panes, the launcher
    // badge's total.
    NeedsYouStore needsYou;
    LauncherEntryBadge attentionBadge;
    // The update check (it downloads nothing; the package manager installs).
    UpdateController updates;
    DeviceTelemetryReporter telemetryReporter;
    // The per-device copy of the library and settings on the server; last, since it reads the
    // library the services above keep.
    ClientStateSync clientState;
};
