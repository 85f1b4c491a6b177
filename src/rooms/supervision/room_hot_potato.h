#pragma once

#include "discussion/discussion_agent.h"
#include "rooms/board/room_board_lanes.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// The selections over a room's board and cast that the hot-potato decisions, the lane rules and
// the blocked queue share. Pure.
namespace RoomHotPotato {

// One card as the decisions see it.
struct Card
{
    QString id; // the task object id
    QString title;
    std::optional<QString> updatedAt; // as the server wrote it
    std::optional<QString> lane; // set by `openCards` only
    std::optional<QString> blockerReason; // set by `openCards` only, for blocked cards

    bool operator==(const Card &) const = default;
};

// "ready", "progress" and "blocked".
const QSet<QString> &openLanes();

// A blocked card is stale this long after its last update.
inline constexpr qint64 staleBlockedSeconds = 7200;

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
// The To Do cards (of the first "ready" column), oldest first by the raw created time, then id.
// Held cards wait for the person, so no selection below offers them to anybody.
QList<Card> unstartedCards(const QList<RoomBoardColumn> &columns);
// The cards of every open lane, with their lane (and blocker reason when blocked), oldest first.
QList<Card> openCards(const QList<RoomBoardColumn> &columns);
// The cards of the first "blocked" column last updated two hours or more before `now`, longest
// blocked first; a card without a readable time is never stale.
QList<Card> staleBlockedCards(const QList<RoomBoardColumn> &columns, const QDateTime &now);
// Whether the first cast member with this canonical id has a server-hosted kind.
bool isServerHosted(const QString &coordinatorID, const QList<DiscussionAgent> &cast);

// Whether the first column of that lane has a card.
bool hasInProgress(const QList<RoomBoardColumn> &columns);
bool hasBlocked(const QList<RoomBoardColumn> &columns);
bool hasToDo(const QList<RoomBoardColumn> &columns);
// Whether any open lane has a card.
bool hasOpenWork(const QList<RoomBoardColumn> &columns);
// "lane:id" of every card, sorted and joined with "|": it changes exactly when a card is added,
// removed or moves to another lane.
QString boardSignature(const QList<RoomBoardColumn> &columns);

// The text on one line (split at line feeds, carriage returns and tabs, empty pieces dropped,
// joined with single spaces, trimmed of spaces and tabs); past `limit` user-perceived
// characters, its first `limit - 1` and "…".
QString clip(const QString &text, int limit);

} // namespace RoomHotPotato
