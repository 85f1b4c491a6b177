#include "ui/onboarding/first_run/first_conversation_guide.h"

#include "agents/adapters/agent_client_texts.h"
#include "coordination/board/coordination_records.h"
#include "coordination/supervision/coordinator_observation.h"
#include "foundation/agent_id.h"
#include "teams/home/teams_home.h"

#include "tallowin_kit/coordination_contract.h"

#include <algorithm>

namespace FirstConversationGuide {

const QString firstMessageText = QStringLiteral(
    "Introduce yourselves — one line each on what you're best at and what you'd like to own "
    "here. Then tell me the first thing you need from me to get started.");

std::optional<Step> stepFromRaw(int raw)
{
    if (raw < 0 || raw > int(Step::Done))
        return std::nullopt;
    return Step(raw);
}

std::optional<DeployedTeam> activeTeam(const QList<DeployedTeam> &deployed,
                                       const std::optional<QString> &currentTeamId)
{
    if (std::optional<DeployedTeam> current = TeamsHome::deployedTeam(currentTeamId, deployed))
        return current;
    if (deployed.isEmpty())
        return std::nullopt;
    return deployed.first();
}

QSet<QString> teamAgentIDs(const std::optional<DeployedTeam> &team)
{
    QSet<QString> ids;
    if (!team)
        return ids;
    for (const QString &agent : team->agentIds)
        ids.insert(canonicalAgentID(agent));
    return ids;
}

QList<DiscussionAgent> teamParticipants(const QList<DiscussionAgent> &participants,
                                        const QSet<QString> &teamAgentIDs)
{
    QList<DiscussionAgent> team;
    for (const DiscussionAgent &agent : participants) {
        if (teamAgentIDs.contains(canonicalAgentID(agent.agentId)))
            team.append(agent);
    }
    return team;
}

bool priorActivity(const QList<DiscussionAgent> &teamParticipants,
                   const std::function<QDateTime()> &reference)
{
    for (const DiscussionAgent &agent : teamParticipants) {
        if (!agent.lastSeenAt)
            continue;
        const std::optional<QDateTime> seen = parseTimestamp(*agent.lastSeenAt);
        if (!seen)
            continue;
        if (*seen < reference())
            return true;
    }
    return false;
}

std::optional<Blocker> blocker(const QList<DiscussionAgent> &teamParticipants,
                               const CLIReadinessMap &readiness,
                               const std::optional<TerminalWorkspace::LaunchFailure> &launchFailure,
                               const QSet<QString> &teamAgentIDs,
                               const QSet<QString> &attentionAgentIDs)
{
    const QStringList &cliKinds = TallowinKit::CoordinationContract::cliAgentKinds();
    QStringList kinds;
    for (const DiscussionAgent &agent : teamParticipants) {
        const QString kind = agent.kind.value_or(QString()).trimmed().toLower();
        if (cliKinds.contains(kind) && !kinds.contains(kind))
            kinds.append(kind);
    }
    std::sort(kinds.begin(), kinds.end());
    for (const QString &kind : std::as_const(kinds)) {
        const auto entry = readiness.constFind(kind);
        if (entry != readiness.cend() && *entry == CLIReadiness::SignedOut)
            return Blocker::cliSignedOut(kind);
    }
    if (launchFailure)
        return Blocker::launchFailed(launchFailure->agentID, launchFailure->message);
    const QStringList attention = canonicalAgentIDs(attentionAgentIDs);
    QStringList waiting;
    for (const QString &agent : attention) {
        if (teamAgentIDs.contains(agent))
            waiting.append(agent);
    }
    std::sort(waiting.begin(), waiting.end());
    if (!waiting.isEmpty())
        return Blocker::terminalNeedsAttention(waiting.first());
    return std::nullopt;
}

Signals signalsFrom(const Facts &facts, const LaunchFailureLookup &launchFailure,
                    const std::function<QDateTime()> &reference)
{
    const std::optional<DeployedTeam> team = activeTeam(facts.deployedTeams, facts.currentTeamId);
    const QSet<QString> ids = teamAgentIDs(team);
    const QList<DiscussionAgent> members = teamParticipants(facts.participants, ids);
    Signals result;
    result.hasDeployedTeam = !facts.deployedTeams.isEmpty();
    result.teamAgentOnline = std::any_of(members.cbegin(), members.cend(), [](const auto &agent) {
        return agent.effectiveStatus == QStringLiteral("online");
    });
    result.firstMessageSent = facts.firstMessageSent;
    result.replyReceived = facts.replyReceived;
    result.priorActivity = priorActivity(members, reference);
    const std::optional<TerminalWorkspace::LaunchFailure> failure
        = ids.isEmpty() ? std::nullopt : launchFailure(ids);
    result.blocker = blocker(members, facts.readiness, failure, ids, facts.attentionAgentIDs);
    return result;
}

Step currentStep(Step reached, const Signals &signals)
{
    Step derived = Step::Deploy;
    if (signals.replyReceived || signals.priorActivity)
        derived = Step::Done;
    else if (signals.firstMessageSent)
        derived = Step::AwaitReply;
    else if (signals.teamAgentOnline)
        derived = Step::SendMessage;
    else if (signals.hasDeployedTeam)
        derived = Step::BringOnline;
    return later(derived, reached);
}

RoomSelection targetRoom(const QString &teamID, const QHash<QString, QString> &teamByRoom,
                         const QStringList &recentRoomIDs)
{
    QStringList rooms;
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it) {
        if (it.value() == teamID)
            rooms.append(it.key());
    }
    std::sort(rooms.begin(), rooms.end());
    const QStringList ordered = TeamsHome::ordered(rooms, recentRoomIDs);
    if (ordered.isEmpty())
        return RoomSelection::lobby();
    return RoomSelection::room(ordered.first());
}

