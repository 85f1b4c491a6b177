#pragma once

#include "foundation/hook.h"
#include "teams/team_casting.h"
#include "teams/team_tools_here.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class APIClient;
class DashboardRouter;
class RecipeStore;

// What a deployment left out: how many of the crew started, the personas the workspace runs
// (its managed coordinator), those it should run but runs none of, those that could not be
// created, and the member that runs in place of a lead no one runs (and whether the bound room's
// messages now go to it).
struct DeploymentOutcome
{
    QString teamName;
    int started = 0;
    int crewSize = 0;
    QStringList hostedNames;
    QStringList unrunNames;
    QStringList failedNames;
    std::optional<QString> standInName;
    bool roomTakesStandIn = false;
};

// The team screens' two requests: deploy a crew as a team (bound to the room the person started
// from, or seated in the team's own scope and re-seated in its bound rooms), and seat a new lead
// persona, moving the rooms' coordinator overrides to it. No state of its own: everything lives
// in the persona and team store, the router and the workspace. Main thread.
class TeamDeployment final : public QObject
{
    Q_OBJECT
public:
    static void logRecruit(const QString &line);
    static void logCasting(const QString &line);

    struct Services
    {
        DashboardRouter &router;
        RecipeStore &recipes;
        TeamCasting &casting;
        APIClient &api;
        // The roster's agent ids, and a fresh read of it (the coordinator forced).
        Required<QStringList()> rosterAgentIds;
        Required<QCoro::Task<>()> refreshRoster;
        // Publishes the library's team objects to the workspace.
        Required<QCoro::Task<>(QString workspaceId)> syncWorkspaceObjects;
        // The "recruit" and "team-casting" log lines; the log's categories by default.
        Hook<void(const QString &line)> recruitLog {logRecruit};
        Hook<void(const QString &line)> castingLog {logCasting};
        // Tells the person which of the crew got no agent here, why, and what gives the team a
        // lead that runs, with the room the deploy bound the team to (none: the team's own
        // scope).
        Required<void(const QString &text, const std::optional<QString> &room)> notice;
        // Whether the workspace's roster lists a managed coordinator, which the workspace runs.
        Required<bool()> workspaceRunsManagedCoordinator;
        // Tells the workspace's delivery that these agents joined a room, so that those already
        // ready here say so in it.
        Required<void(const QStringList &agentIds)> announceJoined;
    };

    explicit TeamDeployment(Services services, QObject *parent = nullptr);
    const Services &services() const { return m_services; }

    // Deploys the crew as the team of `teamId` (a saved team keeps its id through renames, so a
    // renamed team deploys as itself). Ends on Rooms in every case, with the bound room opened
    // when one was bound.
    QCoro::Task<> deployTeam(QList<AgentRecipe> crew, QString teamId, QString name,
                             QString workspaceId);
    // The lead's agent id in the team's scope; none for a team or lead that is gone, or a mint
    // that seated no lead.
    QCoro::Task<std::optional<QString>> seatNewLead(QString teamId, QString workspaceId);
    // Fills the seats the team's personas lack in the rooms bound to it where it already sits.
    QCoro::Task<> reseatBoundRooms(QString teamId, QString workspaceId);
    // Finishes putting the team into the room, whichever road the person took (the room's ask,
    // the team page, the new room's team step, a cast): the room bound to the team here and,
    // through the workspace's objects, in the workspace; the room's coordinator on the lead, or
    // on a member that runs while the lead is a managed coordinator the workspace runs none of;
    // the room team's agents started, so that they say they are ready in the room; and one
    // notice in the room that counts the agents that did start and names the one remedy.
    // `attempted`: the personas minted for the room this time, `minted` what that gave.
    QCoro::Task<DeploymentOutcome> settleRoom(TeamCrew crew, QString teamId, QString roomId,
                                              QList<AgentRecipe> attempted, TeamMintResult minted,
                                              QString workspaceId);

    // The roster's agents and every seated agent: new agent ids must not collide with them.
    QSet<QString> takenAgentIds() const;
    // The rooms bound to the team, sorted.
    QStringList boundRooms(const QString &teamId) const;

private:
    QCoro::Task<> syncObjects(QString workspaceId);
    // The persona's agent in the room: its seat there, else its seat in the team's own scope
    // when the room sits the team's seats.
    std::optional<QString> agentInRoom(const QString &recipeId, const QString &teamId,
                                       const QString &roomId) const;
    // What a deployment into `scope` (a room, or the team's own scope) left out, and the members
    // that run there with their names.
    DeploymentOutcome outcomeOf(const TeamCrew &crew, const QString &teamId, const QString &scope,
                                const QList<AgentRecipe> &attempted, const TeamMintResult &minted,
                                QStringList *runningMembers = nullptr,
                                QHash<QString, QString> *nameByAgent = nullptr) const;
    QHash<QString, std::optional<QString>> previousLeadsOf(const QStringList &rooms,
                                                           const QString &leadRecipeId) const;

    Services m_services;
};

// What the person is told after a deployment that started fewer agents than the crew has: how
// many started, then each persona without one, why, and what gives the team a lead that runs.
// None when every persona got its agent.
std::optional<QString> deploymentNotice(const DeploymentOutcome &outcome);

// The member that takes a room's messages while its lead runs nowhere: the first of the running
// members by agent id; none when none runs.
std::optional<QString> standInCoordinator(const QStringList &runningMembers);

// The team destination's screen: one saved team's detail when the router's managed team names a
// saved team, else the teams home (a deployed-only id included).
struct TeamScreenChoice
{
    enum class Kind { Home, Detail };
    Kind kind = Kind::Home;
    QString teamId;
    bool operator==(const TeamScreenChoice &) const = default;
};
TeamScreenChoice chooseTeamScreen(const std::optional<QString> &manageTeamId,
                                  const QList<SavedTeam> &savedTeams);

// The teams home's requests: a new team (led by the managed coordinator unless a lead is given),
// from a built-in crew (an unknown crew gives an unnamed team with no members), then managed;
// its personas on the tools this computer has (`moveTeamToToolsHere`).
void composeTeam(RecipeStore &recipes, DashboardRouter &router, const ToolsHere &tools,
                 const std::optional<QString> &name, const QStringList &memberRecipeIds,
                 const QString &leadRecipeId = managedCoordinatorPersonaId);
void composeTeamFromCrew(RecipeStore &recipes, DashboardRouter &router, const ToolsHere &tools,
                         const QList<CrewPreset> &crews, const QString &crewId);
