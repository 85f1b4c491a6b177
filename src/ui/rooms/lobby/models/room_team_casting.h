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

// Places a team into a room, for the rooms shell, its team sheet and a room's team change: a
// deployed team, or a saved one never deployed, which is deployed into the room. It seats each
// persona with an agent (minting those the room lacks, ids clear of every taken one), records the
// deployment, and leaves the rest to the deployment's `settleRoom`, which every road into a room
// ends with (binding, coordinator, starts, the one notice). It reuses the team destination's
// deployment pieces (taken ids, roster refresh, the "team-casting" log). Then the kickoff
// question of the freshly cast room. Main thread.
class RoomTeamCasting final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        TeamDeployment &deployment;
        const RoomCoordinatorOverrides &coordinators;
        // The coding tools' readiness on this computer, which the kickoff question reads.
        Required<CLIReadinessMap()> readiness;
        // Asks the room's coordinator (canonical id) the kickoff question; false (not asked)
        // while no workspace delivery runs.
        Required<QCoro::Task<bool>(QString coordinator, QString roomID, QString question)>
            askKickoff;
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
    Services m_services;
};
