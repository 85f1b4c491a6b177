/*
 * Assembles one debug snapshot by asking the readers in DebugStateInputs and shaping their
 * answers, then turns it into JSON through debugStateJSON. build() reads the roster first, because
 * the agent list, the work candidates and the credential checks all come from that one list. The
 * other member functions each derive one part from the same readers, while the free functions do
 * the arithmetic without touching a reader. Nothing is kept between calls, and within one build
 * the readers are asked one after another, so the parts need not describe exactly the same
 * instant.
 */
#include "debug_state_builder.h"

#include "agents/adapters/coding_tools.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "foundation/settings/app_preferences.h"
#include "tallowin_kit/clock.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Takes the list by value, so the caller's own list keeps its order. QString's operator< compares
// character codes and ignores the locale: "Zed" comes before "abel".
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Spaces and tabs only: a trailing newline stays.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// A reply arc in one of these stages is finished and is marked terminal. The match is exact, so a
// stage that is new or spelled differently counts as still running.
bool isSettledStage(const QString &stage)
{
    return stage == QLatin1String("answered") || stage == QLatin1String("needsYou")
        || stage == QLatin1String("nobodyAvailable");
}

} // namespace

// Copies just the tick times and the abandoned count into the loop's own status type, so that the
// verdict is decided by DeliveryLoopHealth and not by a second set of rules here.
QString deliveryVerdict(const DebugStateSnapshot::DeliveryStatus &status, const QDateTime &now)
{
    DeliveryLoopHealth::Status loop;
    loop.tickStartedAt = status.tickStartedAt;
    loop.tickFinishedAt = status.tickFinishedAt;
    loop.abandonedTicks = status.abandonedTicks;
    return DeliveryLoopHealth::verdictName(DeliveryLoopHealth::verdict(loop, now));
}

// Divides as doubles, because integer division would give 0 for every part-filled window. 1 of 8
// is 0.125, so 12.5, which rounds to 13; 250 of 200 is clamped to 100 and a negative count to 0.
qint64 contextUsedPercent(qint64 used, qint64 window)
{
    if (window < 1)
        return 0;
    const double ratio = std::clamp(double(used) / double(window), 0.0, 1.0);
    return qint64(std::round(ratio * 100.0));
}

// For 10 minutes with 4 elapsed, 240000 * 100 / 600000 gives 40.
std::optional<qint64> horizonFillPercent(qint64 minutes, const QDateTime &declaredAt,
                                         const QDateTime &now)
{
    if (minutes <= 0)
        return std::nullopt;
    const qint64 lengthMs = minutes * 60'000;
    const qint64 elapsedMs = declaredAt.msecsTo(now);
    // The end belongs to the finished side: at exactly 10 minutes a 10 minute horizon has no fill
    // any more.
    if (elapsedMs >= lengthMs)
        return std::nullopt;
    // A declaration dated after now, as when two clocks disagree, reads as just begun instead of
    // giving a negative percent.
    if (elapsedMs <= 0)
        return 0;
    // The division rounds down, so 59999 of 60000 ms is 99. A horizon that is still running never
    // shows 100.
    return std::min<qint64>(99, elapsedMs * 100 / lengthMs);
}

// Works from the three measured heights, which must be filled in first. With content 1000,
// viewport 400 and the sentinel at 400, the offset is 600, equal to the maximum; with the sentinel
// at 300 the offset is 700, which is 100 past the end.
void fillFeedGeometry(DebugStateSnapshot::FeedState &feed)
{
    feed.scrollOffset = feed.contentHeight - feed.sentinelInViewport;
    // Content shorter than the viewport cannot scroll, so its maximum is 0 and not negative.
    const double max = feed.contentHeight - feed.viewportHeight;
    feed.maxOffset = max >= 0 ? max : 0;
    // The end must sit more than 8 above the viewport's bottom edge, so a small overshoot does not
    // count. Content shorter than the viewport leaves room below it in the normal case, and a
    // viewport without height says nothing, so neither is reported as parked.
    feed.parkedPastEnd = feed.viewportHeight - 8 > feed.sentinelInViewport
        && feed.viewportHeight <= feed.contentHeight && feed.viewportHeight > 0;
}

