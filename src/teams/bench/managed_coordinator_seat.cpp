/*
 * Finds the managed coordinator by kind alone, in roster order; agents without a kind are passed
 * over before the kind is read.
 */
#include "teams/bench/managed_coordinator_seat.h"

#include "tallowin_kit/coordination_contract.h"

std::optional<DiscussionAgent> managedCoordinatorSeat(const QList<DiscussionAgent> &agents)
{
    for (const DiscussionAgent &agent : agents) {
        if (!agent.kind)
            continue;
        if (TallowinKit::CoordinationContract::isServerHostedKind(agent.kind->trimmed().toLower()))
            return agent;
    }
    return std::nullopt;
}
