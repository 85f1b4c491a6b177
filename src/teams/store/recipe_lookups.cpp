/*
 * Answers which team is bound to a room and which agents sit in it, from the maps and lists passed
 * in. A room id leads through the room bindings to a deployed team, and each member persona of
 * that team leads through a seat key to an agent id. seatedMemberAgentIds does this for a whole
 * team, and its empty optional tells callers to fall back on the agent ids recorded in the team.
 * The two pruning functions return new collections and leave their arguments as they were.
 */
#include "recipe_lookups.h"

#include "foundation/agent_id.h"
#include "teams/personas/team_records.h"

namespace RecipeLookups {

namespace {

std::optional<QString> nonBlank(const SeatMap &seats, const QString &key)
{
    const auto found = seats.constFind(key);
    if (found == seats.cend() || found->trimmed().isEmpty())
        return std::nullopt;
    return *found;
}

// The pointer refers into the caller's list and holds only while that list is unchanged. If two
// teams share an id, the first is taken.
const DeployedTeam *firstWithId(const QList<DeployedTeam> &deployed, const QString &id)
{
    for (const DeployedTeam &team : deployed) {
        if (team.id == id)
            return &team;
    }
    return nullptr;
}

} // namespace

std::optional<DeployedTeam> deployedTeam(const QString &roomId, const RoomTeams &teamByRoom,
                                         const QList<DeployedTeam> &deployed)
{
    const auto bound = teamByRoom.constFind(roomId);
    if (bound == teamByRoom.cend())
        return std::nullopt;
    const DeployedTeam *team = firstWithId(deployed, *bound);
    return team ? std::optional(*team) : std::nullopt;
}

std::optional<QString> seatAgentId(const QString &recipeId, const std::optional<QString> &roomId,
                                   const QString &teamId, const SeatMap &seats)
{
    // For persona p, room r and team t, the key of p and r is tried first, then that of p and t; a
    // room value made of blanks falls through to the second.
    if (roomId) {
        if (std::optional<QString> room = nonBlank(seats, seatKey(recipeId, *roomId)))
            return room;
    }
    return nonBlank(seats, seatKey(recipeId, teamId));
}

std::optional<QStringList> seatedMemberAgentIds(const DeployedTeam &team, const QString &roomId,
                                                const SeatMap &seats)
{
    if (!team.memberRecipeIds || team.memberRecipeIds->isEmpty())
        return std::nullopt;
    QStringList agents;
    for (const QString &member : std::as_const(*team.memberRecipeIds)) {
        // Members without a seat are left out, so the result can be shorter than the member list.
        if (std::optional<QString> agent = seatAgentId(member, roomId, team.id, seats))
            agents.append(*agent);
    }
    return agents.isEmpty() ? std::nullopt : std::optional(agents);
}

QStringList seatedAgentIds(const DeployedTeam &team, const std::optional<QString> &roomId,
                           const SeatMap &seats)
{
    if (roomId && team.memberRecipeIds) {
        // One room seat key among the members is enough. With A seated in the room and B only in
        // the team, the result still holds both agents.
        const bool roomSeated = std::any_of(
            team.memberRecipeIds->cbegin(), team.memberRecipeIds->cend(),
            [&](const QString &member) { return seats.contains(seatKey(member, *roomId)); });
        if (roomSeated) {
            if (std::optional<QStringList> members = seatedMemberAgentIds(team, *roomId, seats))
                return *members;
        }
    }
    QStringList agents = team.agentIds;
    const qsizetype lead = agents.indexOf(team.leadAgentId);
    // indexOf gives -1 for a lead not in the list and 0 for one already first; neither needs a
    // move. For [a, b, L] the index is 2 and the result is [L, a, b].
    if (lead > 0)
        agents.move(lead, 0);
    return agents;
}

std::optional<QString> seatedLeadAgentId(const DeployedTeam &team, const QString &roomId,
                                         const SeatMap &seats)
{
    if (team.leadRecipeId) {
        if (std::optional<QString> seat = seatAgentId(*team.leadRecipeId, roomId, team.id, seats))
            return seat;
    }
    const QString lead = team.leadAgentId.trimmed();
    return lead.isEmpty() ? std::nullopt : std::optional(lead);
}

std::optional<QString> roomId(const QString &agentId, const RoomTeams &teamByRoom,
                              const QList<DeployedTeam> &deployed, const SeatMap &seats)
{
    const QString canonical = canonicalAgentID(agentId);
    // An empty canonical id stops here, so it cannot match an entry whose canonical id is empty
    // too.
    if (canonical.isEmpty())
        return std::nullopt;
    std::optional<QString> match;
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it) {
        const DeployedTeam *team = firstWithId(deployed, it.value());
        if (!team)
            continue;
        const QStringList agents
            = seatedMemberAgentIds(*team, it.key(), seats).value_or(team->agentIds);
        const bool seated = std::any_of(agents.cbegin(), agents.cend(), [&](const QString &a) {
            return canonicalAgentID(a) == canonical;
        });
        if (!seated)
            continue;
        // A second room makes the answer ambiguous, so the search ends with none instead of
        // favouring the first key.
        if (match)
            return std::nullopt;
        match = it.key();
    }
    return match;
}