// The readers are moved in, but the clock is held by reference and must outlive this object.
DebugStateSnapshots::DebugStateSnapshots(DebugStateInputs inputs, const TallowinKit::Clock &clock)
    : m_inputs(std::move(inputs))
    , m_clock(clock)
{ }

QJsonValue DebugStateSnapshots::document() const
{
    if (const auto json = debugStateJSON(build()))
        return *json;
    // The snapshot's normal form is an object, so a reader can tell this empty array from a
    // snapshot with little in it.
    return QJsonArray();
}

DebugStateSnapshot DebugStateSnapshots::build() const
{
    const DebugStateInputs &in = m_inputs;
    DebugStateSnapshot s;
    const auto canonical = [&](const QString &id) { return in.agents.canonicalAgentID(id); };

    // Agents.
    const QList<DebugStateInputs::RosterAgent> roster = in.agents.rosterAgents();
    for (const auto &agent : roster) {
        DebugStateSnapshot::AgentState state;
        state.id = agent.agentId;
        state.name = agent.displayName;
        // A missing status compares unequal to "online", so an agent without one is reported as
        // offline.
        state.isOnline = agent.effectiveStatus == QStringLiteral("online");
        state.effectiveStatus = agent.effectiveStatus;
        state.kind = agent.kind;
        state.roles = agent.roles.value_or(QStringList());
        state.hostedBy = agent.hostId;
        state.room = in.agents.roomOfAgent(agent.agentId);
        if (state.room) {
            const auto naming = in.agents.naming(*state.room);
            // Only an object of kind "Room" lends its title; for another kind the room id is still
            // reported, without a title.
            if (naming && naming->kind == QStringLiteral("Room"))
                state.roomTitle = naming->title;
        }
        s.agents.append(state);
    }

    // Terminals, each runtime once.
    QSet<const void *> listed;
    for (const auto &runtime : in.terminals.terminalRuntimes()) {
        // The first path that reaches a runtime decides how it is listed. A runtime with a null
        // identity cannot be matched with another, so each of those is kept.
        if (runtime.identity) {
            if (listed.contains(runtime.identity))
                continue;
            listed.insert(runtime.identity);
        }
        DebugStateSnapshot::TerminalState state;
        // A shell goes by the id it was reached under. Other panes go by their override, or by the
        // profile kind when there is none.
        state.agentId = runtime.isShell ? runtime.reachedUnder
                                        : runtime.agentIDOverride.value_or(runtime.profileKind);
        state.isExited = runtime.isExited;
        state.exitCode = runtime.exitCode;
        state.needsAttention = runtime.needsAttention;
        state.hasLiveView = runtime.hasView;
        state.lastActivity = runtime.lastActivity;
        s.terminals.append(state);
    }

    // Usage.
    for (const auto &reading : in.agents.usage()) {
        DebugStateSnapshot::UsageState state;
        state.agentId = reading.agentId;
        state.model = reading.model;
        // A percentage needs both numbers, so a reading with just one of them reports neither.
        if (reading.contextUsed && reading.contextWindow) {
            state.contextUsed = reading.contextUsed;
            state.contextWindow = reading.contextWindow;
            state.usedPercent = contextUsedPercent(*reading.contextUsed, *reading.contextWindow);
        }
        // Cache reads are left out of the total: input 100, output 50, cache creation 20 and cache
        // reads 900 give 170.
        state.lifetimeTokens = reading.input + reading.output + reading.cacheCreate;
        s.usage.append(state);
    }

    // Terminal children; never below zero.
    s.terminalChildren.owned = in.terminals.ownedTerminalViews();
    const auto counts = in.terminals.terminalChildCounts();
    s.terminalChildren.spawned = counts.spawned;
    s.terminalChildren.exited = counts.exited;
    const auto again = in.terminals.terminalChildCounts();
    // With 5 spawned, 2 exited and 2 owned, 1 child is unaccounted for.
    s.terminalChildren.unaccounted
        = std::max<qint64>(0, again.spawned - again.exited - s.terminalChildren.owned);

    // Coordination.
    {
        auto &c = s.coordination;
        const auto teamId = in.coordination.currentTeamId();
        std::optional<DebugStateInputs::DeployedTeam> selected;
        // When the selected id matches no deployed team, the id is still reported, but without a
        // name or lead.
        if (teamId) {
            for (const auto &team : in.coordination.deployedTeams())
                if (team.id == *teamId) {
                    selected = team;
                    break;
                }
        }
        const auto coordinator = in.coordination.workspaceCoordinator();
        if (coordinator.which == DebugStateInputs::CoordinatorCase::Agent)
            c.workspaceDefault = coordinator.agentId;
        // None counts as resolved. A missing default therefore means "there is none" when this is
        // true and "not known yet" when it is false.
        c.workspaceDefaultResolved
            = coordinator.which != DebugStateInputs::CoordinatorCase::Unknown;
        c.selectedTeamId = teamId;
        if (selected) {
            c.selectedTeamName = selected->name;
            c.selectedTeamLead = selected->leadAgentId;
        }
        for (const QString &room : sorted(in.coordination.roomsWithTeams()))
            c.rooms.append(roomSeat(room));
        c.roomRecordsResolved = in.coordination.roomRecordsResolved();
    }

    // Candidates: the roster's agents and the live panes' agents, canonical.
    QSet<QString> candidateSet;
    // The set merges an agent that is both on the roster and in a live pane, since both ids are
    // reduced to the same canonical form.
    for (const auto &agent : roster)
        candidateSet.insert(canonical(agent.agentId));
    for (const QString &id : in.terminals.liveTerminalAgentIDs())
        candidateSet.insert(canonical(id));
    // QSet has no fixed order; sorting keeps the lists below stable from one snapshot to the next.
    const QStringList candidates = sorted(QStringList(candidateSet.cbegin(), candidateSet.cend()));

    // One reading serves all candidates, so their horizons are measured against the same moment.
    const QDateTime workNow = m_clock.now();
    for (const QString &id : candidates)
        if (auto state = workState(id, workNow))
            s.work.append(*state);

    s.at = m_clock.now();
    s.liveHostIDs = sorted(in.agents.liveHostIDs());

    // Walks the sorted candidates, so each of the lists below is sorted too and can name only
    // agents found above.
    const auto subset = [&](const auto &test) {
        QStringList out;
        for (const QString &id : candidates)
            if (test(canonical(id)))
                out.append(id);
        return out;
    };
    s.attention = subset(in.terminals.hasAttention);
    s.paused = subset(in.terminals.isPaused);
    s.waking = subset(in.terminals.isWaking);
    s.busy = subset(in.terminals.isBusy);
    s.thinking = subset([&](const QString &id) { return !id.isEmpty() && in.work.isThinking(id); });

    s.health = healthState(roster);
    s.settings = settingsState();
    s.realtime = in.flow.realtime();
    s.delivery = in.flow.delivery();
    const auto verdictStatus = in.flow.delivery();
    s.deliveryVerdict = deliveryVerdict(verdictStatus, m_clock.now());
    s.caches = in.flow.caches();
    for (const auto &arc : in.flow.replyArcs())
        s.replyArcs.append({arc.eventId, arc.scope, arc.stage, isSettledStage(arc.stage)});
    if (auto feed = in.flow.feed()) {
        // The derived values must be filled in before the feed is copied into the snapshot.
        fillFeedGeometry(*feed);
        s.feed = feed;
    }
    return s;
}

