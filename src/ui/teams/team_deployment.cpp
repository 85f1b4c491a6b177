/*
 * Puts a team of recipes to work: it has agents minted for them, records the seats in the recipe
 * store, syncs the workspace and tells the person what did not start. deployTeam is the main path
 * and ends either in settleRoom, for a room the person came from, or in the team's own scope,
 * followed by reseatBoundRooms for rooms that already hold the team. seatNewLead follows a change
 * of lead through the same store. The coroutines take their arguments by value and check a
 * QPointer to this after an await before touching members again, since the object may be gone by
 * then. The free functions at the end choose words and screens from plain data.
 */
#include "team_deployment.h"

#include "agents/admin/agent_admin_service.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/casting/casting_log.h"
#include "teams/recipe_store.h"
#include "ui/kit/dashboard_router.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <utility>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {
Q_LOGGING_CATEGORY(recruitCategory, "com.tallowin.recruit")

QStringList recipeIdsOf(const QList<AgentRecipe> &recipes)
{
    QStringList ids;
    for (const AgentRecipe &recipe : recipes)
        ids.append(recipe.id);
    return ids;
}
} // namespace

void TeamDeployment::logRecruit(const QString &line)
{
    // The lines carry their own quotation marks; without noquote the debug stream would wrap the
    // text in quotes and escape those inside.
    qCInfo(recruitCategory).noquote() << line;
}

void TeamDeployment::logCasting(const QString &line)
{
    qCInfo(lcTeamCasting).noquote() << line;
}

TeamDeployment::TeamDeployment(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

// Joins the roster's ids with the seats in the store, so an id counts as taken when only one of
// the two knows it. The mint calls get this set, built afresh for each call because an earlier
// mint may have added seats.
QSet<QString> TeamDeployment::takenAgentIds() const
{
    QSet<QString> taken;
    for (const QString &agent : m_services.rosterAgentIds())
        taken.insert(agent);
    for (const auto &[key, agent] : m_services.recipes.seatByPersonaRoom())
        taken.insert(agent);
    return taken;
}

QStringList TeamDeployment::boundRooms(const QString &teamId) const
{
    QStringList rooms;
    const QHash<QString, QString> bindings = m_services.recipes.teamByRoom();
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
        if (it.value() == teamId)
            rooms.append(it.key());
    }
    // A hash has no stable order, so sorting makes the rooms get handled in the same order on each
    // run.
    std::sort(rooms.begin(), rooms.end());
    return rooms;
}

QHash<QString, std::optional<QString>>
TeamDeployment::previousLeadsOf(const QStringList &rooms, const QString &leadRecipeId) const
{
    // Each room's lead before the change: the lead's seat in the room, in its team's scope, or
    // that team's recorded lead agent.
    const PersonaReading &recipes = m_services.recipes;
    // Gets an entry for each room asked about, with an empty optional when no candidate fits, so a
    // missing lead is still recorded under its room.
    QHash<QString, std::optional<QString>> previousLeads;
    const QHash<QString, QString> bindings = recipes.teamByRoom();
    const QList<DeployedTeam> deployed = recipes.deployedTeams();
    for (const QString &room : rooms) {
        const QString boundTeam = bindings.value(room);
        const auto team = std::find_if(deployed.cbegin(), deployed.cend(),
                                       [&](const DeployedTeam &t) { return t.id == boundTeam; });
        // Order is priority: the seat in the room itself, then the seat in the team's scope, then
        // the recorded lead agent. With no room seat, a team seat of blanks and a recorded lead
        // "a7", the loop skips the first two and takes "a7".
        const QList<std::optional<QString>> candidates {
            recipes.seat(leadRecipeId, room), recipes.seat(leadRecipeId, boundTeam),
            team != deployed.cend() ? std::optional<QString>(team->leadAgentId) : std::nullopt};
        std::optional<QString> previous;
        for (const std::optional<QString> &candidate : candidates) {
            if (candidate && !candidate->trimmed().isEmpty()) {
                previous = candidate;
                break;
            }
        }
        previousLeads.insert(room, previous);
    }
    return previousLeads;
}

QCoro::Task<> TeamDeployment::syncObjects(QString workspaceId)
{
    co_await m_services.syncWorkspaceObjects(workspaceId);
}

