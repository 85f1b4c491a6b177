#pragma once

#include "discussion/discussion_agent.h"
#include "rooms/board/room_board_lanes.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// The selections over a room's board and cast that the hot-potato decisions, the lane rules and
// the blocked queue share. Pure.
namespace RoomHotPotato {

// An agent that can take a card now.
struct Free
{
    QString agentID; // canonical
    QString displayName;

    bool operator==(const Free &) const = default;
};

// The cast members, in cast order and each canonical id once, that have a kind, are "online"
// and are neither the claimant of an In Progress card (of the first "progress" column), nor
// working, nor resting. The coordinator is not left out.
QList<Free> freeAgents(const QList<RoomBoardColumn> &columns, const QList<DiscussionAgent> &cast,
                       const QSet<QString> &workingAgentIDs, const QSet<QString> &restingAgentIDs);
// The coordinator's seat: the canonical id (of the id trimmed of white space and line breaks)
// and the display name of the first cast member with that canonical id; none for an absent or
// blank id or nobody matching.
std::optional<std::pair<QString, QString>>
coordinatorSeat(const std::optional<QString> &coordinatorID, const QList<DiscussionAgent> &cast);
// The text on one line (split at line feeds, carriage returns and tabs, empty pieces dropped,
// joined with single spaces, trimmed of spaces and tabs); past `limit` user-perceived
// characters, its first `limit - 1` and "…".
QString clip(const QString &text, int limit);

} // namespace RoomHotPotato
