/*
 * Connects the debug state snapshot to the live program by filling a struct of callbacks, grouped
 * by area, that copy what the stores hold into plain rows when called. debugStateInputs is the
 * entry point and hands each group builder the services it reads. The builders capture references
 * to those services, so the AppContext must outlive the returned inputs. Many callbacks answer
 * with an empty optional when a store has nothing, which keeps "not known" apart from false or
 * zero. The helper's runtime status differs: it comes from a cache filled by a background probe.
 */
#include "debug_state_readers.h"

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

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

using Inputs = DebugStateInputs;

// The runtime's version probe gives up after this; it runs off the main thread, and the snapshot
// reads its last verdict.
constexpr std::chrono::milliseconds runtimeProbeBound {2000};

// Copies the probe's reading into the snapshot's own type, field by field. These are assignments,
// so the missing-initializer check at the top does not notice a forgotten one: a field added to
// either type has to be added here by hand.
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
        // An episode without a scope age leaves the snapshot's field as it was constructed, so a
        // missing age is not turned into an age of zero.
        if (e.scopeAgeMsAtStart)
            b.scopeAgeMsAtStart = double(*e.scopeAgeMsAtStart);
        b.rowBuildsDuring = e.rowBuildsDuring;
        b.windowOccluded = e.windowOccluded;
        f.blankEpisodes.append(b);
    }
    return f;
}

// The texts are part of the snapshot's output, so changing one changes what its readers see. The
// switch has no default, which lets the compiler's switch warning point out a kind added later
// without a text.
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
    case ReplyArcStage::Kind::WaitingForTurn:
        return QStringLiteral("waitingForTurn");
    case ReplyArcStage::Kind::NotAnsweredBeforeQuit:
        return QStringLiteral("notAnsweredBeforeQuit");
    case ReplyArcStage::Kind::TurnFailed:
        return QStringLiteral("turnFailed");
    }
    // Reached for a value outside the named kinds; it keeps the function returning a valid text.
    return QStringLiteral("sent");
}

// Three kinds carry their detail after a colon, so a drifted status with detail x reads "drifted:
// x". The others are a bare word, and their detail, if there is one, is not shown.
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
    // A file that cannot be opened, whether absent or unreadable, leaves the state as the caller
    // passed it; so does one that does not parse to a JSON object.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto parsed = ConfigJSON::parse(file.readAll());
    // The parser returns a variant, so get_if gives null when it holds something other than a
    // value; that test must come before isObject.
    const auto *value = std::get_if<ConfigJSON::Value>(&parsed);
    if (!value || !value->isObject())
        return;
    // The entry's command is compared with a set of paths, because more than one location of the
    // helper can be acceptable; clientConfigs decides which.
    const ConfigMerge::ServerEntryCheck check
        = ConfigMerge::checkMCPServer(value->object(), workspaceId, helperPaths);
    using Kind = ConfigMerge::ServerEntryCheck::Kind;
    switch (check.kind) {
    case Kind::WorkspaceDiffers:
        // The workspace named in the file is reported instead of the selected one, and
        // helperPathOK is left alone.
        state.configuredWorkspace = check.found;
        break;
    case Kind::CommandDiffers:
        // Here the workspace agrees and the command does not, so the selected id can stand for the
        // configured one. This is the one outcome that marks the helper path as wrong.
        state.configuredWorkspace = workspaceId;
        state.helperPathOK = false;
        break;
    case Kind::EntryMatches:
        state.configuredWorkspace = workspaceId;
        break;
    case Kind::EntryMissing:
        break;
    }
}

