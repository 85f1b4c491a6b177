#pragma once

#include "api/api_envelope.h"
#include "api/credentials/keyring.h"
#include "app_shell_hooks.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/room_open_questions.h"
#include "foundation/application_info.h"
#include "foundation/single_flight.h"
#include "foundation/user_defaults.h"
#include "installers/client_id.h"
#include "realtime/local_host_presence.h"
#include "shell_notifications.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AgentHistoryCleanup;
class AgentReplyMilestone;
class UserProfileStore;
class AgentLifecycleController;
class ProjectMCPSetup;
class ApiAgentSupport;
class LocalAgentSupport;
class ProviderRegistry;
class InferenceProviderFactory;
class ProviderApiAgentSupport;
class SetupTokenClient;
class AgentUsageRecording;
class CLIInvoke;
class RecipeStore;
class ScriptConsole;
class CLIReadinessStore;
class LoginShellCLIProbes;
class APIClient;
class AppPreferences;
class ConnectionRecoveryController;
class ClientStateSync;
class ShellToastCenter;
class UpdateController;
class DeviceTelemetryReporter;
class BugReportRecording;
class DebugMirrorRecording;
class DeliveryReceipts;
class DebugCacheCounters;
class DiscussionFeedProbe;
class MarkdownContentCache;
namespace DiscussionObjectLinks {
class LinkCaches;
}
class MessageDeliveryRegistry;
class BugReportLifecycles;
namespace InterruptedWorkPolicy {
struct Summary;
}
namespace TeamRetirement {
struct Retiree;
}
class CoordinationService;
class DebugMirrorDispatch;
class DispatchStallRegistry;
class DispatchTelemetry;
class DispatchTelemetrySink;
class LeaseRenewal;
class ManagedCoordinatorName;
class RoomResumeRegistry;
struct CrashEvidence;
class StepsSyncGate;
class TerminalChildLedger;
class TerminalRegistry;
class AgentAttentionRegistry;
class AgentBusyRegistry;
class AgentPauseRegistry;
class AgentTerminalSessions;
class AgentWakeRegistry;
class AgentUsageSnapshots;
class ContextRecycler;
class CredentialPresence;
class DispatchStateReading;
class InterruptedWork;
class CLICatalogSource;
class ShellTerminalPaneEvents;
struct TerminalWorkspaceServices;
struct AdapterDependencies;
struct PaneSpawnSettings;
struct TerminalRuntimeServices;
struct WorkspaceDeliveryShared;
class TerminalConsoleVisibility;
class AgentGateProbe;
class AuthenticationProvider;
class CredentialBroker;
class FrontendApiAuthClient;
class HelperDeployment;
class HostedAuthClient;
class KeychainTokenStore;
class LaunchEnvironment;
class QNetworkAccessManager;
class SessionController;
class StableDeviceID;
class TerminalAttentionCenter;
class URLSessionAPIClient;
class WorkspaceGraph;
class AgentDeliveryService;
class BoardHoldRegistry;
class CoordinatorInteractionLog;
class DeliveryLoopHealth;
class TaskEventNotifier;
class WorkspaceRealtime;
class NeedsYouStore;
class LoadingCountsCache;
class RoomPulseRegistry;
class RoomsNav;
class RoomBoardIndex;
class NetworkHealthReading;
class MomentMarking;
class TeamCasting;
class AttentionBadge;
class WorkspaceSession;
class AgentActivityRegistry;
class AgentHorizonRegistry;
class AgentThinkingRegistry;
class AgentWorkingRegistry;
class DispatchScopeIndex;
class LiveStatePaneEvents;
class DirectMessageOpener;
class DirectMessageService;
class DiscussionService;
class DiscussionThreadService;
class DiscussionTranscriptCache;
class FirstMessageMilestone;
class ArtifactMilestone;
class ComposerDraftStore;
class ComposerPrefill;
class HostedProjectStampReading;
class HumanSendLedger;
class ReplyArcRegistry;
class AgentSessionScope;
class ObjectNamingStore;
class OrchestrationService;
class PermissionApprovalCenter;
class TranscriptWarmUp;
struct ConversationContext;
struct ConversationNeighbours;
struct OnboardingLiveInstallerEngine;
struct SelectedWorkspaceMirror;

// The composition root's product: the one owner of the application-wide services for the whole
// run, and the slots of the selected workspace's live graph. Every window reaches the services
// through it. Main thread only.
class AppContext final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAt NOTIFY lastSyncedAtChanged)
    Q_PROPERTY(int focusSearchToken READ focusSearchToken NOTIFY focusSearchTokenChanged)
