/*
 * Works out which personas each team uses and gives teams their own copies of shared ones. A saved
 * design and a deployment count as one team when they share an id, and the design's members then
 * win; adoptDeployedTeamIds brings such pairs under one id. The functions on TeamLists take the
 * lists by value and return the changed set, so a caller must store the result. When a persona is
 * split, its copy goes into the custom list first, and then the team's lead, members, snapshots
 * and seats are moved to the new id together.
 */
#include "team_reconcile.h"

#include "teams/personas/builtin_personas.h"
#include "teams/store/recipe_lookups.h"
#include "teams/team_casting.h"

#include <algorithm>

namespace {

// teamMemberRecipeIds skips this id, so it is neither counted as a used persona nor copied for a
// team.
const QString managedSeatId = QStringLiteral("ondrel-managed");
using RecipeLookups::seatSeparator;

QSet<QString> asSet(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

// The design's lead joins its members before the comparison, because the deployed list includes
// the lead. Lead A with members B and C matches a recorded C, A, B, as order and repeats do not
// count. A deployment with no recorded lead is matched on members alone.
bool matches(const SavedTeam &saved, const DeployedTeam &deployed)
{
    QSet<QString> design = asSet(saved.memberRecipeIds);
    design.insert(saved.leadRecipeId);
    if (design != asSet(deployed.memberRecipeIds.value_or(QStringList())))
        return false;
    return !deployed.leadRecipeId || *deployed.leadRecipeId == saved.leadRecipeId;
}

QHash<QString, AgentRecipe> byIdLaterWins(const QList<AgentRecipe> &personas)
{
    QHash<QString, AgentRecipe> byId;
    for (const AgentRecipe &persona : personas)
        byId.insert(persona.id, persona);
    return byId;
}

// The team's snapshot of the persona, else the persona as the library has it.
std::optional<AgentRecipe> sourceFor(const QString &personaId, const QString &teamId,
                                     const QList<SavedTeam> &saved,
                                     const QList<AgentRecipe> &allPersonas)
{
    for (const SavedTeam &team : saved) {
        if (team.id != teamId)
            continue;
        // Only the first team with this id is consulted; if it has no snapshot of the persona, the
        // library record is used.
        if (team.personaSnapshots && !team.personaSnapshots->isEmpty()
            && team.personaSnapshots->contains(personaId))
            return team.personaSnapshots->value(personaId);
        break;
    }
    return findRecipe(personaId, allPersonas);
}

} // namespace

// Saved teams come first, then deployments without a design. The order matters to
// splitSharedPersonas, which may give a persona to the first team that uses it.
QStringList teamIds(const QList<SavedTeam> &saved, const QList<DeployedTeam> &deployed)
{
    QStringList ids;
    QSet<QString> savedIds;
    for (const SavedTeam &team : saved) {
        ids.append(team.id);
        savedIds.insert(team.id);
    }
    for (const DeployedTeam &team : deployed) {
        if (!savedIds.contains(team.id))
            ids.append(team.id);
    }
    return ids;
}

// Returns the lead first, then the members, without empty ids or repeats: lead a with members b, a
// and an empty id gives a, b. The deployment's list is read only if there is no saved design; an
// unknown team gives an empty list.
QStringList teamMemberRecipeIds(const QString &teamId, const QList<SavedTeam> &saved,
                                const QList<DeployedTeam> &deployed)
{
    QStringList raw;
    const auto design = std::find_if(saved.cbegin(), saved.cend(),
                                     [&](const SavedTeam &t) { return t.id == teamId; });
    if (design != saved.cend()) {
        raw = QStringList {design->leadRecipeId} + design->memberRecipeIds;
    } else {
        const auto cast = std::find_if(deployed.cbegin(), deployed.cend(),
                                       [&](const DeployedTeam &t) { return t.id == teamId; });
        if (cast != deployed.cend())
            raw = cast->memberRecipeIds.value_or(QStringList());
    }
    QStringList ids;
    for (const QString &id : std::as_const(raw)) {
        if (id.isEmpty() || id == managedSeatId || ids.contains(id))
            continue;
        ids.append(id);
    }
    return ids;
}

// A persona already present is replaced where it stands, so the order of the list is kept.
void upsertRecipe(const AgentRecipe &recipe, QList<AgentRecipe> &into)
{
    for (AgentRecipe &existing : into) {
        if (existing.id == recipe.id) {
            existing = recipe;
            return;
        }
    }
    into.append(recipe);
}

// An id held by this team's own persona counts as free, so repeated calls settle on the same copy.
// For ada and desk that is ada-desk, or ada-desk-2 if another owner holds the first. A caller that
// must not overwrite has to check whether the returned id exists.
QString uniqueTeamRecipeId(const QString &base, const QString &teamId,
                           const QHash<QString, AgentRecipe> &recipesById)
{
    const QString stem = base + QLatin1Char('-') + teamId;
    const auto free = [&](const QString &candidate) {
        const auto found = recipesById.constFind(candidate);
        return found == recipesById.cend() || found->ownerTeamId == teamId;
    };
    if (free(stem))
        return stem;
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('-') + QString::number(n);
        if (free(candidate))
            return candidate;
    }
}

