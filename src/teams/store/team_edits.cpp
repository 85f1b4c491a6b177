#include "team_edits.h"

#include "foundation/agent_id.h"
#include "teams/personas/builtin_personas.h"
#include "teams/publishing/team_publisher.h"
#include "teams/recipe_store.h"
#include "teams/retirement/retirement_planners.h"
#include "teams/team_casting.h"

#include <QSet>

#include <algorithm>

QStringList seatedTeamAgentIds(const QString &teamId, const QStringList &memberRecipeIds,
                               const std::optional<QString> &extraScope,
                               const QMap<QString, QString> &teamByRoom,
                               const QMap<QString, QString> &seats)
{
    QStringList scopes {teamId};
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it) {
        if (it.value() == teamId)
            scopes << it.key();
    }
    if (extraScope && !extraScope->isEmpty())
        scopes << *extraScope;
    std::sort(scopes.begin(), scopes.end());
    scopes.erase(std::unique(scopes.begin(), scopes.end()), scopes.end());
    QStringList agents;
    QSet<QString> taken;
    for (const QString &member : memberRecipeIds) {
        for (const QString &scope : std::as_const(scopes)) {
            const auto seat = seats.constFind(RecipeLookups::seatKey(member, scope));
            if (seat == seats.cend())
                continue;
            const QString canonical = canonicalAgentID(*seat);
            if (taken.contains(canonical))
                continue;
            taken.insert(canonical);
            agents << *seat;
        }
    }
    return agents;
}

namespace {

template<typename Team> qsizetype teamIndex(const QList<Team> &teams, const QString &id)
{
    const auto found = std::find_if(teams.cbegin(), teams.cend(),
                                    [&](const Team &team) { return team.id == id; });
    return found == teams.cend() ? -1 : found - teams.cbegin();
}

} // namespace

std::optional<QString> RecipeStore::renameTeam(const QString &id, const QString &name)
{
    const QString newName = name.trimmed();
    const qsizetype at = teamIndex(m_savedTeams, id);
    if (newName.isEmpty() || at < 0)
        return std::nullopt;
    QList<SavedTeam> teams = m_savedTeams;
    teams[at].name = newName;
    assignSavedTeams(std::move(teams));
    const qsizetype deployed = teamIndex(m_deployedTeams, id);
    if (deployed >= 0 && m_deployedTeams[deployed].name != newName) {
        QList<DeployedTeam> deployedTeams = m_deployedTeams;
        deployedTeams[deployed].name = newName;
        assignDeployedTeams(std::move(deployedTeams));
    }
    return id;
}

void RecipeStore::removeTeamMember(const QString &id, const QString &recipeId)
{
    const qsizetype at = teamIndex(m_savedTeams, id);
    if (at < 0 || m_savedTeams[at].leadRecipeId == recipeId)
        return;
    QList<SavedTeam> teams = m_savedTeams;
    std::optional<AgentRecipe> persona = snapshotOrLibrary(recipeId, &teams[at]);
    teams[at].memberRecipeIds.removeAll(recipeId);
    teams[at] = teams[at].refreshingSnapshots(allRecipes());
    assignSavedTeams(std::move(teams));
    // A persona the team owned stays in the library, owned by none.
    if (persona && persona->ownerTeamId == id) {
        persona->ownerTeamId.reset();
        saveCustom(*persona);
    }
    if (recipeId != managedCoordinatorPersonaId)
        return;
    const qsizetype deployed = teamIndex(m_deployedTeams, id);
    if (deployed < 0)
        return;
    const DeployedTeam stripped = m_deployedTeams[deployed].removingManagedSeat();
    if (stripped == m_deployedTeams[deployed])
        return;
    QList<DeployedTeam> deployedTeams = m_deployedTeams;
    deployedTeams[deployed] = stripped;
    assignDeployedTeams(std::move(deployedTeams));
}