// The first recipe of the crew is the lead. The order is mint, record, then settle or reseat,
// because the outcome is read back from the seats in the store and not from the mint result alone.
QCoro::Task<> TeamDeployment::deployTeam(QList<AgentRecipe> crew, QString teamId, QString name,
                                         QString workspaceId)
{
    QPointer<TeamDeployment> self(this);
    DashboardRouter &router = m_services.router;
    RecipeStore &recipes = m_services.recipes;
    // The room the person started from, read once: the deploy puts the team there.
    const std::optional<QString> room = std::exchange(router.pendingTeamBindRoomID, std::nullopt);
    // The scope is the room when there is one, else the team's own id; comparing it with teamId
    // later tells the two cases apart.
    const QString scope = room.value_or(teamId);
    const std::optional<QString> leadRecipeId
        = crew.isEmpty() ? std::nullopt : std::optional<QString>(crew.first().id);
    // Built before the await: GCC 12 mishandles records made inside it.
    AgentAdminService admin(m_services.api, workspaceId);
    const TeamMintResult minted
        = co_await m_services.casting.mint(crew, scope, leadRecipeId, admin, takenAgentIds());
    if (!self)
        co_return;
    // When nothing was minted no deployment is recorded and no room is settled, but the log line,
    // the notice, the sync and the switch to Work still happen.
    const bool anyMinted = !minted.mintedAgentIds.isEmpty();
    if (anyMinted) {
        RecipeStore::Deployment deployment;
        deployment.teamId = teamId;
        deployment.teamName = name;
        // The lead may have no minted agent, for instance when its mint failed; the first minted
        // agent is then recorded as the lead. Calling first() is valid because anyMinted holds
        // here.
        deployment.leadAgentId = minted.leadAgentId ? minted.leadAgentId
                                                    : std::optional(minted.mintedAgentIds.first());
        deployment.mintedAgentIds = minted.mintedAgentIds;
        deployment.leadRecipeId = leadRecipeId;
        deployment.recipeIds = recipeIdsOf(crew);
        deployment.roomId = scope;
        deployment.makeCurrent = room.has_value();
        recipes.recordDeployment(deployment);
    }
    m_services.recruitLog(QStringLiteral("Deployed \"%1\" · %2/%3 agents")
                              .arg(name)
                              .arg(minted.createdCount)
                              .arg(crew.size()));
    if (room && anyMinted) {
        const TeamCrew deployed {crew, leadRecipeId, name, {}};
        co_await settleRoom(deployed, teamId, *room, crew, minted, workspaceId);
        if (!self)
            co_return;
        // Set before select, so the room is already pending when Work is shown.
        router.pendingWorkPackageID = room;
        router.select(AppDestination::Work);
        co_return;
    }
    // The team's own scope: its agents start here, and nothing takes a room's messages.
    const DeploymentOutcome outcome
        = outcomeOf({crew, leadRecipeId, name, {}}, teamId, scope, crew, minted);
    // Skipped when a room was asked for and nothing was minted, since the scope is then the room.
    if (scope == teamId && anyMinted) {
        co_await reseatBoundRooms(teamId, workspaceId);
        if (!self)
            co_return;
    }
    m_services.casting.wakeRoomTeam(QString(), minted.createdRows);
    if (const std::optional<QString> notice = deploymentNotice(outcome))
        m_services.notice(*notice, std::nullopt);
    co_await syncObjects(workspaceId);
    if (!self)
        co_return;
    router.select(AppDestination::Work);
}

// The room's own seat wins. The team's seat counts only when its agent is in the room's cast,
// compared in canonical form so that two spellings of one id match; otherwise the recipe has no
// agent in this room.
std::optional<QString> TeamDeployment::agentInRoom(const QString &recipeId, const QString &teamId,
                                                   const QString &roomId) const
{
    const PersonaReading &recipes = m_services.recipes;
    if (std::optional<QString> seated = recipes.seat(recipeId, roomId))
        return seated;
    // A room its team holds alone sits the team's own seats.
    const std::optional<QString> teamSeat = recipes.seat(recipeId, teamId);
    if (teamSeat && recipes.castAgentIds(roomId).contains(canonicalAgentID(*teamSeat)))
        return teamSeat;
    return std::nullopt;
}