bool setupComplete(const SetupFacts &facts)
{
    return facts.signedIn && facts.hasWorkspace && facts.hasProbed && facts.welcomeSeen
        && facts.hasReadyTool;
}

bool hydrationAnswered(ClientStateSync::HydrationOutcome outcome)
{
    return outcome == ClientStateSync::HydrationOutcome::NotNeeded
        || outcome == ClientStateSync::HydrationOutcome::Restored;
}

bool shouldShow(const SetupFacts &setup, bool hasDeployedTeam,
                ClientStateSync::HydrationOutcome hydration, bool seen, Step displayed)
{
    return setupComplete(setup) && hasDeployedTeam && hydrationAnswered(hydration) && !seen
        && displayed != Step::Done;
}

std::optional<QString> blockerMessage(const std::optional<Blocker> &blocker)
{
    if (!blocker)
        return std::nullopt;
    switch (blocker->kind) {
    case Blocker::Kind::CliSignedOut:
        return clientDisplayName(blocker->toolKind)
            + QStringLiteral(" needs signing in before your team can answer.");
    case Blocker::Kind::LaunchFailed:
        return blocker->message;
    case Blocker::Kind::TerminalNeedsAttention:
        return QStringLiteral("A teammate is waiting on you in its console.");
    }
    return std::nullopt;
}

QString recoverTitle(const Blocker &blocker)
{
    switch (blocker.kind) {
    case Blocker::Kind::CliSignedOut:
        return QStringLiteral("Sign in");
    case Blocker::Kind::LaunchFailed:
        return QStringLiteral("Show what happened");
    case Blocker::Kind::TerminalNeedsAttention:
        return QStringLiteral("Show the console");
    }
    return {};
}

} // namespace FirstConversationGuide

namespace FirstDeployNudge {

bool shouldShow(const Facts &facts)
{
    const bool blocked = facts.finishSetupRowVisible
        || !FirstConversationGuide::setupComplete(facts.setup) || facts.nudgeSeen;
    if (blocked)
        return false;
    if (facts.replayRequested)
        return true;
    return FirstConversationGuide::hydrationAnswered(facts.hydration) && !facts.hasDeployedTeam
        && !facts.hasSavedTeam;
}

} // namespace FirstDeployNudge
