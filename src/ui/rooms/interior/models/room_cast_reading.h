#pragma once

#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "ui/rooms/interior/models/room_board_reading.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class PersonaReading;
class RoomCoordinatorOverrides;
class WorkspaceRosterStore;

// Who the open room's cast is and which team it has: the team's active seats, the agents on
// the room's cards and its coordinator, out of the workspace roster; the names the team change
// sheet shows. Each value is read fresh.
class RoomCastReading
{
public:
    static inline const QString wholeWorkspace = QStringLiteral("the whole workspace");

    struct Sources
    {
        const PersonaReading &recipes;
        const WorkspaceRosterStore &roster;
        const RoomCoordinatorOverrides &overrides;
    };

    // `coordinatorID` is the workspace's coordinator, taken when the room has no override.
    RoomCastReading(Sources sources, RoomBoardReading board, QString roomID,
                    std::optional<QString> coordinatorID);

    std::optional<DeployedTeam> deployedTeam() const;
    // Who is in the room: its team's seats (the team bound to it, or none), the agents on its
    // cards and its coordinator.
    QList<DiscussionAgent> members() const;
    QStringList memberAgentIDs() const;
    // Whom the room's cards and rules can go to: its members; a room with neither a team nor
    // members offers the workspace's participants.
    QList<DiscussionAgent> cast() const;
    QStringList castAgentIDs() const;
    // The room's coordinator: its override, else the workspace's.
    std::optional<QString> coordinatorID() const;
    // What the room's header says of who takes its messages: "Milo takes this room's messages",
    // "No one takes this room's messages yet" without a coordinator the roster knows; none while
    // the rooms' overrides are not known yet.
    std::optional<QString> coordinatorLine() const;
    // A deployed team's name; none for none or an unknown team.
    std::optional<QString> teamName(const std::optional<QString> &teamID) const;
    // The room's team's name, else "the whole workspace".
    QString currentTeamName() const;

private:
    Sources m_sources;
    RoomBoardReading m_board;
    QString m_roomID;
    std::optional<QString> m_coordinatorID;
};