public:
    // The object at the root of the graph view; equal when all three fields are.
    struct GraphRootSelection
    {
        QString id;
        QString title;
        QString typeSlug;
        bool operator==(const GraphRootSelection &) const = default;
    };

    // What the composition root is given from outside: the application's configuration and
    // where its user defaults live (empty: the user's settings file).
    struct Environment
    {
        ApplicationInfo info = ApplicationInfo::forRunningProgram();
        QString userDefaultsPath;
        // The keyring schema of the session and credential items (empty: the application's).
        QString keyringSchema;
        // The persona and team store (none: the default, which seats nobody).
        std::function<std::unique_ptr<RecipeStore>()> recipes;
    };

    // Builds every application-wide service once, in a fixed order. Starts nothing: no loop,
    // socket or network call runs until the start-up bootstrap.
    static std::unique_ptr<AppContext> makeDefault(Environment environment);
    static std::unique_ptr<AppContext> makeDefault();
    ~AppContext() override;

    // The services in the order they were built.
    const QStringList &builtServices() const { return m_built; }

    TallowinKit::Clock &clock() { return *m_clock; }
    TallowinKit::Sleeper &sleeper() { return *m_clock; }
    UserDefaults &defaults() { return *m_defaults; }
    const ApplicationInfo &info() const { return m_info; }
    StableDeviceID &deviceID() { return *m_deviceID; }
    ShellNotificationHub &notificationHub() { return *m_hub; }
    // The toasts at the bottom of the main window, shown one after another.
    ShellToastCenter &toasts() { return *m_toasts; }
    RoomOpenQuestions &roomOpenQuestions() { return m_roomOpenQuestions; }
    AppShellHooks &shellHooks() { return m_hooks; }

    AuthenticationProvider &authProvider() { return *m_authProvider; }
    // The shared hosted-authentication client; null without a publishable key (the development
    // provider signs in then, and there is no sign-in sheet).
    HostedAuthClient *hostedAuth();
    // Starts loading the hosted-authentication client (once; again after a failed load).
    void loadHostedAuth();
    const KeychainTokenStore &tokenStore() const { return *m_tokenStore; }
    SessionController &session() { return *m_session; }
    // The one API client of every application-wide service.
    APIClient &api();
    const URLSessionAPIClient &apiClient() const { return *m_api; }
    WorkspaceSession &workspace() { return *m_workspace; }
    // Which helper the AI tools run, and its deployment; blocking, so used off the main thread.
    const HelperDeployment &helperDeployment() const { return *m_helperDeployment; }
    // Plans and applies the AI tools' configuration (plans read the selected workspace).
    const OnboardingLiveInstallerEngine &installerEngine() const { return *m_installerEngine; }
    // The permission-hook check and the workspaces it has looked at in this run.
    AgentGateProbe &gateProbe() { return *m_gateProbe; }
    // Workspace credentials in the keyring scope this build uses.
    const CredentialBroker &credentials() const { return *m_credentials; }
    TerminalAttentionCenter &attention() { return *m_attention; }
    const AppPreferences &preferences() const { return *m_preferences; }

    // Terminal panes: the index of live consoles, the children started and what a pane's
    // runtime reports to (sinks of subsystems not built yet record nothing).
    TerminalRegistry &terminals() { return *m_terminals; }
    TerminalChildLedger &childLedger() { return *m_childLedger; }
    DebugMirrorRecording &debugMirror() { return *m_debugMirror; }
    // Every dispatch of the run, its log and trace file; the dispatch monitor's stalls per scope.
    DispatchTelemetry &telemetry() { return *m_telemetry; }
    DispatchStallRegistry &stallRegistry() { return *m_stallRegistry; }
    // The work a quit interrupted, held until the person answers the resume prompt.
    InterruptedWork &interruptedWork() { return *m_interruptedWork; }
    // Shows the resume prompt for a summary, raised by the first agent launch after held work
    // was found; the main window installs it while it is shown and puts back none when it goes.
    // Without one, that launch declines the work as unattended.
    void setResumePromptHandler(std::function<void(const InterruptedWorkPolicy::Summary &)> show);
    bool hasResumePromptHandler() const;
    TerminalRuntimeServices runtimeServices();
    // What each workspace graph's delivery service takes from this context.
    WorkspaceDeliveryShared deliveryShared();
    // At a workspace's start: installs the interrupted work's functions over the workspace's
    // delivery service and board, and holds what the last quit interrupted.
    void prepareResume(const QString &workspaceId);
    // What every console's workspace model takes: the runtime services, the preferences, the
    // adapters, the pane events' router and the console windows' visibility.
    TerminalWorkspaceServices workspaceServices();
    // Each agent's console model, and where its panes' events go.
    AgentTerminalSessions &agentSessions() { return *m_agentSessions; }
    ShellTerminalPaneEvents &paneEvents() { return *m_paneEvents; }
    // Per-agent states the views redraw from.
    AgentWakeRegistry &wakeRegistry() { return *m_wakeRegistry; }
    AgentBusyRegistry &busyRegistry() { return *m_busyRegistry; }
    AgentAttentionRegistry &attentionRegistry() { return *m_attentionRegistry; }
    AgentPauseRegistry &pauseRegistry() { return *m_pauseRegistry; }
    // The agents' live state: who is in a turn, thinking after being addressed, on which task
    // and step, on what declared horizon, and the feed scope of each dispatch handed to a pane.
    AgentWorkingRegistry &workingRegistry() { return *m_working; }
    AgentThinkingRegistry &thinkingRegistry() { return *m_thinking; }
    AgentActivityRegistry &activityRegistry() { return *m_activity; }
    AgentHorizonRegistry &horizonRegistry() { return *m_horizons; }
    DispatchScopeIndex &dispatchScopes() { return *m_dispatchScopes; }
    // Refreshes an agent's CLI session when its context fills; bound at each workspace start,
    // reset when live services stop. Its restarts are asked for with "twContextRecycle".
    ContextRecycler &recycler() { return *m_recycler; }
    // The console windows (the shell's): revealing an agent's console so its pane gets a view,
    // and what the keep-alive hides again.
    void setConsoleWindows(std::function<void(const QString &agentId)> revealToReattach,
                           TerminalConsoleVisibility *visibility);
    // The login shell's PATH probe (started by the start-up bootstrap).
    LaunchEnvironment &launchEnvironment() { return *m_launchEnvironment; }
    // Short runs of the agent CLIs through the login shell.
    CLIInvoke &cliInvoke() { return *m_cliInvoke; }
    // What is known of each agent CLI on this computer; the setup screens share this one.
    CLIReadinessStore &cliReadiness() { return *m_cliReadiness; }
    // Starts, stops, restarts, refreshes and pauses agents; fed the shell's notifications.
    AgentLifecycleController &agentLifecycle() { return *m_lifecycle; }
    // The models of in-app agents: the providers known here, the cloud models (no keys until
    // the providers are built) and the on-device model (none in this build), and the
    // on-device model a roster row without one gets ("tallowin.prefs.defaultLocalModel").
    const ProviderRegistry &providers() const { return *m_providers; }
    ApiAgentSupport &apiModels() { return *m_apiModels; }
    LocalAgentSupport &localModel() { return *m_localModel; }
    QString defaultLocalModel() const;
    // Workspace and per-agent keys of the AI tools, provisioned with the user's session.
    SetupTokenClient &setupTokens() { return *m_setupTokens; }
    // The folder an agent's pane runs in (the workspace's managed folder, the agent's own within
    // it when an id is given), after writing the agent's scope file there; none without a
    // selected workspace or a usable folder.
    QCoro::Task<std::optional<QString>> writeAgentScopeFile(std::optional<QString> agentId,
                                                            std::optional<QString> roomId);
    // Keeps agent seats' sessions out of the coding tools' history; told when a pane ends.
    AgentHistoryCleanup &agentHistory() { return *m_agentHistory; }
    // Where command scripts (install, update, sign-in) run in front of the person; the shell
    // fills it with its windows. The default shows nothing.
    ScriptConsole &scriptConsole() { return *m_scriptConsole; }
    // The persona and team store: which personas hold a seat. Until the store is built this
    // one seats nobody.
    RecipeStore &recipes() { return *m_recipes; }
    // The usage meter's latest reading of each agent (none until the meter is built).
    AgentUsageSnapshots &usageSnapshots() { return *m_usageSnapshots; }
    void setScriptConsole(ScriptConsole *console);
    // The settings in force now, for the next pane spawn.
    PaneSpawnSettings paneSpawnSettings() const;
    // The folder the workspace bootstrap manages for this workspace, when stored.
    std::optional<QString> managedWorkspaceDir() const;
    // What the CLI adapters take to read pane output.
    const AdapterDependencies &adapterDependencies() const { return *m_adapterDependencies; }

    // The selected workspace's wake socket and roster.
    WorkspaceRealtime &realtime() { return *m_realtime; }
    // What waits on the person in the selected workspace; with the waiting panes, the launcher
    // badge's total.
    NeedsYouStore &needsYou() { return *m_needsYou; }
    int badgeTotal() const { return m_badgeTotal; }
    AttentionBadge &attentionBadge() { return *m_attentionBadge; }
    // The Rooms area's navigation, shared by the sidebar, the detail pane and the Rooms screens.
    RoomsNav &roomsNav() { return *m_roomsNav; }
    // Every room's pulse, shown over its conversation.
    RoomPulseRegistry &roomPulses() { return *m_roomPulses; }
    // The room and participant counts the loading skeletons are sized by.
    LoadingCountsCache &loadingCounts() { return *m_loadingCounts; }
    // The index of rooms, boards and cards; knows nothing until the room board fills it.
    const RoomBoardIndex &roomBoardIndex() const { return *m_roomBoardIndex; }
    // The network's phase (online until the network-health store exists) and the debugger's
    // moment marks (none until the debug mirror exists).
    const NetworkHealthReading &networkHealth() const { return *m_networkHealth; }
    MomentMarking &momentMarking() { return *m_momentMarking; }
    // Casting personas into seats; seats nobody until the persona and team library exists.
    TeamCasting &teamCasting() { return *m_teamCasting; }
    // What this computer last told the cloud about its live agents; the roster reads it, the
    // presence sync of the delivery service writes it.
    LocalHostPresence &localPresence() { return m_localPresence; }
    // The one lease keeper: the selected workspace's graph starts it and stops it.
    LeaseRenewal &leaseRenewal() { return *m_leaseRenewal; }
    // The delivery service's six hook slots (the running service fills them), the delivery
    // loop's health record, the boards the person stopped, and the card-event notice the board
    // views follow.
    DeliveryHooks &deliveryHooks() { return m_deliveryHooks; }
    DeliveryLoopHealth &deliveryLoopHealth() { return *m_loopHealth; }
    BoardHoldRegistry &boardHolds() { return *m_boardHolds; }
    // The in-app agents' last model turns: their responders record, the sidebar copies.
    CoordinatorInteractionLog &interactionLog() { return *m_interactionLog; }
    TaskEventNotifier &taskEvents() { return *m_taskEvents; }
    // The selected workspace's delivery service; none while nothing is selected.
    AgentDeliveryService *deliveryService() const;
    // Retries a failed workspace load and publishes the fix to offer.
    ConnectionRecoveryController &recovery() { return *m_recovery; }
    // The selected workspace's live graph (its coordinator directory); none while nothing is
    // selected or signed out.
    WorkspaceGraph *workspaceGraph() const { return m_workspaceGraph.get(); }

    // Conversations: the discussion services over the one API client, the transcript cache
    // (emptied when the account changes) and its warm-up on every workspace selection, the
    // first-message milestone, the direct-message opener, and what each conversation model of
    // the selected workspace is given.
    DiscussionService &discussions() { return *m_discussionService; }
    DiscussionThreadService &discussionThreads() { return *m_discussionThreads; }
    DirectMessageService &directMessages() { return *m_directMessages; }
    DiscussionTranscriptCache &transcripts() { return *m_transcripts; }
    TranscriptWarmUp &transcriptWarmUp() { return *m_transcriptWarmUp; }
    FirstMessageMilestone &firstMessageMilestone() { return *m_firstMessageMilestone; }
    // The composers' drafts, prefills and armed answers, and the first-artifact flag; all
    // emptied by the identity purge.
    ComposerDraftStore &composerDrafts() { return *m_composerDrafts; }
    ComposerPrefill &composerPrefill() { return *m_composerPrefill; }
    ArtifactMilestone &artifactMilestone() { return *m_artifactMilestone; }
    // The first agent reply and the decision profile; both forgotten by the identity purge.
    AgentReplyMilestone &agentReplyMilestone() { return *m_agentReplyMilestone; }
    UserProfileStore &userProfile() { return *m_userProfile; }
    DirectMessageOpener &directMessageOpener() { return *m_directMessageOpener; }
    ConversationNeighbours &conversationNeighbours() { return *m_conversationNeighbours; }
    MessageDeliveryRegistry &deliveryReceipts() { return *m_receipts; }
    // Where claims about the application's own defects go.
    BugReportRecording &claims() { return *m_bugReports; }
    DiscussionFeedProbe &feedProbe() { return *m_feedProbe; }
    DebugCacheCounters &cacheCounters() { return *m_cacheCounters; }
    MarkdownContentCache &markdown() { return *m_markdown; }
    DiscussionObjectLinks::LinkCaches &objectLinks() { return *m_objectLinks; }
    // The selected workspace's reply arcs, approval centre and object namings (each bound to
    // every newly selected workspace), and the orchestration calls.
    ReplyArcRegistry &replyArcs() { return *m_replyArcs; }
    PermissionApprovalCenter &approvals() { return *m_approvals; }
    ObjectNamingStore &objectNamings() { return *m_namings; }
    OrchestrationService &orchestration() { return *m_orchestration; }
    // Which workspace each agent's session was launched into from here.
    AgentSessionScope &sessionScope() { return *m_sessionScope; }
    ConversationContext conversationContext();

    // Everything bound to the signed-in account goes: the local agents, the live graph, the
    // stored workspace credentials, the workspace list and selection, the local files and
    // settings, and every shared store. The session awaits it at sign-out and before another
    // user is published.
    QCoro::Task<> purgeIdentity();
    // Told each step of the identity purge as it runs (a test spy).
    void setIdentityPurgeObserver(std::function<void(const QString &step)> observer)
    {
        m_purgeObserver = std::move(observer);
    }

    // Stopping agents on this computer (agent_stops.cpp). One stop runs the shutdown plan
    // (intentionally offline, registries cleared, panes ended with the fixed reason, the console
    // really closed, one presence sync), then forgets the agent's scope and records the stop in
    // the debug mirror. Safe for an agent that does not run.
    void stopAgent(const QString &agentId, const QString &reason);
    // The listed agents that have a live pane here, in list order; the rest are skipped.
    void stopAgents(const QStringList &agentIds, const QString &reason);
    // Every live agent (intentionally offline before its panes end), one offline report, then
    // the workspace's delivery, wake socket, usage meter, recycler and debug mirror stop. The
    // graph's slots keep their stopped objects until the next workspace change.
    QCoro::Task<> stopLiveServices();
    // Every agent with a live pane here, in ascending id order; the ids stopped.
    QStringList stopLocalAgents(const QString &reason);
    // The live agents launched into another workspace than the selected one, ascending.
    QStringList stopStrandedAgents(const QString &reason);
    // Agents' identities at the server (agent_identities.cpp). Retiring stops the retirees here,
    // deletes their identities from the selected workspace one after another, logs how many went
    // and refreshes the roster with its coordinator.
    QCoro::Task<> retireAgentIdentities(QList<TeamRetirement::Retiree> retirees,
                                        QStringList unexplained, QString reason);
    // Once per install, when the roster has loaded: retires the seats the persona migration
    // superseded ("tw.personaMigration.v4.staleSeats" records that it ran).
    QCoro::Task<> cleanUpSupersededSeats();
    // Sends the persona library's display names to the workspace's roster, one rename at a
    // time, then refreshes the roster; nothing at all when nothing is to be renamed.
    QCoro::Task<> syncAgentDisplayNames(QString workspaceId);

    // The hosted sign-in service's publishable key; none selects the development provider.
    std::optional<QString> authPublishableKey() const;

    // The id of the selected workspace, none when nothing is selected.
    std::optional<QString> selectedWorkspaceId() const;

    // The per-workspace bootstrap, the body of the selected workspace's refresh: it prepares the
    // account and the AI tools, keeps the workspace's live graph while its delivery service runs
    // or else tears the previous graph down and builds this one, and finishes with the
    // workspace's role, approvals, folder and sync time. After each of its waits it ends when the
    // workspace is no longer the selected one.
    QCoro::Task<> bootstrapWorkspace(WorkspaceDTO workspace);
    // Told each bootstrap step's name as it runs; steps whose service is absent are not told.
    void setBootstrapObserver(std::function<void(const QString &step)> observer)
    {
        m_bootstrapObserver = std::move(observer);
    }
    // The helper deployment a bootstrap awaits (off the main thread): the failure text, none when
    // it worked. The default deploys this program's helper.
    using HelperDeploy = std::function<QCoro::Task<std::optional<QString>>()>;
    void setHelperDeploy(HelperDeploy deploy) { m_helperDeploy = std::move(deploy); }
    // A room whose cards were claimed before this launch, opened by the person: asks its agent
    // once per launch whether the work should continue and posts the person's "Continue".
    // Nothing without a selected workspace or a running delivery service.
    QCoro::Task<> continueInterruptedRoom(QString agentId, std::optional<QString> subjectId,
                                          QString roomId, QString title);
    // What the crash sentinel found of the previous run, taken by the first agent reconciliation:
    // a crash is announced once ("com.tallowin.shell.crashDetected"), other kinds are dropped.
    void setPendingCrashEvidence(std::optional<CrashEvidence> evidence);
    // Which rooms were asked and answered in this run.
    RoomResumeRegistry &roomResumes() { return *m_roomResumes; }
    // One Steps object sync at a time; the bootstrap's requests and the Steps publisher share it.
    // The Steps objects are not built yet: a run syncs nothing.
    StepsSyncGate &stepsSync() { return *m_stepsSync; }
    // The live display name of the workspace-hosted coordinator the roster writes.
    ManagedCoordinatorName &managedCoordinatorName() { return *m_managedCoordinatorName; }

    // The per-workspace refresh; the composition root installs the workspace bootstrap. It is
    // given a copy of the selected workspace's record.
    using WorkspaceRefresh = std::function<QCoro::Task<>(WorkspaceDTO workspace)>;
    void setWorkspaceRefresh(WorkspaceRefresh refresh) { m_workspaceRefresh = std::move(refresh); }
    bool hasWorkspaceRefresh() const { return bool(m_workspaceRefresh); }
    // Refreshes the selected workspace; callers for the same workspace share one run, another
    // workspace runs alongside. Returns at once when nothing is selected.
    QCoro::Task<> refresh();
    // Switching (workspace_switch.cpp). Selects another of the loaded workspaces and refreshes
    // it, which bootstraps it; the selected one, or an id not loaded, changes nothing.
    QCoro::Task<> switchWorkspace(QString workspaceId);
    // A link to an object or task switches to its workspace; an object becomes the graph's
    // root. Workspace and artifact links are left to the caller.
    QCoro::Task<> openDeepLinkTarget(DeepLinkRoute target);
    // Whether the AI tool holds a credential for the selected workspace, as last read off the
    // main thread (each workspace change, provisioning and the purge read again).
    bool hasWorkspaceCredential(ClientID client) const;
    CredentialPresence &credentialPresence() { return *m_credentialPresence; }
    bool isRefreshing(const QString &workspaceId) const
    {
        return m_refreshes.isInFlight(workspaceId);
    }

    // The single-flight start-up bootstrap's guard (the windowing side owns the body).
    SingleFlight &bootstrapFlight() { return m_bootstrap; }

    QDateTime lastSyncedAt() const { return m_lastSyncedAt; }
    void setLastSyncedAt(const QDateTime &at);
    int focusSearchToken() const { return m_focusSearchToken; }
    void requestSearchFocus();

    // View state later screens read; each setter notifies only on a change.
    const std::optional<GraphRootSelection> &graphRoot() const { return m_graphRoot; }
    void setGraphRoot(std::optional<GraphRootSelection> root);
    std::optional<QString> credentialProvisionError() const { return m_credentialProvisionError; }
    void setCredentialProvisionError(std::optional<QString> text);
    std::optional<QString> helperDeployError() const { return m_helperDeployError; }
    void setHelperDeployError(std::optional<QString> text);
    // Per AI tool, why its MCP configuration was not repaired.
    const QMap<ClientID, QString> &repairSkips() const { return m_repairSkips; }
    void setRepairSkips(QMap<ClientID, QString> skips);
    // The per-device copy of the library and settings on the server, and this computer's one
    // report per run.
    ClientStateSync &clientState() { return *m_clientState; }
    // The update check (it downloads nothing; the package manager installs).
    UpdateController &updates() { return *m_updates; }
    DeviceTelemetryReporter &telemetryReporter() { return *m_telemetryReporter; }
    // Hydrates the client state once per signed-in user (the refresh runs it first).
    QCoro::Task<> hydrateClientStateIfNeeded();
    // The user the client state was last hydrated for; cleared by the identity purge.
    std::optional<QString> hydratedUserId() const { return m_hydratedUserId; }
    void setHydratedUserId(std::optional<QString> userId);

