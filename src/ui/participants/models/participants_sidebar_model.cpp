/*
 * Derives what the participants sidebar shows from the shared registries, the roster and the
 * current scope, and turns its commands into calls on them or on the given actions. Hardly
 * anything is cached: the getters compute afresh, and changed() without details tells the view to
 * read them again. appear() starts the work lines and the handling of the room's team, setScope()
 * restarts what the new scope affects, and disappear() stops the work lines. The model's own state
 * is small: the sort direction, the folded offline group, the two pending confirmations and the
 * notice that a room's team was adopted. That notice is hidden by a coroutine, which is cancelled
 * whenever the notice is replaced, undone or the model goes away.
 */
#include "participants_sidebar_model.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_live_state.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/agent_usage.h"
#include "agents/providers/provider_registry.h"
#include "app/loading_counts_cache.h"
#include "coordination/participants/participant_ordering.h"
#include "coordination/participants/sidebar_participants_model.h"
#include "discussion/feed_mentions.h"
#include "discussion/first_message_milestone.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_coordinator_override_registry.h"
#include "rooms/setup/remote_agent_roster.h"
#include "tallowin_kit/clock.h"
#include "teams/lead_model_caution.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/first_run_overlay_state.h"
#include "usage/agent_usage_registry.h"

#include <QPointer>

#include <algorithm>

