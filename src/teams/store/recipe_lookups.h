#pragma once

#include "coordination/ports/seat_reading.h"
#include "teams/personas/team_records.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The persona and team store's questions over maps given as arguments; they read nothing else
// and may run on any thread. Seat keys are the persona id, U+001F, then a room or a deployed
// team id; a blank seat value counts as no seat; found values come back as stored. Maps are
// walked in ascending key order, so every answer is stable.
namespace RecipeLookups {

using SeatMap = QMap<QString, QString>; // seat key -> agent id
using RoomTeams = QMap<QString, QString>; // room id -> deployed team id

inline const QChar seatSeparator(0x1F);
inline QString seatKey(const QString &personaId, const QString &scopeId)
{
    return personaId + seatSeparator + scopeId;
}

std::optional<DeployedTeam> deployedTeam(const QString &roomId, const RoomTeams &teamByRoom,
                                         const QList<DeployedTeam> &deployed);
// The room seat when a room is given and its value is not blank, else the team-scope seat.
std::optional<QString> seatAgentId(const QString &recipeId, const std::optional<QString> &roomId,
                                   const QString &teamId, const SeatMap &seats);
// The agents seated for the team's members in the room (room seat, else team-scope seat), in
// member order; none when nothing is seated or the team records no members.
std::optional<QStringList> seatedMemberAgentIds(const DeployedTeam &team, const QString &roomId,
                                                const SeatMap &seats);
// The seated members when some member has a room seat, else the team's agents lead first.
QStringList seatedAgentIds(const DeployedTeam &team, const std::optional<QString> &roomId,
                           const SeatMap &seats);
// The lead persona's seat agent, else the team's lead agent trimmed.
std::optional<QString> seatedLeadAgentId(const DeployedTeam &team, const QString &roomId,
                                         const SeatMap &seats);
// The one room whose bound team seats the agent (canonically); none for none or two.
std::optional<QString> roomId(const QString &agentId, const RoomTeams &teamByRoom,
                              const QList<DeployedTeam> &deployed, const SeatMap &seats);
// The bound team's agents in the room, each canonical id once, in order.
QStringList seatedRoomAgentIds(const QString &roomId, const RoomTeams &teamByRoom,
                               const QList<DeployedTeam> &deployed, const SeatMap &seats);
// The canonical ids of the bound team's agents in the room.
QSet<QString> roomTeamAgentIdSet(const QString &roomId, const RoomTeams &teamByRoom,
                                 const QList<DeployedTeam> &deployed, const SeatMap &seats);
// Only the bindings whose team is deployed (ids compared exactly).
RoomTeams prunedRoomBindings(const RoomTeams &teamByRoom, const QList<DeployedTeam> &deployed);
// Deployed teams whose saved design no longer names the managed seat lose it.
QList<DeployedTeam> pruneManagedSeats(const QList<DeployedTeam> &deployed,
                                      const QList<SavedTeam> &saved);

} // namespace RecipeLookups
