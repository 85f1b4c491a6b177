#pragma once

#include "agents/admin/agent_admin_service.h"
#include "coordination/ports/agent_recipe.h"
#include "discussion/discussion_agent.h"
#include "teams/persona_reading.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A deployed team's crew as casting reads it back.
struct TeamCrew
{
    QList<AgentRecipe> recipes;
    std::optional<QString> leadRecipeId;
    QString name;
    QString fallbackLeadAgentId;
};

// What one mint seated: the lead's agent, the agents for the personas given (crew order), the
// rows the server answered (one per successful create, in order) and how many those were.
struct TeamMintResult
{
    std::optional<QString> leadAgentId;
    QStringList mintedAgentIds;
    QList<DiscussionAgent> createdRows;
    int createdCount = 0;
};

// The crew's personas a room still needs minted (crew order), and whether any of them lacks a
// seat in the room.
struct SeatsNeeded
{
    QList<AgentRecipe> recipes;
    bool missingRoomSeat = false;
    bool operator==(const SeatsNeeded &) const = default;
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
    // Creates one workspace agent per persona through `admin`, one after another, and seats it
    // in `scope`, with agent ids outside `taken`. Failures are the casting service's own
    // (logged, the next persona goes on).
    virtual QCoro::Task<TeamMintResult> mint(QList<AgentRecipe> crew, QString scope,
                                             std::optional<QString> leadRecipeId,
                                             AgentAdminService admin, QSet<QString> taken)
    {
        Q_UNUSED(crew)
        Q_UNUSED(scope)
        Q_UNUSED(leadRecipeId)
        Q_UNUSED(admin)
        Q_UNUSED(taken)
        co_return TeamMintResult {};
    }
    virtual std::optional<TeamCrew> crew(const QString &deployedTeamId) const
    {
        Q_UNUSED(deployedTeamId)
        return std::nullopt;
    }
    // A saved team's crew as its page shows it (lead first, the team's own copies of its
    // personas winning), for a team put into a room before it was ever deployed.
    virtual std::optional<TeamCrew> savedCrew(const QString &savedTeamId) const
    {
        Q_UNUSED(savedTeamId)
        return std::nullopt;
    }
    // The library's built-in crews.
    virtual QList<CrewPreset> builtInCrews() const { return {}; }
    // The crew's personas to mint for the room.
    virtual SeatsNeeded recipesNeedingSeats(const TeamCrew &crew, const QString &teamId,
                                            const QString &roomId,
                                            const PersonaReading &store) const
    {
        Q_UNUSED(crew)
        Q_UNUSED(teamId)
        Q_UNUSED(roomId)
        Q_UNUSED(store)
        return {};
    }
    // Starts, on this computer, the given rows and the room team's roster agents that run on an
    // agent CLI and are not online, each once.
    virtual void wakeRoomTeam(const QString &roomId, const QList<DiscussionAgent> &rows)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(rows)
    }
};
