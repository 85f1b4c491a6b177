#include "retirement_planners.h"

#include "agents/adapters/coding_tools.h"
#include "teams/retirement/persona_bindings.h"

#include <algorithm>

namespace TeamRetirement {

namespace {

const QChar seatSeparator(0x1F);

// Builds a plan one candidate at a time: the first occurrence counts, agents in use and
// protected ones are skipped, the rest are explained by their persona text or left unexplained.
class PlanBuilder
{
public:
    PlanBuilder(const QSet<QString> &inUse, const QMap<QString, QString> &personaByAgent,
                const QList<AgentRecipe> &recipes, const QSet<QString> &protectedIds)
        : m_inUse(inUse)
        , m_personaByAgent(personaByAgent)
        , m_recipes(recipes)
        , m_protected(protectedIds)
    { }

    void consider(const QString &agentId)
    {
        if (m_handled.contains(agentId))
            return;
        m_handled.insert(agentId);
        if (m_inUse.contains(agentId) || m_protected.contains(agentId.toLower()))
            return;
        if (const std::optional<QString> recipeId
            = PersonaBindings::recipeIdMatchingPersonaText(agentId, m_personaByAgent, m_recipes))
            m_plan.retirees << Retiree {agentId, *recipeId};
        else
            m_plan.unexplainedAgentIds << agentId;
    }

    Plan take(const QMap<QString, QString> &seats, QStringList extraSeatKeys = {})
    {
        m_plan.seatKeys = retireeSeatKeys(m_plan.retirees, seats) + extraSeatKeys;
        std::sort(m_plan.seatKeys.begin(), m_plan.seatKeys.end());
        m_plan.seatKeys.erase(std::unique(m_plan.seatKeys.begin(), m_plan.seatKeys.end()),
                              m_plan.seatKeys.end());
        return m_plan;
    }

