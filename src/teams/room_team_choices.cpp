#include "teams/room_team_choices.h"

#include "teams/personas/builtin_personas.h"

#include <QSet>

QList<RoomTeamChoice> roomTeamChoices(const PersonaReading &library,
                                      const ManagedCoordinatorName *managedName)
{
    QList<RoomTeamChoice> choices;
    QSet<QString> deployedIds;
    for (const DeployedTeam &team : library.deployedTeams()) {
        deployedIds.insert(team.id);
        choices.append({team.id, team.name, team, {}});
    }
    const QList<AgentRecipe> personas = library.allRecipes();
    for (const SavedTeam &team : library.savedTeams()) {
        if (deployedIds.contains(team.id))
            continue;
        RoomTeamChoice draft {team.id, team.name, std::nullopt, {}};
        for (const QString &id : QStringList {team.leadRecipeId} + team.memberRecipeIds) {
            std::optional<AgentRecipe> persona;
            if (team.personaSnapshots && team.personaSnapshots->contains(id))
                persona = team.personaSnapshots->value(id);
            else
                persona = findRecipe(id, personas, managedName);
            if (persona)
                draft.personaNames.append(persona->name);
        }
        choices.append(draft);
    }
    return choices;
}
