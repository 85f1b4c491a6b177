#pragma once

#include "coordination/ports/agent_recipe.h"
#include "teams/recipe_store.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class APIClient;

// A deployed team's crew as casting reads it back.
struct TeamCrew
{
    QList<AgentRecipe> recipes;
    std::optional<QString> leadRecipeId;
    QString name;
    QString fallbackLeadAgentId;
};

// What one mint seated: the lead's agent, the agents for the personas given (crew order), and
// how many were newly created on the server.
struct TeamMintResult
{
    std::optional<QString> leadAgentId;
    QStringList mintedAgentIds;
    int createdCount = 0;
};

// A built-in crew of the persona library.
struct CrewPreset
{
    QString id;
    QString name;
    QString pillar;
    QString blurb;
    QStringList memberRecipeIds;

    bool operator==(const CrewPreset &) const = default;

    // The five crews offered on the teams screens, in their order.
    static const QList<CrewPreset> &all();
};

// The persona that leads teams composed from scratch or from a built-in crew.
inline const QString managedCoordinatorPersonaId = QStringLiteral("ondrel-managed");

// Casting personas into agent seats. The persona and team library provides it; this default
// seats nobody and knows no crew.
class TeamCasting
{
public:
    virtual ~TeamCasting() = default;
    // Seats each persona in `scope`, with agent ids outside `taken`. Failures are the casting
    // service's own (logged, the next persona goes on).
    virtual QCoro::Task<TeamMintResult> mint(QList<AgentRecipe> crew, QString scope,
                                             std::optional<QString> leadRecipeId, APIClient &api,
                                             QSet<QString> taken)
    {
        Q_UNUSED(crew)
        Q_UNUSED(scope)
        Q_UNUSED(leadRecipeId)
        Q_UNUSED(api)
        Q_UNUSED(taken)
        co_return TeamMintResult {};
    }
    virtual std::optional<TeamCrew> crew(const QString &deployedTeamId) const
    {
        Q_UNUSED(deployedTeamId)
        return std::nullopt;
    }
    // The library's built-in crews.
    virtual QList<CrewPreset> builtInCrews() const { return {}; }
    // The crew's personas without a seat in the room.
    virtual QList<AgentRecipe> recipesNeedingSeats(const TeamCrew &crew, const QString &teamId,
                                                   const QString &roomId,
                                                   const RecipeStore &store) const
    {
        Q_UNUSED(crew)
        Q_UNUSED(teamId)
        Q_UNUSED(roomId)
        Q_UNUSED(store)
        return {};
    }
};

// A team's id from its name: lower case, every run of characters other than letters and numbers
// (of any script) one "-", none at either end, "team" when nothing is left.
inline QString teamSlug(const QString &name)
{
    QString slug;
    for (const QChar c : name.toLower())
        slug += c.isLetterOrNumber() ? c : QLatin1Char('-');
    const QStringList pieces = slug.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("team") : pieces.join(QLatin1Char('-'));
}
