/*
 * Carries out a retirement plan on the store: planners choose who goes, and applyRetirement
 * changes the bindings, seats and coordinators to match.
 */
#include "teams/recipe_store.h"

#include "teams/retirement/retirement_planners.h"

void RecipeStore::applyRetirement(const TeamRetirement::Plan &plan)
{
    // Bindings come before seat removal, so each agent keeps resolving to a persona throughout;
    // coordinators come last because new leads are read from the remaining seats.
    for (const TeamRetirement::Retiree &retiree : plan.retirees)
        bindRetiredAgent(retiree.agentId, retiree.recipeId);
    removeSeats(plan.seatKeys);
    reseedCoordinators(plan.retireeAgentIds());
}

TeamRetirement::Plan RecipeStore::retireSupersededSeats(const QList<DiscussionAgent> &roster)
{
    TeamRetirement::Plan plan
        = TeamRetirement::planForOrphans(roster, m_deployedTeams, m_seats, m_personaText,
                                         allRecipes(), TeamRetirement::protectedAgentIds());
    applyRetirement(plan);
    return plan;
}
