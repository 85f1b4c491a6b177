/*
 * Filters a discussion roster by room: one pass finds the room's live remote agents, and both the
 * scoped view and the merge build on it. Agents are matched across lists by `canonicalAgentID`,
 * not by their raw ids. The functions change nothing they are given and keep the order of the
 * lists they walk.
 */
#include "rooms/setup/remote_agent_roster.h"

#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"

namespace {

// The kind is trimmed and lowercased before the check, so " X " is looked up as "x"; an agent
// without a kind counts as local.
bool isRemote(const DiscussionAgent &agent)
{
    if (!agent.kind)
        return false;
    return TallowinKit::CoordinationContract::isRemoteKind(agent.kind->trimmed().toLower());
}

} // namespace

QList<DiscussionAgent> remoteAgentsInRoom(const QList<DiscussionAgent> &roster,
                                          const std::optional<QString> &roomID)
{
    QList<DiscussionAgent> found;
    if (!roomID || roomID->isEmpty())
        return found;
    for (const DiscussionAgent &agent : roster) {
        if (isRemote(agent) && agent.remote && agent.remote->state != QLatin1String("revoked")
            && agent.remote->roomId == *roomID)
            found.append(agent);
    }
    return found;
}

QList<DiscussionAgent> scopedRoster(const QList<DiscussionAgent> &roster,
                                    const std::optional<QSet<QString>> &teamAgentIDs,
                                    const std::optional<QString> &roomID)
{
    QSet<QString> inRoom;
    for (const DiscussionAgent &agent : remoteAgentsInRoom(roster, roomID))
        inRoom.insert(canonicalAgentID(agent.agentId));
    // A team set that is present but empty leaves only these local rows; no set at all keeps every
    // local agent.
    static const QSet<QString> alwaysShown {QStringLiteral("human"), QStringLiteral("all"),
                                            QStringLiteral("you")};
    QList<DiscussionAgent> kept;
    for (const DiscussionAgent &agent : roster) {
        const QString canonical = canonicalAgentID(agent.agentId);
        // Remote agents are settled by room alone: neither team membership nor an always-shown id
        // keeps one from another room, and without a room they are all dropped.
        if (isRemote(agent)) {
            if (inRoom.contains(canonical))
                kept.append(agent);
        } else if (!teamAgentIDs || teamAgentIDs->contains(canonical)
                   || alwaysShown.contains(canonical)) {
            kept.append(agent);
        }
    }
    return kept;
}

QList<DiscussionAgent> addingRoomRemoteAgents(const QList<DiscussionAgent> &agents,
                                              const QList<DiscussionAgent> &roster,
                                              const std::optional<QString> &roomID)
{
    QSet<QString> present;
    for (const DiscussionAgent &agent : agents)
        present.insert(canonicalAgentID(agent.agentId));
    QList<DiscussionAgent> result = agents;
    for (const DiscussionAgent &agent : remoteAgentsInRoom(roster, roomID)) {
        const QString canonical = canonicalAgentID(agent.agentId);
        if (present.contains(canonical))
            continue;
        // Recorded at once, so a roster that lists one agent twice adds it only once.
        present.insert(canonical);
        result.append(agent);
    }
    return result;
}
