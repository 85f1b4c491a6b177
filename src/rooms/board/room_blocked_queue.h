#pragma once

#include "discussion/decision_asks.h"
#include "rooms/board/room_board_lanes.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The cards of a room that sit in the blocked lane waiting on an answer from the person: which
// and in what order, a one-line summary, the decision request the conversation asks for each,
// the two answers (let it continue, or send it back to To Do) and the message that tells the
// card's agent to carry on. Pure computation.
namespace RoomBlockedQueue {

enum class Action { Unblock, Release };

struct BlockedCard
{
    QString id;
    QString title;
    // Trimmed; never empty.
    QString reason;
    std::optional<QString> agentID;
    // The server's text of the card's update time.
    std::optional<QString> updatedAt;

    bool operator==(const BlockedCard &) const = default;
};

inline const QString unblockOptionId = QStringLiteral("__unblock");
inline const QString releaseOptionId = QStringLiteral("__release");

// The cards of the first "blocked" column whose trimmed reason is not empty: those with an
// update time first, oldest update (as text) first, then by id.
QList<BlockedCard> cards(const QList<RoomBoardColumn> &columns);
void sort(QList<BlockedCard> &cards);
// "2 cards blocked on an answer · oldest 5 minutes ago" (the age when some update time reads);
// none for no card.
std::optional<QString> summary(const QList<BlockedCard> &cards, const QDateTime &now);

// The answer an option of a card's request stands for; none for any other option.
std::optional<Action> action(const QString &optionId);
// The request of one card: "card:<id>:<updatedAt>", so a card blocked again gets a new one.
ParsedDecisionRequest ask(const BlockedCard &card);
// One request per card whose id is not excluded, in the cards' order.
QList<ParsedDecisionRequest> asks(const QList<BlockedCard> &cards, const QSet<QString> &excluded);
// "I unblocked “<title>” (<id>) — carry on with it, and say here if it is still stuck."
QString unblockMessage(const BlockedCard &card);

} // namespace RoomBlockedQueue
