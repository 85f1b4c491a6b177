#pragma once

#include "discussion/decision_asks.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The cards of a room that sit in the blocked lane waiting on an answer from the person: the
// decision request the conversation asks for each, the two answers (let it continue, or send it
// back to To Do) and the message that tells the card's agent to carry on. Pure computation.
namespace RoomBlockedQueue {

enum class Action { unblock, release };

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

// The answer an option of a card's request stands for; none for any other option.
std::optional<Action> action(const QString &optionId);
// The request of one card: "card:<id>:<updatedAt>", so a card blocked again gets a new one.
ParsedDecisionRequest ask(const BlockedCard &card);
// One request per card whose id is not excluded, in the cards' order.
QList<ParsedDecisionRequest> asks(const QList<BlockedCard> &cards, const QSet<QString> &excluded);
// "I unblocked “<title>” (<id>) — carry on with it, and say here if it is still stuck."
QString unblockMessage(const BlockedCard &card);

} // namespace RoomBlockedQueue

// The text on one line (runs of line breaks and tabs become one space, trimmed of spaces); a
// text longer than `limit` keeps its first `limit - 1` characters and ends in "…".
QString clippedLine(const QString &text, int limit);
