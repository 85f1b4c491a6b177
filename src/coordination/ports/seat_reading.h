#pragma once

#include "coordination/ports/agent_recipe.h"
#include "foundation/agent_id.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A team cast into the workspace: its agents, and the personas they were cast from. A team
// cast from a saved team carries the saved team's id.
struct DeployedTeam
{
    QString id;
    QString name;
    QString leadAgentId;
    QStringList agentIds; // the agents seated by the team
    std::optional<QString> leadRecipeId;
    std::optional<QStringList> memberRecipeIds;

    bool operator==(const DeployedTeam &) const = default;

    // The team without the workspace's managed coordinator seat (unless it leads the team).
    DeployedTeam removingManagedSeat() const;
};

inline DeployedTeam DeployedTeam::removingManagedSeat() const
{
    static const QString managedSeat = QStringLiteral("ondrel-managed");
    if (leadRecipeId == managedSeat)
        return *this;
    DeployedTeam team = *this;
    if (team.memberRecipeIds)
        team.memberRecipeIds->removeAll(managedSeat);
    const QString managedAgent = canonicalAgentID(QStringLiteral("ondrel"));
    team.agentIds.removeIf(
        [&](const QString &agent) { return canonicalAgentID(agent) == managedAgent; });
    return team;
}

// What coordination reads of the persona and team library: who is seated where and as which
// persona. The library's store implements it; until the store is built this default seats
// nobody and knows no persona.
class SeatReading
{
public:
    virtual ~SeatReading() = default;

    // The persona seated for the agent (letter case ignored), else the one bound to a retired
    // agent of that id.
    virtual std::optional<AgentRecipe> recipe(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return std::nullopt;
    }
    // The room whose bound team seats the agent; none when no team seats it.
    virtual std::optional<QString> roomId(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return std::nullopt;
    }
    // Canonical ids of the agents the team bound to the room seats there.
    virtual QSet<QString> castAgentIds(const QString &roomId) const
    {
        Q_UNUSED(roomId)
        return {};
    }
    // The same for the trimmed id, retried once for its parent room when empty.
    virtual QSet<QString> roomTeamAgentIds(const std::optional<QString> &roomOrAlias) const
    {
        Q_UNUSED(roomOrAlias)
        return {};
    }
    // The agents of the team that speaks for the room: the current team's members seated in it,
    // or, in a room bound to another team where no member of the current team has a seat, that
    // team's; none without a current team.
    virtual std::optional<QSet<QString>>
    currentTeamAgentIds(const std::optional<QString> &roomId) const
    {
        Q_UNUSED(roomId)
        return std::nullopt;
    }
    virtual std::optional<DeployedTeam> deployedTeam(const QString &roomId) const
    {
        Q_UNUSED(roomId)
        return std::nullopt;
    }
    // Room id -> id of the team bound to it.
    virtual QHash<QString, QString> teamByRoom() const { return {}; }
    // Agent id (as stored, letter case kept) -> the id of the persona bound to it.
    virtual QHash<QString, QString> personaByAgent() const { return {}; }
    // The instruction text the agent was given with its persona, trimmed (letter case of the
    // id ignored); none when it has none or it is blank.
    virtual std::optional<QString> personaText(const QString &agentId) const
    {
        Q_UNUSED(agentId)
        return std::nullopt;
    }
    // The ids of the personas holding a seat in the room.
    virtual QSet<QString> personaIds(const QString &roomId) const
    {
        Q_UNUSED(roomId)
        return {};
    }
    // Every persona: the built-in ones overlaid by the user's edits, and the user's own.
    virtual QList<AgentRecipe> allRecipes() const { return {}; }
    // The team the person works with now; none until one is chosen.
    virtual std::optional<QString> currentTeamId() const { return std::nullopt; }
    // The teams deployed into rooms.
    virtual QList<DeployedTeam> deployedTeams() const { return {}; }
};