Inputs::Agents agentReaders(WorkspaceRosterStore &roster, RecipeStore &recipes,
                            ObjectNamingStore &namings, UsageServices &usage,
                            CoordinationServices &coordination)
{
    return {
        .rosterAgents =
            [&roster] {
                QList<Inputs::RosterAgent> agents;
                for (const DiscussionAgent &a : roster.agents()) {
                    Inputs::RosterAgent row {a.agentId, a.displayName, a.effectiveStatus,
                                             a.kind,    a.roles,       std::nullopt};
                    // The host id is filled in for an agent that has a host; for the rest it stays
                    // unset.
                    if (a.hostedBy)
                        row.hostId = a.hostedBy->hostId;
                    agents.append(row);
                }
                return agents;
            },
        .roomOfAgent = [&recipes](const QString &id) { return recipes.roomId(id); },
        .naming = [&namings](const QString &id) -> std::optional<Inputs::ObjectNaming> {
            // An object with no naming gives no answer, while a naming without a kind is still
            // returned, with an empty text as its kind.
            const auto naming = namings.naming(id);
            if (!naming)
                return std::nullopt;
            return Inputs::ObjectNaming {naming->kind.value_or(QString()), naming->title};
        },
        .canonicalAgentID = [](const QString &id) { return canonicalAgentID(id); },
        .usage =
            [&usage] {
                QList<Inputs::UsageReading> out;
                // The map's key supplies the agent id; the reading stored under it supplies the
                // numbers.
                const auto &byAgent = usage.registry.byAgent();
                for (auto it = byAgent.cbegin(); it != byAgent.cend(); ++it) {
                    const AgentUsageReading &r = it.value().reading;
                    Inputs::UsageReading row;
                    row.agentId = it.key();
                    row.model = r.model;
                    // Without a context reading, the used and window fields stay as constructed,
                    // while the lifetime counts below are copied in either case.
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
            },
        .liveHostIDs =
            [&coordination] {
                // The ids come out in the set's iteration order, which Qt leaves unspecified; code
                // that needs a stable order must sort them.
                const QSet<QString> &ids = coordination.localPresence.liveIDs;
                return QStringList(ids.cbegin(), ids.cend());
            },
    };
}

Inputs::Terminals terminalReaders(TerminalServices &terminals, const TallowinKit::Clock &clock)
{
    return {
        .terminalRuntimes =
            [&terminals, &clock] {
                QList<Inputs::TerminalRuntime> out;
                // Both clocks are read once before the loop, so all rows of one snapshot are
                // measured from the same moment.
                const QDateTime now = clock.now();
                const auto monotonic = clock.monotonicNow();
                for (TerminalWorkspace *workspace : terminals.registry.liveWorkspaces()) {
                    for (TerminalRuntime *runtime : workspace->runtimes()) {
                        Inputs::TerminalRuntime row;
                        // The address tells two runtimes apart even when they share a profile and
                        // an agent id.
                        row.identity = runtime;
                        row.isShell = runtime->profile() == TerminalProfile::Shell;
                        row.profileKind = TerminalProfiles::rawValue(runtime->profile());
                        // A runtime with no agent id is listed under its profile's name, so
                        // profileKind must be set before this line. agentIDOverride below keeps
                        // the id unset in that case.
                        row.reachedUnder = runtime->agentID().value_or(row.profileKind);
                        row.agentIDOverride = runtime->agentID();
                        row.isExited = runtime->isExited();
                        row.exitCode = runtime->exitCode();
                        row.hasView = runtime->session() != nullptr;
                        row.needsAttention = runtime->needsAttention();
                        // Last activity is kept on the monotonic clock, so its age is subtracted
                        // from the wall clock to get a date. With monotonic time at 50000 ms and
                        // activity at 47000 ms, the age is 3000 ms and the date is three seconds
                        // before `now`.
                        row.lastActivity
                            = now.addMSecs(-(monotonic - runtime->lastActivity()).count());
                        out.append(row);
                    }
                }
                return out;
            },
        .ownedTerminalViews =
            [&terminals] {
                qint64 owned = 0;
                // Uses the same test as hasView above, so the total matches the rows with a view
                // as long as no session starts or ends between the two calls.
                for (TerminalWorkspace *workspace : terminals.registry.liveWorkspaces())
                    for (TerminalRuntime *runtime : workspace->runtimes())
                        owned += runtime->session() != nullptr ? 1 : 0;
                return owned;
            },
        .liveTerminalAgentIDs =
            [&terminals] {
                const QSet<QString> ids = terminals.registry.liveAgentIDs();
                return QStringList(ids.cbegin(), ids.cend());
            },
        .terminalChildCounts =
            [&terminals] {
                // The order matters in this positional list: spawned first, then exited.
                return Inputs::ChildCounts {terminals.childLedger.spawned(),
                                            terminals.childLedger.exited()};
            },
        .hasAttention =
            [&terminals](const QString &id) {
                // An agent can have an entry with no panes left in it; that counts as no
                // attention, the same as having no entry.
                const auto it = terminals.attention.panes().constFind(id);
                return it != terminals.attention.panes().cend() && !it->isEmpty();
            },
        .isPaused = [&terminals](const QString &id) { return terminals.pauses.isPaused(id); },
        .isWaking = [&terminals](const QString &id) { return terminals.wake.isWaking(id); },
        .isBusy = [&terminals](const QString &id) { return terminals.busy.isBusy(id); },
    };
}

Inputs::Work workReaders(LiveStateServices &live)
{
    return {
        .isThinking = [&live](const QString &id) { return live.thinking.thinking().contains(id); },
        .workingEntry
        = [&live](const QString &id, const QDateTime &now) -> std::optional<Inputs::WorkingEntry> {
            // The start time decides whether there is an entry at all. The further reads use the
            // same `now`, so they are judged at the same moment as the start.
            const auto started = live.working.entry(id, now);
            if (!started)
                return std::nullopt;
            // Work with no recorded progress reports its start as its last progress: started at
            // 10:00 with nothing since gives 10:00 for both.
            return Inputs::WorkingEntry {
                *started, live.working.progressedAt(id, now).value_or(*started),
                live.working.lostSightAt(id, now), live.working.scope(id, now)};
        },
        .isUnobserved
        = [&live](const QString &id,
                  const QDateTime &now) { return live.working.isUnobserved(id, now); },
        .isAwaitingBackgroundTask
        = [&live](const QString &id,
                  const QDateTime &now) { return live.working.isAwaitingBackgroundTask(id, now); },
        .horizon = [&live](const QString &id) -> std::optional<Inputs::Horizon> {
            // The horizon is copied into the inputs' own type; an agent that has declared none
            // gives no answer instead of zero minutes.
            const auto horizon = live.horizons.horizon(id);
            if (!horizon)
                return std::nullopt;
            return Inputs::Horizon {horizon->minutes, horizon->declaredAt, horizon->estimatedBy};
        },
    };
}

Inputs::Flow flowReaders(WorkspaceRealtime &realtime, CoordinationServices &coordination,
                         LoopbackCacheCounters &counters, ConversationServices &conversations)
{
    return {
        .realtime = [&realtime]() -> std::optional<DebugStateSnapshot::RealtimeStatus> {
            // Before any status has arrived there is nothing to report, which is not the same as a
            // status saying that the connection is down.
            const auto &status = realtime.lastWakeStatus().value;
            if (!status)
                return std::nullopt;
            return DebugStateSnapshot::RealtimeStatus {status->connected, status->framesReceived,
                                                       status->disconnects, status->lastFrameAt,
                                                       status->lastHandshakeStatus};
        },
        .delivery =
            [&coordination] {
                // The status is taken once into a local, so start, finish and abandoned count come
                // from one reading of the loop's health.
                const DeliveryLoopHealth::Status s = coordination.loopHealth.current();
                return DebugStateSnapshot::DeliveryStatus {s.tickStartedAt, s.tickFinishedAt,
                                                           s.abandonedTicks};
            },
        .caches =
            [&counters] {
                // One copy of the counters serves all three entries, so they belong to the same
                // moment.
                const auto t = counters.snapshot();
                // The counters lie in groups of three, and `at` is where a group starts: entry(3)
                // takes positions 3, 4 and 5. The starts 0, 3 and 6 therefore cover nine values,
                // and a change in the counters' layout must be matched here.
                const auto entry = [&t](int at) {
                    return DebugStateSnapshot::CacheCounters::Entry {
                        quint64(t[at]), quint64(t[at + 1]), quint64(t[at + 2])};
                };
                return DebugStateSnapshot::CacheCounters {entry(0), entry(3), entry(6)};
            },
        .replyArcs =
            [&arcs = conversations.replyArcs] {
                QList<Inputs::ReplyArc> out;
                // An arc is reduced to its event, its scope and the text of its stage; whatever
                // else the stage holds is left behind.
                for (const ReplyArcState &arc : arcs.arcs())
                    out.append({arc.eventId, arc.scope, stageName(arc.stage.kind)});
                return out;
            },
        .feed
        = [&probe = conversations.feedProbe]() -> std::optional<DebugStateSnapshot::FeedState> {
            // Until the feed has been sampled once there is no reading to dereference, and the
            // snapshot gets no feed state instead of one filled with zeros.
            if (!probe.latest())
                return std::nullopt;
            return feedFrom(*probe.latest(), probe.episodes());
        },
    };
}

// Shared by deployedTeams and teamOfRoom, so a team looks the same in the list and when asked for
// by room.
Inputs::DeployedTeam teamRow(const DeployedTeam &team)
{
    return Inputs::DeployedTeam {team.id, team.name, team.leadAgentId};
}

Inputs::Coordination coordinationReaders(RecipeStore &recipes, WorkspaceRosterStore &roster,
                                         RoomServices &rooms, CoordinationServices &coordination)
{
    return {
        .currentTeamId = [&recipes] { return recipes.currentTeamId(); },
        .deployedTeams =
            [&recipes] {
                QList<Inputs::DeployedTeam> out;
                for (const DeployedTeam &team : recipes.deployedTeams())
                    out.append(teamRow(team));
                return out;
            },
        .roomsWithTeams = [&recipes] { return recipes.teamByRoom().keys(); },
        .teamOfRoom = [&recipes](const QString &room) -> std::optional<Inputs::DeployedTeam> {
            if (const auto team = recipes.deployedTeam(room))
                return teamRow(*team);
            return std::nullopt;
        },
        // The store knows who sits in the lead persona's seat.
        .leadOfRoom = [&recipes](const QString &room) { return recipes.leadAgentId(room); },
        .workspaceCoordinator =
            [&roster] {
                const WorkspaceCoordinator &c = roster.coordinator();
                // Kinds other than Agent and None are reported as Unknown. The agent id is copied
                // along in all three cases, so a reader should look at the case before using the
                // id.
                const auto which = c.kind == WorkspaceCoordinator::Kind::Agent
                    ? Inputs::CoordinatorCase::Agent
                    : c.kind == WorkspaceCoordinator::Kind::None ? Inputs::CoordinatorCase::None
                                                                 : Inputs::CoordinatorCase::Unknown;
                return Inputs::WorkspaceCoordinator {which, c.agentId};
            },
        .roomOverride = [&rooms](const QString &room) -> std::optional<QString> {
            // `auto` takes the overrides into a local, and the iterator and the end it is compared
            // with both come from it.
            const auto overrides = rooms.coordinatorOverrides.overrides();
            const auto it = overrides.constFind(room);
            if (it == overrides.cend())
                return std::nullopt;
            return *it;
        },
        .roomRecordsResolved = [&rooms] { return rooms.coordinatorOverrides.isResolved(); },
        .roomRecord = [&rooms](const QString &room) -> std::optional<Inputs::RoomRecord> {
            // Where roomOverride gives just the coordinator, this gives the record behind it: who
            // set it, when and for what reason.
            const auto record = rooms.coordinatorOverrides.record(room);
            if (!record)
                return std::nullopt;
            return Inputs::RoomRecord {record->coordinator, record->setAt, record->setBy,
                                       record->reason};
        },
        .roomTeamAgentIDs =
            [&recipes](const QString &room) {
                // This list cannot say whether the room has no team or a team without agents;
                // currentTeamAgentIDs below keeps an unset answer for the case where the store has
                // none.
                const QSet<QString> ids = recipes.roomTeamAgentIds(room);
                return QStringList(ids.cbegin(), ids.cend());
            },
        .parentRoom
        = [&rooms](const QString &board) { return rooms.boardIndex.parentBoard(board); },
        .currentTeamAgentIDs = [&recipes](const QString &room) -> std::optional<QStringList> {
            // An unset answer is passed on as unset and is not flattened to an empty list, which
            // would mean a known team with nobody in it.
            const auto ids = recipes.currentTeamAgentIds(room);
            if (!ids)
                return std::nullopt;
            return QStringList(ids->cbegin(), ids->cend());
        },
        .isHeld
        = [&coordination](
              const QString &room) { return coordination.boardHolds.held().contains(room); },
    };
}

Inputs::Settings settingsReaders(AppContext &context)
{
    // Taken by reference and captured that way below, so each call sees the preferences as they
    // are then, including changes made after this wiring.
    UserDefaults &defaults = context.defaults();
    return {
        .workspaceId = [&context] { return context.selectedWorkspaceId(); },
        .deviceUserID = [&defaults] { return StableDeviceID(defaults).value(); },
        .apiBaseURL
        = [&context] { return URLSessionAPIClient::defaultBaseURL(context.info()).toString(); },
        .approvalMode
        = [&preferences
           = context.preferences()] { return approvalModeText(preferences.approvalMode()); },
        .preference = [&defaults](const QString &key) -> std::optional<bool> {
            // A key counts as unset when it is not contained and value() has nothing valid for it
            // either, so an unset preference does not show as false. preferenceText below asks
            // contains() alone: a key that just value() answers for has a bool here but no text
            // there.
            if (!defaults.contains(key) && !defaults.value(key).isValid())
                return std::nullopt;
            return defaults.boolValue(key);
        },
        .preferenceText = [&defaults](const QString &key) -> std::optional<QString> {
            if (!defaults.contains(key))
                return std::nullopt;
            return defaults.stringValue(key);
        },
        .resolvedPATH
        = [&terminals = context.terminals()] { return terminals.launchEnvironment.resolvedPATH(); },
        .hostingLaunch = [] { return isHostingLaunch(QCoreApplication::arguments()); },
        .loginItemStatus
        = [&hosting
           = context.hosting()] { return loginItemStatusText(hosting.loginItem.currentStatus()); },
        .dashboardOpen = [] { return hasOpenMainWindow(QGuiApplication::topLevelWindows()); },
    };
}

// The tool files of the workspace, in the order of their names.
QList<DebugStateSnapshot::ClientConfigState>
clientConfigs(InstallerServices &installers, ShellServices &shell, const QString &workspaceId)
{
    // Taken by reference, so both the helper path and the locations below are those of the current
    // deployment.
    const HelperDeployment &deployment = installers.helperDeployment;
    const QString helper = deployment.currentHelperURL();
    InstallPlanContext check {projectRootURL(), workspaceId,  helper,
                              std::nullopt,     std::nullopt, std::nullopt};
    // Configurations may point at the current helper or, outside a development build, at the
    // installed app's helper if that file exists. A development build accepts its own helper
    // alone, so a file naming the installed one is reported as a differing command.
    QSet<QString> helperPaths {helper};
    if (!deployment.locations().isDevBuild())
        if (const auto installed = deployment.locations().installedAppHelperPath();
            installed && QFile::exists(*installed))
            helperPaths.insert(*installed);
    const QString home = QDir::homePath();
    // A QMap iterates in key order, which gives the sorted output. The shared pointers copied into
    // it keep the installers alive while they are asked below.
    QMap<QString, std::shared_ptr<const ClientInstaller>> ordered;
    for (const auto &[client, installer] : installers.engine.installers)
        ordered.insert(clientIDText(client), installer);
    QList<DebugStateSnapshot::ClientConfigState> out;
    for (auto it = ordered.cbegin(); it != ordered.cend(); ++it) {
        DebugStateSnapshot::ClientConfigState state;
        state.clientId = it.key();
        // The check compares each tool's configuration with the workspace and helper put into
        // `check` above; the same context serves all of them.
        const ClientInstallStatus status = it.value()->verify(check);
        // Other tools keep the configured workspace and helper verdict the state was constructed
        // with.
        if (state.clientId == QStringLiteral("claude-desktop"))
            inspectClaudeDesktop(state, home, workspaceId, helperPaths);
        // Detection and verification are separate questions, so a tool can be present while its
        // status says that the workspace's entry is not installed.
        state.installed = it.value()->detect(home).has_value();
        state.status = clientStatusText(status);
        // Why the last bootstrap's repair left the tool alone, if it did.
        const std::map<ClientID, QString> &skips = shell.mcpRepair.repairSkips();
        // The skips are keyed by client id, so the text is turned back into one first; a text that
        // names no client skips the lookup. No entry means that no reason was recorded, and the
        // field stays as constructed.
        if (const auto client = clientIDFromText(state.clientId))
            if (const auto skip = skips.find(*client); skip != skips.end())
                state.repairSkipped = skip->second;
        out.append(state);
    }
    return out;
}

Inputs::Health healthReaders(AppContext &context)
{
    // This reference is captured by helperGroup, so the deployment has to stay where it is for as
    // long as the inputs are used. The probe works on a copy because it reads the deployment from
    // another thread.
    const HelperDeployment &deployment = context.installers().helperDeployment;
    // The probe launches programs: it runs on a copy of the deployment, off the main thread.
    auto helperStatus = std::make_shared<HelperStatusCache>(
        [copy = deployment] { return copy.helperInstallStatus(runtimeProbeBound); },
        HelperStatusCache::Verdict(false, false));
    // The lambda's shared pointer is what keeps the cache alive once this function returns; copies
    // of the inputs share that one cache and so its last verdict.
    return {
        .helperRuntimeStatus = [helperStatus] { return helperStatus->current(); },
        .helperGroup = [&deployment] { return deployment.keychainGroup(); },
        .provisionError = [&context] { return context.credentialProvisionError(); },
        .sessionWorkspace = [&live = context.liveState()](
                                const QString &id) { return live.sessionScope.workspace(id); },
        .loadCredential =
            [&broker = context.signIn().credentials](const QString &workspace, const QString &kind,
                                                     const QString &agent,
                                                     const std::optional<QString> &) {
                // The account is made from workspace, kind and agent. The fourth argument is
                // unnamed because the lookup does not use it.
                const CredentialLoad loaded
                    = broker.load(CredentialBroker::account(workspace, kind, agent));
                // The credential is loaded just to learn that it exists; its content does not
                // leave this lambda.
                if (std::holds_alternative<WorkspaceCredential>(loaded))
                    return Inputs::CredentialLookup::Present;
                // A missing credential and a locked keyring get their own answers, because neither
                // means that the lookup itself is broken. Other errors fall through to
                // Unavailable.
                if (const auto *error = std::get_if<BrokerError>(&loaded)) {
                    if (error->kind() == BrokerError::Kind::CredentialMissing)
                        return Inputs::CredentialLookup::Missing;
                    if (error->kind() == BrokerError::Kind::KeychainLocked)
                        return Inputs::CredentialLookup::Locked;
                }
                return Inputs::CredentialLookup::Unavailable;
            },
        .clientConfigs
        = [&installers = context.installers(), &shell = context.shell()](
              const QString &workspaceId) { return clientConfigs(installers, shell, workspaceId); },
    };
}

} // namespace

