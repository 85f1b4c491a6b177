/*
 * Builds the shell's services and wires them to stores owned elsewhere, which come in through
 * `Around`. The helpers in the unnamed namespace turn those stores into callbacks that look up the
 * workspace, roster or credentials when called, so a later change is seen without rebuilding
 * anything. The constructor body then adds the links between finished objects: library changes
 * schedule a client-state push, new attention raises a notification, and a workspace selection
 * refreshes the credential presence. Because callbacks hold plain pointers, the stores must
 * outlive these services, and the destructor takes back the one callback left in a longer-lived
 * object.
 */
#include "shell_services.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/url_session_api_client.h"
#include "foundation/agent_id.h"
#include "foundation/app_paths.h"
#include "foundation/application_info.h"
#include "foundation/settings/app_preferences.h"
#include "installers/installer_services.h"
#include "launch_utilities.h"
#include "memory/decision_profile/user_profile_store.h"
#include "realtime/workspace_roster_store.h"
#include "shell_notifications.h"
#include "status/user_notification_scheduler.h"
#include "teams/team_services.h"
#include "workspace_realtime.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The clients whose credential for the workspace is stored. A copy of the broker: the reads run
// on pool threads.
CredentialPresence::Lookup storedCredentials(const CredentialBroker &credentials)
{
    return [broker = credentials](const QString &workspace) {
        QSet<ClientID> present;
        for (const ClientID client : allClientIDs) {
            // The account is made from workspace and client together, so a credential kept for one
            // workspace never counts for another.
            const CredentialLoad stored
                = broker.load(CredentialBroker::account(workspace, clientIDText(client)));
            // Whatever else the load answers counts as no credential; the set can't tell why a
            // client is missing from it.
            if (std::holds_alternative<WorkspaceCredential>(stored))
                present.insert(client);
        }
        return present;
    };
}

// Returns its own copy of the id, or none when no workspace is selected; callers then skip their
// work instead of passing on an empty id.
std::optional<QString> selectedIdOf(const WorkspaceSession &workspace)
{
    const std::optional<WorkspaceDTO> &selected = workspace.selected();
    // The explicit optional is needed: a plain QString and nullopt share no common type for the
    // conditional.
    return selected ? std::optional<QString>(selected->id) : std::nullopt;
}

// The canonical ids of the roster's agents; none until the roster has loaded.
NeedsYouStore::KnownAgents rosterAgents(WorkspaceRosterStore &roster)
{
    return [roster = &roster]() -> std::optional<QSet<QString>> {
        // None and an empty set differ: none means the roster isn't known yet, an empty set means
        // it has loaded without agents.
        if (!roster->hasLoaded())
            return std::nullopt;
        QSet<QString> known;
        // Ids go in by their canonical form, so two spellings with the same form become one entry,
        // and lookups must use that form too.
        for (const DiscussionAgent &agent : roster->agents())
            known.insert(canonicalAgentID(agent.agentId));
        return known;
    };
}

// An empty name leaves the target's default service in place. The constructor calls this twice
// with the same name, so the gate's scheduler and the setup wizard's notifications address the
// same service.
UserNotificationScheduler::Target notificationTarget(const QString &service)
{
    UserNotificationScheduler::Target target;
    if (!service.isEmpty())
        target.service = service;
    return target;
}

// Every pane's events: its session, the live-state registries, the history clean-up after its
// end (the folder, the kind and whether another agent pane still runs there), the turn ends the
// context recycler watches, and the session scope of each launch.
ShellTerminalPaneEvents::Services paneEventServices(const ShellServices::Around &around)
{
    // Pointers to the stores themselves are taken because `around` is the constructor's parameter:
    // a callback that captured it by reference would dangle once construction ends.
    AgentHistoryCleanup *history = &around.terminals.agentHistory;
    ContextRecycler *recycler = &around.terminals.recycler;
    AgentSessionScope *sessions = &around.liveState.sessionScope;
    // An agent launched here works in the workspace selected at its launch.
    WorkspaceSession *workspace = &around.signIn.workspace;
    return {
        .sessions = around.terminals.sessions,
        .liveState = around.liveState.paneEvents,
        // A failed launch names the room it was launched from, when the launch recorded one.
        .launchRoom = [sessions](const QString &agentId) { return sessions->launchRoom(agentId); },
        .sessionEnded
        = [history](const std::optional<QString> &folder, const QString &kind,
                    bool stillLive) { history->sessionEnded(folder, kind, stillLive); },
        .onAgentLaunched =
            [sessions, workspace](const QString &agentId) {
                // The selection is read when the launch is reported. An agent launched in
                // workspace A is recorded under A, and a later switch to B doesn't run this again;
                // with nothing selected, no workspace is recorded.
                if (const std::optional<QString> selected = selectedIdOf(*workspace))
                    sessions->setWorkspace(agentId, *selected);
            },
        .workEnded =
            [recycler](const QString &agentId, WorkEndReason reason,
                       std::optional<Milliseconds> queuedAt) {
                recycler->workEnded(agentId, reason, queuedAt);
            },
    };
}

} // namespace

QCoro::Task<> SessionSignIn::signIn()
{
    co_await m_session.signIn();
}