// Renames a persona within one team and leaves other teams as they are. The custom list is not
// touched, so a record under the new id is the caller's concern.
TeamLists rekeyTeamPersona(TeamLists lists, const QString &from, const QString &to,
                           const QString &teamId, const QMap<QString, QString> &teamByRoom)
{
    for (SavedTeam &team : lists.saved) {
        if (team.id != teamId)
            continue;
        if (team.leadRecipeId == from)
            team.leadRecipeId = to;
        std::replace(team.memberRecipeIds.begin(), team.memberRecipeIds.end(), from, to);
        if (team.personaSnapshots) {
            if (const auto found = team.personaSnapshots->constFind(from);
                found != team.personaSnapshots->cend()) {
                // Copied before the removal, which would leave the iterator invalid.
                AgentRecipe snapshot = *found;
                team.personaSnapshots->remove(from);
                snapshot.id = to;
                snapshot.ownerTeamId = teamId;
                team.personaSnapshots->insert(to, snapshot);
            }
        }
        break;
    }
    for (DeployedTeam &team : lists.deployed) {
        if (team.id != teamId)
            continue;
        if (team.leadRecipeId == from)
            team.leadRecipeId = to;
        if (team.memberRecipeIds)
            std::replace(team.memberRecipeIds->begin(), team.memberRecipeIds->end(), from, to);
        break;
    }
    QStringList rooms;
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it) {
        if (it.value() == teamId)
            rooms.append(it.key());
    }
    std::sort(rooms.begin(), rooms.end());
    // Seats are keyed by persona and scope, and the scopes that belong to a team are its own id
    // and the rooms bound to it. Seats of the old id in other scopes stay put.
    for (const QString &scope : QStringList {teamId} + rooms) {
        const QString oldKey = from + seatSeparator + scope;
        const QString newKey = to + seatSeparator + scope;
        // A seat already held under the new id wins, and the old one is then left in place.
        if (lists.seats.contains(newKey) || !lists.seats.contains(oldKey))
            continue;
        // The agent moves with its seat, so the renamed persona keeps the agent it had.
        lists.seats.insert(newKey, lists.seats.take(oldKey));
    }
    return lists;
}

// Gives a saved team the id of the deployment made up of the same personas, but only when each is
// the other's sole match. If two designs fit one deployment, neither takes its id.
TeamLists adoptDeployedTeamIds(TeamLists lists)
{
    QSet<QString> savedIds;
    for (const SavedTeam &team : lists.saved)
        savedIds.insert(team.id);
    QSet<QString> deployedIds;
    for (const DeployedTeam &team : lists.deployed)
        deployedIds.insert(team.id);
    QList<DeployedTeam> unpairedDeployed;
    for (const DeployedTeam &team : lists.deployed) {
        // A deployment without recorded members has nothing to compare and is left out.
        if (!savedIds.contains(team.id) && team.memberRecipeIds && !team.memberRecipeIds->isEmpty())
            unpairedDeployed.append(team);
    }
    QList<SavedTeam> unpairedSaved;
    for (const SavedTeam &team : lists.saved) {
        if (!deployedIds.contains(team.id))
            unpairedSaved.append(team);
    }
    // The loop runs over copies, so ids changed in lists.saved do not affect later matches, and
    // the candidate pointers stay valid.
    for (const SavedTeam &design : std::as_const(unpairedSaved)) {
        QList<const DeployedTeam *> candidates;
        for (const DeployedTeam &cast : std::as_const(unpairedDeployed)) {
            if (matches(design, cast))
                candidates.append(&cast);
        }
        if (candidates.size() != 1)
            continue;
        const DeployedTeam &cast = *candidates.first();
        const auto designs = std::count_if(unpairedSaved.cbegin(), unpairedSaved.cend(),
                                           [&](const SavedTeam &s) { return matches(s, cast); });
        if (designs != 1)
            continue;
        const auto saved = std::find_if(lists.saved.begin(), lists.saved.end(),
                                        [&](const SavedTeam &s) { return s.id == design.id; });
        if (saved == lists.saved.end())
            continue;
        // The design variable is a copy and still holds the old id, which the loop over personas
        // below needs. Without that loop those personas would name an owner that no longer exists.
        saved->id = cast.id;
        for (DeployedTeam &deployed : lists.deployed) {
            if (deployed.id == cast.id) {
                deployed.name = design.name;
                break;
            }
        }
        for (AgentRecipe &persona : lists.custom) {
            if (persona.ownerTeamId == design.id)
                persona.ownerTeamId = cast.id;
        }
    }
    return lists;
}