QStringList seatedRoomAgentIds(const QString &roomId, const RoomTeams &teamByRoom,
                               const QList<DeployedTeam> &deployed, const SeatMap &seats)
{
    const std::optional<DeployedTeam> team = deployedTeam(roomId, teamByRoom, deployed);
    if (!team)
        return {};
    // The fallback puts the lead in front of agentIds, where it may stand again; the loop keeps
    // the first of each canonical id. Lead L with agents [a, L] gives [L, a, L], then [L, a].
    const QStringList candidates = seatedMemberAgentIds(*team, roomId, seats)
                                       .value_or(QStringList {team->leadAgentId} + team->agentIds);
    QStringList kept;
    QSet<QString> seen;
    for (const QString &agent : candidates) {
        const QString canonical = canonicalAgentID(agent);
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        kept.append(agent);
    }
    return kept;
}

QSet<QString> roomTeamAgentIdSet(const QString &roomId, const RoomTeams &teamByRoom,
                                 const QList<DeployedTeam> &deployed, const SeatMap &seats)
{
    const std::optional<DeployedTeam> team = deployedTeam(roomId, teamByRoom, deployed);
    if (!team)
        return {};
    QSet<QString> ids;
    for (const QString &agent : seatedMemberAgentIds(*team, roomId, seats).value_or(team->agentIds))
        ids.insert(canonicalAgentID(agent));
    return ids;
}

RoomTeams prunedRoomBindings(const RoomTeams &teamByRoom, const QList<DeployedTeam> &deployed)
{
    QSet<QString> ids;
    for (const DeployedTeam &team : deployed)
        ids.insert(team.id);
    RoomTeams kept;
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it) {
        if (ids.contains(it.value()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

QList<DeployedTeam> pruneManagedSeats(const QList<DeployedTeam> &deployed,
                                      const QList<SavedTeam> &saved)
{
    static const QString managedSeat = QStringLiteral("ondrel-managed");
    QList<DeployedTeam> pruned;
    for (const DeployedTeam &team : deployed) {
        const auto design = std::find_if(saved.cbegin(), saved.cend(),
                                         [&](const SavedTeam &s) { return s.id == team.id; });
        // A team with no saved design stays as it is. Each deployed team yields one entry in the
        // same order, so a caller can compare the result with the input to detect a change.
        if (design == saved.cend() || design->leadRecipeId == managedSeat
            || design->memberRecipeIds.contains(managedSeat))
            pruned.append(team);
        else
            pruned.append(team.removingManagedSeat());
    }
    return pruned;
}

} // namespace RecipeLookups