// Sorts each member of the crew into running, hosted by the workspace, not run at all, or failed.
// It changes nothing in the store, so it must run after the seats are recorded. For a crew of 4
// with one hosted member and one refused, started is 2, crewSize stays 4, and the two names
// explain the gap.
DeploymentOutcome
TeamDeployment::outcomeOf(const TeamCrew &crew, const QString &teamId, const QString &scope,
                          const QList<AgentRecipe> &attempted, const TeamMintResult &minted,
                          QStringList *runningMembers, QHash<QString, QString> *nameByAgent) const
{
    DeploymentOutcome outcome {.teamName = crew.name,
                               .started = 0,
                               .crewSize = int(crew.recipes.size()),
                               .hostedNames = {},
                               .unrunNames = {},
                               .failedNames = {},
                               .standInName = std::nullopt};
    const bool managedRuns = m_services.workspaceRunsManagedCoordinator();
    QSet<QString> tried;
    for (const AgentRecipe &persona : attempted)
        tried.insert(persona.id);
    QStringList running;
    QHash<QString, QString> names;
    bool leadRuns = true;
    for (const AgentRecipe &persona : crew.recipes) {
        if (TallowinKit::CoordinationContract::isServerHostedKind(persona.effectiveKind())) {
            (managedRuns ? outcome.hostedNames : outcome.unrunNames) << persona.name;
            if (!managedRuns && crew.leadRecipeId == persona.id)
                leadRuns = false;
            continue;
        }
        // In the team's own scope only the seat there counts; in a room agentInRoom may also fall
        // back to the team's seat.
        const std::optional<QString> agent = scope == teamId
            ? m_services.recipes.seat(persona.id, scope)
            : agentInRoom(persona.id, teamId, scope);
        // An agent the server refused this time, or one it never had.
        if (!agent || (tried.contains(persona.id) && !minted.mintedAgentIds.contains(*agent))) {
            outcome.failedNames << persona.name;
            continue;
        }
        running << *agent;
        names.insert(*agent, persona.name);
    }
    outcome.started = int(running.size());
    // A lead no one runs leaves the messages to a member that does.
    if (!leadRuns) {
        if (const std::optional<QString> standIn = standInCoordinator(running))
            outcome.standInName = names.value(*standIn);
    }
    if (runningMembers)
        *runningMembers = running;
    if (nameByAgent)
        *nameByAgent = names;
    return outcome;
}

// Binds the team to the room, decides who takes its messages, and only then syncs, wakes and
// announces. attempted is the part of the crew that was just sent to the mint, while crew is the
// whole team, so members seated earlier still count as running.
QCoro::Task<DeploymentOutcome>
TeamDeployment::settleRoom(TeamCrew crew, QString teamId, QString roomId,
                           QList<AgentRecipe> attempted, TeamMintResult minted, QString workspaceId)
{
    QPointer<TeamDeployment> self(this);
    RecipeStore &recipes = m_services.recipes;
    // Who takes the room's messages before the team is put in it again.
    const std::optional<QString> before = recipes.roomCoordinator(roomId);
    recipes.assignTeam(teamId, roomId);
    recipes.repointRoomCoordinatorToRoomLead(roomId, teamId, crew.leadRecipeId);
    QStringList running;
    QHash<QString, QString> nameByAgent;
    DeploymentOutcome outcome
        = outcomeOf(crew, teamId, roomId, attempted, minted, &running, &nameByAgent);
    if (outcome.standInName) {
        std::optional<QString> standIn = standInCoordinator(running);
        // A member that already stands in for the lead keeps the room's messages when the team
        // is cast again (a member joined, say).
        for (const QString &agent : std::as_const(running))
            if (before && canonicalAgentID(agent) == canonicalAgentID(*before))
                standIn = agent;
        if (standIn) {
            recipes.standInForLead(roomId, *standIn);
            outcome.standInName = nameByAgent.value(*standIn);
            outcome.roomTakesStandIn = true;
        }
    }
    // The binding reaches the workspace before the agents say they are ready in the room.
    co_await syncObjects(workspaceId);
    // The outcome is a local value, so it can still be returned when the object is gone.
    if (!self)
        co_return outcome;
    m_services.casting.wakeRoomTeam(roomId, minted.createdRows);
    // Those already running say they are ready in the room they joined.
    m_services.announceJoined(running);
    if (const std::optional<QString> notice = deploymentNotice(outcome))
        m_services.notice(*notice, roomId);
    co_return outcome;
}