DebugStateSnapshot::Coordination::RoomSeat DebugStateSnapshots::roomSeat(const QString &room) const
{
    const DebugStateInputs &in = m_inputs;
    DebugStateSnapshot::Coordination::RoomSeat seat;
    seat.room = room;
    const auto naming = in.agents.naming(room);
    if (naming && naming->kind == QStringLiteral("Room"))
        seat.roomTitle = naming->title;
    if (const auto team = in.coordination.teamOfRoom(room))
        seat.boundTeam = team->name;
    auto lead = in.coordination.leadOfRoom(room);
    // A lead made up only of whitespace is treated as no lead at all.
    if (lead && !lead->trimmed().isEmpty())
        seat.boundLead = lead->trimmed();
    if (!room.isEmpty()) {
        seat.pin = in.coordination.roomOverride(room);
        seat.liveLead = in.coordination.roomOverride(room);
        seat.persistedLead = in.coordination.roomOverride(room);
    }
    const QStringList fallback = in.coordination.roomTeamAgentIDs(room);
    std::optional<QStringList> current;
    QString key = room.trimmed();
    if (!key.isEmpty()) {
        // Follows the parent one step only: a board's cast is that of its parent room, and a room
        // without a parent keeps its own key.
        if (const auto parent = in.coordination.parentRoom(key))
            key = *parent;
        current = in.coordination.currentTeamAgentIDs(key);
    }
    // A current team that is known but empty still wins, giving an empty cast; the fallback serves
    // only when no current list was given.
    seat.reachCast = sorted(current.value_or(fallback));
    seat.held = !room.isEmpty() && in.coordination.isHeld(room);
    if (const auto record = in.coordination.roomRecord(room)) {
        // Three states are told apart: "set" for a record that names a coordinator, "cleared" for
        // a record without one, and "none" for no record.
        seat.recordState = record->coordinator ? QStringLiteral("set") : QStringLiteral("cleared");
        seat.recordReason = record->reason;
        seat.recordSetBy = record->setBy;
        seat.recordSetAt = record->setAt;
    } else {
        seat.recordState = QStringLiteral("none");
    }
    return seat;
}

