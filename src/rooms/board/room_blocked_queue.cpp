/*
 * Turns the blocked lane of a board into questions for the person and turns the chosen answer back
 * into an action. Cards picked and ordered by cards feed summary and asks; ask offers two options
 * whose ids action later reads, so those ids must stay the same on both sides. No state is kept
 * between calls: the result depends on the arguments alone.
 */
#include "room_blocked_queue.h"

#include "agents/adapters/agent_client_texts.h"
#include "foundation/text_trimming.h"
#include "rooms/board/room_board_rule_evaluation.h"
#include "rooms/supervision/room_hot_potato.h"
#include "tallowin_kit/board_lanes.h"
#include "tallowin_kit/coordination_contract.h"

#include <algorithm>

namespace Contract = TallowinKit::CoordinationContract;

namespace {

DecisionOption blockedCardOption(const QString &id, const QString &label, const QString &detail)
{
    DecisionOption option;
    option.id = id;
    option.label = label;
    option.detail = detail;
    return option;
}

} // namespace

namespace RoomBlockedQueue {

// A board without a blocked column gives an empty list. A blocked card with no reason, or one of
// spaces only, is left out, as there would be nothing to put to the person.
QList<BlockedCard> cards(const QList<RoomBoardColumn> &columns)
{
    QList<BlockedCard> blocked;
    const auto column
        = std::find_if(columns.cbegin(), columns.cend(), [](const RoomBoardColumn &candidate) {
              return candidate.key == TallowinKit::BoardLane::blockedKey;
          });
    if (column == columns.cend())
        return blocked;
    for (const RoomBoardTask &task : column->tasks) {
        const QString reason = task.blockerReason().value_or(QString()).trimmed();
        if (!reason.isEmpty())
            blocked.append(
                {task.taskObjectId(), task.title(), reason, task.agentID(), task.updatedAt()});
    }
    sort(blocked);
    return blocked;
}

void sort(QList<BlockedCard> &cards)
{
    std::sort(cards.begin(), cards.end(), [](const BlockedCard &a, const BlockedCard &b) {
        // Settles the mixed case first, so that below either both cards have a time or neither
        // does.
        if (a.updatedAt.has_value() != b.updatedAt.has_value())
            return a.updatedAt.has_value();
        // Compares the stored texts without parsing them, so the order follows time only while
        // they share one format and time zone.
        if (a.updatedAt && *a.updatedAt != *b.updatedAt)
            return *a.updatedAt < *b.updatedAt;
        // std::sort does not keep the order of equal elements; the id makes cards with the same
        // time come out alike on each call.
        return a.id < b.id;
    });
}

std::optional<QString> summary(const QList<BlockedCard> &cards, const QDateTime &now)
{
    if (cards.isEmpty())
        return std::nullopt;
    const QString count = cards.size() == 1
        ? QStringLiteral("1 card blocked on an answer")
        : QString::number(cards.size()) + QStringLiteral(" cards blocked on an answer");
    // Looks at every card instead of taking the first, because the list is ordered by text and a
    // time may fail to parse. Such a card still counts in the total but has no say in the age.
    std::optional<QDateTime> oldest;
    for (const BlockedCard &card : cards) {
        const auto date
            = card.updatedAt ? AgentClientText::parseFlexibleDate(*card.updatedAt) : std::nullopt;
        if (date && (!oldest || *date < *oldest))
            oldest = date;
    }
    if (!oldest)
        return count;
    return count + QStringLiteral(" · oldest ") + AgentClientText::relativeAgeText(*oldest, now);
}

std::optional<Action> action(const QString &optionId)
{
    if (optionId == unblockOptionId)
        return Action::Unblock;
    if (optionId == releaseOptionId)
        return Action::Release;
    return std::nullopt;
}

ParsedDecisionRequest ask(const BlockedCard &card)
{
    ParsedDecisionRequest request;
    // A card without an update time gets an id ending in the colon, which stays the same if it is
    // blocked again.
    request.requestId
        = Contract::cardKeyPrefix + card.id + u':' + card.updatedAt.value_or(QString());
    request.question = QStringLiteral("“") + RoomHotPotato::clip(card.title, 80)
        + QStringLiteral("” is blocked — ") + RoomHotPotato::clip(card.reason, 240);
    request.options
        = {blockedCardOption(
               unblockOptionId, QStringLiteral("Let it continue"),
               QStringLiteral("Moves it back to In Progress and tells its agent to carry on.")),
           blockedCardOption(
               releaseOptionId, QStringLiteral("Back to To Do"),
               QStringLiteral("Frees the card so the coordinator can hand it to someone."))};
    // A card with no agent still gets a request, with an empty agent id.
    request.agentId = card.agentID.value_or(QString());
    request.to = Contract::humanRole;
    request.taskId = card.id;
    request.needs = QStringLiteral("decision");
    return request;
}

QList<ParsedDecisionRequest> asks(const QList<BlockedCard> &cards, const QSet<QString> &excluded)
{
    QList<ParsedDecisionRequest> requests;
    for (const BlockedCard &card : cards) {
        // Exclusion goes by card id, not request id, so an excluded card stays out even when a new
        // update time gives it a new request.
        if (!excluded.contains(card.id))
            requests.append(ask(card));
    }
    return requests;
}

// The title is put on one line and trimmed so it sits inside the quotes; the id tells apart cards
// with the same title.
QString unblockMessage(const BlockedCard &card)
{
    return QStringLiteral("I unblocked “") + trimSpacesAndTabs(RoomBoardRules::oneLine(card.title))
        + QStringLiteral("” (") + card.id
        + QStringLiteral(") — carry on with it, and say here if it is still stuck.");
}

} // namespace RoomBlockedQueue
