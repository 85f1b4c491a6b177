/*
 * Works out what the presence dock shows from the shared stores, without touching a widget. Scope,
 * compact flag and the two heights are set from outside; the getters read the rest from the stores
 * at each call, so there is no copy to go stale. A store's signal, or a setter that changes
 * something, ends in `changed`, and the listener then reads the getters again. Beside that runs
 * one write: when the workspace, the loaded flag or the team's size moves, the count goes to the
 * counts cache, which later sizes the loading placeholders.
 */
#include "presence_dock_model.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_live_state.h"
#include "agents/live_state/agent_working_registry.h"
#include "app/loading_counts_cache.h"
#include "coordination/participants/participant_ordering.h"
#include "foundation/agent_id.h"
#include "foundation/user_defaults.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/setup/remote_agent_roster.h"
#include "tallowin_kit/clock.h"
#include "teams/persona_reading.h"

#include <cmath>

namespace {

// The header (30), its divider (1), the free space below (8) and the outline (2).
constexpr double dockPanelChrome = 41;
constexpr double dockRowEstimate = 46;
constexpr double dockListEstimatePadding = 44;
// What the host keeps free above the panel: the hint's row and its gap.
constexpr double dockAvailableReserve = 18 + 28;
constexpr int dockShownPlaceholders = 4;
constexpr double dockPhaseSpread = 0.62;

} // namespace

PresenceDockModel::PresenceDockModel(PresenceDockShared shared, QObject *parent)
    : QObject(parent)
    , m_shared(shared)
{
    const auto publish = [this] {
        Q_EMIT changed();
        followCountTask();
    };
    WorkspaceRosterStore *roster = &m_shared.roster;
    connect(roster, &WorkspaceRosterStore::participantsChanged, this, publish);
    connect(roster, &WorkspaceRosterStore::agentsChanged, this, publish);
    connect(roster, &WorkspaceRosterStore::hasLoadedChanged, this, publish);
    const PersonaReading *recipes = &m_shared.recipes;
    connect(recipes, &PersonaReading::deployedTeamsChanged, this, publish);
    connect(recipes, &PersonaReading::currentTeamIdChanged, this, publish);
    connect(recipes, &PersonaReading::teamByRoomChanged, this, publish);
    connect(recipes, &PersonaReading::seatsChanged, this, publish);
    connect(recipes, &PersonaReading::avatarBindingsChanged, this, publish);
    connect(&m_shared.attention, &AgentAttentionRegistry::changed, this, publish);
    connect(&m_shared.working, &AgentWorkingRegistry::changed, this, publish);
    connect(&m_shared.wake, &AgentWakeRegistry::changed, this, publish);
    connect(&m_shared.network, &NetworkHealthReading::phaseChanged, this, publish);
    connect(&m_shared.recovery, &ConnectionRecoveryController::fixReasonChanged, this, publish);
    followCountTask();
}

void PresenceDockModel::setScope(const ParticipantsSidebarScope &scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    Q_EMIT changed();
    // The workspace id is part of the count key, so a new scope can call for a new record. The
    // other setters leave the key alone and skip this.
    followCountTask();
}

void PresenceDockModel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    Q_EMIT changed();
}

void PresenceDockModel::setAvailableHeight(double height)
{
    if (height == m_availableHeight)
        return;
    m_availableHeight = height;
    Q_EMIT changed();
}

void PresenceDockModel::setMeasuredContentHeight(double height)
{
    // The equality test ends the circle of measuring: a height reported again after a redraw emits
    // no further `changed`.
    if (height == m_measuredContentHeight)
        return;
    m_measuredContentHeight = height;
    Q_EMIT changed();
}

bool PresenceDockModel::isOnline(const DiscussionAgent &agent) const
{
    // Listed online and present by its one state: an agent whose CLI still starts or ended is
    // not online, whatever the server lists for it.
    const AgentLiveStateSources states {&m_shared.working, nullptr, nullptr, &m_shared.wake,
                                        &m_shared.attention};
    return agent.isOnline() && isPresent(states.state(agent.agentId, true, m_shared.clock.now()));
}