// An empty list gives false, as does a list holding nothing but hidden windows, child windows or
// windows of other types.
bool hasOpenMainWindow(const QList<QWindow *> &windows)
{
    for (const QWindow *window : windows) {
        // Null is tested first because the other two tests dereference the pointer. A window with
        // a parent is embedded in another one and does not count by itself.
        if (!window || !window->isVisible() || window->parent())
            continue;
        // type() gives the window type without the other flags, so the comparison is exact: a
        // visible dialog, popup or tool window does not count as the main window.
        const Qt::WindowType type = window->type();
        if (type == Qt::Window)
            return true;
    }
    return false;
}

// Building the inputs mostly just stores references; the stores are read when the callbacks run.
// The named members must follow the struct's declaration order, which C++ requires of designated
// initializers.
DebugStateInputs debugStateInputs(AppContext &context)
{
    return {
        .agents
        = agentReaders(context.realtime().roster(), context.teams().recipes,
                       context.conversations().namings, context.usage(), context.coordination()),
        .terminals = terminalReaders(context.terminals(), context.clock()),
        .work = workReaders(context.liveState()),
        .flow = flowReaders(context.realtime(), context.coordination(),
                            context.diagnostics().cacheCounters, context.conversations()),
        .coordination = coordinationReaders(context.teams().recipes, context.realtime().roster(),
                                            context.rooms(), context.coordination()),
        .settings = settingsReaders(context),
        .health = healthReaders(context),
    };
}
