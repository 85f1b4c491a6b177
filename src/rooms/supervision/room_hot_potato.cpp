/*
 * Picks cards and agents out of a room's board columns and cast for the decisions about asking the
 * coordinator. The card selections leave out held tasks, sort the rest and reduce them to Card
 * values, while the yes-or-no checks and the signature count held tasks as well. Agents are
 * matched by canonical id. Apart from the constant lane set, nothing is remembered between calls.
 */
#include "rooms/supervision/room_hot_potato.h"

#include "agents/adapters/agent_client_texts.h"
#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "rooms/board/room_board_rule_evaluation.h"
#include "tallowin_kit/board_lanes.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/text_rules.h"

#include <algorithm>

namespace RoomHotPotato {

namespace {

// The pointer leads into the caller's list, so it is valid only while that list lives unchanged.
// It is null when no column has the key, and a later column with the same key is ignored.
const RoomBoardColumn *firstColumn(const QList<RoomBoardColumn> &columns, const QString &key)
{
    const auto found
        = std::find_if(columns.cbegin(), columns.cend(),
                       [key](const RoomBoardColumn &column) { return column.key == key; });
    return found == columns.cend() ? nullptr : &*found;
}

// Held tasks count here, so hasToDo can be true while unstartedCards returns nothing.
bool hasCardIn(const QList<RoomBoardColumn> &columns, const QString &key)
{
    const RoomBoardColumn *column = firstColumn(columns, key);
    return column && !column->tasks.isEmpty();
}

Card cardOf(const RoomBoardTask &task)
{
    return {task.taskObjectId(), task.title(), task.updatedAt(), std::nullopt, std::nullopt};
}

// The id settles equal created times, so the order does not depend on how the board lists its
// tasks.
bool createdBefore(const RoomBoardTask &a, const RoomBoardTask &b)
{
    if (a.createdAt() != b.createdAt())
        return a.createdAt() < b.createdAt();
    return a.taskObjectId() < b.taskObjectId();
}

} // namespace

const QSet<QString> &openLanes()
{
    static const QSet<QString> lanes {TallowinKit::BoardLane::readyKey,
                                      TallowinKit::BoardLane::progressKey,
                                      TallowinKit::BoardLane::blockedKey};
    return lanes;
}

QList<Card> unstartedCards(const QList<RoomBoardColumn> &columns)
{
    QList<RoomBoardTask> tasks;
    if (const RoomBoardColumn *ready = firstColumn(columns, TallowinKit::BoardLane::readyKey)) {
        for (const RoomBoardTask &task : ready->tasks) {
            if (!task.held())
                tasks.append(task);
        }
    }
    std::stable_sort(tasks.begin(), tasks.end(), createdBefore);
    QList<Card> cards;
    for (const RoomBoardTask &task : tasks)
        cards.append(cardOf(task));
    return cards;
}

QList<Card> openCards(const QList<RoomBoardColumn> &columns)
{
    // Each task is paired with its lane before sorting, because the sort mixes the columns and the
    // lane could not be told afterwards. Unlike unstartedCards, this takes every column with an
    // open key, not just the first of each.
    QList<std::pair<RoomBoardTask, QString>> open;
    for (const RoomBoardColumn &column : columns) {
        if (!openLanes().contains(column.key))
            continue;
        for (const RoomBoardTask &task : column.tasks) {
            if (!task.held())
                open.append({task, column.key});
        }
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const auto &a, const auto &b) { return createdBefore(a.first, b.first); });
    QList<Card> cards;
    for (const auto &[task, lane] : open) {
        Card card = cardOf(task);
        card.lane = lane;
        if (lane == TallowinKit::BoardLane::blockedKey)
            card.blockerReason = task.blockerReason();
        cards.append(card);
    }
    return cards;
}

QList<Card> staleBlockedCards(const QList<RoomBoardColumn> &columns, const QDateTime &now)
{
    QList<std::pair<QDateTime, Card>> stale;
    if (const RoomBoardColumn *blocked = firstColumn(columns, TallowinKit::BoardLane::blockedKey)) {
        for (const RoomBoardTask &task : blocked->tasks) {
            if (task.held() || !task.updatedAt())
                continue;
            const std::optional<QDateTime> at
                = AgentClientText::parseFlexibleDate(*task.updatedAt());
            // Exactly 7200 seconds counts as stale: a card updated at 10:00:00 qualifies from
            // 12:00:00 on. An update time later than now gives a negative number and never
            // qualifies.
            if (at && at->secsTo(now) >= staleBlockedSeconds)
                stale.append({*at, cardOf(task)});
        }
    }
    // Sorts by the parsed moment rather than the server's text, so differently written times still
    // compare correctly. The id breaks ties, which std::sort would otherwise leave in an
    // unspecified order.
    std::sort(stale.begin(), stale.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.id < b.second.id;
    });
    QList<Card> cards;
    for (const auto &entry : stale)
        cards.append(entry.second);
    return cards;
}