std::optional<DebugStateSnapshot::WorkState>
DebugStateSnapshots::workState(const QString &agentId, const QDateTime &now) const
{
    const DebugStateInputs &in = m_inputs;
    std::optional<DebugStateInputs::WorkingEntry> entry;
    if (!agentId.isEmpty())
        entry = in.work.workingEntry(agentId, now);
    const auto horizon = in.work.horizon(agentId);
    // An agent with neither a working entry nor a horizon is left out of the work list altogether.
    if (!entry && !horizon)
        return std::nullopt;
    std::optional<qint64> fill;
    if (horizon)
        fill = horizonFillPercent(horizon->minutes, horizon->declaredAt, now);
    const bool unobserved = !agentId.isEmpty() && in.work.isUnobserved(agentId, now);
    DebugStateSnapshot::WorkState state;
    state.agentId = agentId;
    // The bar needs a current entry, a horizon that has not run out and an agent that is being
    // observed. A missing fill covers both no horizon and one that has ended.
    state.barShown = entry.has_value() && fill.has_value() && !unobserved;
    if (entry) {
        state.startedAt = entry->startedAt;
        state.lastProgressAt = entry->lastProgressAt;
        state.unobservedSince = entry->unobservedSince;
        state.scope = entry->scope;
    }
    if (horizon) {
        state.horizonMinutes = horizon->minutes;
        state.horizonDeclaredAt = horizon->declaredAt;
        // 90 minutes become 5400 seconds after the declaration. A horizon that has run out keeps
        // its minutes and end time here and loses only its fill.
        state.horizonUntil = horizon->declaredAt.addSecs(horizon->minutes * 60);
        state.horizonFill = fill;
        state.horizonEstimatedBy = horizon->estimatedBy;
    }
    state.awaitingBackgroundTask
        = !agentId.isEmpty() && in.work.isAwaitingBackgroundTask(agentId, now);
    return state;
}

