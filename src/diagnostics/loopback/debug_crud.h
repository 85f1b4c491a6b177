#pragma once

#include "coordination/ports/agent_recipe.h"
#include "diagnostics/loopback/debug_crud_result.h"
#include "foundation/hook.h"
#include "rooms/work_packages_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class APIClient;
class RecipeStore;
class UserDefaults;

// The body of a room write; every member optional. A member of the wrong type makes the whole
// body undecodable; a JSON null reads as absent.
struct DebugRoomWrite
{
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> objective;
    std::optional<QString> teamId;
    std::optional<bool> unbind;
    std::optional<QStringList> tags; // read and not used

    // None for an empty body, a body that is not a JSON object or one with a mistyped member.
    static std::optional<DebugRoomWrite> decode(const QByteArray &body);
};

// The body of a team write and of a deploy.
struct DebugTeamWrite
{
    std::optional<QString> name;
    std::optional<QString> leadRecipeId;
    std::optional<QStringList> memberRecipeIds;
    std::optional<QString> addMember;
    std::optional<QString> removeMember;
    std::optional<QString> roomId;

    static std::optional<DebugTeamWrite> decode(const QByteArray &body);
};

// What minting a saved team's agents seated: the lead's agent and the agents created.
struct DebugMintResult
{
    std::optional<QString> leadAgentId;
    QStringList mintedAgentIds;
};

// The loopback server's "/rooms" and "/teams": local scripts list, create, change and delete the
// selected workspace's rooms, and list, create, change, delete and deploy the persona store's
// teams. Every answer is a status with a compact JSON object, keys sorted; no failure is thrown.
// Main thread; each service call is awaited before the next step, so two requests may
// interleave.
class DebugCrud
{
public:
    // Creates one workspace agent per persona (lead first) in the workspace, seated under the
    // scope, with agent ids outside the set; arguments: personas, scope, lead persona,
    // workspace id, ids in use.
    using Mint = QCoro::Task<DebugMintResult>(QList<AgentRecipe>, QString, std::optional<QString>,
                                              QString, QSet<QString>);
    // What the endpoints read of the program.
    struct Reads
    {
        // The selected workspace's id; none signed out or before one is chosen.
        Required<std::optional<QString>()> selectedWorkspaceID;
        // The agent ids of the selected workspace's roster.
        Required<QStringList()> rosterAgentIds;
        Required<Mint> mint;
    };

    DebugCrud(APIClient &api, RecipeStore &recipes, UserDefaults &defaults, Reads reads);

    // Method, id (percent-decoded; may hold "/"), raw body.
    QCoro::Task<DebugCrudResult> handleRooms(QString method, std::optional<QString> id,
                                             QByteArray body);
    QCoro::Task<DebugCrudResult> handleTeams(QString method, std::optional<QString> id,
                                             QByteArray body);
    // "POST /teams/<id>/deploy": mints the saved team's agents and records the deployment.
    QCoro::Task<DebugCrudResult> deployTeam(QString teamId, QByteArray body);

    // The rooms service of the selected workspace; none without one.
    std::optional<APIWorkPackagesService> workPackagesService();

private:
    QCoro::Task<DebugCrudResult> listRooms(APIWorkPackagesService rooms);
    QCoro::Task<DebugCrudResult> createRoom(APIWorkPackagesService rooms, QByteArray body);
    QCoro::Task<DebugCrudResult> changeRoom(APIWorkPackagesService rooms, QString id,
                                            QByteArray body);
    QCoro::Task<DebugCrudResult> deleteRoom(APIWorkPackagesService rooms, QString id);
    DebugCrudResult listTeams() const;
    DebugCrudResult createTeam(const QByteArray &body);
    DebugCrudResult changeTeam(const QString &id, const QByteArray &body);
    // The room's bound team id, or JSON null.
    QJsonValue boundTeam(const QString &roomId) const;

    APIClient &m_api;
    RecipeStore &m_recipes;
    UserDefaults &m_defaults;
    Reads m_reads;
};
