#pragma once

#include "task_runner.h"
#include "teams/casting/casting_log.h"
#include "teams/team_casting.h"

#include <QSet>
#include <QString>

#include <functional>

namespace TestSupport {

// A team cast into a room in the rooms shell's calling order: its crew, the personas the room
// needs, the agents minted for those without a room seat (ids outside `taken`, read after the
// caller's roster refresh), the deployment recorded, the room bound, the team started and the
// info line logged. Without a missing seat it only binds and starts. The mint's result (empty
// when nothing was minted); none without a crew.
inline std::optional<TeamMintResult> castIntoRoom(TeamCasting &casting, RecipeStore &store,
                                                  const AgentAdminService &admin,
                                                  const std::function<QSet<QString>()> &taken,
                                                  const QString &teamId, const QString &roomId)
{
    const std::optional<TeamCrew> crew = casting.crew(teamId);
    if (!crew || roomId.isEmpty())
        return std::nullopt;
    const SeatsNeeded needed = casting.recipesNeedingSeats(*crew, teamId, roomId, store);
    if (!needed.missingRoomSeat) {
        store.assignTeam(teamId, roomId);
        casting.wakeRoomTeam(roomId, {});
        return TeamMintResult {};
    }
    QList<AgentRecipe> unseated;
    for (const AgentRecipe &persona : needed.recipes) {
        if (!store.seat(persona.id, roomId))
            unseated << persona;
    }
    const std::optional<TeamMintResult> minted
        = runTask(casting.mint(unseated, roomId, crew->leadRecipeId, admin, taken()));
    if (!minted)
        return std::nullopt;
    QStringList recipeIds;
    for (const AgentRecipe &persona : crew->recipes)
        recipeIds << persona.id;
    store.recordDeployment({.teamId = teamId,
                            .teamName = crew->name,
                            .leadAgentId = minted->leadAgentId.value_or(crew->fallbackLeadAgentId),
                            .mintedAgentIds = minted->mintedAgentIds,
                            .leadRecipeId = crew->leadRecipeId,
                            .recipeIds = recipeIds,
                            .roomId = roomId});
    store.assignTeam(teamId, roomId);
    casting.wakeRoomTeam(roomId, minted->createdRows);
    qCInfo(lcTeamCasting).noquote() << QStringLiteral("Cast \"%1\" into room · minted %2")
                                           .arg(crew->name)
                                           .arg(minted->createdCount);
    return minted;
}

} // namespace TestSupport