    static QStringList retireeSeatKeys(const QList<Retiree> &retirees,
                                       const QMap<QString, QString> &seats)
    {
        QSet<QString> ids;
        for (const Retiree &retiree : retirees)
            ids.insert(retiree.agentId);
        // A QMap's keys come sorted.
        return entriesWithValues(seats, ids).keys();
    }

private:
    const QSet<QString> &m_inUse;
    const QMap<QString, QString> &m_personaByAgent;
    const QList<AgentRecipe> &m_recipes;
    const QSet<QString> &m_protected;
    QSet<QString> m_handled;
    Plan m_plan;
};

QSet<QString> agentIdsOf(const QList<DeployedTeam> &deployed,
                         const std::optional<QString> &exceptTeamId = std::nullopt)
{
    QSet<QString> ids;
    for (const DeployedTeam &team : deployed) {
        if (exceptTeamId && team.id == *exceptTeamId)
            continue;
        for (const QString &id : team.agentIds)
            ids.insert(id);
    }
    return ids;
}

} // namespace

const QSet<QString> &protectedAgentIds()
{
    static const QSet<QString> ids = [] {
        const QStringList kinds = CodingTools::defaultAgentKinds();
        return QSet<QString>(kinds.cbegin(), kinds.cend());
    }();
    return ids;
}

Plan planForRedeploy(const QStringList &droppedAgentIds, const QList<DeployedTeam> &deployed,
                     const QMap<QString, QString> &seats,
                     const QMap<QString, QString> &personaByAgent,
                     const QList<AgentRecipe> &recipes, const QSet<QString> &protectedIds)
{
    const QSet<QString> inUse = agentIdsOf(deployed);
    PlanBuilder builder(inUse, personaByAgent, recipes, protectedIds);
    for (const QString &id : droppedAgentIds)
        builder.consider(id);
    return builder.take(seats);
}

Plan planForTeamRemoval(const QString &teamId, const QList<DeployedTeam> &deployed,
                        const QMap<QString, QString> &seats,
                        const QMap<QString, QString> &personaByAgent,
                        const QList<AgentRecipe> &recipes, const QSet<QString> &protectedIds)
{
    const auto team = std::find_if(deployed.cbegin(), deployed.cend(),
                                   [&](const DeployedTeam &t) { return t.id == teamId; });
    if (team == deployed.cend())
        return {};
    const QSet<QString> inUse = agentIdsOf(deployed, teamId);
    PlanBuilder builder(inUse, personaByAgent, recipes, protectedIds);
    for (const QString &id : team->agentIds)
        builder.consider(id);
    // The team's own team-scope seats go whoever holds them.
    QStringList teamScopeKeys;
    const QString suffix = seatSeparator + teamId;
    for (auto it = seats.cbegin(); it != seats.cend(); ++it) {
        if (it.key().endsWith(suffix))
            teamScopeKeys << it.key();
    }
    Plan plan = builder.take(seats, teamScopeKeys);
    plan.teamFound = true;
    return plan;
}

Plan planForPersonaRemoval(const QString &recipeId, const QMap<QString, QString> &seats,
                           const QSet<QString> &protectedIds)
{
    QList<QPair<QString, QString>> entries;
    for (auto it = seats.cbegin(); it != seats.cend(); ++it)
        entries.append({it.key(), it.value()});
    sortedByKey(entries);
    const QString prefix = recipeId + seatSeparator;
    QSet<QString> handled;
    Plan plan;
    for (const auto &[key, agentId] : std::as_const(entries)) {
        if (!key.startsWith(prefix) || handled.contains(agentId))
            continue;
        handled.insert(agentId);
        if (!protectedIds.contains(agentId.toLower()))
            plan.retirees << Retiree {agentId, recipeId};
    }
    std::stable_sort(plan.retirees.begin(), plan.retirees.end(),
                     [](const Retiree &a, const Retiree &b) { return a.agentId < b.agentId; });
    plan.seatKeys = PlanBuilder::retireeSeatKeys(plan.retirees, seats);
    return plan;
}

Plan planForOrphans(const QList<DiscussionAgent> &agents, const QList<DeployedTeam> &deployed,
                    const QMap<QString, QString> &seats,
                    const QMap<QString, QString> &personaByAgent, const QList<AgentRecipe> &recipes,
                    const QSet<QString> &protectedIds)
{
    if (agents.isEmpty())
        return {};
    // Persona texts without team records: nothing can be judged.
    if (deployed.isEmpty() && !personaByAgent.isEmpty())
        return {};
    const QSet<QString> inUse = agentIdsOf(deployed);
    PlanBuilder builder(inUse, personaByAgent, recipes, protectedIds);
    for (const DiscussionAgent &row : PersonaBindings::orphanedAgents(agents, inUse))
        builder.consider(row.agentId);
    return builder.take(seats);
}

QString teamRemovalMessage(const QString &teamName, int retireeCount)
{
    if (retireeCount <= 0)
        return QStringLiteral("“") + teamName
            + QStringLiteral("” will be removed. Its agents stay — they're still used elsewhere.");
    return QString::number(retireeCount) + QStringLiteral(" of its ")
        + (retireeCount == 1 ? QStringLiteral("agent isn't") : QStringLiteral("agents aren't"))
        + QStringLiteral(" used by any other team or room. ")
        + QStringLiteral("They'll be stopped and removed from the roster — their past messages "
                         "stay attributed.");
}

QString personaRemovalMessage(const QString &personaName, int retireeCount)
{
    if (retireeCount <= 0)
        return QStringLiteral("No agent is running as “") + personaName + QStringLiteral("”. ")
            + QStringLiteral("It stops being offered when you cast a team.");
    return QString::number(retireeCount) + QLatin1Char(' ')
        + (retireeCount == 1 ? QStringLiteral("agent runs") : QStringLiteral("agents run"))
        + QStringLiteral(" as “") + personaName
        + QStringLiteral("”. They'll be stopped and removed from the roster — their past ")
        + QStringLiteral("messages stay attributed. It stops being offered when you cast a "
                         "team.");
}

} // namespace TeamRetirement

QMap<QString, QString> entriesWithValues(const QMap<QString, QString> &map,
                                         const QSet<QString> &values)
{
    QMap<QString, QString> kept;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (values.contains(it.value()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

void sortedByKey(QList<QPair<QString, QString>> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
}
