// The personas a saved team holds: its own, one it claims, or a copy made for it.
#include "teams/recipe_store.h"

#include "teams/personas/builtin_personas.h"
#include "teams/store/team_reconcile.h"
#include "teams/team_casting.h"

#include <algorithm>

namespace {

// Null when there is no such team. The pointer leads into the list passed in, so it must not be
// kept across a change to that list.
const SavedTeam *savedTeamWithId(const QString &id, const QList<SavedTeam> &teams)
{
    const auto found = std::find_if(teams.cbegin(), teams.cend(),
                                    [&](const SavedTeam &team) { return team.id == id; });
    return found == teams.cend() ? nullptr : &*found;
}

// A null team is accepted and yields nullopt, which lets snapshotOrLibrary fall back to the
// library for a team that is not saved.
std::optional<AgentRecipe> teamSnapshotOf(const QString &recipeId, const SavedTeam *team)
{
    if (!team || !team->personaSnapshots)
        return std::nullopt;
    const auto found = team->personaSnapshots->constFind(recipeId);
    return found == team->personaSnapshots->cend() ? std::nullopt : std::optional(*found);
}

QSet<QString> personaIdSet(const QList<AgentRecipe> &personas)
{
    QSet<QString> ids;
    for (const AgentRecipe &persona : personas)
        ids.insert(persona.id);
    return ids;
}

} // namespace

// The team's copy of the persona, else the library's record of it.
std::optional<AgentRecipe> RecipeStore::snapshotOrLibrary(const QString &recipeId,
                                                          const SavedTeam *team) const
{
    if (std::optional<AgentRecipe> snapshot = teamSnapshotOf(recipeId, team))
        return snapshot;
    return findRecipe(recipeId, allRecipes());
}

// Returns the id under which the team may hold the persona, saving a claim or copy where needed.
// The team's own persona keeps its id, another team's is forked, and one without an owner is
// claimed if unused, else forked.
QString RecipeStore::teamPersonaId(const QString &recipeId, const QString &teamId)
{
    if (recipeId == managedCoordinatorPersonaId)
        return recipeId;
    const auto own = std::find_if(m_custom.cbegin(), m_custom.cend(),
                                  [&](const AgentRecipe &p) { return p.id == recipeId; });
    if (own == m_custom.cend()) {
        // A built-in is never claimed: every team that takes one gets its own copy.
        const std::optional<AgentRecipe> copy
            = teamCopyOfBuiltInPersona(recipeId, teamId, m_bundled, m_custom);
        // The id is neither a custom persona nor a built-in, so it is handed back as it came.
        if (!copy)
            return recipeId;
        saveCustom(*copy);
        return copy->id;
    }
    // Copied, because the saves below may change m_custom, which the iterator points into.
    const AgentRecipe persona = *own;
    if (persona.ownerTeamId == teamId)
        return recipeId;
    if (persona.ownerTeamId) {
        // The fork starts from the owning team's snapshot, then the library record, and last the
        // custom record already at hand.
        const AgentRecipe base
            = snapshotOrLibrary(recipeId, savedTeamWithId(*persona.ownerTeamId, m_savedTeams))
                  .value_or(persona);
        return forkPersona(base, recipeId, teamId);
    }
    const QList<AgentRecipe> unused = unusedPersonas();
    // A persona without an owner may still be in use by a team or be retired. Claiming it then
    // would take it from that team or leave it retired, so it is forked.
    if (personaIdSet(unused).contains(recipeId)) {
        AgentRecipe claimed = persona;
        claimed.ownerTeamId = teamId;
        saveCustom(claimed);
        return recipeId;
    }
    return forkPersona(persona, recipeId, teamId);
}

// Ids the team already owns count as taken here, unlike in uniqueTeamRecipeId, so each fork is a
// new persona. Forking ada for desk gives ada-desk, then ada-desk-2.
QString RecipeStore::forkPersona(const AgentRecipe &base, const QString &recipeId,
                                 const QString &teamId)
{
    const QSet<QString> taken = personaIdSet(allRecipes());
    const QString stem = recipeId + QLatin1Char('-') + teamId;
    QString id = stem;
    for (int n = 2; taken.contains(id); ++n)
        id = stem + QLatin1Char('-') + QString::number(n);
    saveCustom(teamOwnedCopy(base, recipeId, teamId, id));
    return id;
}

// Copies the persona as the source team has it and adds the copy to the target team's members. The
// managed coordinator is refused.
std::optional<QString> RecipeStore::copyPersona(const QString &recipeId, const QString &fromTeamId,
                                                const QString &toTeamId)
{
    if (recipeId == managedCoordinatorPersonaId)
        return std::nullopt;
    const std::optional<AgentRecipe> base
        = snapshotOrLibrary(recipeId, savedTeamWithId(fromTeamId, m_savedTeams));
    if (!base)
        return std::nullopt;
    const QString id = forkPersona(*base, recipeId, toTeamId);
    addTeamMember(toTeamId, id);
    return id;
}

std::optional<QString> RecipeStore::createPersona(const AgentRecipe &recipe, const QString &teamId)
{
    // A persona owned by a team that is gone would show in no list.
    if (!savedTeamWithId(teamId, m_savedTeams))
        return std::nullopt;
    // The id and owner that came with the recipe are replaced: the id is made from the name, and
    // the owner is this team. The persona is saved before it joins the members, so the member id
    // already has a record.
    AgentRecipe made = recipe;
    made.id = uniqueTeamSlug(recipe.name, personaIdSet(allRecipes()));
    made.ownerTeamId = teamId;
    saveCustom(made);
    addTeamMember(teamId, made.id);
    return made.id;
}

QList<AgentRecipe> RecipeStore::benchBuiltInPersonas() const
{
    QList<AgentRecipe> bench;
    for (const AgentRecipe &persona : m_bundled) {
        if (!persona.isRetired() && persona.id != managedCoordinatorPersonaId)
            bench.append(persona);
    }
    return bench;
}

QList<AgentRecipe> RecipeStore::unusedPersonas() const
{
    // The leading colons select the free function; without them the name would find this method,
    // which takes no arguments.
    return ::unusedPersonas(m_custom, m_savedTeams, m_deployedTeams);
}
