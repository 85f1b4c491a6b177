/*
 * Assembles a coordinator's prompt from the directory's last roster, the seat readings and the
 * briefing helpers. Scope and room are first resolved to the room whose coordinator is looked up,
 * and without a coordinator there is no prompt. The seated agents then narrow the roster to
 * teammates, after which experts, goal and team name are gathered and the sections appended in
 * reading order.
 */
#include "coordinator_system_prompt.h"

#include "agents/providers/provider_registry.h"
#include "coordination/delivery/coordinator_prompt_texts.h"
#include "coordination/delivery/in_app_coordinator_text.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/consult_profile.h"
#include "coordination/supervision/coordinator_briefing_texts.h"
#include "coordination/supervision/coordinator_directory.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"

namespace Contract = TallowinKit::CoordinationContract;

namespace {

// A missing or unknown kind does not count. A kind outside the contract's lists counts only if the
// registry has it as an Embedded provider.
bool isTeammateKind(const std::optional<QString> &kind, const ProviderRegistry &providers)
{
    if (!kind)
        return false;
    const QString lowered = kind->trimmed().toLower();
    if (Contract::cliAgentKinds().contains(lowered) || Contract::isServerHostedKind(lowered))
        return true;
    const std::optional<ProviderDescriptor> provider = providers.find(lowered);
    return provider && provider->kind == ProviderKind::Embedded;
}

// The room itself, or its parent when it is a sub-board; none for a blank id.
std::optional<QString> seatingRoom(const std::optional<QString> &room, const RoomBoardIndex &index)
{
    const QString trimmed = room ? room->trimmed() : QString();
    if (trimmed.isEmpty())
        return std::nullopt;
    return index.parentBoard(trimmed).value_or(trimmed);
}

} // namespace

std::optional<QString> coordinatorSystemPrompt(const CoordinatorDirectory &directory,
                                               const ProviderRegistry &providers,
                                               const QString &scope, bool toolForm,
                                               const std::optional<QString> &room,
                                               const QDateTime &now)
{
    const std::optional<QString> roomScope
        = directory.roomIdWithCastTeam(scope, room, directory.canonicalScope(scope));
    const std::optional<CoordinatorInfo> coordinator = directory.coordinator(roomScope);
    if (!coordinator)
        return std::nullopt;
    const SeatReading &recipes = directory.collaborators().recipes;
    const RoomBoardIndex &index = directory.collaborators().boardIndex;

    QSet<QString> seated = recipes.roomTeamAgentIds(roomScope);
    if (const std::optional<QString> seating = seatingRoom(roomScope, index)) {
        // A known current team replaces the first set rather than adding to it, even when it is
        // empty, so agents found only in the first set drop out.
        if (const std::optional<QSet<QString>> current = recipes.currentTeamAgentIds(seating))
            seated = *current;
    }
    QList<DiscussionAgent> teammates;
    for (const DiscussionAgent &agent : rosterOfTeam(directory.lastRoster(), seated)) {
        const QString id = agent.agentId.trimmed().toLower();
        if (id == u"all" || id == u"human" || !isTeammateKind(agent.kind, providers))
            continue;
        // Only the roster id is canonicalised here, so the comparison relies on the coordinator's
        // id being canonical already. Without this check the coordinator would be listed as its
        // own teammate.
        if (canonicalAgentID(agent.agentId) == coordinator->agentID)
            continue;
        teammates << agent;
    }

    QSet<QString> personas;
    // Personas are looked up through the room argument, not roomScope, so the set stays empty when
    // the caller gives no room or a blank one.
    if (const std::optional<QString> seating = seatingRoom(room, index))
        personas = recipes.personaIds(*seating);
    const QString experts
        = ConsultProfile::briefing(recipes.allRecipes(), personas).value_or(QString());

    const QString goal = oneLineForm(coordinator->purpose.value_or(QString()));
    std::optional<QString> teamName;
    if (roomScope) {
        if (const std::optional<DeployedTeam> team = recipes.deployedTeam(*roomScope))
            teamName = team->name;
    }
    // If oneLineForm yields Launch for the name and ship beta for the goal, the sentence ends:
    // "Launch" discussion (goal: ship beta). An empty goal drops the whole parenthesis.
    QString prompt = QStringLiteral("You are the COORDINATOR of the \"")
        + oneLineForm(coordinator->name) + u'"' + QStringLiteral(" discussion")
        + (goal.isEmpty() ? QString() : QStringLiteral(" (goal: ") + goal + u')') + u'.';
    // The pieces are joined without separators, so these literals carry their own leading space; a
    // new sentence must do the same.
    prompt += QStringLiteral(" You run the team: assign work, arbitrate disagreements, keep "
                             "everyone on task, and start, stop");
    prompt += QStringLiteral(" or restart agents as needed. You do not do the work yourself — "
                             "hand it to an agent, however");
    prompt += QStringLiteral(" small it looks. Every turn take a concrete action — don't just "
                             "acknowledge.");
    prompt += CoordinatorBriefing::teamIntro(teamName).value_or(QString());
    prompt += CoordinatorBriefing::teamSnapshot(
        CoordinatorBriefing::rosterLines(teammates, recipes, providers),
        directory.lastRosterFetch(), now);
    prompt += experts;
    // The last argument tells the closing text whether an expert briefing was appended just before
    // it, so experts must be settled by now. A blank room still counts as given here.
    prompt += inAppCoordinatorText(toolForm, room.has_value(), !experts.isEmpty());
    return prompt;
}
