#pragma once

#include "rooms/board/room_board_lanes.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct DiscussionAgent;

// Which cards of an open room's board just reached "done". Pure.
namespace RoomCompletions {

// The most completions a room shows at once.
inline constexpr int limit = 3;

// What the room remembers between two looks at its done lane.
struct Tracking
{
    std::optional<QString> scopeID; // the board the done set belongs to
    std::optional<QSet<QString>> seenDoneIDs; // none until that board was first looked at
    bool operator==(const Tracking &) const = default;
};

struct Look
{
    Tracking tracking;
    // The cards new in the done lane, newest first by creation, at most `limit`.
    QList<RoomTaskCompletion> completions;
};

// One look at the board of `scopeID`: a board seen for the first time announces nothing, so
// cards already done when a room opens never count as new.
Look look(const Tracking &tracking, const QString &scopeID, const QList<RoomBoardColumn> &columns,
          const QList<DiscussionAgent> &roster);

// The new completions before the shown ones, at most `limit`.
QList<RoomTaskCompletion> merged(const QList<RoomTaskCompletion> &added,
                                 const QList<RoomTaskCompletion> &shown);

} // namespace RoomCompletions
