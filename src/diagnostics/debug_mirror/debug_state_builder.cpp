#include "debug_state_builder.h"

#include "coordination/delivery/delivery_loop_health.h"
#include "foundation/settings/app_preferences.h"
#include "tallowin_kit/clock.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

template<typename R, typename F, typename... A> R read(const F &reader, R fallback, A &&...args)
{
    return reader ? R(reader(std::forward<A>(args)...)) : fallback;
}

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

bool isSettledStage(const QString &stage)
{
    return stage == QLatin1String("answered") || stage == QLatin1String("needsYou")
        || stage == QLatin1String("nobodyAvailable");
}

} // namespace

QString deliveryVerdict(const DebugStateSnapshot::DeliveryStatus &status, const QDateTime &now)
{
    DeliveryLoopHealth::Status loop;
    loop.tickStartedAt = status.tickStartedAt;
    loop.tickFinishedAt = status.tickFinishedAt;
    loop.abandonedTicks = status.abandonedTicks;
    return DeliveryLoopHealth::verdictName(DeliveryLoopHealth::verdict(loop, now));
}

qint64 contextUsedPercent(qint64 used, qint64 window)
{
    if (window < 1)
        return 0;
    const double ratio = std::clamp(double(used) / double(window), 0.0, 1.0);
    return qint64(std::round(ratio * 100.0));
}

std::optional<qint64> horizonFillPercent(qint64 minutes, const QDateTime &declaredAt,
                                         const QDateTime &now)
{
    if (minutes <= 0)
        return std::nullopt;
    const qint64 lengthMs = minutes * 60'000;
    const qint64 elapsedMs = declaredAt.msecsTo(now);
    if (elapsedMs >= lengthMs)
        return std::nullopt;
    if (elapsedMs <= 0)
        return 0;
    return std::min<qint64>(99, elapsedMs * 100 / lengthMs);
}

void fillFeedGeometry(DebugStateSnapshot::FeedState &feed)
{
    feed.scrollOffset = feed.contentHeight - feed.sentinelInViewport;
    const double max = feed.contentHeight - feed.viewportHeight;
    feed.maxOffset = max >= 0 ? max : 0;
    feed.parkedPastEnd = feed.viewportHeight - 8 > feed.sentinelInViewport
        && feed.viewportHeight <= feed.contentHeight && feed.viewportHeight > 0;
}

DebugStateSnapshots::DebugStateSnapshots(const DebugStateInputs &inputs,
                                         const TallowinKit::Clock &clock)
    : m_inputs(inputs)
    , m_clock(clock)
{ }

QJsonValue DebugStateSnapshots::document() const
{
    if (const auto json = debugStateJSON(build()))
        return *json;
    return QJsonArray();
}

