/*
 * Fills the context's DebugStateInputs with small lambdas, one for each question a debug snapshot
 * asks, and turns the answers into the snapshot's own row and status types. One call to
 * wireDebugStateInputs installs the readers and reads almost no state itself. The stores are
 * consulted later, whenever a reader is called, so each answer reflects that moment. The lambdas
 * share raw pointers to stores owned by the context, which must therefore outlive them. An empty
 * optional means the store has no answer, which stays distinct from a false, zero or empty one.
 * The helpers above the wiring convert feed readings, name enum cases and inspect one client's
 * config file.
 */
#include "debug_state_wiring.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal/terminal_profile.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "api/stable_device_id.h"
#include "api/url_session_api_client.h"
#include "app_context.h"
#include "coordination/coordination_services.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "foundation/agent_id.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "helper_status_cache.h"
#include "hosting/hosting_launch.h"
#include "hosting/hosting_services.h"
#include "installers/client_discovery.h"
#include "installers/config_json.h"
#include "installers/config_merge.h"
#include "installers/installer_services.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "shell_services.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "usage/usage_services.h"
#include "workspace_realtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>

namespace {

using Inputs = DebugStateInputs;

// The runtime's version probe gives up after this; it runs off the main thread, and the snapshot
// reads its last verdict.
constexpr std::chrono::milliseconds runtimeProbeBound {2000};

// Builds the feed part of the snapshot from one probe reading plus its blank episodes, field by
// field. A field added to the probe's types reaches the snapshot only if it is also copied here.
// Episodes keep the order in which they are passed in.
DebugStateSnapshot::FeedState feedFrom(const DiscussionFeedProbe::Reading &r,
                                       const QList<DiscussionFeedProbe::Episode> &episodes)
{
    DebugStateSnapshot::FeedState f;
    f.scope = r.scope;
    f.viewportHeight = r.viewportHeight;
    f.contentHeight = r.contentHeight;
    f.sentinelInViewport = r.sentinelInViewport;
    f.atBottom = r.atBottom;
    f.followTail = r.followTail;
    f.hasGap = r.hasGap;
    f.rawEvents = r.rawEvents;
    f.visibleRows = r.visibleRows;
    f.drawnRows = r.drawnRows;
    f.unknownDrops = r.unknownDrops;
    f.placeholder = r.placeholder;
    f.phase = r.phase;
    f.switchingScope = r.switchingScope;
    f.at = r.at;
    f.rowBuildsSinceLastSample = r.rowBuildsSinceLastSample;
    f.rowBuildsThisScope = r.rowBuildsThisScope;
    f.typingRows = r.typingRows;
    f.windowOccluded = r.windowOccluded;
    for (const auto &e : episodes) {
        DebugStateSnapshot::BlankEpisode b;
        b.reason = e.reason;
        b.startedAt = e.startedAt;
        b.endedAt = e.endedAt;
        b.samples = e.samples;
        b.worstOvershoot = e.worstOvershoot;
        b.viewportHeight = e.viewportHeight;
        b.contentHeight = e.contentHeight;
        b.rawEvents = e.rawEvents;
        b.visibleRows = e.visibleRows;
        b.drawnRows = e.drawnRows;
        b.placeholder = e.placeholder;
        b.followTail = e.followTail;
        b.hasGap = e.hasGap;
        b.gapEverArmed = e.gapEverArmed;
        b.typingRows = e.typingRows;
        b.worstShrink = e.worstShrink;
        // The age is optional: when the episode has none, the snapshot's field is left as
        // constructed instead of being given a zero that would read as a real age.
        if (e.scopeAgeMsAtStart)
            b.scopeAgeMsAtStart = double(*e.scopeAgeMsAtStart);
        b.rowBuildsDuring = e.rowBuildsDuring;
        b.windowOccluded = e.windowOccluded;
        f.blankEpisodes.append(b);
    }
    return f;
}

// Turns a reply stage into the text that in.replyArcs puts in its rows. The switch has no default
// label, so a compiler with switch warnings on can point out a stage added later without a name.
QString stageName(ReplyArcStage::Kind kind)
{
    switch (kind) {
    case ReplyArcStage::Kind::Waking:
        return QStringLiteral("waking");
    case ReplyArcStage::Kind::Held:
        return QStringLiteral("held");
    case ReplyArcStage::Kind::Chasing:
        return QStringLiteral("chasing");
    case ReplyArcStage::Kind::Fallback:
        return QStringLiteral("fallback");
    case ReplyArcStage::Kind::Answered:
        return QStringLiteral("answered");
    case ReplyArcStage::Kind::NeedsYou:
        return QStringLiteral("needsYou");
    case ReplyArcStage::Kind::Sent:
        return QStringLiteral("sent");
    case ReplyArcStage::Kind::Delivering:
        return QStringLiteral("delivering");
    case ReplyArcStage::Kind::Delivered:
        return QStringLiteral("delivered");
    case ReplyArcStage::Kind::Stopped:
        return QStringLiteral("stopped");
    }
    // Reached only when the value matches none of the listed stages; it then reads as "sent", the
    // same text as Kind::Sent.
    return QStringLiteral("sent");
}

// Flattens an install status into one string. Drifted, InvalidConfig and PermissionDenied append
// their detail after a colon, so a drifted status with detail "command" reads "drifted: command";
// the other three are a bare word, and any detail they hold is not shown.
QString clientStatusText(const ClientInstallStatus &status)
{
    using Kind = ClientInstallStatus::Kind;
    switch (status.kind) {
    case Kind::Drifted:
        return QStringLiteral("drifted: ") + status.detail;
    case Kind::InvalidConfig:
        return QStringLiteral("invalidConfig: ") + status.detail;
    case Kind::PermissionDenied:
        return QStringLiteral("permissionDenied: ") + status.detail;
    case Kind::NotInstalled:
        return QStringLiteral("notInstalled");
    case Kind::Configured:
        return QStringLiteral("configured");
    case Kind::HelperUnavailable:
        return QStringLiteral("helperUnavailable");
    }
    return QStringLiteral("notInstalled");
}

// The Claude Desktop file's workspace and whether its helper checks out; only those two facts
// leave the file.
void inspectClaudeDesktop(DebugStateSnapshot::ClientConfigState &state, const QString &home,
                          const QString &workspaceId, const QSet<QString> &helperPaths)
{
    QFile file(home + QStringLiteral("/.config/Claude/claude_desktop_config.json"));
    // A file that is absent or cannot be read ends the inspection with state untouched, so no
    // configured workspace is recorded from it.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto parsed = ConfigJSON::parse(file.readAll());
    const auto *value = std::get_if<ConfigJSON::Value>(&parsed);
    // parse returns a variant, and get_if gives null when it holds something other than a value.
    // Testing for an object here is what makes the value->object() call below valid, since a
    // config may also parse as an array or a plain scalar.
    if (!value || !value->isObject())
        return;
    const ConfigMerge::ServerEntryCheck check
        = ConfigMerge::checkMCPServer(value->object(), workspaceId, helperPaths);
    using Kind = ConfigMerge::ServerEntryCheck::Kind;
    switch (check.kind) {
    case Kind::WorkspaceDiffers:
        // The entry names another workspace, so the one found in the file is reported and
        // helperPathOK is not touched.
        state.configuredWorkspace = check.found;
        break;
    case Kind::CommandDiffers:
        // The mismatch is in the command, so the workspace is reported as the expected one and
        // only the helper path is marked wrong. This is the one case that writes helperPathOK; a
        // match leaves it at its initial value.
        state.configuredWorkspace = workspaceId;
        state.helperPathOK = false;
        break;
    case Kind::EntryMatches:
        state.configuredWorkspace = workspaceId;
        break;
    case Kind::EntryMissing:
        // With no entry there is nothing to report, and state stays as it does for an unreadable
        // file.
        break;
    }
}

} // namespace

