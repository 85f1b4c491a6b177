#pragma once

#include "coordination/ports/agent_recipe.h"
#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "teams/team_retirement.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

// Which agents go when a team is re-deployed without them, a deployed team or a persona is
// removed, or the superseded seats are swept once, and the texts confirming a removal. Pure and
// total: they read only their arguments. `seats` maps seat keys (persona id, U+001F, scope id)
// to agent ids; `personaByAgent` maps agent ids to the persona text they were given; `recipes`
// is the merged persona list. Agent ids are compared exactly, except against `protectedIds`
// (lower-cased).
namespace TeamRetirement {

// The agents no plan ever retires: the workspace's default agents ("claude", ...), of the
// coding tools' `defaultAgentKinds`.
const QSet<QString> &protectedAgentIds();

// The dropped agents no deployed team (the new version of the team included) still uses.
Plan planForRedeploy(const QStringList &droppedAgentIds, const QList<DeployedTeam> &deployed,
                     const QMap<QString, QString> &seats,
                     const QMap<QString, QString> &personaByAgent,
                     const QList<AgentRecipe> &recipes, const QSet<QString> &protectedIds);
// The team's agents no other deployed team uses, with the team's own team-scope seats.
Plan planForTeamRemoval(const QString &teamId, const QList<DeployedTeam> &deployed,
                        const QMap<QString, QString> &seats,
                        const QMap<QString, QString> &personaByAgent,
                        const QList<AgentRecipe> &recipes, const QSet<QString> &protectedIds);
// Every agent seated for the persona, whatever team lists it, sorted by agent id, with every
// seat those agents hold.
Plan planForPersonaRemoval(const QString &recipeId, const QMap<QString, QString> &seats,
                           const QSet<QString> &protectedIds);
// The roster's agents (rows with a kind) that no deployed team uses; nothing when the team
// records are missing while persona texts are bound.
Plan planForOrphans(const QList<DiscussionAgent> &agents, const QList<DeployedTeam> &deployed,
                    const QMap<QString, QString> &seats,
                    const QMap<QString, QString> &personaByAgent, const QList<AgentRecipe> &recipes,
                    const QSet<QString> &protectedIds);

// The "Delete team" and "Remove persona" confirmations.
QString teamRemovalMessage(const QString &teamName, int retireeCount);
QString personaRemovalMessage(const QString &personaName, int retireeCount);

} // namespace TeamRetirement

// The entries whose value is in `values`.
QMap<QString, QString> entriesWithValues(const QMap<QString, QString> &map,
                                         const QSet<QString> &values);
// A stable sort by key, ascending.
void sortedByKey(QList<QPair<QString, QString>> &entries);