DebugStateSnapshot DebugStateSnapshots::build() const
{
    const DebugStateInputs &in = m_inputs;
    DebugStateSnapshot s;
    const auto canonical = [&](const QString &id) {
        return in.canonicalAgentID ? in.canonicalAgentID(id) : id.toLower();
    };

    // Agents.
    const QList<DebugStateInputs::RosterAgent> roster
        = read(in.rosterAgents, QList<DebugStateInputs::RosterAgent>());
    for (const auto &agent : roster) {
        DebugStateSnapshot::AgentState state;
        state.id = agent.agentId;
        state.name = agent.displayName;
        state.isOnline = agent.effectiveStatus == QStringLiteral("online");
        state.effectiveStatus = agent.effectiveStatus;
        state.kind = agent.kind;
        state.roles = agent.roles.value_or(QStringList());
        state.hostedBy = agent.hostId;
        state.room = read(in.roomOfAgent, std::optional<QString>(), agent.agentId);
        if (state.room) {
            const auto naming
                = read(in.naming, std::optional<DebugStateInputs::ObjectNaming>(), *state.room);
            if (naming && naming->kind == QStringLiteral("Room"))
                state.roomTitle = naming->title;
        }
        s.agents.append(state);
    }

    // Terminals, each runtime once.
    QSet<const void *> listed;
    for (const auto &runtime :
         read(in.terminalRuntimes, QList<DebugStateInputs::TerminalRuntime>())) {
        if (runtime.identity) {
            if (listed.contains(runtime.identity))
                continue;
            listed.insert(runtime.identity);
        }
        DebugStateSnapshot::TerminalState state;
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
    for (const auto &reading : read(in.usage, QList<DebugStateInputs::UsageReading>())) {
        DebugStateSnapshot::UsageState state;
        state.agentId = reading.agentId;
        state.model = reading.model;
        if (reading.contextUsed && reading.contextWindow) {
            state.contextUsed = reading.contextUsed;
            state.contextWindow = reading.contextWindow;
            state.usedPercent = contextUsedPercent(*reading.contextUsed, *reading.contextWindow);
        }
        state.lifetimeTokens = reading.input + reading.output + reading.cacheCreate;
        s.usage.append(state);
    }

    // Terminal children; never below zero.
    s.terminalChildren.owned = read(in.ownedTerminalViews, qint64(0));
    const auto counts = read(in.terminalChildCounts, DebugStateInputs::ChildCounts());
    s.terminalChildren.spawned = counts.spawned;
    s.terminalChildren.exited = counts.exited;
    const auto again = read(in.terminalChildCounts, DebugStateInputs::ChildCounts());
    s.terminalChildren.unaccounted
        = std::max<qint64>(0, again.spawned - again.exited - s.terminalChildren.owned);

    // Coordination.
    {
        auto &c = s.coordination;
        const auto teamId = read(in.currentTeamId, std::optional<QString>());
        std::optional<DebugStateInputs::DeployedTeam> selected;
        if (teamId) {
            for (const auto &team : read(in.deployedTeams, QList<DebugStateInputs::DeployedTeam>()))
                if (team.id == *teamId) {
                    selected = team;
                    break;
                }
        }
        const auto coordinator
            = read(in.workspaceCoordinator, DebugStateInputs::WorkspaceCoordinator());
        if (coordinator.which == DebugStateInputs::CoordinatorCase::Agent)
            c.workspaceDefault = coordinator.agentId;
        c.workspaceDefaultResolved
            = coordinator.which != DebugStateInputs::CoordinatorCase::Unknown;
        c.selectedTeamId = teamId;
        if (selected) {
            c.selectedTeamName = selected->name;
            c.selectedTeamLead = selected->leadAgentId;
        }
        for (const QString &room : sorted(read(in.roomsWithTeams, QStringList())))
            c.rooms.append(roomSeat(room));
        c.roomRecordsResolved = read(in.roomRecordsResolved, false);
    }

    // Candidates: the roster's agents and the live panes' agents, canonical.
    QSet<QString> candidateSet;
    for (const auto &agent : roster)
        candidateSet.insert(canonical(agent.agentId));
    for (const QString &id : read(in.liveTerminalAgentIDs, QStringList()))
        candidateSet.insert(canonical(id));
    const QStringList candidates = sorted(QStringList(candidateSet.cbegin(), candidateSet.cend()));

    const QDateTime workNow = m_clock.now();
    for (const QString &id : candidates)
        if (auto state = workState(id, workNow))
            s.work.append(*state);

    s.at = m_clock.now();
    s.liveHostIDs = sorted(read(in.liveHostIDs, QStringList()));

    const auto subset = [&](const std::function<bool(const QString &)> &test) {
        QStringList out;
        if (!test)
            return out;
        for (const QString &id : candidates)
            if (test(canonical(id)))
                out.append(id);
        return out;
    };
    s.attention = subset(in.hasAttention);
    s.paused = subset(in.isPaused);
    s.waking = subset(in.isWaking);
    s.busy = subset(in.isBusy);
    s.thinking = subset(
        [&](const QString &id) { return !id.isEmpty() && in.isThinking && in.isThinking(id); });

    s.health = healthState(roster);
    s.settings = settingsState();
    s.realtime = read(in.realtime, std::optional<DebugStateSnapshot::RealtimeStatus>());
    s.delivery = read(in.delivery, DebugStateSnapshot::DeliveryStatus());
    const auto verdictStatus = read(in.delivery, DebugStateSnapshot::DeliveryStatus());
    s.deliveryVerdict = deliveryVerdict(verdictStatus, m_clock.now());
    s.caches = read(in.caches, DebugStateSnapshot::CacheCounters());
    for (const auto &arc : read(in.replyArcs, QList<DebugStateInputs::ReplyArc>()))
        s.replyArcs.append({arc.eventId, arc.scope, arc.stage, isSettledStage(arc.stage)});
    if (auto feed = read(in.feed, std::optional<DebugStateSnapshot::FeedState>())) {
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
    const auto naming = read(in.naming, std::optional<DebugStateInputs::ObjectNaming>(), room);
    if (naming && naming->kind == QStringLiteral("Room"))
        seat.roomTitle = naming->title;
    if (const auto team
        = read(in.teamOfRoom, std::optional<DebugStateInputs::DeployedTeam>(), room))
        seat.boundTeam = team->name;
    auto lead = read(in.leadOfRoom, std::optional<QString>(), room);
    if (lead && !lead->trimmed().isEmpty())
        seat.boundLead = lead->trimmed();
    if (!room.isEmpty()) {
        seat.pin = read(in.roomOverride, std::optional<QString>(), room);
        seat.liveLead = read(in.roomOverride, std::optional<QString>(), room);
        seat.persistedLead = read(in.roomOverride, std::optional<QString>(), room);
    }
    const QStringList fallback = read(in.roomTeamAgentIDs, QStringList(), room);
    std::optional<QStringList> current;
    QString key = room.trimmed();
    if (!key.isEmpty()) {
        if (const auto parent = read(in.parentRoom, std::optional<QString>(), key))
            key = *parent;
        current = read(in.currentTeamAgentIDs, std::optional<QStringList>(), key);
    }
    seat.reachCast = sorted(current.value_or(fallback));
    seat.held = !room.isEmpty() && read(in.isHeld, false, room);
    if (const auto record
        = read(in.roomRecord, std::optional<DebugStateInputs::RoomRecord>(), room)) {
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
        entry
            = read(in.workingEntry, std::optional<DebugStateInputs::WorkingEntry>(), agentId, now);
    const auto horizon = read(in.horizon, std::optional<DebugStateInputs::Horizon>(), agentId);
    if (!entry && !horizon)
        return std::nullopt;
    std::optional<qint64> fill;
    if (horizon)
        fill = horizonFillPercent(horizon->minutes, horizon->declaredAt, now);
    const bool unobserved = !agentId.isEmpty() && read(in.isUnobserved, false, agentId, now);
    DebugStateSnapshot::WorkState state;
    state.agentId = agentId;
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
        state.horizonUntil = horizon->declaredAt.addSecs(horizon->minutes * 60);
        state.horizonFill = fill;
        state.horizonEstimatedBy = horizon->estimatedBy;
    }
    state.awaitingBackgroundTask
        = !agentId.isEmpty() && read(in.isAwaitingBackgroundTask, false, agentId, now);
    return state;
}

DebugStateSnapshot::Settings DebugStateSnapshots::settingsState() const
{
    const DebugStateInputs &in = m_inputs;
    DebugStateSnapshot::Settings s;
    for (const char *kind : {"claude", "codex", "cursor", "ollama"}) {
        const QString name = QLatin1String(kind);
        const auto text = read(in.preferenceText, std::optional<QString>(),
                               QStringLiteral("tallowin.prefs.launchFlags.") + name);
        if (!text)
            continue;
        const QString flags = trimSpacesAndTabs(*text);
        if (!flags.isEmpty())
            s.launchFlags.insert(name, flags);
    }
    s.workspaceId = read(in.workspaceId, std::optional<QString>());
    s.deviceUserID = read(in.deviceUserID, QString());
    s.apiBaseURL = read(in.apiBaseURL, QString());
    s.approvalMode = read(in.approvalMode, QStringLiteral("all"));
    const auto flag = [&](const QString &key, bool fallback) {
        return read(in.preference, std::optional<bool>(), key).value_or(fallback);
    };
    s.appManagedDelivery = flag(AppPreferences::appManagedDeliveryKey, true);
    s.debugMirrorEnabled = flag(AppPreferences::debugMirrorEnabledKey, false);
    s.remoteDebuggerEnabled = flag(AppPreferences::remoteDebuggerEnabledKey, false);
    s.embeddedEnabled = flag(AppPreferences::embeddedLocalAgentEnabledKey, false);
    s.resolvedPATH = read(in.resolvedPATH, std::optional<QString>());
    s.hostingMode = flag(AppPreferences::hostingModeKey, false);
    s.hostingLaunch = read(in.hostingLaunch, false);
    s.loginItemStatus = read(in.loginItemStatus, QStringLiteral("unknown"));
    s.dashboardOpen = read(in.dashboardOpen, false);
    s.useDevAuth = false;
    return s;
}

DebugStateSnapshot::Health
DebugStateSnapshots::healthState(const QList<DebugStateInputs::RosterAgent> &agents) const
{
    const DebugStateInputs &in = m_inputs;
    DebugStateSnapshot::Health h;
    const auto [helper, runtime]
        = read(in.helperRuntimeStatus, std::pair<bool, bool>(false, false));
    h.helperExecutable = helper;
    h.runtimeExecutable = runtime;
    h.helperGroup = read(in.helperGroup, std::optional<QString>());
    h.helperEntitled = h.helperGroup.has_value();
    const auto workspace = read(in.workspaceId, std::optional<QString>());
    if (workspace) {
        for (const auto &agent : agents) {
            if (!agent.kind)
                continue;
            DebugStateSnapshot::CredentialState state;
            state.agentId = agent.agentId;
            const QString id = agent.agentId.trimmed();
            state.requiresOwnKey = !id.isEmpty() && id.toLower() != agent.kind->trimmed().toLower();
            if (!state.requiresOwnKey) {
                state.status = QStringLiteral("shared");
            } else {
                const QString canonicalId = in.canonicalAgentID ? in.canonicalAgentID(agent.agentId)
                                                                : agent.agentId.toLower();
                const QString scoped
                    = read(in.sessionWorkspace, std::optional<QString>(), canonicalId)
                          .value_or(*workspace);
                if (scoped != *workspace) {
                    state.status = QStringLiteral("stale_workspace");
                } else {
                    using Lookup = DebugStateInputs::CredentialLookup;
                    const Lookup lookup = read(in.loadCredential, Lookup::Unavailable, scoped,
                                               *agent.kind, agent.agentId, h.helperGroup);
                    state.status = lookup == Lookup::Present ? QStringLiteral("present")
                        : lookup == Lookup::Missing          ? QStringLiteral("missing")
                        : lookup == Lookup::Locked           ? QStringLiteral("locked")
                                                             : QStringLiteral("unavailable");
                }
            }
            h.credentials.append(state);
        }
    }
    h.helperError = read(in.helperError, std::optional<QString>());
    h.provisionError = read(in.provisionError, std::optional<QString>());
    h.degradedFallback = read(in.preferenceText, std::optional<QString>(),
                              QStringLiteral("tallowin.state.helperDegradedFallback"));
    if (workspace)
        h.clients
            = read(in.clientConfigs, QList<DebugStateSnapshot::ClientConfigState>(), *workspace);
    return h;
}
