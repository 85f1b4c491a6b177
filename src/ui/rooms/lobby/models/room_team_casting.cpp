/*
 * Casts a team into a room and words the question that starts its work. castTeam() picks the crew,
 * mints agents for the personas without a seat, records the deployment and hands the result to
 * settleRoom(). kickoffQuestion() then reads the team back from the deployed teams in the recipe
 * store, so a team deployed for the first time has to go through castTeam() before askKickoff()
 * can name its personas. Both coroutines take their arguments by value because they go on after
 * the caller's own strings may be gone.
 */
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

namespace {

QStringList namesOf(const QList<AgentRecipe> &personas)
{
    QStringList names;
    for (const AgentRecipe &persona : personas)
        names << persona.name;
    return names;
}

// Whether the saved design holds a persona the deployed crew lacks.
bool gainedMembers(const TeamCrew &deployed, const TeamCrew &saved)
{
    // The comparison is by id and one way. Deployed {A, B} against saved {A} is no gain; against
    // saved {A, C} it is, because of C.
    QSet<QString> ids;
    for (const AgentRecipe &persona : deployed.recipes)
        ids.insert(persona.id);
    return std::any_of(saved.recipes.cbegin(), saved.recipes.cend(),
                       [&](const AgentRecipe &persona) { return !ids.contains(persona.id); });
}

} // namespace

