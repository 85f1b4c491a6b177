#pragma once

#include "coordination/ports/agent_recipe.h"
#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// How agents given a persona's instruction text are matched back to that persona. Pure; texts
// are compared trimmed of white space and line breaks at both ends.
namespace PersonaBindings {

// One seat the text bindings imply: the persona, the room or deployed team, and the agent.
struct SeatRecord
{
    QString recipeId;
    QString scopeId;
    QString agentId;
    bool operator==(const SeatRecord &) const = default;
};

// The first persona whose trimmed text equals the agent's bound text (exact key); none without
// a binding, for a blank one, or when no persona has that text.
std::optional<QString> recipeIdMatchingPersonaText(const QString &agentId,
                                                   const QMap<QString, QString> &personaByAgent,
                                                   const QList<AgentRecipe> &recipes);
// For each deployed team, in order, and each of its agents: the seat its text binding implies,
// in the room the team is bound to (the first binding met), else at the team's own scope.
QList<SeatRecord> seatsFromPersonaBindings(const QList<DeployedTeam> &deployed,
                                           const QMap<QString, QString> &teamByRoom,
                                           const QMap<QString, QString> &personaByAgent,
                                           const QList<AgentRecipe> &recipes);
// The roster rows with a kind (an empty one counts) whose agent id is not in `inUse`, in
// roster order.
QList<DiscussionAgent> orphanedAgents(const QList<DiscussionAgent> &roster,
                                      const QSet<QString> &inUse);

} // namespace PersonaBindings