// Gives missing seats to a team's members in rooms where at least one of them already sits. Rooms
// with no seat of this crew are left alone here, as are rooms where recipesNeedingSeats reports
// none missing.
QCoro::Task<> TeamDeployment::reseatBoundRooms(QString teamId, QString workspaceId)
{
    QPointer<TeamDeployment> self(this);
    AgentAdminService admin(m_services.api, workspaceId);
    RecipeStore &recipes = m_services.recipes;
    const std::optional<TeamCrew> crew = m_services.casting.crew(teamId);
    if (!crew)
        co_return;
    const QStringList rooms = boundRooms(teamId);
    bool mintedAny = false;
    for (const QString &room : rooms) {
        if (crew->recipes.isEmpty())
            continue;
        // Only rooms the team already sits in.
        const bool sits = std::any_of(
            crew->recipes.cbegin(), crew->recipes.cend(),
            [&](const AgentRecipe &recipe) { return recipes.seat(recipe.id, room).has_value(); });
        if (!sits)
            continue;
        const SeatsNeeded needing
            = m_services.casting.recipesNeedingSeats(*crew, teamId, room, recipes);
        if (!needing.missingRoomSeat)
            continue;
        // The roster is refreshed before takenAgentIds reads it, so the mint avoids ids that
        // appeared since the last reading.
        co_await m_services.refreshRoster();
        if (!self)
            co_return;
        const TeamMintResult minted = co_await m_services.casting.mint(
            needing.recipes, room, crew->leadRecipeId, admin, takenAgentIds());
        if (!self)
            co_return;
        RecipeStore::Deployment deployment;
        deployment.teamId = teamId;
        deployment.teamName = crew->name;
        // Keeps the crew's fallback lead as the team's lead agent, because the lead minted in this
        // loop belongs to one room only. recipeIds likewise names the whole crew, not just the
        // recipes that were missing a seat.
        deployment.leadAgentId = crew->fallbackLeadAgentId;
        deployment.mintedAgentIds = minted.mintedAgentIds;
        deployment.leadRecipeId = crew->leadRecipeId;
        deployment.recipeIds = recipeIdsOf(crew->recipes);
        deployment.roomId = room;
        recipes.recordDeployment(deployment);
        recipes.repointRoomCoordinatorToRoomLead(room, teamId, crew->leadRecipeId);
        m_services.castingLog(QStringLiteral("Re-seated \"%1\" in a bound room · minted %2")
                                  .arg(crew->name)
                                  .arg(minted.createdCount));
        mintedAny = true;
    }
    // Runs for all bound rooms, including those the loop skipped, since their coordinator may be
    // out of step with the lead even when no seat was missing. It comes before the single sync
    // that covers every re-seated room.
    for (const QString &room : rooms)
        recipes.syncLeadCoordinator(room, teamId);
    if (mintedAny)
        co_await syncObjects(workspaceId);
}

// Returns the lead's agent in the team's scope, or nothing when the team is unknown, its lead is
// not among its recipes, the mint gave no lead agent, or the object went away. A failed mint
// leaves the store as it was, with the rooms still on their earlier lead.
QCoro::Task<std::optional<QString>> TeamDeployment::seatNewLead(QString teamId, QString workspaceId)
{
    QPointer<TeamDeployment> self(this);
    AgentAdminService admin(m_services.api, workspaceId);
    RecipeStore &recipes = m_services.recipes;
    const std::optional<TeamCrew> crew = m_services.casting.crew(teamId);
    if (!crew || !crew->leadRecipeId)
        co_return std::nullopt;
    const QString leadRecipeId = *crew->leadRecipeId;
    const auto lead = std::find_if(crew->recipes.cbegin(), crew->recipes.cend(),
                                   [&](const AgentRecipe &r) { return r.id == leadRecipeId; });
    if (lead == crew->recipes.cend())
        co_return std::nullopt;
    const AgentRecipe leadRecipe = *lead;
    const QStringList rooms = boundRooms(teamId);

    // Taken before any seat is added or moved. Read later, the new lead's fresh team seat would be
    // found as the previous one, and moveLeadCoordinators could not tell whom it replaces.
    const QHash<QString, std::optional<QString>> previousLeads
        = previousLeadsOf(rooms, leadRecipeId);

    // A lead already seated in the team's scope needs no mint. In both branches the coordinators
    // move before reseatBoundRooms, which then fills the missing room seats and aligns the rooms
    // again.
    if (recipes.seat(leadRecipeId, teamId)) {
        recipes.moveLeadCoordinators(rooms, teamId, leadRecipeId, previousLeads);
        co_await reseatBoundRooms(teamId, workspaceId);
    } else {
        co_await m_services.refreshRoster();
        if (!self)
            co_return std::nullopt;
        // Only the lead is minted, in the team's scope; its seats in bound rooms are left to
        // reseatBoundRooms.
        const TeamMintResult minted = co_await m_services.casting.mint(
            QList<AgentRecipe>(1, leadRecipe), teamId, crew->leadRecipeId, admin, takenAgentIds());
        if (!self || !minted.leadAgentId)
            co_return std::nullopt;
        RecipeStore::Deployment deployment;
        deployment.teamId = teamId;
        deployment.teamName = crew->name;
        deployment.leadAgentId = minted.leadAgentId;
        deployment.mintedAgentIds = minted.mintedAgentIds;
        deployment.leadRecipeId = crew->leadRecipeId;
        deployment.recipeIds = recipeIdsOf(crew->recipes);
        recipes.recordDeployment(deployment);
        co_await syncObjects(workspaceId);
        if (!self)
            co_return std::nullopt;
        recipes.moveLeadCoordinators(rooms, teamId, leadRecipeId, previousLeads);
        co_await reseatBoundRooms(teamId, workspaceId);
    }
    if (!self)
        co_return std::nullopt;
    m_services.castingLog(QStringLiteral("Seated the new lead of \"%1\"").arg(crew->name));
    // Read from the store again, so the answer reflects what was recorded in either branch.
    co_return recipes.seat(leadRecipeId, teamId);
}

