/*
 * Answers questions about who sits in a team: whether it is the live one, which agents it has,
 * whether the workspace knows them, and how they group by persona. The functions keep no state and
 * work on lists passed in. agentIds() yields the cleaned seat list that seatedInWorkspace()
 * checks.
 */
#include "teams/home/teams_home_cast.h"

#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"

#include <QSet>

#include <algorithm>

namespace TeamsHome {

bool isLive(const QString &teamId, const std::optional<QString> &currentTeamId,
            const QList<DeployedTeam> &deployedTeams)
{
    // Being current is not enough: the team must also be among the deployed ones.
    if (!currentTeamId || *currentTeamId != teamId)
        return false;
    for (const DeployedTeam &team : deployedTeams) {
        if (team.id == teamId)
            return true;
    }
    return false;
}

QStringList agentIds(const DeployedTeam &team)
{
    QStringList ids;
    QSet<QString> seen;
    // The lead goes first and is often listed again among the agents, so repeats are dropped: lead
    // a with agents b, a gives a, b.
    const QStringList all = QStringList {team.leadAgentId} + team.agentIds;
    for (const QString &id : all) {
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

bool seatedInWorkspace(const DeployedTeam &team, const QList<DiscussionAgent> &roster,
                       bool rosterLoaded)
{
    // Before the roster arrives nobody can be resolved, so the team counts as seated until then.
    // Afterwards one resolved seat is enough, and a team with no seats gives false.
    if (!rosterLoaded)
        return true;
    const QStringList seats = agentIds(team);
    return std::any_of(seats.cbegin(), seats.cend(), [&](const QString &seat) {
        return WorkspaceRosterStore::resolveAgent(seat, roster).has_value();
    });
}

QList<PersonaGroup> personaGroups(const QStringList &agentIds,
                                  const QHash<QString, QString> &personaIdByAgent)
{
    QList<PersonaGroup> groups;
    for (const QString &id : agentIds) {
        // The lookup uses the canonical id, so the map must be keyed that way. An agent with no
        // persona is keyed by its own id as given.
        const auto bound = personaIdByAgent.constFind(canonicalAgentID(id));
        const QString key = bound != personaIdByAgent.cend() ? *bound : id;
        // Groups stand in the order of their first seat. With a and c bound to p and b unbound, a,
        // b, c gives p with a, c and then b alone.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const PersonaGroup &g) { return g.key == key; });
        if (group == groups.end())
            group = groups.insert(groups.end(), PersonaGroup {key, {}});
        group->seats.append(id);
    }
    return groups;
}

} // namespace TeamsHome
