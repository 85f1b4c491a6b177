// A persona removed from the library: marked retired, never deleted, so teams naming it keep
// resolving it and retired agents keep their attribution.
#include "teams/recipe_store.h"

#include "foundation/agent_id.h"
#include "teams/retirement/retirement_planners.h"

TeamRetirement::Plan RecipeStore::removePersona(const QString &id)
{
    // The plan is worked out from m_seats as they stand now; applyRetirement then removes the
    // planned seats, so planning after it would find none of them.
    const TeamRetirement::Plan plan
        = TeamRetirement::planForPersonaRemoval(id, m_seats, TeamRetirement::protectedAgentIds());
    applyRetirement(plan);

    QList<SavedTeam> saved = m_savedTeams;
    for (SavedTeam &team : saved) {
        if (!team.memberRecipeIds.contains(id))
            continue;
        // Snapshots are refreshed once the id is gone, so they go with the shortened member list.
        team.memberRecipeIds.removeAll(id);
        team = team.refreshingSnapshots(allRecipes());
    }
    assignSavedTeams(std::move(saved));

    // Agent ids are put into canonical form on both sides, so another spelling of a retired
    // agent's id is dropped from the deployed teams too.
    QSet<QString> retired;
    for (const TeamRetirement::Retiree &retiree : plan.retirees)
        retired.insert(canonicalAgentID(retiree.agentId));
    QList<DeployedTeam> deployed = m_deployedTeams;
    for (DeployedTeam &team : deployed) {
        if (team.memberRecipeIds)
            team.memberRecipeIds->removeAll(id);
        team.agentIds.removeIf(
            [&](const QString &agent) { return retired.contains(canonicalAgentID(agent)); });
    }
    assignDeployedTeams(std::move(deployed));

    QList<AgentRecipe> custom = m_custom;
    const auto own = std::find_if(custom.begin(), custom.end(),
                                  [&](const AgentRecipe &p) { return p.id == id; });
    if (own != custom.end()) {
        own->retired = true;
    } else {
        // A built-in: the retired user record takes its place in the merged list.
        const QList<AgentRecipe> personas = mergedPersonas(m_bundled, m_custom);
        const auto merged = std::find_if(personas.cbegin(), personas.cend(),
                                         [&](const AgentRecipe &p) { return p.id == id; });
        // An id found in neither list adds no record; the plan has still been applied and the
        // lists are still saved.
        if (merged != personas.cend()) {
            AgentRecipe record = *merged;
            record.origin = AgentRecipe::Origin::User;
            record.retired = true;
            custom.append(record);
        }
    }
    assignCustom(std::move(custom));
    m_files.writeRecipes(RecipeFiles::customFile, m_custom);

    // The hook runs last, when seats, teams and the retired record are already stored, and is
    // skipped when nobody retires.
    if (!plan.retirees.isEmpty())
        retireAgentsHook(plan, TeamRetirement::personaRemovedReason());
    return plan;
}
