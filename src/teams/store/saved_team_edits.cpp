#include "teams/recipe_store.h"

#include <algorithm>

void RecipeStore::saveTeam(const SavedTeam &team)
{
    QList<SavedTeam> teams = m_savedTeams;
    const SavedTeam refreshed = team.refreshingSnapshots(allRecipes());
    const auto found = std::find_if(teams.begin(), teams.end(),
                                    [&](const SavedTeam &t) { return t.id == team.id; });
    if (found == teams.end())
        teams.append(refreshed);
    else
        *found = refreshed;
    assignSavedTeams(std::move(teams));
}

std::optional<QString> RecipeStore::addTeamMember(const QString &id, const QString &recipeId)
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
    QList<SavedTeam> teams = m_savedTeams;
    for (SavedTeam &team : teams) {
        if (team.id != id)
            continue;
        team.memberRecipeIds.append(resolved);
        team = team.refreshingSnapshots(allRecipes());
        break;
    }
    assignSavedTeams(std::move(teams));
    return resolved;
}

void RecipeStore::deleteTeam(const QString &id)
{
    QList<SavedTeam> teams = m_savedTeams;
    teams.removeIf([&](const SavedTeam &team) { return team.id == id; });
    assignSavedTeams(std::move(teams));
}