QList<DiscussionAgent> PresenceDockModel::agents() const
{
    const std::optional<QSet<QString>> team
        = m_shared.recipes.teamAgentIds(m_scope.roomID, m_scope.roomTeamID, m_scope.roomScope);
    const QList<DiscussionAgent> ordered
        = orderedParticipants(filterAgents(m_shared.roster.participants(), team),
                              m_shared.recipes.personaIdByAgent(), m_scope.roomScope);
    const std::optional<QString> room
        = m_scope.roomID && !m_scope.roomID->isEmpty() ? m_scope.roomID : std::nullopt;
    return addingRoomRemoteAgents(ordered, m_shared.roster.agents(), room);
}

int PresenceDockModel::onlineCount() const
{
    int count = 0;
    for (const DiscussionAgent &agent : agents())
        count += isOnline(agent) ? 1 : 0;
    return count;
}

QList<DiscussionAgent> PresenceDockModel::needsYouAgents() const
{
    QList<DiscussionAgent> waiting;
    // The panes are looked up by canonical id. An agent without an entry yields an empty set and
    // is left out, and so is one that has panes but is not online.
    const QHash<QString, QSet<QString>> &panes = m_shared.attention.panes();
    for (const DiscussionAgent &agent : agents()) {
        if (isOnline(agent) && !panes.value(canonicalAgentID(agent.agentId)).isEmpty())
            waiting.append(agent);
    }
    return waiting;
}

int PresenceDockModel::inRoomCount() const
{
    // Outside a room the count is 0. Inside, members count whether online or not, so it can exceed
    // onlineCount().
    if (m_scope.roomScope.isEmpty())
        return 0;
    int count = 0;
    for (const DiscussionAgent &agent : agents())
        count += m_scope.roomScope.contains(canonicalAgentID(agent.agentId)) ? 1 : 0;
    return count;
}

int PresenceDockModel::workingCount() const
{
    const QDateTime now = m_shared.clock.now();
    int count = 0;
    for (const DiscussionAgent &agent : agents()) {
        if (isOnline(agent) && !agent.agentId.isEmpty()
            && m_shared.working.isWorking(agent.agentId, now))
            ++count;
    }
    return count;
}