Q_SIGNALS:
    void lastSyncedAtChanged();
    void focusSearchTokenChanged();
    void graphRootChanged();
    void credentialProvisionErrorChanged();
    void helperDeployErrorChanged();
    void repairSkipsChanged();
    void hydratedUserIdChanged();
    void badgeTotalChanged();

private:
    explicit AppContext(Environment environment);
    void built(const QString &service) { m_built.append(service); }
    void buildSignIn();
    void buildClientState();
    void buildCloudClient();
    void buildTerminals();
    void buildRealtime();
    void buildRecycler();
    void buildAgentLifecycle();
    void buildConversations();
    void followSignInAndSelection();
    void followCredentialPresence();
    void buildInstallers(const std::optional<QString> &keychainGroup);
    void bindWorkspace(std::optional<QString> workspaceId);
    // The bootstrap's table and its steps (workspace_bootstrap.cpp).
    friend struct WorkspaceBootstrapSteps;
    void tearDownLiveGraph();
    void buildLiveGraph(const QString &workspaceId);
    void installGraphHooks();

    // Declaration order is teardown order in reverse: a service goes before what it was given.
    ApplicationInfo m_info;
    QString m_defaultsPath;
    QStringList m_built;
    std::unique_ptr<TallowinKit::SystemClock> m_clock;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<StableDeviceID> m_deviceID;
    std::unique_ptr<ShellNotificationHub> m_hub;
    std::unique_ptr<ShellToastCenter> m_toasts;
    RoomOpenQuestions m_roomOpenQuestions;
    AppShellHooks m_hooks;
    DeliveryHooks m_deliveryHooks;
    std::unique_ptr<DeliveryLoopHealth> m_loopHealth;
    std::unique_ptr<BoardHoldRegistry> m_boardHolds;
    std::unique_ptr<CoordinatorInteractionLog> m_interactionLog;
    std::unique_ptr<TaskEventNotifier> m_taskEvents;
    Keyring m_keyring;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<FrontendApiAuthClient> m_hostedAuth;
    std::unique_ptr<AuthenticationProvider> m_authProvider;
    std::unique_ptr<KeychainTokenStore> m_tokenStore;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<URLSessionAPIClient> m_api;
    std::unique_ptr<WorkspaceSession> m_workspace;
    std::shared_ptr<SelectedWorkspaceMirror> m_selectedMirror;
    std::unique_ptr<HelperDeployment> m_helperDeployment;
    std::unique_ptr<OnboardingLiveInstallerEngine> m_installerEngine;
    std::unique_ptr<ProjectMCPSetup> m_projectMCP;
    std::unique_ptr<AgentGateProbe> m_gateProbe;
    std::unique_ptr<CredentialBroker> m_credentials;
    std::unique_ptr<CredentialPresence> m_credentialPresence;
    std::unique_ptr<TerminalAttentionCenter> m_attention;
    std::unique_ptr<AppPreferences> m_preferences;
    std::unique_ptr<BugReportLifecycles> m_bugLifecycles;
    std::unique_ptr<DebugMirrorDispatch> m_mirrorDispatch;
    std::unique_ptr<DispatchTelemetry> m_telemetry;
    std::unique_ptr<DispatchStallRegistry> m_stallRegistry;
    std::unique_ptr<ReplyArcRegistry> m_replyArcs;
    std::unique_ptr<MessageDeliveryRegistry> m_receipts;
    std::unique_ptr<BugReportRecording> m_bugReports;
    std::unique_ptr<AgentWorkingRegistry> m_working;
    std::unique_ptr<AgentThinkingRegistry> m_thinking;
    std::unique_ptr<AgentActivityRegistry> m_activity;
    std::unique_ptr<AgentHorizonRegistry> m_horizons;
    std::unique_ptr<DispatchScopeIndex> m_dispatchScopes;
    std::unique_ptr<LiveStatePaneEvents> m_liveStateEvents;
    std::unique_ptr<DebugMirrorRecording> m_debugMirror;
    std::unique_ptr<AgentUsageRecording> m_usageRecording;
    std::unique_ptr<AdapterDependencies> m_adapterDependencies;
    std::unique_ptr<TerminalChildLedger> m_childLedger;
    std::unique_ptr<TerminalRegistry> m_terminals;
    std::unique_ptr<LaunchEnvironment> m_launchEnvironment;
    std::unique_ptr<CLICatalogSource> m_catalog;
    std::unique_ptr<AgentWakeRegistry> m_wakeRegistry;
    std::unique_ptr<AgentBusyRegistry> m_busyRegistry;
    std::unique_ptr<AgentAttentionRegistry> m_attentionRegistry;
    std::unique_ptr<AgentPauseRegistry> m_pauseRegistry;
    std::unique_ptr<ShellTerminalPaneEvents> m_paneEvents;
    std::function<void(const QString &)> m_revealConsole;
    TerminalConsoleVisibility *m_consoleVisibility = nullptr;
    std::unique_ptr<AgentTerminalSessions> m_agentSessions;
    LocalHostPresence m_localPresence;
    std::unique_ptr<CLIInvoke> m_cliInvoke;
    std::unique_ptr<LoginShellCLIProbes> m_cliProbes;
    std::unique_ptr<CLIReadinessStore> m_cliReadiness;
    std::unique_ptr<AgentHistoryCleanup> m_agentHistory;
    std::unique_ptr<ScriptConsole> m_noScriptConsole;
    ScriptConsole *m_scriptConsole = nullptr;
    std::unique_ptr<RecipeStore> m_recipes;
    std::unique_ptr<UserProfileStore> m_userProfile;
    std::unique_ptr<AgentReplyMilestone> m_agentReplyMilestone;
    std::unique_ptr<ManagedCoordinatorName> m_managedCoordinatorName;
    std::unique_ptr<StepsSyncGate> m_stepsSync;
    std::unique_ptr<RoomResumeRegistry> m_roomResumes;
    std::unique_ptr<CrashEvidence> m_pendingCrashEvidence;
    std::unique_ptr<WorkspaceRealtime> m_realtime;
    std::unique_ptr<AttentionBadge> m_attentionBadge;
    std::unique_ptr<NeedsYouStore> m_needsYou;
    std::unique_ptr<RoomsNav> m_roomsNav;
    std::unique_ptr<RoomPulseRegistry> m_roomPulses;
    std::unique_ptr<LoadingCountsCache> m_loadingCounts;
    std::unique_ptr<RoomBoardIndex> m_roomBoardIndex;
    std::unique_ptr<NetworkHealthReading> m_networkHealth;
    std::unique_ptr<MomentMarking> m_momentMarking;
    std::unique_ptr<TeamCasting> m_teamCasting;
    std::unique_ptr<AgentUsageSnapshots> m_usageSnapshots;
    std::unique_ptr<DispatchStateReading> m_dispatchStateReading;
    std::unique_ptr<InterruptedWork> m_interruptedWork;
    std::unique_ptr<CoordinationService> m_boardClient;
    std::unique_ptr<ContextRecycler> m_recycler;
    std::unique_ptr<SetupTokenClient> m_setupTokens;
    std::unique_ptr<ProviderRegistry> m_providers;
    std::unique_ptr<InferenceProviderFactory> m_providerFactory;
    ProviderApiAgentSupport *m_keyedModels = nullptr;
    std::unique_ptr<ApiAgentSupport> m_apiModels;
    std::unique_ptr<LocalAgentSupport> m_localModel;
    std::unique_ptr<AgentLifecycleController> m_lifecycle;
    std::unique_ptr<ConnectionRecoveryController> m_recovery;
    std::unique_ptr<DiscussionService> m_discussionService;
    std::unique_ptr<DiscussionThreadService> m_discussionThreads;
    std::unique_ptr<DirectMessageService> m_directMessages;
    std::unique_ptr<DiscussionTranscriptCache> m_transcripts;
    std::unique_ptr<FirstMessageMilestone> m_firstMessageMilestone;
    std::unique_ptr<ComposerDraftStore> m_composerDrafts;
    std::unique_ptr<ComposerPrefill> m_composerPrefill;
    std::unique_ptr<ArtifactMilestone> m_artifactMilestone;
    std::unique_ptr<DirectMessageOpener> m_directMessageOpener;
    std::unique_ptr<HostedProjectStampReading> m_hostedStamps;
    std::unique_ptr<HumanSendLedger> m_sendLedger;
    std::unique_ptr<ConversationNeighbours> m_conversationNeighbours;
    std::unique_ptr<TranscriptWarmUp> m_transcriptWarmUp;
    std::unique_ptr<DiscussionFeedProbe> m_feedProbe;
    std::unique_ptr<DebugCacheCounters> m_cacheCounters;
    std::unique_ptr<MarkdownContentCache> m_markdown;
    std::unique_ptr<DiscussionObjectLinks::LinkCaches> m_objectLinks;
    std::unique_ptr<AgentSessionScope> m_sessionScope;
    std::unique_ptr<PermissionApprovalCenter> m_approvals;
    std::unique_ptr<ObjectNamingStore> m_namings;
    std::unique_ptr<OrchestrationService> m_orchestration;
    std::unique_ptr<LeaseRenewal> m_leaseRenewal;
    std::unique_ptr<WorkspaceGraph> m_workspaceGraph;
    std::unique_ptr<UpdateController> m_updates;
    std::unique_ptr<DeviceTelemetryReporter> m_telemetryReporter;
    std::unique_ptr<ClientStateSync> m_clientState;
    WorkspaceRefresh m_workspaceRefresh;
    std::function<void(const QString &)> m_bootstrapObserver;
    std::function<void(const QString &)> m_purgeObserver;
    HelperDeploy m_helperDeploy;
    SingleFlight m_refreshes;
    SingleFlight m_bootstrap;
    QDateTime m_lastSyncedAt;
    int m_focusSearchToken = 0;
    std::optional<GraphRootSelection> m_graphRoot;
    std::optional<QString> m_credentialProvisionError;
    std::optional<QString> m_helperDeployError;
    QMap<ClientID, QString> m_repairSkips;
    std::optional<QString> m_hydratedUserId;
    int m_badgeTotal = 0;
};
