#pragma once

#include "foundation/hook.h"

#include <QList>
#include <QString>
#include <QStringList>

// Agents the persona and team library retires: a member removed on re-deploy, a deleted team,
// a removed persona, a seat the persona migration superseded. The planners that decide who goes
// are in teams/retirement/retirement_planners.h.
namespace TeamRetirement {

struct Retiree
{
    QString agentId;
    QString recipeId; // the persona the agent was cast from
    bool operator==(const Retiree &) const = default;
};

// Who goes and which seats go with them. `unexplainedAgentIds` would go but no persona explains
// them: they are only counted, never deleted. `seatKeys` are sorted, without repeats.
// `teamFound` is only ever true for a team removal whose team exists.
struct Plan
{
    QList<Retiree> retirees;
    QStringList unexplainedAgentIds;
    QStringList seatKeys;
    bool teamFound = false;
    bool operator==(const Plan &) const = default;

    QStringList retireeAgentIds() const
    {
        QStringList ids;
        for (const Retiree &retiree : retirees)
            ids << retiree.agentId;
        return ids;
    }
};

// The reasons a plan is handed over with.
inline QString redeployReason()
{
    return QStringLiteral("removed from team on re-deploy");
}
inline QString teamDeletedReason()
{
    return QStringLiteral("team deleted");
}
inline QString personaRemovedReason()
{
    return QStringLiteral("persona removed");
}
inline QString supersededSeatReason()
{
    return QStringLiteral("superseded seat (one-shot cleanup)");
}

// Where an applied plan goes: the application stops and deletes its retirees in the workspace,
// on its own task; callers never wait for it. Until the application points it somewhere, it
// does nothing.
using RetireAgentsHook = ::Hook<void(const Plan &plan, const QString &reason)>;

} // namespace TeamRetirement