// The caller must pass a canonical id, since only the cast member's side is converted here. The
// first match decides, and an id nobody in the cast has gives false.
bool isServerHosted(const QString &coordinatorID, const QList<DiscussionAgent> &cast)
{
    for (const DiscussionAgent &member : cast) {
        if (canonicalAgentID(member.agentId) == coordinatorID)
            return TallowinKit::CoordinationContract::isServerHostedKind(member.kind);
    }
    return false;
}

bool hasInProgress(const QList<RoomBoardColumn> &columns)
{
    return hasCardIn(columns, TallowinKit::BoardLane::progressKey);
}

bool hasBlocked(const QList<RoomBoardColumn> &columns)
{
    return hasCardIn(columns, TallowinKit::BoardLane::blockedKey);
}

bool hasToDo(const QList<RoomBoardColumn> &columns)
{
    return hasCardIn(columns, TallowinKit::BoardLane::readyKey);
}

bool hasOpenWork(const QList<RoomBoardColumn> &columns)
{
    return std::any_of(columns.cbegin(), columns.cend(), [](const RoomBoardColumn &column) {
        return openLanes().contains(column.key) && !column.tasks.isEmpty();
    });
}

QString boardSignature(const QList<RoomBoardColumn> &columns)
{
    QStringList entries;
    for (const RoomBoardColumn &column : columns) {
        for (const RoomBoardTask &task : column.tasks)
            entries.append(column.key + QLatin1Char(':') + task.taskObjectId());
    }
    // Sorting makes the text independent of column and card order: card a in "ready" and card b in
    // "progress" give "progress:b|ready:a" either way. A board without cards gives an empty text.
    std::sort(entries.begin(), entries.end());
    return entries.join(QLatin1Char('|'));
}

QList<Free> freeAgents(const QList<RoomBoardColumn> &columns, const QList<DiscussionAgent> &cast,
                       const QSet<QString> &workingAgentIDs, const QSet<QString> &restingAgentIDs)
{
    QSet<QString> busy;
    if (const RoomBoardColumn *progress
        = firstColumn(columns, TallowinKit::BoardLane::progressKey)) {
        // Held tasks are not skipped here, so a claimant stays busy even when the card is held.
        for (const RoomBoardTask &task : progress->tasks) {
            if (task.agentID())
                busy.insert(canonicalAgentID(*task.agentID()));
        }
    }
    QList<Free> free;
    QSet<QString> taken;
    for (const DiscussionAgent &member : cast) {
        if (!member.kind || member.effectiveStatus != QLatin1String("online"))
            continue;
        const QString id = canonicalAgentID(member.agentId);
        if (busy.contains(id) || workingAgentIDs.contains(id) || restingAgentIDs.contains(id)
            || taken.contains(id))
            continue;
        // An id is marked only after its member passes the other tests, so an offline entry does
        // not shut out a later online entry with the same canonical id.
        taken.insert(id);
        free.append({id, member.displayName});
    }
    return free;
}

std::optional<std::pair<QString, QString>>
coordinatorSeat(const std::optional<QString> &coordinatorID, const QList<DiscussionAgent> &cast)
{
    // An absent id and a blank one both become empty text here, so one test covers them.
    const QString trimmed = coordinatorID ? coordinatorID->trimmed() : QString();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString id = canonicalAgentID(trimmed);
    for (const DiscussionAgent &member : cast) {
        if (canonicalAgentID(member.agentId) == id)
            return std::pair(id, member.displayName);
    }
    return std::nullopt;
}

QString clip(const QString &text, int limit)
{
    // Flattening comes first, so the limit is measured on the text that will be shown and not on
    // line breaks or padding that disappear.
    const QString flat = trimSpacesAndTabs(RoomBoardRules::oneLine(text));
    if (TallowinKit::TextRules::graphemeCount(flat) <= limit)
        return flat;
    // The ellipsis takes one place of the limit: "abcdefgh" with limit 5 becomes "abcd…". The qMax
    // keeps the prefix length from going negative when the limit is zero or less.
    return TallowinKit::TextRules::graphemePrefix(flat, qMax(limit - 1, 0)) + QStringLiteral("…");
}

} // namespace RoomHotPotato
