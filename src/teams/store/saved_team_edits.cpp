#include "recipe_folder_store.h"

#include <algorithm>

std::optional<QString> RecipeFolderStore::addTeamMember(const QString &id, const QString &recipeId)
{
    const auto holds = [&](const QString &persona) {
        const auto team = std::find_if(m_savedTeams.cbegin(), m_savedTeams.cend(),
                                       [&](const SavedTeam &t) { return t.id == id; });
        return team == m_savedTeams.cend() || team->leadRecipeId == persona
            || team->memberRecipeIds.contains(persona);
    };
    if (holds(recipeId))
        return std::nullopt;
    const QString resolved = teamPersonaId(recipeId, id);
    if (holds(resolved))
        return std::nullopt;
    for (SavedTeam &team : m_savedTeams) {
        if (team.id != id)
            continue;
        team.memberRecipeIds.append(resolved);
        team = team.refreshingSnapshots(allRecipes());
        break;
    }
    writeSavedTeams();
    return resolved;
}