DebugStateSnapshot::Settings DebugStateSnapshots::settingsState() const
{
    const DebugStateInputs &in = m_inputs;
    DebugStateSnapshot::Settings s;
    for (const CodingTool &tool : CodingTools::all()) {
        if (!tool.launchFlagsInSettings)
            continue;
        const QString &name = tool.kind;
        const auto text
            = in.settings.preferenceText(QStringLiteral("tallowin.prefs.launchFlags.") + name);
        if (!text)
            continue;
        // " --fast" followed by a tab becomes "--fast". Text that is blank after this is dropped,
        // as if the preference had never been set.
        const QString flags = trimSpacesAndTabs(*text);
        if (!flags.isEmpty())
            s.launchFlags.insert(name, flags);
    }
    s.workspaceId = in.settings.workspaceId();
    s.deviceUserID = in.settings.deviceUserID();
    s.apiBaseURL = in.settings.apiBaseURL();
    s.approvalMode = in.settings.approvalMode();
    // The fallback applies only to a preference that was never stored; a stored false stays false.
    const auto flag = [&](const QString &key, bool fallback) {
        return in.settings.preference(key).value_or(fallback);
    };
    s.appManagedDelivery = flag(AppPreferences::appManagedDeliveryKey, true);
    s.debugMirrorEnabled = flag(AppPreferences::debugMirrorEnabledKey, false);
    s.remoteDebuggerEnabled = flag(AppPreferences::remoteDebuggerEnabledKey, false);
    s.embeddedEnabled = flag(AppPreferences::embeddedLocalAgentEnabledKey, false);
    s.resolvedPATH = in.settings.resolvedPATH();
    s.hostingMode = flag(AppPreferences::hostingModeKey, false);
    s.hostingLaunch = in.settings.hostingLaunch();
    s.loginItemStatus = in.settings.loginItemStatus();
    s.dashboardOpen = in.settings.dashboardOpen();
    s.useDevAuth = false;
    return s;
}

DebugStateSnapshot::Health
DebugStateSnapshots::healthState(const QList<DebugStateInputs::RosterAgent> &agents) const
{
    const DebugStateInputs &in = m_inputs;
    DebugStateSnapshot::Health h;
    const auto [helper, runtime] = in.health.helperRuntimeStatus();
    h.helperExecutable = helper;
    h.runtimeExecutable = runtime;
    h.helperGroup = in.health.helperGroup();
    // Entitlement is not probed separately; having a helper group is what counts.
    h.helperEntitled = h.helperGroup.has_value();
    const auto workspace = in.settings.workspaceId();
    // Credentials and client configurations belong to a workspace, so without one both lists stay
    // empty.
    if (workspace) {
        for (const auto &agent : agents) {
            if (!agent.kind)
                continue;
            DebugStateSnapshot::CredentialState state;
            state.agentId = agent.agentId;
            const QString id = agent.agentId.trimmed();
            // An agent whose id is just its kind uses the shared key: "Claude" with kind "claude"
            // is shared, while "claude-2" needs its own. An id that is blank after trimming also
            // counts as shared.
            state.requiresOwnKey = !id.isEmpty() && id.toLower() != agent.kind->trimmed().toLower();
            if (!state.requiresOwnKey) {
                state.status = QStringLiteral("shared");
            } else {
                const QString canonicalId = in.agents.canonicalAgentID(agent.agentId);
                const QString scoped = in.health.sessionWorkspace(canonicalId).value_or(*workspace);
                // A session bound to another workspace is reported as stale before any credential
                // lookup. Without a session the current workspace is assumed, so the lookup goes
                // ahead.
                if (scoped != *workspace) {
                    state.status = QStringLiteral("stale_workspace");
                } else {
                    using Lookup = DebugStateInputs::CredentialLookup;
                    const Lookup lookup = in.health.loadCredential(scoped, *agent.kind,
                                                                   agent.agentId, h.helperGroup);
                    state.status = lookup == Lookup::Present ? QStringLiteral("present")
                        : lookup == Lookup::Missing          ? QStringLiteral("missing")
                        : lookup == Lookup::Locked           ? QStringLiteral("locked")
                                                             : QStringLiteral("unavailable");
                }
            }
            h.credentials.append(state);
        }
    }
    h.provisionError = in.health.provisionError();
    h.degradedFallback
        = in.settings.preferenceText(QStringLiteral("tallowin.state.helperDegradedFallback"));
    if (workspace)
        h.clients = in.health.clientConfigs(*workspace);
    return h;
}