// Members are initialised in the header's declaration order, whatever the order of this list.
// `networkHealth` must stay declared before `recovery`, and `notifications` before
// `setupNotifications`, since the later one takes the earlier. `profilePass` is moved out of
// `around` here, so nothing initialised after `profileSync` may use it.
ShellServices::ShellServices(Around around)
    : toasts(around.sleeper)
    , paneEvents(around.hub, around.terminals.wake, around.terminals.attention,
                 paneEventServices(around))
    , recovery(around.sleeper,
               [health = &networkHealth] { return health->phase() == NetworkPhase::Online; })
    , projectMCP(around.installers.engine, around.installers.helperDeployment,
                 ProjectMCPSetup::cursorEnabler(around.terminals.cliInvoke))
    , profileSync(std::move(around.profilePass))
    , mcpRepair(MCPConfigRepair::Services {
          around.installers.engine, around.installers.helperDeployment, around.installers.gateProbe,
          [defaults = &around.defaults] {
              // The stored text goes through the mode type and back, so the repair gets a spelling
              // that `approvalModeText` writes, not the raw setting. It is read at each call, so a
              // changed mode counts from the next one.
              return approvalModeText(approvalModeFromText(
                  defaults->value(AppPreferences::approvalModeKey).toString()));
          },
          &logToStandardError})
    , m_attention(around.terminals.attentionCenter)
    , m_sessionSignIn(around.signIn.session)
    , credentialPresence(storedCredentials(around.signIn.credentials))
    , notifications(std::make_shared<UserNotificationScheduler>(
          notificationTarget(around.notificationService), around.hub))
    , setupNotifications(notifications, notificationTarget(around.notificationService))
    , m_deploymentSetupHelper(around.installers.helperDeployment, around.defaults)
    , readCache(URLSessionAPIClient::readCacheFilePath(), around.clock)
    , loadingCounts(around.defaults)
    , needsYou(around.realtime.wakeCenter(), around.sleeper, rosterAgents(around.realtime.roster()))
    , updates(around.info, around.signIn.network, around.clock, around.sleeper)
    , telemetryReporter(
          around.signIn.api, around.terminals.cliReadiness,
          [device = &around.signIn.deviceID] { return device->value(); },
          around.info.value(ApplicationInfo::shortVersionKey).value_or(QString()))
    , clientState(ClientStateSync::Services {
          around.signIn.api, around.defaults, around.hub, around.clock, around.sleeper,
          [device = &around.signIn.deviceID] { return device->value(); },
          AppPaths::applicationSupportPath(),
          [recipes = &around.teams.recipes, profile = &around.userProfile] {
              recipes->reload();
              profile->loadFromDisk();
          }})
{
    // Every change of a kept field of the persona and team store is pushed with the client state.
    RecipeStore *recipes = &around.teams.recipes;
    ClientStateSync *state = &clientState;
    // The signals share one list, so they must all have the same member-pointer type. A new kept
    // field needs its signal added here, or changing it alone schedules no push.
    for (const auto signal :
         {&PersonaReading::customChanged, &PersonaReading::personaTextsChanged,
          &PersonaReading::avatarBindingsChanged, &PersonaReading::savedTeamsChanged,
          &PersonaReading::deployedTeamsChanged, &PersonaReading::teamByRoomChanged,
          &PersonaReading::currentTeamIdChanged, &PersonaReading::seatsChanged,
          &PersonaReading::retiredAgentsChanged})
        QObject::connect(recipes, signal, state, &ClientStateSync::schedulePush);

    TallowinKit::Clock *clock = &around.clock;
    // The callback holds `this` and uses `notifications`, so it must be gone before that member
    // is; the destructor sees to it.
    m_attention.setOnNewAttention([this, clock](const QString &) {
        postApprovalNeededNotification(notifications, clock->now());
    });

    // The check given to `recovery` above only answers when asked; this link lets a change of
    // phase itself prompt another look.
    followNetworkHealth(recovery, networkHealth);

    WorkspaceSession *workspace = &around.signIn.workspace;
    // `credentialPresence` is the context object, so the connection ends with that member and
    // can't run on a destroyed one.
    QObject::connect(workspace, &WorkspaceSession::selectedChanged, &credentialPresence,
                     [this, workspace] {
                         if (const std::optional<QString> selected = selectedIdOf(*workspace))
                             credentialPresence.refresh(*selected);
                     });
    // The signal reports only later changes; without this first refresh, a workspace selected
    // before construction would wait for the next selection.
    if (const std::optional<QString> selected = selectedIdOf(*workspace))
        credentialPresence.refresh(*selected);
}

// The body runs before any member is destroyed, so the callback is cleared while `notifications`
// still exists. The Qt connections need no such step, as they end with their receiver or context.
ShellServices::~ShellServices()
{
    // The attention centre outlives the shell's services.
    m_attention.setOnNewAttention({});
}

void ShellServices::readNotificationPermission()
{
    // The gate holds its scheduler by a base type; with another implementation the cast gives null
    // and the permission stays as it was.
    auto *scheduler = dynamic_cast<UserNotificationScheduler *>(notifications.scheduler.get());
    if (!scheduler)
        return;
    // The callback keeps the address of the `notifications` member, so these services must still
    // exist when the answer arrives.
    scheduler->readPermission([service = &notifications](NotifPermission permission) {
        service->permission = permission;
    });
}