void RecipeStore::takeBackDeployedTeams(const QList<TeamPublisher::TeamContent> &teams)
{
    for (const TeamPublisher::TeamContent &team : teams) {
        if (team.teamId.isEmpty() || team.agentIds.isEmpty()
            || teamIndex(m_deployedTeams, team.teamId) >= 0)
            continue;
        const auto personaOf = [&team](const QString &agent) {
            return team.personas.value(agent).value(QStringLiteral("recipe_id"));
        };
        const QString lead = team.agentIds.first();
        QStringList members;
        for (const QString &agent : team.agentIds.mid(1)) {
            const QString persona = personaOf(agent);
            if (!persona.isEmpty() && !members.contains(persona))
                members.append(persona);
        }
        const QString leadPersona = personaOf(lead);
        recordDeployment({.teamId = team.teamId,
                          .teamName = team.name,
                          .leadAgentId = lead,
                          .mintedAgentIds = team.agentIds,
                          .leadRecipeId = leadPersona.isEmpty()
                              ? std::nullopt
                              : std::optional<QString>(leadPersona),
                          .recipeIds = members,
                          .roomId = std::nullopt,
                          .makeCurrent = false});
        for (auto room = team.agentIdsByRoom.cbegin(); room != team.agentIdsByRoom.cend(); ++room) {
            for (const QString &agent : room.value()) {
                const QString persona = personaOf(agent);
                if (!persona.isEmpty()
                    && !m_seats.contains(RecipeLookups::seatKey(persona, room.key())))
                    setSeat(persona, room.key(), agent);
            }
        }
        for (auto avatar = team.avatars.cbegin(); avatar != team.avatars.cend(); ++avatar) {
            if (!m_avatars.contains(avatar.key()))
                setAvatar(avatar.value(), avatar.key());
        }
        QHash<QString, QString> rooms;
        for (const QString &room : team.roomIds)
            rooms.insert(room, team.teamId);
        adoptRoomTeams(rooms);
    }
}

void RecipeStore::recordDeployment(const Deployment &deployment)
{
    const QString &teamId = deployment.teamId;
    const qsizetype at = teamIndex(m_deployedTeams, teamId);
    const bool isNew = at < 0;
    QStringList agents = deployment.mintedAgentIds;
    QStringList previous;
    if (!deployment.recipeIds.isEmpty()) {
        const QStringList seated = seatedTeamAgentIds(teamId, deployment.recipeIds,
                                                      deployment.roomId, m_teamByRoom, m_seats);
        // Only a list read from the seats tells who was dropped.
        if (!seated.isEmpty()) {
            agents = seated;
            if (!isNew)
                previous = m_deployedTeams[at].agentIds;
        }
    }
    const DeployedTeam team {
        .id = teamId,
        .name = deployment.teamName,
        .leadAgentId = deployment.leadAgentId.value_or(QString()),
        .agentIds = agents,
        .leadRecipeId = deployment.leadRecipeId,
        .memberRecipeIds = deployment.recipeIds.isEmpty()
            ? std::nullopt
            : std::optional<QStringList>(deployment.recipeIds),
    };
    QList<DeployedTeam> deployed = m_deployedTeams;
    if (isNew)
        deployed.append(team);
    else
        deployed[at] = team;
    m_deployedTeams = std::move(deployed);
    Q_EMIT deployedTeamsChanged();
    if (isNew || deployment.makeCurrent || !m_currentTeamId || m_currentTeamId->isEmpty()
        || *m_currentTeamId == teamId)
        assignCurrentTeamId(teamId);
    writeDeployments();
    pruneRoomBindings();

    QStringList dropped;
    for (const QString &agent : std::as_const(previous)) {
        if (!agents.contains(agent))
            dropped << agent;
    }
    if (dropped.isEmpty())
        return;
    const TeamRetirement::Plan plan
        = TeamRetirement::planForRedeploy(dropped, m_deployedTeams, m_seats, m_personaText,
                                          allRecipes(), TeamRetirement::protectedAgentIds());
    applyRetirement(plan);
    if (!plan.retirees.isEmpty())
        retireAgentsHook(plan, TeamRetirement::redeployReason());
}