// Picks the member with the smallest canonical id, so the choice does not depend on the order of
// the list: "b2", "a1" and "a1", "b2" both give "a1". An empty list gives nothing.
std::optional<QString> standInCoordinator(const QStringList &runningMembers)
{
    std::optional<QString> first;
    for (const QString &agent : runningMembers) {
        if (!first || canonicalAgentID(agent) < canonicalAgentID(*first))
            first = agent;
    }
    return first;
}

std::optional<QString> deploymentNotice(const DeploymentOutcome &outcome)
{
    // Silent when everyone started, and also when fewer started but no name explains why. With 2
    // of 3 started and one name in unrunNames, the text opens with "2 of 3 agents started" and
    // goes on to that member.
    if (outcome.started >= outcome.crewSize
        || (outcome.hostedNames.isEmpty() && outcome.unrunNames.isEmpty()
            && outcome.failedNames.isEmpty()))
        return std::nullopt;
    QString text = QStringLiteral("Deployed \u201c%1\u201d: %2 of %3 agents started.")
                       .arg(outcome.teamName)
                       .arg(outcome.started)
                       .arg(outcome.crewSize);
    for (const QString &hosted : outcome.hostedNames)
        text += QStringLiteral(" %1 isn\u2019t started here: the workspace runs it.").arg(hosted);
    for (const QString &unrun : outcome.unrunNames)
        text += QStringLiteral(" %1 didn\u2019t start: this workspace runs no managed coordinator.")
                    .arg(unrun);
    // Short enough for the room's two-line banner.
    if (!outcome.unrunNames.isEmpty()) {
        if (!outcome.standInName)
            text += QStringLiteral(" For a lead that runs here, add an agent to the team and make "
                                   "it the lead.");
        else if (outcome.roomTakesStandIn)
            text += QStringLiteral(" %1 takes the room\u2019s messages instead; for a lead that "
                                   "runs here, choose \u201cMake %1 the lead\u201d in its menu on "
                                   "the team page.")
                        .arg(*outcome.standInName);
        else
            text += QStringLiteral(" For a lead that runs here, choose \u201cMake %1 the "
                                   "lead\u201d in its menu on the team page.")
                        .arg(*outcome.standInName);
    }
    for (const QString &failed : outcome.failedNames)
        text += QStringLiteral(" %1 couldn\u2019t be added to the workspace.").arg(failed);
    return text;
}

TeamScreenChoice chooseTeamScreen(const std::optional<QString> &manageTeamId,
                                  const QList<SavedTeam> &savedTeams)
{
    // An id that matches no saved team, such as one removed meanwhile, falls through to Home.
    if (manageTeamId) {
        for (const SavedTeam &team : savedTeams) {
            if (team.id == *manageTeamId)
                return {TeamScreenChoice::Kind::Detail, team.id};
        }
    }
    return {TeamScreenChoice::Kind::Home, {}};
}

void composeTeam(RecipeStore &recipes, DashboardRouter &router, const ToolsHere &tools,
                 const std::optional<QString> &name, const QStringList &memberRecipeIds,
                 const QString &leadRecipeId)
{
    // The store names an unnamed team; the pane never does.
    if (const std::optional<QString> id = recipes.createTeam(name, leadRecipeId, memberRecipeIds)) {
        moveTeamToToolsHere(recipes, *id, tools);
        router.manageTeam(*id);
    }
}

void composeTeamFromCrew(RecipeStore &recipes, DashboardRouter &router, const ToolsHere &tools,
                         const QList<CrewPreset> &crews, const QString &crewId)
{
    for (const CrewPreset &crew : crews) {
        if (crew.id == crewId)
            return composeTeam(recipes, router, tools, crew.name, crew.memberRecipeIds);
    }
    // An unknown crew id still composes a team, one with no name given and no members.
    composeTeam(recipes, router, tools, std::nullopt, {});
}
