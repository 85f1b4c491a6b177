/*
 * Walks a saved team's lead and then its members, and switches those that have a portable kind on
 * this computer to that kind. An unknown team gives an empty list.
 */
#include "teams/team_tools_here.h"

#include "teams/persona_readiness.h"
#include "teams/recipe_store.h"

#include <algorithm>

QStringList moveTeamToToolsHere(RecipeStore &recipes, const QString &teamId, const ToolsHere &tools)
{
    const QList<SavedTeam> teams = recipes.savedTeams();
    const auto team = std::find_if(teams.cbegin(), teams.cend(),
                                   [&](const SavedTeam &saved) { return saved.id == teamId; });
    if (team == teams.cend())
        return {};
    const QList<AgentRecipe> library = recipes.allRecipes();
    QStringList moved;
    // The iterator points into the local copy of the teams, so it stays valid while the loop
    // writes to the store.
    for (const QString &id : QStringList {team->leadRecipeId} + team->memberRecipeIds) {
        const auto persona = std::find_if(library.cbegin(), library.cend(),
                                          [&](const AgentRecipe &each) { return each.id == id; });
        // An id without a persona in the library is skipped.
        if (persona == library.cend())
            continue;
        if (const std::optional<QString> kind
            = PersonaReadiness::portableKind(*persona, tools.readiness, tools.models)) {
            recipes.setMemberKind(teamId, id, *kind);
            moved << id;
        }
    }
    return moved;
}