bool hasOpenMainWindow(const QList<QWindow *> &windows)
{
    for (const QWindow *window : windows) {
        // Null entries are tolerated, and the null test must come first because the other two
        // dereference the pointer. Hidden windows and windows with a parent are passed over.
        if (!window || !window->isVisible() || window->parent())
            continue;
        // The comparison must be equality, not a bit test: Qt::Dialog and Qt::Tool both contain
        // the Qt::Window bit, so testing for that bit would count an open dialog as the dashboard.
        const Qt::WindowType type = window->type();
        if (type == Qt::Window)
            return true;
    }
    return false;
}

// Installs the readers. The lambdas capture pointers and values, never the local names by
// reference, because they run after this function has returned.
void wireDebugStateInputs(AppContext &context)
{
    // A reference to the inputs held by diagnostics, so the assignments below take effect in
    // place, and a second call would replace the readers installed by the first.
    Inputs &in = context.diagnostics().stateInputs;
    WorkspaceRosterStore *roster = &context.realtime().roster();
    RecipeStore *recipes = &context.teams().recipes;
    ObjectNamingStore *namings = &context.conversations().namings;
    TerminalServices *terminals = &context.terminals();
    LiveStateServices *live = &context.liveState();
    CoordinationServices *coordination = &context.coordination();
    RoomServices *rooms = &context.rooms();
    WorkspaceRealtime *realtime = &context.realtime();
    AppContext *app = &context;

    in.canonicalAgentID = [](const QString &id) { return canonicalAgentID(id); };
    in.rosterAgents = [roster] {
        QList<Inputs::RosterAgent> agents;
        for (const DiscussionAgent &a : roster->agents()) {
            // The braces fill the row by position, so this list has to follow the field order of
            // Inputs::RosterAgent. The host is filled in afterwards, and only for an agent that
            // has one.
            Inputs::RosterAgent row {a.agentId, a.displayName, a.effectiveStatus,
                                     a.kind,    a.roles,       std::nullopt};
            if (a.hostedBy)
                row.hostId = a.hostedBy->hostId;
            agents.append(row);
        }
        return agents;
    };
    in.roomOfAgent = [recipes](const QString &id) { return recipes->roomId(id); };
    // Two kinds of absence are kept apart: no naming at all gives an empty optional, while a
    // naming without a kind gives a row whose kind is an empty string.
    in.naming = [namings](const QString &id) -> std::optional<Inputs::ObjectNaming> {
        const auto naming = namings->naming(id);
        if (!naming)
            return std::nullopt;
        return Inputs::ObjectNaming {naming->kind.value_or(QString()), naming->title};
    };
    in.terminalRuntimes = [terminals, app] {
        QList<Inputs::TerminalRuntime> out;
        const TallowinKit::Clock &clock = app->clock();
        // Wall time and monotonic time are read once, together, before the loop, so all rows are
        // converted against the same pair of instants.
        const QDateTime now = clock.now();
        const auto monotonic = clock.monotonicNow();
        for (TerminalWorkspace *workspace : terminals->registry.liveWorkspaces()) {
            for (TerminalRuntime *runtime : workspace->runtimes()) {
                Inputs::TerminalRuntime row;
                row.identity = runtime;
                row.isShell = runtime->profile() == TerminalProfile::Shell;
                row.profileKind = TerminalProfiles::rawValue(runtime->profile());
                // A runtime without an agent id is listed under its profile's text.
                // agentIDOverride on the next line stays empty in that case, so a reader can tell
                // the fallback from a real id.
                row.reachedUnder = runtime->agentID().value_or(row.profileKind);
                row.agentIDOverride = runtime->agentID();
                row.isExited = runtime->isExited();
                row.exitCode = runtime->exitCode();
                row.hasView = runtime->session() != nullptr;
                row.needsAttention = runtime->needsAttention();
                // Activity is stamped on the monotonic clock, which has no calendar meaning, so
                // its age is subtracted from the wall time. With a monotonic reading of 50000 ms
                // and last activity at 47000 ms, the age is 3000 ms and the row shows now minus
                // three seconds.
                row.lastActivity = now.addMSecs(-(monotonic - runtime->lastActivity()).count());
                out.append(row);
            }
        }
        return out;
    };
    // Counts runtimes by the same test that sets hasView above: with three live runtimes, two of
    // which have a session, the answer is 2.
    in.ownedTerminalViews = [terminals] {
        qint64 owned = 0;
        for (TerminalWorkspace *workspace : terminals->registry.liveWorkspaces())
            for (TerminalRuntime *runtime : workspace->runtimes())
                owned += runtime->session() != nullptr ? 1 : 0;
        return owned;
    };
    in.liveTerminalAgentIDs = [terminals] {
        // The set is held in a local so that begin and end come from the same container. A QSet
        // has no defined order, so the resulting list must not be relied on to be sorted or
        // stable; the same holds for the other id lists built from sets below.
        const QSet<QString> ids = terminals->registry.liveAgentIDs();
        return QStringList(ids.cbegin(), ids.cend());
    };
    in.terminalChildCounts = [terminals] {
        return Inputs::ChildCounts {terminals->childLedger.spawned(),
                                    terminals->childLedger.exited()};
    };
    in.usage = [usage = &context.usage()] {
        QList<Inputs::UsageReading> out;
        // begin and end come from separate byAgent() calls, so that method has to keep returning
        // the same map by reference, and nothing in the loop may change it.
        for (auto it = usage->registry.byAgent().cbegin(); it != usage->registry.byAgent().cend();
             ++it) {
            const AgentUsageReading &r = it.value().reading;
            Inputs::UsageReading row;
            row.agentId = it.key();
            row.model = r.model;
            // Without a context reading, used and window are both left unset, while the lifetime
            // token totals are still reported.
            if (r.context) {
                row.contextUsed = r.context->used;
                row.contextWindow = r.context->window;
            }
            row.input = r.lifetime.input;
            row.output = r.lifetime.output;
            row.cacheRead = r.lifetime.cacheRead;
            row.cacheCreate = r.lifetime.cacheCreate;
            out.append(row);
        }
        return out;
    };
    in.liveHostIDs = [coordination] {
        const QSet<QString> &ids = coordination->localPresence.liveIDs;
        return QStringList(ids.cbegin(), ids.cend());
    };
    // An id needs attention only if it has a pane entry and that entry is not empty; a leftover
    // empty entry counts as no attention.
    in.hasAttention = [terminals](const QString &id) {
        const auto it = terminals->attention.panes().constFind(id);
        return it != terminals->attention.panes().cend() && !it->isEmpty();
    };
    in.isPaused = [terminals](const QString &id) { return terminals->pauses.isPaused(id); };
    in.isWaking = [terminals](const QString &id) { return terminals->wake.isWaking(id); };
    in.isBusy = [terminals](const QString &id) { return terminals->busy.isBusy(id); };
    in.isThinking = [live](const QString &id) { return live->thinking.thinking().contains(id); };
    // Empty until a wake status has been recorded, which differs from a recorded status that says
    // disconnected.
    in.realtime = [realtime]() -> std::optional<DebugStateSnapshot::RealtimeStatus> {
        const auto &status = realtime->lastWakeStatus().value;
        if (!status)
            return std::nullopt;
        return DebugStateSnapshot::RealtimeStatus {status->connected, status->framesReceived,
                                                   status->disconnects, status->lastFrameAt,
                                                   status->lastHandshakeStatus};
    };
    in.delivery = [coordination] {
        // The status is taken once, so the start time, finish time and abandoned count in the
        // result belong to the same reading.
        const DeliveryLoopHealth::Status s = coordination->loopHealth.current();
        return DebugStateSnapshot::DeliveryStatus {s.tickStartedAt, s.tickFinishedAt,
                                                   s.abandonedTicks};
    };
    in.caches = [counters = &context.diagnostics().cacheCounters] {
        const auto t = counters->snapshot();
        // The snapshot is a flat run of counters, three for each cache. entry(0) takes indexes 0
        // to 2, entry(3) takes 3 to 5 and entry(6) takes 6 to 8, so a change to the counters'
        // order or number must be matched here.
        const auto entry = [&t](int at) {
            return DebugStateSnapshot::CacheCounters::Entry {quint64(t[at]), quint64(t[at + 1]),
                                                             quint64(t[at + 2])};
        };
        return DebugStateSnapshot::CacheCounters {entry(0), entry(3), entry(6)};
    };
    in.replyArcs = [arcs = &context.conversations().replyArcs] {
        QList<Inputs::ReplyArc> out;
        for (const ReplyArcState &arc : arcs->arcs())
            out.append({arc.eventId, arc.scope, stageName(arc.stage.kind)});
        return out;
    };

    // Work.
    in.workingEntry
        = [live](const QString &id, const QDateTime &now) -> std::optional<Inputs::WorkingEntry> {
        // The caller supplies now, and it is passed to each query below, so the whole entry is
        // judged at one instant. No start time means the agent is not reported as working.
        const auto started = live->working.entry(id, now);
        if (!started)
            return std::nullopt;
        // When no progress is known, the progress time falls back to the start: work begun at
        // 10:00 with nothing since reports 10:00 for both.
        return Inputs::WorkingEntry {
            *started, live->working.progressedAt(id, now).value_or(*started),
            live->working.lostSightAt(id, now), live->working.scope(id, now)};
    };
    in.isUnobserved = [live](const QString &id, const QDateTime &now) {
        return live->working.isUnobserved(id, now);
    };
    in.isAwaitingBackgroundTask = [live](const QString &id, const QDateTime &now) {
        return live->working.isAwaitingBackgroundTask(id, now);
    };
    in.horizon = [live](const QString &id) -> std::optional<Inputs::Horizon> {
        const auto horizon = live->horizons.horizon(id);
        if (!horizon)
            return std::nullopt;
        return Inputs::Horizon {horizon->minutes, horizon->declaredAt, horizon->estimatedBy};
    };

    // Coordination.
    in.currentTeamId = [recipes] { return recipes->currentTeamId(); };
    // Captures nothing and is copied into the two readers that use it, so it remains usable after
    // this function returns.
    const auto teamRow = [](const DeployedTeam &team) {
        return Inputs::DeployedTeam {team.id, team.name, team.leadAgentId};
    };
    in.deployedTeams = [recipes, teamRow] {
        QList<Inputs::DeployedTeam> out;
        for (const DeployedTeam &team : recipes->deployedTeams())
            out.append(teamRow(team));
        return out;
    };
    in.roomsWithTeams = [recipes] { return recipes->teamByRoom().keys(); };
    in.teamOfRoom = [recipes, teamRow](const QString &room) -> std::optional<Inputs::DeployedTeam> {
        if (const auto team = recipes->deployedTeam(room))
            return teamRow(*team);
        return std::nullopt;
    };
    // The store knows who sits in the lead persona's seat.
    in.leadOfRoom = [recipes](const QString &room) { return recipes->leadAgentId(room); };
    in.workspaceCoordinator = [roster] {
        const WorkspaceCoordinator &c = roster->coordinator();
        // Agent and None map to their own cases, and whatever other kind the store holds becomes
        // Unknown. The agent id is passed along in all three, so the case has to be checked before
        // the id is used.
        const auto which = c.kind == WorkspaceCoordinator::Kind::Agent
            ? Inputs::CoordinatorCase::Agent
            : c.kind == WorkspaceCoordinator::Kind::None ? Inputs::CoordinatorCase::None
                                                         : Inputs::CoordinatorCase::Unknown;
        return Inputs::WorkspaceCoordinator {which, c.agentId};
    };
    in.roomOverride = [rooms](const QString &room) -> std::optional<QString> {
        // The overrides are kept in a local because the iterator points into them; the value is
        // copied into the result before that local goes away.
        const auto overrides = rooms->coordinatorOverrides.overrides();
        const auto it = overrides.constFind(room);
        if (it == overrides.cend())
            return std::nullopt;
        return *it;
    };
    in.roomRecordsResolved = [rooms] { return rooms->coordinatorOverrides.isResolved(); };
    in.roomRecord = [rooms](const QString &room) -> std::optional<Inputs::RoomRecord> {
        const auto record = rooms->coordinatorOverrides.record(room);
        if (!record)
            return std::nullopt;
        return Inputs::RoomRecord {record->coordinator, record->setAt, record->setBy,
                                   record->reason};
    };
    in.roomTeamAgentIDs = [recipes](const QString &room) {
        const QSet<QString> ids = recipes->roomTeamAgentIds(room);
        return QStringList(ids.cbegin(), ids.cend());
    };
    in.parentRoom = [rooms](const QString &board) { return rooms->boardIndex.parentBoard(board); };
    // An empty optional means the store has no answer for the room, while an empty list means it
    // answered with no agents. Callers should not merge the two.
    in.currentTeamAgentIDs = [recipes](const QString &room) -> std::optional<QStringList> {
        const auto ids = recipes->currentTeamAgentIds(room);
        if (!ids)
            return std::nullopt;
        return QStringList(ids->cbegin(), ids->cend());
    };
    in.isHeld = [coordination](const QString &room) {
        return coordination->boardHolds.held().contains(room);
    };

    // Settings.
    UserDefaults *defaults = &context.defaults();
    in.workspaceId = [app] { return app->selectedWorkspaceId(); };
    in.deviceUserID = [defaults] { return StableDeviceID(*defaults).value(); };
    in.apiBaseURL = [app] { return URLSessionAPIClient::defaultBaseURL(app->info()).toString(); };
    in.approvalMode = [preferences = &context.preferences()] {
        return approvalModeText(preferences->approvalMode());
    };
    in.preference = [defaults](const QString &key) -> std::optional<bool> {
        // A key counts as set if the store contains it or still yields a valid value for it. Only
        // when both fail is the result empty, so an unset switch is not confused with one stored
        // as false.
        if (!defaults->contains(key) && !defaults->value(key).isValid())
            return std::nullopt;
        return defaults->boolValue(key);
    };
    in.preferenceText = [defaults](const QString &key) -> std::optional<QString> {
        // Here contains() alone decides, unlike the boolean reader above, and a stored empty
        // string is returned as a value.
        if (!defaults->contains(key))
            return std::nullopt;
        return defaults->stringValue(key);
    };
    in.resolvedPATH = [terminals] { return terminals->launchEnvironment.resolvedPATH(); };
    in.hostingLaunch = [] { return isHostingLaunch(QCoreApplication::arguments()); };
    in.loginItemStatus = [hosting = &context.hosting()] {
        return loginItemStatusText(hosting->loginItem.currentStatus());
    };
    in.dashboardOpen = [] { return hasOpenMainWindow(QGuiApplication::topLevelWindows()); };

    // Health.
    const HelperDeployment *deployment = &context.installers().helperDeployment;
    // The probe launches programs: it runs on a copy of the deployment, off the main thread.
    auto helperStatus = std::make_shared<HelperStatusCache>(
        [copy = *deployment] { return copy.helperInstallStatus(runtimeProbeBound); },
        HelperStatusCache::Verdict(false, false));
    // The shared pointer captured here keeps the cache alive once this function has returned.
    // Until a probe has delivered a result, the cache starts from the verdict built with two false
    // flags.
    in.helperRuntimeStatus = [helperStatus] { return helperStatus->current(); };
    in.helperGroup = [deployment] { return deployment->keychainGroup(); };
    in.sessionWorkspace = [live](const QString &id) { return live->sessionScope.workspace(id); };
    // Reports only whether the credential can be loaded; the credential itself is dropped here and
    // never enters the result. The fourth argument is accepted to fit the signature and ignored.
    in.loadCredential = [broker = &context.signIn().credentials](
                            const QString &workspace, const QString &kind, const QString &agent,
                            const std::optional<QString> &) {
        const CredentialLoad loaded
            = broker->load(CredentialBroker::account(workspace, kind, agent));
        if (std::holds_alternative<WorkspaceCredential>(loaded))
            return Inputs::CredentialLookup::Present;
        if (const auto *error = std::get_if<BrokerError>(&loaded)) {
            if (error->kind() == BrokerError::Kind::CredentialMissing)
                return Inputs::CredentialLookup::Missing;
            if (error->kind() == BrokerError::Kind::KeychainLocked)
                return Inputs::CredentialLookup::Locked;
        }
        // Every other failure ends here, so Missing is reported only when the broker says the
        // credential does not exist, not when it merely could not be read.
        return Inputs::CredentialLookup::Unavailable;
    };
    in.clientConfigs
        = [installers = &context.installers(), ctx = &context](const QString &workspaceId) {
              const HelperDeployment &deployment = installers->helperDeployment;
              const QString helper = deployment.currentHelperURL();
              InstallPlanContext check {projectRootURL(), workspaceId,  helper,
                                        std::nullopt,     std::nullopt, std::nullopt};
              // Helper paths accepted in the Claude Desktop entry: the current helper, plus the
              // installed app's copy when this is not a development build and that file exists.
              // The set removes the duplicate if both paths are the same.
              QSet<QString> helperPaths {helper};
              if (!deployment.locations().isDevBuild())
                  if (const auto installed = deployment.locations().installedAppHelperPath();
                      installed && QFile::exists(*installed))
                      helperPaths.insert(*installed);
              const QString home = QDir::homePath();
              // Keyed by the client's text id so that rows come out sorted by that id, whatever
              // order the engine keeps its installers in.
              QMap<QString, std::shared_ptr<const ClientInstaller>> ordered;
              for (const auto &[client, installer] : installers->engine.installers)
                  ordered.insert(clientIDText(client), installer);
              QList<DebugStateSnapshot::ClientConfigState> out;
              for (auto it = ordered.cbegin(); it != ordered.cend(); ++it) {
                  DebugStateSnapshot::ClientConfigState state;
                  state.clientId = it.key();
                  const ClientInstallStatus status = it.value()->verify(check);
                  // Only this client has its file inspected for a workspace and helper path; the
                  // rows of the others keep those fields as constructed.
                  if (state.clientId == QStringLiteral("claude-desktop"))
                      inspectClaudeDesktop(state, home, workspaceId, helperPaths);
                  state.installed = it.value()->detect(home).has_value();
                  state.status = clientStatusText(status);
                  // Why the last bootstrap's repair left the tool alone, if it did.
                  const std::map<ClientID, QString> &skips = ctx->shell().mcpRepair.repairSkips();
                  // The skips are keyed by ClientID, so the text id is converted back first. If it
                  // does not convert, or the client was not skipped, repairSkipped stays unset.
                  if (const auto client = clientIDFromText(state.clientId))
                      if (const auto skip = skips.find(*client); skip != skips.end())
                          state.repairSkipped = skip->second;
                  out.append(state);
              }
              return out;
          };
    in.feed
        = [probe
           = &context.conversations().feedProbe]() -> std::optional<DebugStateSnapshot::FeedState> {
        // The probe has no latest reading until it has sampled a feed. This check must precede the
        // dereference below, and it also means episodes are reported only alongside a reading.
        if (!probe->latest())
            return std::nullopt;
        return feedFrom(*probe->latest(), probe->episodes());
    };
}