namespace {

// Set and not empty. Blanks count as text here, unlike in firstNonBlankOf().
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The first of the two that is not blank, trimmed.
std::optional<QString> firstNonBlankOf(const std::optional<QString> &first,
                                       const std::optional<QString> &second)
{
    // Of "  " and " a1 " the result is "a1": the first is blank and skipped, the second comes back
    // trimmed. With nothing usable in either the result is empty.
    for (const std::optional<QString> *candidate : {&first, &second}) {
        if (*candidate && !(*candidate)->trimmed().isEmpty())
            return (*candidate)->trimmed();
    }
    return std::nullopt;
}

// Turns the empty string that a hash lookup gives for a missing key into "no value".
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

const LeadModelCaution &builtInLeadCaution()
{
    // Built at the first call and kept until the program ends, so the reference may be stored.
    static const LeadModelCaution caution;
    return caution;
}

// m_work takes the sleeper from m_shared, not from the moved-from parameter. Members are
// initialised in the order of their declaration, so m_shared has to stay declared ahead of m_work.
ParticipantsSidebarModel::ParticipantsSidebarModel(ParticipantsSidebarShared shared,
                                                   ParticipantsSidebarActions actions,
                                                   APIClient &api, ParticipantsSidebarScope scope,
                                                   QObject *parent)
    : QObject(parent)
    , m_shared(std::move(shared))
    , m_actions(std::move(actions))
    , m_scope(std::move(scope))
    , m_work(std::make_unique<SidebarParticipantsModel>(api, m_shared.sleeper))
{
    follow();
}

ParticipantsSidebarModel::~ParticipantsSidebarModel()
{
    // Ends the wait of a coroutine that may still be sleeping to hide the notice.
    cancelAdoptionHide();
}

// Everything that feeds a getter here ends in the same signal, so one event can publish several
// times. The recipes and the room overrides are not connected, which is why the methods below that
// change them emit changed() themselves. The model is the context object, so the connections end
// with it.
void ParticipantsSidebarModel::follow()
{
    const auto publish = [this] { Q_EMIT changed(); };
    WorkspaceRosterStore *roster = &m_shared.roster;
    connect(roster, &WorkspaceRosterStore::participantsChanged, this, publish);
    connect(roster, &WorkspaceRosterStore::agentsChanged, this, publish);
    connect(roster, &WorkspaceRosterStore::hasLoadedChanged, this, publish);
    connect(roster, &WorkspaceRosterStore::presenceConflictsChanged, this, publish);
    connect(roster, &WorkspaceRosterStore::coordinatorChanged, this, publish);
    connect(m_work.get(), &SidebarParticipantsModel::workChanged, this, publish);
    connect(&m_shared.pauses, &AgentPauseRegistry::changed, this, publish);
    connect(&m_shared.wake, &AgentWakeRegistry::changed, this, publish);
    connect(&m_shared.busy, &AgentBusyRegistry::changed, this, publish);
    connect(&m_shared.attention, &AgentAttentionRegistry::changed, this, publish);
    connect(&m_shared.thinking, &AgentThinkingRegistry::changed, this, publish);
    connect(&m_shared.working, &AgentWorkingRegistry::changed, this, publish);
    connect(&m_shared.usage, &AgentUsageRegistry::changed, this, publish);
    connect(&m_shared.sentMilestone, &FirstMessageMilestone::hasOccurredChanged, this, publish);
    connect(&m_shared.sentMilestone, &FirstMessageMilestone::replyReceivedChanged, this, publish);
    connect(&m_shared.overlays, &FirstRunOverlayState::changed, this, publish);
}

void ParticipantsSidebarModel::appear()
{
    // A second call without disappear() in between must not restart the work lines or count as a
    // new visit to the room.
    if (m_shown)
        return;
    m_shown = true;
    m_work->start(m_scope.workspaceId);
    roomContextChanged();
}

void ParticipantsSidebarModel::disappear()
{
    m_shown = false;
    m_work->stop();
}

// A text that names what counts as one visit: the room if there is one, else the team. The
// prefixes keep room "7" and team "7" apart. Two rooms of the same team are two visits; a
// different team within the same room is not a new one.
QString ParticipantsSidebarModel::watchedRoomValue() const
{
    if (m_scope.roomID)
        return QStringLiteral("room:") + *m_scope.roomID;
    return m_scope.roomTeamID ? QStringLiteral("team:") + *m_scope.roomTeamID : QString();
}

void ParticipantsSidebarModel::setScope(const ParticipantsSidebarScope &scope)
{
    if (scope == m_scope)
        return;
    const bool workspaceChanged = scope.workspaceId != m_scope.workspaceId;
    // Both comparisons need the old scope, so they are prepared before it is overwritten.
    const QString watched = watchedRoomValue();
    m_scope = scope;
    // While hidden the scope is just remembered; the next appear() starts with it.
    if (m_shown && workspaceChanged)
        m_work->start(m_scope.workspaceId);
    if (m_shown && watched != watchedRoomValue())
        roomContextChanged();
    Q_EMIT changed();
}

// The canonical ids the list is limited to, or no value when the recipes set no limit. Callers
// keep the two apart: an empty set shows nobody, no value shows everyone. To the team's agents it
// adds the coordinator in a room, and those server-hosted seats that belong to the coordinator in
// force.
std::optional<QSet<QString>> ParticipantsSidebarModel::scopeAgentIDs() const
{
    std::optional<QSet<QString>> ids
        = m_shared.recipes.teamAgentIds(m_scope.roomID, m_scope.roomTeamID, m_scope.roomScope);
    if (!ids)
        return std::nullopt;
    const bool inRoom = hasText(m_scope.roomID);
    if (inRoom) {
        if (const std::optional<QString> coordinator = coordinatorID())
            ids->insert(canonicalAgentID(*coordinator));
    }
    const WorkspaceCoordinator &workspace = m_shared.roster.coordinator();
    // Tells "there is no coordinator" from "not known yet". In a room the overrides have to be
    // resolved as well, since one of them could still replace the workspace's coordinator.
    const bool known = workspace.kind != WorkspaceCoordinator::Kind::Unknown
        && (!inRoom || m_shared.roomOverrides.isResolved());
    // The room's own choice wins over the workspace's. A room without one gives an empty string
    // here, which nonEmpty() turns into no value so that the workspace's comes next.
    const std::optional<QString> hosted = inRoom
        ? firstNonBlankOf(nonEmpty(m_shared.roomOverrides.overrides().value(*m_scope.roomID)),
                          workspace.agentIdIfAny())
        : workspace.agentIdIfAny();
    const QString hostedId = hosted.value_or(QString()).trimmed();
    for (const DiscussionAgent &agent : m_shared.roster.participants()) {
        if (!ParticipantRowText::isServerHostedSeat(agent))
            continue;
        const QString key = canonicalAgentID(agent.agentId);
        // With a coordinator named, just the hosted seat with that id is added. With none named,
        // all hosted seats are added, but not before that is certain; until then they stay out.
        if ((!hostedId.isEmpty() && canonicalAgentID(hostedId) == key)
            || (hostedId.isEmpty() && known))
            ids->insert(key);
    }
    return ids;
}

// The coordinator in force: in a room its override, falling back to the workspace's if the
// override is missing or blank. Outside a room the workspace's.
std::optional<QString> ParticipantsSidebarModel::coordinatorID() const
{
    const std::optional<QString> workspace = m_shared.roster.coordinator().agentIdIfAny();
    if (hasText(m_scope.roomID))
        return firstNonBlankOf(m_shared.roomOverrides.coordinator(*m_scope.roomID), workspace);
    return workspace;
}

// The base of most lists and counts here, computed at each call. Remote agents are appended after
// the filter and the ordering, so the team's limit does not remove them and they come last.
QList<DiscussionAgent> ParticipantsSidebarModel::participants() const
{
    QList<DiscussionAgent> shown
        = orderedParticipants(filterAgents(m_shared.roster.participants(), scopeAgentIDs()),
                              m_shared.recipes.personaIdByAgent(), m_scope.roomScope);
    if (!hasText(m_scope.roomID))
        return shown;
    // The room's remote agents that still check in, appended once.
    return addingRoomRemoteAgents(shown, m_shared.roster.agents(), m_scope.roomID);
}

// Counts by isPresent() and not by the server's status, so an agent that is listed online while
// its CLI is still starting follows the same rule as its row.
int ParticipantsSidebarModel::onlineCount() const
{
    const QList<DiscussionAgent> shown = participants();
    return int(std::count_if(shown.cbegin(), shown.cend(),
                             [this](const DiscussionAgent &agent) { return isPresent(agent); }));
}

ParticipantBulkAction::Candidate
ParticipantsSidebarModel::bulkCandidate(const DiscussionAgent &agent) const
{
    // The registries are asked by canonical id, while the candidate keeps the agent's id as it is
    // written.
    const QString canonical = canonicalAgentID(agent.agentId);
    ParticipantBulkAction::Candidate candidate;
    candidate.agentID = agent.agentId;
    candidate.displayName = agent.displayName;
    candidate.isOnline = isPresent(agent);
    candidate.canLaunch = agent.cliKind().has_value();
    candidate.isTransitioning
        = m_shared.wake.isWaking(canonical) || m_shared.busy.label(canonical).has_value();
    candidate.conflictLabel = conflictText(agent);
    candidate.isServerHosted = ParticipantRowText::isServerHostedOrRemote(agent);
    return candidate;
}

QList<ParticipantBulkAction::Candidate> ParticipantsSidebarModel::bulkCandidates() const
{
    QList<ParticipantBulkAction::Candidate> candidates;
    for (const DiscussionAgent &agent : participants())
        candidates.append(bulkCandidate(agent));
    return candidates;
}

// The way back from bulk candidates to agents. Both sides are compared by canonical id. The result
// has the order of participants(), names an agent once even if it was a candidate twice, and
// leaves out one that is no longer listed.
QList<DiscussionAgent>
ParticipantsSidebarModel::agents(const QList<ParticipantBulkAction::Candidate> &candidates) const
{
    QSet<QString> wanted;
    for (const auto &candidate : candidates)
        wanted.insert(canonicalAgentID(candidate.agentID));
    QList<DiscussionAgent> chosen;
    for (const DiscussionAgent &agent : participants()) {
        if (wanted.contains(canonicalAgentID(agent.agentId)))
            chosen.append(agent);
    }
    return chosen;
}

QList<DiscussionAgent> ParticipantsSidebarModel::displayOrder() const
{
    QList<DiscussionAgent> ordered = participants();
    sortAgentsByDisplayName(ordered);
    // Descending is the ascending order reversed: Ada, Milo, Verity becomes Verity, Milo, Ada.
    if (!m_sortAscending)
        std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

QList<DiscussionAgent> ParticipantsSidebarModel::inRoomAgents() const
{
    // Without a room scope nobody counts as in the room, so callers check the scope first to tell
    // "no room" from "an empty room".
    if (m_scope.roomScope.isEmpty())
        return {};
    const QHash<QString, QString> personas = m_shared.recipes.personaIdByAgent();
    QList<DiscussionAgent> members;
    for (const DiscussionAgent &agent : displayOrder()) {
        if (isRoomMember(agent, m_scope.roomScope, personas))
            members.append(agent);
    }
    return members;
}

bool ParticipantsSidebarModel::isLoading() const
{
    // Both conditions are needed: agents already in the roster are worth showing before loading
    // has finished, and once a workspace has loaded an empty roster is a result and not a wait.
    return !m_shared.roster.hasLoadedAnyWorkspace() && m_shared.roster.participants().isEmpty();
}

int ParticipantsSidebarModel::skeletonRows() const
{
    const std::optional<int> cached
        = m_shared.loadingCounts.count(LoadingCountsCache::Kind::Participants, m_scope.workspaceId);
    // The remembered count is held between 1 and the cap, so a remembered 0 still draws one row.
    // Without one there are 3.
    return cached ? std::clamp(*cached, 1, LoadingCountsCache::cap) : 3;
}

ParticipantsSidebarModel::Body ParticipantsSidebarModel::body() const
{
    // Asked first, because while loading the roster is empty too and would read as "nothing". The
    // whole roster is looked at, not the scoped list: if the scope leaves nobody, the body is
    // still a list and listEmptyText() explains it.
    if (isLoading())
        return Body::Skeleton;
    return m_shared.roster.participants().isEmpty() ? Body::Nothing : Body::List;
}

std::optional<QString> ParticipantsSidebarModel::listEmptyText() const
{
    // The order gives the more general reason first: nobody in the scope at all, then nobody of
    // them in this room.
    if (displayOrder().isEmpty())
        return noTeamMembersText;
    if (!m_scope.roomScope.isEmpty() && inRoomAgents().isEmpty())
        return noneInRoomText;
    return std::nullopt;
}

bool ParticipantsSidebarModel::showsInRoomLabel() const
{
    return !m_scope.roomScope.isEmpty() && !inRoomAgents().isEmpty();
}

QList<DiscussionAgent> ParticipantsSidebarModel::listedAgents() const
{
    if (listEmptyText())
        return {};
    // In a room the list holds its members alone; the scope's other agents are not listed. An
    // empty result goes together with a text from listEmptyText().
    return m_scope.roomScope.isEmpty() ? displayOrder() : inRoomAgents();
}

QList<TeamBoxGroups::Bucket>
ParticipantsSidebarModel::buckets(const QList<DiscussionAgent> &agents) const
{
    QList<TeamBoxGroups::Member> members;
    for (const DiscussionAgent &agent : agents)
        members.append(member(agent));
    return TeamBoxGroups::buckets(members, m_expandOffline);
}

// Just the offline group can be folded. Folded, it offers "Show all" if the bucket has faces; with
// none there is no toggle.
std::optional<QString>
ParticipantsSidebarModel::toggleTitle(const TeamBoxGroups::Bucket &bucket) const
{
    if (bucket.group != TeamBoxGroup::Offline)
        return std::nullopt;
    if (m_expandOffline)
        return QStringLiteral("Show less");
    return bucket.faces.isEmpty() ? std::nullopt : std::optional(QStringLiteral("Show all"));
}

void ParticipantsSidebarModel::toggleExpandOffline()
{
    m_expandOffline = !m_expandOffline;
    Q_EMIT changed();
}

AgentRowState::Inputs ParticipantsSidebarModel::rowInputs(const DiscussionAgent &agent) const
{
    // One reading of the clock serves all the checks below, so the parts of a row cannot disagree
    // about what has expired.
    const QDateTime now = m_shared.clock.now();
    const QString canonical = canonicalAgentID(agent.agentId);
    AgentRowState::Inputs inputs;
    inputs.isOnline = agent.isOnline();
    inputs.canLaunch = agent.cliKind().has_value();
    inputs.isPaused = isPaused(agent);
    inputs.isWaking = m_shared.wake.isWaking(canonical);
    inputs.busyLabel = m_shared.busy.label(canonical);
    inputs.isThinking = !agent.agentId.isEmpty() && m_shared.thinking.isThinking(canonical);
    inputs.isWorking = m_shared.working.isWorking(agent.agentId, now);
    inputs.isUnobserved = m_shared.working.isUnobserved(agent.agentId, now);
    inputs.needsAttention = m_shared.attention.needsAttention(canonical);
    inputs.presenceLabel = ParticipantRowText::presenceLabel(agent, now);
    inputs.isServerHosted = ParticipantRowText::isServerHostedOrRemote(agent);
    // The row reads the agent's one state: a paused or stopped agent shows neither a turn nor
    // thinking, whatever of either lingers in the registries; one whose CLI is still starting,
    // waits for the person or ended is not online and ready, whatever the server lists.
    const AgentLiveStateInputs live = liveStates().inputs(agent.agentId, agent.isOnline(), now);
    // From here on the values taken straight from the roster and the registries are corrected by
    // the live state. Waking becomes true in the starting state alone, whatever the wake registry
    // said above.
    inputs.state = agentLiveState(live);
    inputs.need = live.need;
    inputs.end = live.end;
    // The leading :: is needed: the member function of the same name would hide the free one,
    // which takes a state.
    inputs.isOnline = ::isPresent(inputs.state);
    inputs.isWaking = inputs.state == AgentLiveState::Starting;
    // For an agent in any other state, a turn the working registry still holds is dropped here,
    // and with it the unobserved mark and thinking.
    if (inputs.state != AgentLiveState::Working && inputs.state != AgentLiveState::Ready) {
        inputs.isWorking = false;
        inputs.isUnobserved = false;
        inputs.isThinking = false;
    }
    return inputs;
}

// A bundle of borrowed pointers, made for one question at a time. It must not outlive the
// registries.
AgentLiveStateSources ParticipantsSidebarModel::liveStates() const
{
    return {&m_shared.working, &m_shared.thinking, &m_shared.pauses, &m_shared.wake,
            &m_shared.attention};
}

AgentLiveStateInputs ParticipantsSidebarModel::liveStateInputs(const DiscussionAgent &agent) const
{
    return liveStates().inputs(agent.agentId, agent.isOnline(), m_shared.clock.now());
}

// The one test for "online" behind the counter and the bulk candidates. rowInputs() derives its
// value from the same sources, so the header's number and the rows go together.
bool ParticipantsSidebarModel::isPresent(const DiscussionAgent &agent) const
{
    return ::isPresent(liveStates().state(agent.agentId, agent.isOnline(), m_shared.clock.now()));
}

TeamBoxGroups::Member ParticipantsSidebarModel::member(const DiscussionAgent &agent) const
{
    TeamBoxGroups::Member summary;
    summary.id = agent.agentId;
    const AgentRowState::Inputs inputs = rowInputs(agent);
    summary.emphasis = AgentRowState::emphasis(inputs);
    summary.isOnline = inputs.isOnline;
    // An agent whose CLI ended says why in its row.
    summary.explainsItself = conflictText(agent).has_value() || agent.remote.has_value()
        || ParticipantRowText::isServerHostedSeat(agent) || inputs.state == AgentLiveState::Exited;
    return summary;
}

std::optional<QString> ParticipantsSidebarModel::workLine(const DiscussionAgent &agent) const
{
    // Goes by the server's status, not by the live state: an agent whose CLI is still starting
    // keeps its line, an offline one has none even if an old one is stored.
    return agent.isOnline() ? m_work->workLine(agent.agentId) : std::nullopt;
}

std::optional<AgentUsageReading>
ParticipantsSidebarModel::usageReading(const DiscussionAgent &agent) const
{
    if (!agent.isOnline())
        return std::nullopt;
    const std::optional<AgentUsageSnapshots::Snapshot> snapshot
        = m_shared.usage.snapshot(agent.agentId);
    return snapshot ? std::optional(snapshot->reading) : std::nullopt;
}

std::optional<QString> ParticipantsSidebarModel::conflictText(const DiscussionAgent &agent) const
{
    return WorkspaceRosterStore::presenceConflictText(agent.agentId,
                                                      m_shared.roster.presenceConflicts());
}

bool ParticipantsSidebarModel::isPaused(const DiscussionAgent &agent) const
{
    return m_shared.pauses.paused().contains(canonicalAgentID(agent.agentId));
}

bool ParticipantsSidebarModel::showsTeamRow() const
{
    return !m_shared.recipes.deployedTeams().isEmpty();
}

TeamPowerPlan ParticipantsSidebarModel::powerPlan() const
{
    // The plan needs to know whether the list is limited at all, not to whom; an empty limit still
    // counts as one.
    return TeamBoxGroups::powerPlan(scopeAgentIDs().has_value(), bulkCandidates());
}

bool ParticipantsSidebarModel::wantsStartTeamCue() const
{
    // Shown while there is a deployed team to start and no message has been sent, but not on top
    // of the first conversation's overlay.
    return showsTeamRow() && !m_shared.sentMilestone.hasOccurred()
        && !m_shared.overlays.firstConversationVisible();
}

bool ParticipantsSidebarModel::wantsAgentControlsCue(const DiscussionAgent &agent) const
{
    return m_shared.sentMilestone.replyReceived()
        && agent.effectiveStatus == QStringLiteral("online");
}

// Also empty when the room names a team that is not among the deployed ones.
std::optional<DeployedTeam> ParticipantsSidebarModel::roomTeam() const
{
    if (!m_scope.roomTeamID)
        return std::nullopt;
    for (const DeployedTeam &team : m_shared.recipes.deployedTeams()) {
        if (team.id == *m_scope.roomTeamID)
            return team;
    }
    return std::nullopt;
}

// The chosen team, provided it is deployed. The stored choice can name one that is not, and
// adoption must treat that as no choice.
std::optional<QString> ParticipantsSidebarModel::currentDeployedTeamID() const
{
    const std::optional<QString> current = m_shared.recipes.currentTeamId();
    if (!current)
        return std::nullopt;
    for (const DeployedTeam &team : m_shared.recipes.deployedTeams()) {
        if (team.id == *current)
            return current;
    }
    return std::nullopt;
}

// The chosen team if it is deployed, else the room's team, else "All agents".
QString ParticipantsSidebarModel::activeTeamName() const
{
    const std::optional<QString> current = m_shared.recipes.currentTeamId();
    for (const DeployedTeam &team : m_shared.recipes.deployedTeams()) {
        if (current && team.id == *current)
            return team.name;
    }
    if (const std::optional<DeployedTeam> room = roomTeam())
        return room->name;
    return QStringLiteral("All agents");
}

bool ParticipantsSidebarModel::hasActiveTeam() const
{
    return m_shared.recipes.currentTeamId().has_value() || roomTeam().has_value();
}

QList<ParticipantsSidebarModel::TeamItem> ParticipantsSidebarModel::teamItems() const
{
    const std::optional<QString> current = m_shared.recipes.currentTeamId();
    QList<TeamItem> items;
    for (const DeployedTeam &team : m_shared.recipes.deployedTeams()) {
        const bool chosen = current && *current == team.id;
        items.append({TeamItem::Kind::Team, team.name,
                      chosen ? QStringLiteral("checkmark") : QStringLiteral("bookmark"),
                      QStringLiteral("participants.team.") + accessibilitySlug(team.id), team.id});
    }
    // The braces carry the kind, title, symbol, accessibility id and team id in that order; a
    // divider has just the first.
    items.append({TeamItem::Kind::Divider, {}, {}, {}, {}});
    items.append({TeamItem::Kind::AllAgents,
                  QStringLiteral("All agents"),
                  current ? QStringLiteral("person.3") : QStringLiteral("checkmark"),
                  QStringLiteral("participants.allAgents"),
                  {}});
    items.append({TeamItem::Kind::Divider, {}, {}, {}, {}});
    items.append({TeamItem::Kind::Manage,
                  QStringLiteral("Manage teams\u2026"),
                  QStringLiteral("person.2.badge.gearshape"),
                  QStringLiteral("participants.manageTeams"),
                  {}});
    return items;
}

void ParticipantsSidebarModel::chooseTeam(const QString &teamId)
{
    m_shared.recipes.setCurrentTeamId(teamId);
    Q_EMIT changed();
}

void ParticipantsSidebarModel::chooseAllAgents()
{
    m_shared.recipes.setCurrentTeamId(std::nullopt);
    Q_EMIT changed();
}

void ParticipantsSidebarModel::manageTeams()
{
    const std::optional<QString> current = m_shared.recipes.currentTeamId();
    // The chosen team is passed on just if it is a saved one, so that the manager opens on
    // something it has; otherwise it opens without a selection.
    if (current) {
        for (const SavedTeam &saved : m_shared.recipes.savedTeams()) {
            if (saved.id == *current) {
                m_actions.manageTeams(current);
                return;
            }
        }
    }
    m_actions.manageTeams(std::nullopt);
}

void ParticipantsSidebarModel::toggleSort()
{
    m_sortAscending = !m_sortAscending;
    Q_EMIT changed();
}

void ParticipantsSidebarModel::wakeAll()
{
    // The targets are picked from the state at the moment of the call, then turned back into
    // agents for the action.
    m_actions.onBulk(agents(ParticipantBulkAction::wakeTargets(bulkCandidates())),
                     ParticipantBulkKind::Wake);
}

void ParticipantsSidebarModel::askShutdown()
{
    m_confirmingShutdown = true;
    Q_EMIT changed();
}

void ParticipantsSidebarModel::shutdownAll()
{
    // Computed again on confirmation and not taken from the dialog: an agent that left the list
    // while the dialog was open is no longer a target.
    m_actions.onBulk(agents(ParticipantBulkAction::shutdownTargets(bulkCandidates())),
                     ParticipantBulkKind::Shutdown);
}

// Built anew at each call while the question is open, so the names in it follow the roster. It
// disappears through shutdownDismissed(); the primary action does not close the question itself.
std::optional<TWDialogSpec> ParticipantsSidebarModel::shutdownConfirmation() const
{
    if (!m_confirmingShutdown)
        return std::nullopt;
    const QList<ParticipantBulkAction::Candidate> candidates = bulkCandidates();
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("shutdownAgents");
    spec.symbol = QStringLiteral("power.circle");
    spec.scope = QStringLiteral("Participants");
    spec.title = ParticipantBulkAction::shutdownDialogTitle(candidates);
    spec.body = ParticipantBulkAction::shutdownMessage(candidates);
    for (const auto &target : ParticipantBulkAction::shutdownTargets(candidates))
        spec.who.append({target.displayName, true, target.agentID});
    // The getter is const but the button has to act on the model, hence the cast. The guarded
    // pointer makes the button do nothing if the model is gone by then.
    QPointer<ParticipantsSidebarModel> self(const_cast<ParticipantsSidebarModel *>(this));
    spec.primary = {QStringLiteral("Shut down"), [self](const QString &) {
                        if (self)
                            self->shutdownAll();
                    }};
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

void ParticipantsSidebarModel::shutdownDismissed()
{
    // Closing a dialog that is already closed emits nothing.
    if (!m_confirmingShutdown)
        return;
    m_confirmingShutdown = false;
    Q_EMIT changed();
}

bool ParticipantsSidebarModel::isEmbedded(const DiscussionAgent &agent) const
{
    return agent.embeddedProviderKind(m_shared.providers).has_value();
}

std::optional<QString>
ParticipantsSidebarModel::coordinatorMenuTitle(const DiscussionAgent &agent) const
{
    if (!CoordinatorAssignment::isEligible(agent, isEmbedded(agent)))
        return std::nullopt;
    // In a room just the room's own override counts as current. If Ada leads the workspace and the
    // room has no override, the title is chosen as if nobody were set, because removing here would
    // clear an override that does not exist.
    const std::optional<QString> current = hasText(m_scope.roomID)
        ? m_shared.roomOverrides.coordinator(*m_scope.roomID)
        : coordinatorID();
    return CoordinatorAssignment::itemTitle(current, agent.agentId);
}

void ParticipantsSidebarModel::chooseCoordinatorItem(const DiscussionAgent &agent)
{
    const std::optional<QString> title = coordinatorMenuTitle(agent);
    if (!title)
        return;
    // The title decides between removing and setting, so this text has to equal the one
    // CoordinatorAssignment::itemTitle() returns. If the wording changed in one place alone,
    // "remove" would be carried out as "set".
    const bool remove = *title == QLatin1String("Remove as Coordinator");
    if (hasText(m_scope.roomID)) {
        if (remove)
            m_shared.roomOverrides.clearCoordinator(*m_scope.roomID,
                                                    RoomCoordinatorChangeReason::Clear);
        else
            requestRoomCoordinator(agent, *m_scope.roomID);
    } else if (remove) {
        clearWorkspaceCoordinator();
    } else {
        requestWorkspaceCoordinator(agent);
    }
    // Needed for the room's case, as the overrides are not followed in follow(). It also redraws
    // when the request has merely opened a question.
    Q_EMIT changed();
}

void ParticipantsSidebarModel::requestRoomCoordinator(const DiscussionAgent &agent,
                                                      const QString &roomId)
{
    const LeadModelCaution &caution = m_shared.caution;
    // Grade 0 means there is nothing to warn about and the change is made at once. Any other grade
    // leaves it pending until the dialog is confirmed.
    if (caution.grade(agent.cliKind(), agent.model, isEmbedded(agent)) == 0) {
        setRoomCoordinator(agent, roomId);
        return;
    }
    QPointer<ParticipantsSidebarModel> self(this);
    // Agent and room are captured by value: roomId refers to the scope, which may move to another
    // room while the question is open. The answer then still applies to the room it was asked for.
    m_coordinatorToConfirm = PendingCoordinator {agent, [self, agent, roomId] {
                                                     if (self)
                                                         self->setRoomCoordinator(agent, roomId);
                                                 }};
    Q_EMIT changed();
}

void ParticipantsSidebarModel::setRoomCoordinator(const DiscussionAgent &agent,
                                                  const QString &roomId)
{
    // A hosted seat is stored under its own id. Any other agent is translated to the id of its
    // seat in this room.
    const QString id = ParticipantRowText::isServerHostedSeat(agent)
        ? agent.agentId
        : seatedAgentID(agent.agentId, roomId, m_shared.recipes.seatByPersonaRoom());
    m_shared.roomOverrides.setCoordinator(roomId, id, RoomCoordinatorChangeReason::Set);
    Q_EMIT changed();
}

void ParticipantsSidebarModel::requestWorkspaceCoordinator(const DiscussionAgent &agent)
{
    const LeadModelCaution &caution = m_shared.caution;
    if (caution.grade(agent.cliKind(), agent.model, isEmbedded(agent)) == 0) {
        setWorkspaceCoordinator(agent);
        return;
    }
    QPointer<ParticipantsSidebarModel> self(this);
    // As for a room, but without a room to remember: the coordinator belongs to the workspace.
    m_coordinatorToConfirm = PendingCoordinator {agent, [self, agent] {
                                                     if (self)
                                                         self->setWorkspaceCoordinator(agent);
                                                 }};
    Q_EMIT changed();
}

void ParticipantsSidebarModel::setWorkspaceCoordinator(const DiscussionAgent &agent)
{
    // Optimistic in the roster, which puts the previous one back when the cloud refuses.
    m_shared.roster.setCoordinator(agent.agentId);
}

void ParticipantsSidebarModel::clearWorkspaceCoordinator()
{
    // No emit here: the roster's coordinatorChanged already leads to changed().
    m_shared.roster.setCoordinator(std::nullopt);
}

std::optional<TWDialogSpec> ParticipantsSidebarModel::coordinatorConfirmation() const
{
    if (!m_coordinatorToConfirm)
        return std::nullopt;
    const DiscussionAgent &agent = m_coordinatorToConfirm->agent;
    const LeadModelCaution &caution = m_shared.caution;
    // Graded again from the copy kept with the question. If the caution has no text for the
    // result, there is no dialog.
    const int grade = caution.grade(agent.cliKind(), agent.model, isEmbedded(agent));
    const std::optional<QString> body
        = LeadModelCaution::text(agent.displayName, agent.model.value_or(QString()), grade);
    if (!body)
        return std::nullopt;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("leadBelowFrontier");
    spec.symbol = QStringLiteral("megaphone");
    spec.scope = QStringLiteral("Participants");
    spec.title = QStringLiteral("Make ") + agent.displayName + QStringLiteral(" the lead anyway?");
    spec.body = *body;
    // Copied out, because dismissing the dialog resets m_coordinatorToConfirm and the button must
    // still have something to call. The copy carries its own check that the model is alive.
    const std::function<void()> perform = m_coordinatorToConfirm->perform;
    spec.primary
        = {QStringLiteral("Set as Coordinator"), [perform](const QString &) { perform(); }};
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

void ParticipantsSidebarModel::coordinatorDismissed()
{
    if (!m_coordinatorToConfirm)
        return;
    m_coordinatorToConfirm.reset();
    Q_EMIT changed();
}

std::optional<QString>
ParticipantsSidebarModel::refreshContextTitle(const DiscussionAgent &agent) const
{
    const std::optional<AgentUsageSnapshots::Snapshot> snapshot
        = m_shared.usage.snapshot(agent.agentId);
    return ParticipantMenus::refreshContextTitle(
        agent.cliKind(), snapshot ? snapshot->reading.context : std::nullopt);
}

QList<ParticipantMenuItem>
ParticipantsSidebarModel::controlsItems(const DiscussionAgent &agent) const
{
    const bool window = m_shared.hasConsoleWindow(agent.agentId);
    // Visibility is asked about just when there is a window.
    const bool visible = window && m_shared.consoleVisible(agent.agentId);
    return ParticipantMenus::controlsItems(window, visible, isPaused(agent),
                                           refreshContextTitle(agent));
}

QList<ParticipantMenuItem>
ParticipantsSidebarModel::rowContextItems(const DiscussionAgent &agent) const
{
    // The log item is offered for agents run by an embedded or a cloud provider. faceItems()
    // builds its menu from the same inputs, but passes false here.
    const bool copiesLog = agent.embeddedProviderKind(m_shared.providers)
        || agent.cloudProviderKind(m_shared.providers);
    return ParticipantMenus::rowContextItems(
        {rowInputs(agent), ownerWakes, ownerActs, coordinatorMenuTitle(agent), copiesLog});
}

QList<ParticipantMenuItem> ParticipantsSidebarModel::faceItems(const DiscussionAgent &agent) const
{
    return ParticipantMenus::faceItems(
        {rowInputs(agent), ownerWakes, ownerActs, coordinatorMenuTitle(agent), false});
}

void ParticipantsSidebarModel::perform(const DiscussionAgent &agent,
                                       const ParticipantMenuItem &item)
{
    switch (item.does) {
    case ParticipantMenuItem::Does::Divider:
        return;
    case ParticipantMenuItem::Does::Action:
        // An action item without an action is ignored.
        if (item.action)
            m_actions.onAction(agent, *item.action);
        return;
    case ParticipantMenuItem::Does::Wake:
        m_actions.onWake(agent);
        return;
    case ParticipantMenuItem::Does::Coordinator:
        chooseCoordinatorItem(agent);
        return;
    case ParticipantMenuItem::Does::CopyLog:
        copyInteractionLog(agent);
        return;
    case ParticipantMenuItem::Does::ReportBug:
        return; // the report item is the bug-report screens' own action
    }
}

void ParticipantsSidebarModel::copyInteractionLog(const DiscussionAgent &agent)
{
    m_actions.copyText(m_shared.interactionTranscript(agent.agentId));
}

// Can be called with nothing pending. The coroutine holds its own reference to the token, so it
// still sees the cancellation after the member is reset.
void ParticipantsSidebarModel::cancelAdoptionHide()
{
    if (m_adoptionHide)
        m_adoptionHide->cancel();
    m_adoptionHide.reset();
}

// Starts a new visit. The undo mark has to be cleared before the adoption, which would otherwise
// refuse because of an undo in the previous room.
void ParticipantsSidebarModel::roomContextChanged()
{
    m_undoneThisVisit = false;
    cancelAdoptionHide();
    m_adoption.reset();
    adoptRoomTeamIfNeeded();
    Q_EMIT changed();
}

// Makes the room's team the chosen one and leaves a notice with the way back. It does nothing if
// the user undid it during this visit, if the room's team is missing or not deployed, or if
// shouldAdopt() declines.
void ParticipantsSidebarModel::adoptRoomTeamIfNeeded()
{
    if (m_undoneThisVisit || !m_scope.roomTeamID)
        return;
    const std::optional<DeployedTeam> room = roomTeam();
    if (!room)
        return;
    // Read before the choice is overwritten. If "a" was chosen and the room belongs to "b", the
    // notice keeps "a" for undoAdoption().
    const std::optional<QString> current = currentDeployedTeamID();
    if (!RoomTeamAdoptionNotice::shouldAdopt(room->id, current))
        return;
    m_shared.recipes.setCurrentTeamId(room->id);
    m_adoption = RoomTeamAdoptionNotice {room->name, current};
    // A timer left from an earlier notice would otherwise hide the new one too early.
    cancelAdoptionHide();
    m_adoptionHide = TallowinKit::Cancellation::create();
    hideAdoptionLater(m_adoptionHide);
    Q_EMIT changed();
}

QCoro::Task<> ParticipantsSidebarModel::hideAdoptionLater(TallowinKit::CancellationToken token)
{
    // Taken before the wait, since the model may be destroyed during it. Afterwards this must not
    // be used until self has been checked.
    QPointer<ParticipantsSidebarModel> self(this);
    co_await m_shared.sleeper.sleep(adoptionShown, token);
    // A cancelled wait ends here without touching anything: by then the notice may be gone or a
    // newer one may be showing with its own token.
    if (!self || token->isCancelled())
        co_return;
    self->m_adoption.reset();
    self->m_adoptionHide.reset();
    Q_EMIT self->changed();
}

void ParticipantsSidebarModel::undoAdoption(const std::optional<QString> &previousTeamID)
{
    cancelAdoptionHide();
    // Keeps the adoption from coming straight back in the same room; roomContextChanged() lifts it
    // on the next visit.
    m_undoneThisVisit = true;
    // No previous team means "All agents" again. The argument is a reference and may point into
    // the notice, so it is used before the notice is reset.
    m_shared.recipes.setCurrentTeamId(previousTeamID);
    m_adoption.reset();
    Q_EMIT changed();
}