// Leaves a shared persona with one team and gives the other users copies of their own. If desk and
// crew both use ada, nobody owns it and crew is the current team, crew keeps ada and desk moves to
// ada-desk.
TeamLists splitSharedPersonas(TeamLists lists, const QList<AgentRecipe> &bundled,
                              const QMap<QString, QString> &teamByRoom,
                              const std::optional<QString> &currentTeamId)
{
    const QStringList ids = teamIds(lists.saved, lists.deployed);
    const QSet<QString> existingTeams = asSet(ids);
    // The hash has no dependable order, so this list keeps the order in which personas were first
    // met. Both are filled before anything changes, so copies made below are not split in turn.
    QStringList personaOrder;
    QHash<QString, QStringList> teamsOf;
    for (const QString &teamId : ids) {
        for (const QString &personaId : teamMemberRecipeIds(teamId, lists.saved, lists.deployed)) {
            if (!teamsOf.contains(personaId))
                personaOrder.append(personaId);
            teamsOf[personaId].append(teamId);
        }
    }
    for (const QString &personaId : std::as_const(personaOrder)) {
        const QStringList users = teamsOf.value(personaId);
        const QList<AgentRecipe> all = mergedPersonas(bundled, lists.custom);
        const auto user = std::find_if(lists.custom.cbegin(), lists.custom.cend(),
                                       [&](const AgentRecipe &p) { return p.id == personaId; });
        // Held by value, because upsertRecipe may grow the custom list and invalidate the
        // iterator.
        const std::optional<AgentRecipe> own
            = user == lists.custom.cend() ? std::nullopt : std::optional(*user);
        QString owner;
        // A retired persona is left as it is, even when several teams use it.
        if (own && own->isRetired())
            continue;
        if (own && own->ownerTeamId && users.contains(*own->ownerTeamId)) {
            owner = *own->ownerTeamId;
        } else if (own && own->ownerTeamId && existingTeams.contains(*own->ownerTeamId)) {
            // The owner exists but does not use the persona: it is neither given away nor copied.
            continue;
        } else {
            // Reached when there is no owner or the owner is gone. The users list is never empty
            // here, since each entry was made by adding a team to it.
            owner
                = currentTeamId && users.contains(*currentTeamId) ? *currentTeamId : users.first();
        }
        if (!own || own->ownerTeamId != owner) {
            // The owner's snapshot, if it has one, becomes the library record under the original
            // id. For a built-in this adds a custom record with the same id.
            if (std::optional<AgentRecipe> source = sourceFor(personaId, owner, lists.saved, all)) {
                source->id = personaId;
                source->origin = AgentRecipe::Origin::User;
                source->ownerTeamId = owner;
                upsertRecipe(*source, lists.custom);
            }
        }
        for (const QString &team : users) {
            if (team == owner)
                continue;
            // The list passed here was merged before the owner's version was stored, so a team
            // without a snapshot copies the persona as the library had it until then.
            std::optional<AgentRecipe> source = sourceFor(personaId, team, lists.saved, all);
            if (!source)
                continue;
            // Merged again for each team, because the previous pass may have added a copy whose id
            // must now count.
            const QHash<QString, AgentRecipe> byId
                = byIdLaterWins(mergedPersonas(bundled, lists.custom));
            const QString copyId = uniqueTeamRecipeId(personaId, team, byId);
            // The id may belong to a copy this team already owns. That copy is kept as it stands,
            // and only the team's references move to it.
            if (!byId.contains(copyId)) {
                AgentRecipe copy = *source;
                copy.id = copyId;
                copy.origin = AgentRecipe::Origin::User;
                copy.retired.reset();
                copy.ownerTeamId = team;
                copy.sourceTemplateId = source->sourceTemplateId.value_or(personaId);
                upsertRecipe(copy, lists.custom);
            }
            lists = rekeyTeamPersona(std::move(lists), personaId, copyId, team, teamByRoom);
        }
    }
    return lists;
}

