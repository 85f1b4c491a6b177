/*
 * Works out who belongs to the open room from the team's seats, the agents on its cards and its
 * coordinator. members() joins the three, cast() widens an empty result to the workspace's
 * participants when no team is deployed, and the id lists are drawn from those two. The sources
 * are held by reference and must outlive this reading.
 */
#include "ui/rooms/interior/models/room_cast_reading.h"

#include "realtime/ports/room_coordinator_overrides.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_cast.h"
#include "teams/recipe_store.h"
#include "teams/room_team_choices.h"

namespace {

QStringList castReadingIDsOf(const QList<DiscussionAgent> &agents)
{
    QStringList ids;
    for (const DiscussionAgent &agent : agents)
        ids.append(agent.agentId);
    return ids;
}

} // namespace

RoomCastReading::RoomCastReading(Sources sources, RoomBoardReading board, QString roomID,
                                 std::optional<QString> coordinatorID)
    : m_sources(sources)
    , m_board(std::move(board))
    , m_roomID(std::move(roomID))
    , m_coordinatorID(std::move(coordinatorID))
{ }

std::optional<DeployedTeam> RoomCastReading::deployedTeam() const
{
    return m_sources.recipes.deployedTeam(m_roomID);
}

QList<DiscussionAgent> RoomCastReading::members() const
{
    QStringList ids = m_sources.recipes.orderedActiveAgentIds(m_roomID);
    // The rollup takes in the child boards too, where progress() would count only the shown board,
    // so members do not come and go as the user switches boards. Seat ids stand before card agents
    // in the list.
    ids += m_board.rollup().agentIDs;
    return roomCastMembers(ids, coordinatorID(), m_sources.roster.agents());
}

std::optional<QString> RoomCastReading::coordinatorID() const
{
    return firstNonBlank(m_sources.overrides.coordinator(m_roomID), m_coordinatorID);
}

std::optional<QString> RoomCastReading::coordinatorLine() const
{
    // Checked first, because until the overrides are known coordinatorID() could give the
    // workspace's coordinator for a room that has its own.
    if (!m_sources.overrides.isResolved())
        return std::nullopt;
    const std::optional<QString> name
        = WorkspaceRosterStore::displayName(coordinatorID(), m_sources.roster.agents());
    // An id the roster has no name for, or a blank name, reads the same as having no coordinator.
    if (!name || name->trimmed().isEmpty())
        return QStringLiteral("No one takes this room\u2019s messages yet");
    return QStringLiteral("%1 takes this room\u2019s messages").arg(*name);
}

QList<DiscussionAgent> RoomCastReading::cast() const
{
    const QList<DiscussionAgent> own = members();
    // Both must be missing. A room with a deployed team but no members gets an empty cast, not the
    // whole workspace.
    if (own.isEmpty() && !deployedTeam())
        return m_sources.roster.participants();
    return own;
}

QStringList RoomCastReading::memberAgentIDs() const
{
    return castReadingIDsOf(members());
}

QStringList RoomCastReading::castAgentIDs() const
{
    return castReadingIDsOf(cast());
}

std::optional<QString> RoomCastReading::teamName(const std::optional<QString> &teamID) const
{
    if (!teamID)
        return std::nullopt;
    // Looks through all the team choices, not just the room's deployed team, so other teams can be
    // named too.
    for (const RoomTeamChoice &team : roomTeamChoices(m_sources.recipes)) {
        if (team.id == *teamID)
            return team.name;
    }
    return std::nullopt;
}

QString RoomCastReading::currentTeamName() const
{
    const std::optional<DeployedTeam> team = deployedTeam();
    return team ? team->name : wholeWorkspace;
}
