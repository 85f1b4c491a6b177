#include "persona_bindings.h"

namespace PersonaBindings {

std::optional<QString> recipeIdMatchingPersonaText(const QString &agentId,
                                                   const QMap<QString, QString> &personaByAgent,
                                                   const QList<AgentRecipe> &recipes)
{
    const auto bound = personaByAgent.constFind(agentId);
    if (bound == personaByAgent.cend())
        return std::nullopt;
    const QString text = bound->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (const AgentRecipe &recipe : recipes) {
        if (recipe.persona.trimmed() == text)
            return recipe.id;
    }
    return std::nullopt;
}

QList<SeatRecord> seatsFromPersonaBindings(const QList<DeployedTeam> &deployed,
                                           const QMap<QString, QString> &teamByRoom,
                                           const QMap<QString, QString> &personaByAgent,
                                           const QList<AgentRecipe> &recipes)
{
    QHash<QString, QString> roomByTeam;
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it) {
        if (!roomByTeam.contains(it.value()))
            roomByTeam.insert(it.value(), it.key());
    }
    QList<SeatRecord> records;
    for (const DeployedTeam &team : deployed) {
        const QString scope = roomByTeam.value(team.id, team.id);
        for (const QString &agentId : team.agentIds) {
            if (const std::optional<QString> recipeId
                = recipeIdMatchingPersonaText(agentId, personaByAgent, recipes))
                records << SeatRecord {*recipeId, scope, agentId};
        }
    }
    return records;
}

QList<DiscussionAgent> orphanedAgents(const QList<DiscussionAgent> &roster,
                                      const QSet<QString> &inUse)
{
    QList<DiscussionAgent> orphans;
    for (const DiscussionAgent &row : roster) {
        if (row.kind && !inUse.contains(row.agentId))
            orphans << row;
    }
    return orphans;
}

} // namespace PersonaBindings