// Keeps the first persona for each pair of name and role, ignoring case. The separator keeps name
// ab with role c apart from name a with role bc.
QList<AgentRecipe> uniqueRecipes(const QList<AgentRecipe> &recipes)
{
    QSet<QString> seen;
    QList<AgentRecipe> unique;
    for (const AgentRecipe &recipe : recipes) {
        const QString key = recipe.name.toLower() + seatSeparator + recipe.role.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(recipe);
    }
    return unique;
}

// Lists custom personas that have no owner, are not retired and appear in no team. For a team with
// a saved design only the design counts, so a persona found just in its deployment is unused.
QList<AgentRecipe> unusedPersonas(const QList<AgentRecipe> &custom, const QList<SavedTeam> &saved,
                                  const QList<DeployedTeam> &deployed)
{
    QSet<QString> used;
    for (const QString &team : teamIds(saved, deployed)) {
        for (const QString &id : teamMemberRecipeIds(team, saved, deployed))
            used.insert(id);
    }
    QList<AgentRecipe> unused;
    for (const AgentRecipe &persona : custom) {
        if (!persona.ownerTeamId && !persona.isRetired() && !used.contains(persona.id))
            unused.append(persona);
    }
    return unused;
}

// Copies the bundled record even if a custom one has the same id. Returns nullopt when the id is
// not a built-in.
std::optional<AgentRecipe> teamCopyOfBuiltInPersona(const QString &recipeId, const QString &teamId,
                                                    const QList<AgentRecipe> &bundled,
                                                    const QList<AgentRecipe> &custom)
{
    const auto builtIn = std::find_if(bundled.cbegin(), bundled.cend(),
                                      [&](const AgentRecipe &p) { return p.id == recipeId; });
    if (builtIn == bundled.cend())
        return std::nullopt;
    const QHash<QString, AgentRecipe> byId = byIdLaterWins(mergedPersonas(bundled, custom));
    QString candidate = uniqueTeamRecipeId(recipeId, teamId, byId);
    const QString stem = recipeId + QLatin1Char('-') + teamId;
    // uniqueTeamRecipeId may return an id the team already owns, so the search goes on until the
    // id is wholly free. With ada-desk owned by desk, the new copy becomes ada-desk-2 and does not
    // replace it.
    for (int n = 2; byId.contains(candidate); ++n)
        candidate = stem + QLatin1Char('-') + QString::number(n);
    return teamOwnedCopy(*builtIn, recipeId, teamId, candidate);
}

// Clearing the retired mark makes a copy of a retired persona active again.
AgentRecipe teamOwnedCopy(const AgentRecipe &base, const QString &recipeId, const QString &teamId,
                          const QString &copyId)
{
    AgentRecipe copy = base;
    copy.id = copyId;
    copy.origin = AgentRecipe::Origin::User;
    copy.retired.reset();
    copy.ownerTeamId = teamId;
    // A copy of a copy still names the first template: ada copied to ada-desk, and that to
    // ada-desk-crew, keeps ada as its source.
    copy.sourceTemplateId = base.sourceTemplateId.value_or(recipeId);
    return copy;
}

// The number is added to the slug, not to the name: if slug s and s-2 are taken, the result is
// s-3.
QString uniqueTeamSlug(const QString &name, const QSet<QString> &taken)
{
    const QString slug = teamSlug(name);
    if (!taken.contains(slug))
        return slug;
    for (int n = 2;; ++n) {
        const QString candidate = slug + QLatin1Char('-') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}
