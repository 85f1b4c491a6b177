#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "foundation/hook.h"
#include "rooms/room_cast_outcome.h"
#include "teams/team_casting.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class RoomCoordinatorOverrides;
class TeamDeployment;

// Places a deployed team into a room, for the rooms shell, its team sheet and a room's team
// change: binds the team, seats each persona with an agent (minting those the room lacks, ids
// clear of every taken one), records the deployment, keeps the room's coordinator on the lead (on
// a member that runs, with the room's notice, while the lead is a managed coordinator the
// workspace does not run), syncs the workspace's objects and starts the room's agents. It reuses
// the team destination's deployment pieces (taken ids, roster refresh, object sync, the
// "team-casting" log, the notice). Then the
// kickoff question of the freshly cast room. Main thread.
class RoomTeamCasting final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        TeamDeployment &deployment;
        const RoomCoordinatorOverrides &coordinators;
        // The coding tools' readiness on this computer; nothing known until installed.
        Hook<CLIReadinessMap()> readiness {[] { return CLIReadinessMap {}; }};
        // Asks the room's coordinator (canonical id) the kickoff question; false (not asked)
        // while no workspace delivery runs.
        Hook<QCoro::Task<bool>(QString coordinator, QString roomID, QString question)> askKickoff {
            [](QString, QString, QString) -> QCoro::Task<bool> { co_return false; }};
    };

    explicit RoomTeamCasting(Services services, QObject *parent = nullptr);

    // Never fails; what the server refused is named in an incomplete outcome.
    QCoro::Task<CastOutcome> castTeam(QString teamID, QString roomID, QString workspaceId);
    // The kickoff question for the team's personas (their needs, and what keeps them from
    // running here); none when nothing needs checking.
    std::optional<QString> kickoffQuestion(const QString &teamID, const QString &roomTitle) const;
    // Asks it of the room's coordinator; false when there is no question, no coordinator or no
    // delivery.
    QCoro::Task<bool> askKickoff(QString teamID, QString roomID, QString roomTitle);

private:
    // A lead on the workspace's managed coordinator where the workspace runs none: the room's
    // coordinator becomes its first member that runs (seated in the room, among `started`), and
    // the room says who did not start and what gives it a lead.
    void standInForUnrunLead(const TeamCrew &crew, const QString &roomID,
                             const QStringList &started);

    Services m_services;
};
