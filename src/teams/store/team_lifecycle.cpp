// Saved teams made under a unique name, duplicated with their own persona copies, and removed
// with the agents only they used.
#include "teams/recipe_store.h"

#include "teams/retirement/retirement_planners.h"
#include "teams/store/team_names.h"
#include "teams/store/team_reconcile.h"
#include "teams/team_casting.h"

#include <algorithm>

// Makes a saved team and returns its id. Personas are claimed or copied through teamPersonaId
// before the team itself is saved, so the new team refers to ids already resolved for it.
std::optional<QString> RecipeStore::createTeam(const std::optional<QString> &name,
                                               const QString &leadRecipeId,
                                               const QStringList &memberRecipeIds)
{
    QString wanted = name.value_or(QString()).trimmed();
    if (wanted.isEmpty())
        wanted = randomTeamName();
    // Ids of deployed teams count as well: a design and a deployment with the same id are treated
    // as one team, so a new team must not land on an existing deployment.
    QSet<QString> taken;
    for (const SavedTeam &team : std::as_const(m_savedTeams))
        taken.insert(team.id);
    for (const DeployedTeam &team : std::as_const(m_deployedTeams))
        taken.insert(team.id);
    const QString unique = TeamsHome::uniqueName(wanted, taken);
    // The same slug that uniqueName has just tested against the taken ids.
    const QString id = teamSlug(unique);

    // The lead first, so a persona it copied is not copied again for a member.
    const QString lead = teamPersonaId(leadRecipeId, id);
    QStringList members;
    QSet<QString> asked {leadRecipeId};
    for (const QString &member : memberRecipeIds) {
        // A repeated id would otherwise make a second copy of a built-in.
        if (asked.contains(member))
            continue;
        asked.insert(member);
        const QString resolved = teamPersonaId(member, id);
        // The asked set holds ids as requested, while this test works on the ids they resolved to.
        // Together they keep the lead out of the members and list each member once.
        if (resolved != lead && !members.contains(resolved))
            members.append(resolved);
    }
    saveTeam(SavedTeam {id, unique, lead, members, std::nullopt});
    return id;
}

// The lead and members get their own copies, so later edits to them leave the source team alone.
// Returns nullopt for an unknown id.
std::optional<QString> RecipeStore::duplicateTeam(const QString &id)
{
    const auto found = std::find_if(m_savedTeams.cbegin(), m_savedTeams.cend(),
                                    [&](const SavedTeam &team) { return team.id == id; });
    if (found == m_savedTeams.cend())
        return std::nullopt;
    // Held by value, so the copying below does not rest on an iterator into m_savedTeams while
    // teamCopy saves personas.
    const SavedTeam source = *found;
    const auto savedIdTaken = [&](const QString &candidate) {
        return std::any_of(m_savedTeams.cbegin(), m_savedTeams.cend(),
                           [&](const SavedTeam &team) { return team.id == candidate; });
    };
    // A team named Desk gives Desk Copy, and duplicating Desk again gives Desk Copy Copy.
    QString name = source.name + QStringLiteral(" Copy");
    while (savedIdTaken(teamSlug(name)))
        name += QStringLiteral(" Copy");
    const QString copyId = teamSlug(name);

    const QString lead = teamCopy(source.leadRecipeId, source, copyId);
    QStringList members;
    for (const QString &member : source.memberRecipeIds)
        members.append(teamCopy(member, source, copyId));
    QList<SavedTeam> teams = m_savedTeams;
    // allRecipes is read after the copies are saved, so the snapshots are refreshed from a list
    // that holds them.
    teams.append(
        SavedTeam {copyId, name, lead, members, std::nullopt}.refreshingSnapshots(allRecipes()));
    assignSavedTeams(std::move(teams));
    return copyId;
}

// Copies the source team's snapshot in preference to the library record. The managed coordinator,
// and a persona found in neither place, keep their id.
QString RecipeStore::teamCopy(const QString &recipeId, const SavedTeam &from,
                              const QString &toTeamId)
{
    if (recipeId == managedCoordinatorPersonaId)
        return recipeId;
    const std::optional<AgentRecipe> base = snapshotOrLibrary(recipeId, &from);
    if (!base)
        return recipeId;
    QHash<QString, AgentRecipe> byId;
    for (const AgentRecipe &persona : allRecipes())
        byId.insert(persona.id, persona);
    // An id already owned by the target team is accepted, so a persona listed twice comes back
    // under the same copy id.
    const QString id = uniqueTeamRecipeId(recipeId, toTeamId, byId);
    saveCustom(teamOwnedCopy(*base, recipeId, toTeamId, id));
    return id;
}

TeamRetirement::Plan RecipeStore::retirementPlan(const QString &teamId) const
{
    return TeamRetirement::planForTeamRemoval(teamId, m_deployedTeams, m_seats, m_personaText,
                                              allRecipes(), TeamRetirement::protectedAgentIds());
}

TeamRetirement::Plan RecipeStore::retireTeam(const QString &id)
{
    // Planned first, because the plan is worked out from the deployed teams and seats that the
    // removal goes on to change.
    const TeamRetirement::Plan plan = retirementPlan(id);
    deleteTeam(id);
    if (plan.teamFound)
        removeDeployedTeam(id);
    // Reseeded only once the team is gone: its rooms would otherwise fall back to its lead
    // agent, which may be a retiree.
    applyRetirement(plan);
    if (!plan.retirees.isEmpty())
        retireAgentsHook(plan, TeamRetirement::teamDeletedReason());
    return plan;
}

// An unknown id causes no signal and no write. Room bindings are pruned last, when the team has
// already left the list.
void RecipeStore::removeDeployedTeam(const QString &id)
{
    if (std::none_of(m_deployedTeams.cbegin(), m_deployedTeams.cend(),
                     [&](const DeployedTeam &team) { return team.id == id; }))
        return;
    m_deployedTeams.removeIf([&](const DeployedTeam &team) { return team.id == id; });
    Q_EMIT deployedTeamsChanged();
    if (m_currentTeamId == id)
        assignCurrentTeamId(std::nullopt);
    writeDeployments();
    pruneRoomBindings();
}
