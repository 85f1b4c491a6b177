#pragma once

#include "foundation/hook.h"
#include "teams/team_casting.h"

class CLICatalogStore;
class ManagedCoordinatorName;
class RecipeStore;

// Casting from the persona and team library: a deployed team's crew read back from the store,
// the personas a room still needs, one workspace agent created per persona (strictly one after
// another) and seated, and the room team's agents started. Its records are written only for the
// agents the server created. Main thread.
class LibraryTeamCasting final : public TeamCasting
{
public:
    struct Around
    {
        RecipeStore &recipes;
        // The catalog the created agents' models are resolved against.
        const CLICatalogStore &catalog;
        const ManagedCoordinatorName &managedName;
    };

    explicit LibraryTeamCasting(Around around);

    // The workspace roster's agents (none until installed), and the start of a roster row's agent
    // on this computer (nothing until installed); the team services install the program's.
    Hook<QList<DiscussionAgent>()> rosterAgents;
    Hook<void(const DiscussionAgent &row)> startAgent;
    // The error line of a failed create; the casting log by default.
    Hook<void(const QString &line)> errorLog;

    QCoro::Task<TeamMintResult> mint(QList<AgentRecipe> crew, QString scope,
                                     std::optional<QString> leadRecipeId, AgentAdminService admin,
                                     QSet<QString> taken) override;
    std::optional<TeamCrew> crew(const QString &deployedTeamId) const override;
    std::optional<TeamCrew> savedCrew(const QString &savedTeamId) const override;
    QList<CrewPreset> builtInCrews() const override { return CrewPreset::all(); }
    SeatsNeeded recipesNeedingSeats(const TeamCrew &crew, const QString &teamId,
                                    const QString &roomId,
                                    const PersonaReading &store) const override;
    void wakeRoomTeam(const QString &roomId, const QList<DiscussionAgent> &rows) override;

    // The body a persona's agent is created with, under `agentId`.
    AgentAdminService::NewAgent newAgent(const AgentRecipe &persona, const QString &agentId) const;

private:
    Around m_a;
};
