#pragma once

#include "discussion/discussion_agent.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/board/room_board_rules.h"
#include "rooms/supervision/room_pulse.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AgentWorkingState;

// What an open room's watcher pulse reads of the room, and the keys its timed tasks restart on.
// Pure reads of values the room hands in.
namespace RoomWatchVerdicts {

// The outcome kinds of one watch pass.
enum class Kind : int {
    AskedPickup = 0,
    FlaggedBlocked = 1,
    NudgedStall = 2,
    Quiet = 3,
};

// One watch pass: what it did and about how many cards.
struct Outcome
{
    Kind kind = Kind::Quiet;
    int count = 0;

    bool operator==(const Outcome &) const = default;
};

struct Verdict
{
    QString title;
    QString subtitle;

    bool operator==(const Verdict &) const = default;
};

// What a quiet pass is told about the room.
struct QuietRoom
{
    QStringList workingNames; // display names of the cast agents working now, in cast order
    int unstarted = 0; // cards of the "ready" lane
    int blocked = 0; // cards of the first "blocked" lane
    int inProgress = 0; // cards of the first "progress" lane
};

// The lane counts a quiet pass reads, with the working agents given.
QuietRoom quietRoom(const QList<RoomBoardColumn> &columns, QStringList workingNames);

// The verdict's texts; a quiet pass ignores the count.
Verdict watchVerdictText(int count, Kind kind, const QuietRoom &quiet);

// The dispatch monitor's stall of a room with its agents named.
struct RoomStall
{
    QStringList waitingOn;
    int attempts = 0;
    int cap = 0;
    QStringList walled;

    bool operator==(const RoomStall &) const = default;
};

// The names of a stall's agent ids, in order; an id that names nobody of the cast or the roster
// is left out.
QStringList stallNames(const QStringList &agentIDs, const QList<DiscussionAgent> &cast,
                       const QList<DiscussionAgent> &roster);

// The cast agents working at `now` that the registry still sees, by display name.
QStringList workingNames(const QList<DiscussionAgent> &cast, const AgentWorkingState &working,
                         const QDateTime &now);

// Cards in every lane but "done".
int openCardCount(const QList<RoomBoardColumn> &columns);

// The room's conversation moved within the last 30 s, or never.
bool activityIsRecent(const std::optional<QDateTime> &lastActivity, const QDateTime &now);
// At least 30 s since the room's conversation last moved; never without a recorded move.
bool activityIsStale(const std::optional<QDateTime> &lastActivity, const QDateTime &now);

// A verdict is worth showing: the room is not recently active and it has a stall, or a loaded
// board with open cards.
bool verdictIsDue(const std::optional<QDateTime> &lastActivity, const QDateTime &now, bool hasStall,
                  bool boardLoaded, int openCards);

// Whether the pulse loop has something to show.
bool pulseIsActive(const std::optional<QDateTime> &lastActivity, const QDateTime &now,
                   bool hasStall, bool boardLoaded, int openCards);

// The pulse while the room is watched: the stall's follow-up state, else "Watching the room".
RoomPulse::State watchingState(const std::optional<RoomStall> &stall, int openCards);
RoomPulse::State checkingState();
RoomPulse::State hiddenState();
// The verdict's pulse, its subtitle marked " · just now".
RoomPulse::State verdictState(const Verdict &verdict);

// The key of the watch's memory of one board: the room, "|", and the child board shown.
QString watchMemoryKey(const QString &roomID, const std::optional<QString> &selectedBoardID);
// The memory key with whether To Do, any open lane and Blocked hold cards.
QString watchCadenceKey(const QString &memoryKey, const QList<RoomBoardColumn> &columns);
// Any of the three lane flags of the cadence key holds.
bool cadenceRuns(const QList<RoomBoardColumn> &columns);

// An enabled rule that waits on time ("onLaneStale", "onLaneEmpty").
bool hasTimedLaneRules(const QList<RoomBoardRules::RoomRule> &rules);
QString rulesKey(const QString &scope, bool timed);

// The scope, U+001F, then "lane:card|" for every card of every lane in order: it changes when a
// card is added, removed, moved or reordered, and when the scope changes.
QString boardKey(const QString &scope, const QList<RoomBoardColumn> &columns);

} // namespace RoomWatchVerdicts