RoomTeamCasting::RoomTeamCasting(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

QCoro::Task<CastOutcome> RoomTeamCasting::castTeam(QString teamID, QString roomID,
                                                   QString workspaceId)
{
    QPointer<RoomTeamCasting> self(this);
    // The store, the casting and the service pieces below are reached through the deployment, so
    // this guard is checked along with `self` after an await.
    QPointer<TeamDeployment> deployment(&m_services.deployment);
    const TeamDeployment::Services &pieces = deployment->services();
    RecipeStore &store = pieces.recipes;
    TeamCasting &casting = pieces.casting;
    if (roomID.isEmpty())
        co_return CastOutcome::noCrew();
    // A team saved but never deployed is deployed into the room; one whose saved design gained a
    // member since it was deployed is cast as it is now, so the member gets its seat too.
    std::optional<TeamCrew> crew = casting.crew(teamID);
    const std::optional<TeamCrew> saved = casting.savedCrew(teamID);
    if (!crew) {
        crew = saved;
    } else if (saved && gainedMembers(*crew, *saved)) {
        // The saved crew replaces the deployed one whole, so the deployed crew's fallback lead is
        // put aside first and written back. Without it the record below could lose the lead of a
        // team whose lead is not minted this time.
        const QString fallbackLead = crew->fallbackLeadAgentId;
        crew = saved;
        crew->fallbackLeadAgentId = fallbackLead;
    }
    if (!crew)
        co_return CastOutcome::noCrew();
    const SeatsNeeded needed = casting.recipesNeedingSeats(*crew, teamID, roomID, store);
    // A persona already seated here keeps its agent; only the others are minted.
    QList<AgentRecipe> unseated;
    // With A and B listed and A already holding a seat in this room, only B is minted. When
    // `missingRoomSeat` is false nobody is, whatever the list holds.
    for (const AgentRecipe &persona : needed.recipes) {
        if (needed.missingRoomSeat && !store.seat(persona.id, roomID))
            unseated << persona;
    }
    // Stays empty when everyone has a seat. settleRoom() still runs with it, so casting a fully
    // seated team again mints nothing but settles the room anew.
    TeamMintResult minted;
    if (!unseated.isEmpty()) {
        // The roster is refreshed before the taken ids are read, so that the new ids are checked
        // against current agents.
        co_await pieces.refreshRoster();
        if (!self || !deployment)
            co_return CastOutcome::noCrew();
        // Built before the await: GCC 12 mishandles records made inside it.
        AgentAdminService admin(pieces.api, workspaceId);
        const QSet<QString> taken = deployment->takenAgentIds();
        minted = co_await casting.mint(unseated, roomID, crew->leadRecipeId, admin, taken);
        if (!self || !deployment)
            co_return CastOutcome::noCrew();
        // A mint that yields no agent records nothing, so a team never deployed does not turn into
        // a deployed one with nobody in it.
        if (!minted.mintedAgentIds.isEmpty()) {
            // Holds the whole crew, including personas seated earlier or refused now, whereas
            // `mintedAgentIds` holds just this run's agents.
            QStringList recipeIds;
            for (const AgentRecipe &persona : crew->recipes)
                recipeIds << persona.id;
            RecipeStore::Deployment record;
            record.teamId = teamID;
            record.teamName = crew->name;
            // The lead is the minted lead, else the crew's fallback, else the first minted agent.
            // With no minted lead, an empty fallback and agents [x, y], it is x; first() is valid
            // because the list was found non-empty above.
            record.leadAgentId = minted.leadAgentId ? minted.leadAgentId
                : !crew->fallbackLeadAgentId.isEmpty()
                ? std::optional(crew->fallbackLeadAgentId)
                : std::optional(minted.mintedAgentIds.first());
            record.mintedAgentIds = minted.mintedAgentIds;
            record.leadRecipeId = crew->leadRecipeId;
            record.recipeIds = recipeIds;
            record.roomId = roomID;
            record.makeCurrent = false;
            store.recordDeployment(record);
        }
        pieces.castingLog(QStringLiteral("Cast \"%1\" into room · minted %2")
                              .arg(crew->name)
                              .arg(minted.createdCount));
    }
    // Nothing of a team never deployed got an agent: the room stays as it was, and says why.
    if (!casting.crew(teamID)) {
        const CastOutcome nothing = CastOutcome::incomplete(0, namesOf(unseated));
        pieces.notice(nothing.errorText().value_or(QString()), roomID);
        co_return nothing;
    }
    const DeploymentOutcome settled
        = co_await deployment->settleRoom(*crew, teamID, roomID, unseated, minted, workspaceId);
    if (!self || !deployment)
        co_return CastOutcome::noCrew();
    // A persona the server refused got no agent; the room's notice names it.
    if (!settled.failedNames.isEmpty())
        co_return CastOutcome::incomplete(minted.createdCount, settled.failedNames);
    co_return CastOutcome::cast(minted.createdCount);
}

std::optional<QString> RoomTeamCasting::kickoffQuestion(const QString &teamID,
                                                        const QString &roomTitle) const
{
    const PersonaReading &store = m_services.deployment.services().recipes;
    const QList<DeployedTeam> deployed = store.deployedTeams();
    const auto team = std::find_if(deployed.cbegin(), deployed.cend(),
                                   [&](const DeployedTeam &t) { return t.id == teamID; });
    QStringList ids;
    // A team not among the deployed ones leaves both the ids and the personas empty, and the
    // checklist is built from nothing.
    if (team != deployed.cend()) {
        if (team->leadRecipeId)
            ids << *team->leadRecipeId;
        if (team->memberRecipeIds)
            ids << *team->memberRecipeIds;
    }
    QList<AgentRecipe> personas;
    if (!ids.isEmpty()) {
        const QList<AgentRecipe> library = store.allRecipes();
        // The personas follow the order of the recorded ids, lead first, not the order of the
        // library. An id the library no longer holds is skipped.
        for (const QString &id : std::as_const(ids)) {
            const auto persona
                = std::find_if(library.cbegin(), library.cend(),
                               [&](const AgentRecipe &recipe) { return recipe.id == id; });
            if (persona != library.cend())
                personas << *persona;
        }
    } else if (team != deployed.cend()) {
        // For a record without recipe ids the personas are looked up by agent id, and agents with
        // no persona are left out.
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
    // A room without an override yields an empty string and is not asked. The workspace's
    // coordinator does not step in here, unlike on the lobby's cards.
    const QString coordinator = m_services.coordinators.overrides().value(roomID);
    if (coordinator.isEmpty())
        co_return false;
    const bool asked = co_await m_services.askKickoff(coordinator, roomID, *question);
    co_return asked;
}