QString PresenceDockModel::presenceSummary(int inRoom, int online, int working, bool roomScoped)
{
    QStringList parts;
    if (roomScoped)
        parts << QString::number(inRoom) + QStringLiteral(" in room");
    parts << QString::number(online) + QStringLiteral(" online");
    if (working > 0)
        parts << QString::number(working) + QStringLiteral(" working");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString PresenceDockModel::summary() const
{
    return presenceSummary(inRoomCount(), onlineCount(), workingCount(),
                           !m_scope.roomScope.isEmpty());
}

QString PresenceDockModel::needYouPart() const
{
    const qsizetype waiting = needsYouAgents().size();
    if (waiting == 0)
        return {};
    // The leading comma lets the dock append this straight to an accessible name: two waiting
    // agents give ", 2 need you".
    return QStringLiteral(", ") + QString::number(waiting) + QStringLiteral(" need you");
}

PresenceDockModel::Mode PresenceDockModel::mode() const
{
    // The whole roster decides, before any team filter: a room whose filter leaves nobody still
    // shows the dock with zero counts.
    if (!m_shared.roster.participants().isEmpty())
        return m_compact ? Mode::Compact : Mode::Full;
    // With nobody in the roster, a finished load means there is nothing to show. Before that the
    // loading pill stands in, but the compact dock has no loading form and stays hidden.
    if (m_shared.roster.hasLoadedAnyWorkspace() || m_compact)
        return Mode::Hidden;
    return Mode::Loading;
}

PresenceDockModel::Hint PresenceDockModel::hint() const
{
    if (mode() == Mode::Hidden)
        return Hint::None;
    // The network comes first: a fix reason is held back until the phase is online again.
    if (networkPhase() != NetworkPhase::Online)
        return Hint::Network;
    return fixReason() ? Hint::Connection : Hint::None;
}

int PresenceDockModel::panelHeight(int agentCount, double measuredContentHeight,
                                   double availableHeight)
{
    const double content = measuredContentHeight > 0
        ? measuredContentHeight
        : agentCount * dockRowEstimate + dockListEstimatePadding;
    double height = content + dockPanelChrome;
    // Three unmeasured agents give 3 * 46 + 44 + 41 = 223. With 200 available the cap is 200 - 46
    // = 154 and wins; with 150 it would be 104 and is raised to 136. The minimum lifts the cap,
    // not the panel: one unmeasured agent gives 131 and stays at 131. An available height that is
    // not finite or not above zero sets no cap.
    if (std::isfinite(availableHeight) && availableHeight > 0)
        height = std::min(
            std::max(availableHeight - dockAvailableReserve, double(minimumPanelHeight)), height);
    return int(std::ceil(height));
}

int PresenceDockModel::panelHeight() const
{
    return panelHeight(int(agents().size()), m_measuredContentHeight, m_availableHeight);
}

int PresenceDockModel::placeholderCount(std::optional<int> cached)
{
    if (!cached)
        return 3;
    // A cached 0 still gives one placeholder, and a cached 9 gives four.
    return std::clamp(*cached, 1, dockShownPlaceholders);
}

int PresenceDockModel::placeholderCount() const
{
    return placeholderCount(
        m_shared.counts.count(LoadingCountsCache::Kind::Participants, m_scope.workspaceId));
}

QList<double> PresenceDockModel::placeholderPhases(int count)
{
    QList<double> phases;
    // Four placeholders get 0, about 0.21, about 0.41 and 0.62. A single one gets 0, which also
    // keeps count - 1 from being a zero divisor.
    for (int i = 0; i < count; ++i)
        phases << (count < 2 ? 0.0 : std::min(i, count - 1) * dockPhaseSpread / (count - 1));
    return phases;
}

bool PresenceDockModel::expanded() const
{
    return m_shared.defaults.boolValue(expandedKey, false);
}

void PresenceDockModel::setExpanded(bool expanded)
{
    if (expanded == this->expanded())
        return;
    // Stored before the signals, because listeners read the state back through expanded(), which
    // keeps no copy of its own.
    m_shared.defaults.setValue(expandedKey, expanded);
    Q_EMIT expandedChanged();
    Q_EMIT changed();
}

int PresenceDockModel::workspaceParticipantCount() const
{
    // No room and no room scope are passed, so entering a room does not alter the count. It is
    // taken after orderedParticipants(), so it counts what that step leaves, not the raw roster.
    const std::optional<QSet<QString>> team = m_shared.recipes.currentTeamAgentIds(std::nullopt);
    return int(orderedParticipants(filterAgents(m_shared.roster.participants(), team),
                                   m_shared.recipes.personaIdByAgent(), {})
                   .size());
}

QString PresenceDockModel::countTaskKey() const
{
    return LoadingCountsCache::taskID(m_scope.workspaceId, m_shared.roster.hasLoaded(),
                                      workspaceParticipantCount());
}

void PresenceDockModel::followCountTask()
{
    const QString key = countTaskKey();
    if (key == m_countTaskKey)
        return;
    m_countTaskKey = key;
    recordCount();
}

void PresenceDockModel::recordCount()
{
    // Before the roster has loaded, its size would overwrite the kept count with a number that
    // means nothing yet. The key is stored by then, but finishing the load changes its loaded
    // part, so the record is made at that point.
    if (!m_shared.roster.hasLoaded() || !m_scope.workspaceId || m_scope.workspaceId->isEmpty())
        return;
    m_shared.counts.record(LoadingCountsCache::Kind::Participants, workspaceParticipantCount(),
                           *m_scope.workspaceId);
}
