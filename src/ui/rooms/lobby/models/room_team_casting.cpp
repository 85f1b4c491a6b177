#include "ui/rooms/lobby/models/room_team_casting.h"

#include "realtime/ports/room_coordinator_overrides.h"
#include "rooms/room_kickoff.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/persona_readiness.h"
#include "teams/recipe_store.h"
#include "teams/team_casting.h"
#include "ui/teams/team_deployment.h"

#include <QPointer>

#include <algorithm>

RoomTeamCasting::RoomTeamCasting(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

QCoro::Task<CastOutcome> RoomTeamCasting::castTeam(QString teamID, QString roomID,
                                                   QString workspaceId)
{
    QPointer<RoomTeamCasting> self(this);
    QPointer<TeamDeployment> deployment(&m_services.deployment);
    const TeamDeployment::Services &pieces = deployment->services();
    RecipeStore &store = pieces.recipes;
    TeamCasting &casting = pieces.casting;
    if (roomID.isEmpty())
        co_return CastOutcome::noCrew();
    const std::optional<TeamCrew> crew = casting.crew(teamID);
    if (!crew)
        co_return CastOutcome::noCrew();
    const SeatsNeeded needed = casting.recipesNeedingSeats(*crew, teamID, roomID, store);
    if (!needed.missingRoomSeat) {
        // Every persona sits in the room already: bind, start, then sync.
        store.assignTeam(teamID, roomID);
        standInForUnrunLead(*crew, roomID, pieces.rosterAgentIds());
        casting.wakeRoomTeam(roomID, {});
        co_await pieces.syncWorkspaceObjects(workspaceId);
        co_return CastOutcome::cast(0);
    }
    co_await pieces.refreshRoster();
    if (!self || !deployment)
        co_return CastOutcome::noCrew();
    // A persona already seated here keeps its agent; only the others are minted.
    QList<AgentRecipe> unseated;
    for (const AgentRecipe &persona : needed.recipes) {
        if (!store.seat(persona.id, roomID))
            unseated << persona;
    }
    // Built before the await: GCC 12 mishandles records made inside it.
    AgentAdminService admin(pieces.api, workspaceId);
    const QSet<QString> taken = deployment->takenAgentIds();
    const TeamMintResult minted
        = co_await casting.mint(unseated, roomID, crew->leadRecipeId, admin, taken);
    if (!self || !deployment)
        co_return CastOutcome::noCrew();
    QStringList recipeIds;
    for (const AgentRecipe &persona : crew->recipes)
        recipeIds << persona.id;
    RecipeStore::Deployment record;
    record.teamId = teamID;
    record.teamName = crew->name;
    record.leadAgentId = minted.leadAgentId   ? minted.leadAgentId
        : crew->fallbackLeadAgentId.isEmpty() ? std::nullopt
                                              : std::optional(crew->fallbackLeadAgentId);
    record.mintedAgentIds = minted.mintedAgentIds;
    record.leadRecipeId = crew->leadRecipeId;
    record.recipeIds = recipeIds;
    record.roomId = roomID;
    record.makeCurrent = false;
    store.recordDeployment(record);
    store.assignTeam(teamID, roomID);
    store.repointRoomCoordinatorToRoomLead(roomID, teamID, crew->leadRecipeId);
    standInForUnrunLead(*crew, roomID, pieces.rosterAgentIds() + minted.mintedAgentIds);
    co_await pieces.syncWorkspaceObjects(workspaceId);
    if (!self || !deployment)
        co_return CastOutcome::noCrew();
    casting.wakeRoomTeam(roomID, minted.createdRows);
    pieces.castingLog(QStringLiteral("Cast \"%1\" into room · minted %2")
                          .arg(crew->name)
                          .arg(minted.createdCount));
    // A persona whose room seat holds none of the minted agents got no agent: the server
    // refused its create.
    QStringList failed;
    for (const AgentRecipe &persona : std::as_const(unseated)) {
        const std::optional<QString> seat = store.seat(persona.id, roomID);
        if (!seat || !minted.mintedAgentIds.contains(*seat))
            failed << persona.name;
    }
    if (!failed.isEmpty())
        co_return CastOutcome::incomplete(minted.createdCount, failed);
    co_return CastOutcome::cast(minted.createdCount);
}

void RoomTeamCasting::standInForUnrunLead(const TeamCrew &crew, const QString &roomID,
                                          const QStringList &started)
{
    const TeamDeployment::Services &pieces = m_services.deployment.services();
    RecipeStore &store = pieces.recipes;
    if (!crew.leadRecipeId || pieces.workspaceRunsManagedCoordinator())
        return;
    DeploymentOutcome outcome {crew.name, 0, int(crew.recipes.size())};
    QStringList running;
    QHash<QString, QString> nameByAgent;
    bool leadRuns = true;
    for (const AgentRecipe &persona : crew.recipes) {
        if (TallowinKit::CoordinationContract::isServerHostedKind(persona.effectiveKind())) {
            outcome.unrunNames << persona.name;
            leadRuns = leadRuns && persona.id != *crew.leadRecipeId;
            continue;
        }
        const std::optional<QString> seat = store.seat(persona.id, roomID);
        if (seat && started.contains(*seat)) {
            running << *seat;
            nameByAgent.insert(*seat, persona.name);
        }
    }
    if (leadRuns)
        return;
    outcome.started = int(running.size());
    if (const std::optional<QString> standIn = standInCoordinator(running)) {
        store.standInForLead(roomID, *standIn);
        outcome.standInName = nameByAgent.value(*standIn);
        outcome.roomTakesStandIn = true;
    }
    if (const std::optional<QString> notice = deploymentNotice(outcome))
        pieces.notice(*notice, roomID);
}

std::optional<QString> RoomTeamCasting::kickoffQuestion(const QString &teamID,
                                                        const QString &roomTitle) const
{
    const PersonaReading &store = m_services.deployment.services().recipes;
    const QList<DeployedTeam> deployed = store.deployedTeams();
    const auto team = std::find_if(deployed.cbegin(), deployed.cend(),
                                   [&](const DeployedTeam &t) { return t.id == teamID; });
    QStringList ids;
    if (team != deployed.cend()) {
        if (team->leadRecipeId)
            ids << *team->leadRecipeId;
        if (team->memberRecipeIds)
            ids << *team->memberRecipeIds;
    }
    QList<AgentRecipe> personas;
    if (!ids.isEmpty()) {
        const QList<AgentRecipe> library = store.allRecipes();
        for (const QString &id : std::as_const(ids)) {
            const auto persona
                = std::find_if(library.cbegin(), library.cend(),
                               [&](const AgentRecipe &recipe) { return recipe.id == id; });
            if (persona != library.cend())
                personas << *persona;
        }
    } else if (team != deployed.cend()) {
        for (const QString &agent : team->agentIds) {
            if (const std::optional<AgentRecipe> persona = store.recipe(agent))
                personas << *persona;
        }
    }
    const std::optional<QString> leadLine = PersonaReadiness::summary(
        PersonaReadiness::blockers(personas, m_services.readiness(), {}));
    return kickoffChecklistText(roomTitle, kickoffChecklistItems(personas, leadLine));
}

QCoro::Task<bool> RoomTeamCasting::askKickoff(QString teamID, QString roomID, QString roomTitle)
{
    const std::optional<QString> question = kickoffQuestion(teamID, roomTitle);
    if (!question)
        co_return false;
    const QString coordinator = m_services.coordinators.overrides().value(roomID);
    if (coordinator.isEmpty())
        co_return false;
    const bool asked = co_await m_services.askKickoff(coordinator, roomID, *question);
    co_return asked;
}
