// A saved team's new lead, followed by its deployed copy and its rooms' coordinators; a member
// moved to another agent CLI.
#include "team_lead.h"

#include "teams/personas/model_ladder.h"
#include "teams/recipe_store.h"

#include <algorithm>

// Lead A with members B and C, led by B, becomes lead B with members C and A.
SavedTeam withLead(const SavedTeam &team, const QString &leadRecipeId)
{
    // Without this return the lead would end up in its own member list: it is removed below, then
    // appended again as the old lead.
    if (team.leadRecipeId == leadRecipeId)
        return team;
    SavedTeam led = team;
    led.memberRecipeIds.removeAll(leadRecipeId);
    if (!led.memberRecipeIds.contains(team.leadRecipeId))
        led.memberRecipeIds.append(team.leadRecipeId);
    led.leadRecipeId = leadRecipeId;
    return led;
}

// The recorded members of a deployed team include the lead, while a saved team keeps it apart. So
// A, B, C led by C becomes C, A, B, and with no recorded list only leadRecipeId changes.
DeployedTeam withLead(const DeployedTeam &team, const QString &leadRecipeId)
{
    DeployedTeam led = team;
    led.leadRecipeId = leadRecipeId;
    if (led.memberRecipeIds) {
        led.memberRecipeIds->removeAll(leadRecipeId);
        led.memberRecipeIds->prepend(leadRecipeId);
    }
    return led;
}

std::optional<QString> anySeatedAgent(const QString &recipeId, const QMap<QString, QString> &seats,
                                      const QSet<QString> &among)
{
    // With an empty scope the key is just the part that the persona's seats share, so the prefix
    // test finds them in every scope.
    const QString prefix = RecipeLookups::seatKey(recipeId, {});
    for (auto it = seats.cbegin(); it != seats.cend(); ++it) {
        if (it.key().startsWith(prefix) && among.contains(it.value()))
            return it.value();
    }
    return std::nullopt;
}

std::pair<std::optional<AgentRecipe>, std::optional<AgentRecipe>>
rewrittenForKind(const std::optional<AgentRecipe> &library,
                 const std::optional<AgentRecipe> &snapshot, const QString &kind)
{
    // An absent persona stays absent, which tells setMemberKind what there is to save.
    const auto moved = [&](const std::optional<AgentRecipe> &persona) {
        return persona ? std::optional(switchedToKind(*persona, kind)) : std::nullopt;
    };
    return {moved(library), moved(snapshot)};
}

// Returns the agent that now leads the deployed team. Nullopt does not mean that nothing was
// saved: it also comes back when the team is not deployed, or when none of its agents is seated
// for the new lead.
std::optional<QString> RecipeStore::changeTeamLead(const QString &id, const QString &leadRecipeId)
{
    const auto saved = std::find_if(m_savedTeams.cbegin(), m_savedTeams.cend(),
                                    [&](const SavedTeam &team) { return team.id == id; });
    if (saved == m_savedTeams.cend() || saved->leadRecipeId == leadRecipeId)
        return std::nullopt;
    // The edit is made in a copy of the list, where the iterator does not apply, so the position
    // is kept instead.
    const qsizetype savedAt = saved - m_savedTeams.cbegin();

    QStringList rooms;
    QHash<QString, std::optional<QString>> previousLeads;
    // Lead agents are read before either list is assigned, so moveLeadCoordinators gets each
    // room's agent as it stood under the old lead. A room without one is left out of the hash.
    for (auto it = m_teamByRoom.cbegin(); it != m_teamByRoom.cend(); ++it) {
        if (it.value() != id)
            continue;
        rooms.append(it.key());
        if (const std::optional<QString> lead = leadAgentId(it.key()))
            previousLeads.insert(it.key(), lead);
    }

    QList<SavedTeam> savedTeams = m_savedTeams;
    savedTeams[savedAt]
        = withLead(savedTeams.at(savedAt), leadRecipeId).refreshingSnapshots(allRecipes());
    assignSavedTeams(std::move(savedTeams));

    const auto deployed = std::find_if(m_deployedTeams.cbegin(), m_deployedTeams.cend(),
                                       [&](const DeployedTeam &team) { return team.id == id; });
    if (deployed == m_deployedTeams.cend()) {
        moveLeadCoordinators(rooms, id, leadRecipeId, previousLeads);
        return std::nullopt;
    }
    DeployedTeam team = *deployed;
    const qsizetype deployedAt = deployed - m_deployedTeams.cbegin();
    // A deployment with no recorded members keeps its leadRecipeId, and only its leadAgentId may
    // change below.
    if (team.memberRecipeIds)
        team = withLead(team, leadRecipeId);
    const QSet<QString> agents(team.agentIds.cbegin(), team.agentIds.cend());
    // The seat in the team's own scope comes first, but only if its agent is deployed with the
    // team. If that seat holds x and the team runs y and z, the first seat of this persona holding
    // y or z is used.
    std::optional<QString> leadAgent = seat(leadRecipeId, id);
    if (!leadAgent || !agents.contains(*leadAgent))
        leadAgent = anySeatedAgent(leadRecipeId, m_seats, agents);
    // With no match the deployed team keeps its previous lead agent.
    if (leadAgent)
        team.leadAgentId = *leadAgent;
    QList<DeployedTeam> deployedTeams = m_deployedTeams;
    deployedTeams[deployedAt] = team;
    assignDeployedTeams(std::move(deployedTeams));
    moveLeadCoordinators(rooms, id, leadRecipeId, previousLeads);
    return leadAgent;
}

// Moves both the library persona and the team's snapshot of it, so the two agree on the kind.
// Either may be missing, and when both are, nothing is saved.
void RecipeStore::setMemberKind(const QString &teamId, const QString &recipeId, const QString &kind)
{
    const QList<AgentRecipe> personas = allRecipes();
    const auto inLibrary = std::find_if(personas.cbegin(), personas.cend(),
                                        [&](const AgentRecipe &p) { return p.id == recipeId; });
    const std::optional<AgentRecipe> library
        = inLibrary == personas.cend() ? std::nullopt : std::optional(*inLibrary);
    // Looked up by id each time it is called, because the position is needed again after
    // saveCustom and the earlier one is not relied on.
    const auto teamAt = [&]() -> qsizetype {
        for (qsizetype i = 0; i < m_savedTeams.size(); ++i) {
            if (m_savedTeams.at(i).id == teamId)
                return i;
        }
        return -1;
    };
    std::optional<AgentRecipe> snapshot;
    if (const qsizetype at = teamAt(); at >= 0 && m_savedTeams.at(at).personaSnapshots) {
        const QMap<QString, AgentRecipe> &snapshots = *m_savedTeams.at(at).personaSnapshots;
        if (snapshots.contains(recipeId))
            snapshot = snapshots.value(recipeId);
    }

    const auto [movedLibrary, movedSnapshot] = rewrittenForKind(library, snapshot, kind);
    if (movedLibrary)
        saveCustom(*movedLibrary);
    if (!movedSnapshot)
        return;
    const qsizetype at = teamAt();
    if (at < 0)
        return;
    QList<SavedTeam> savedTeams = m_savedTeams;
    if (savedTeams[at].personaSnapshots)
        savedTeams[at].personaSnapshots->insert(recipeId, *movedSnapshot);
    assignSavedTeams(std::move(savedTeams));
}
