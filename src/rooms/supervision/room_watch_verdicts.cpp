/*
 * Turns a room's lanes, agents and times into the texts its watcher pulse shows, and into the
 * string keys its timed tasks restart on. The functions read only their arguments and keep nothing
 * between calls. The counts and names gathered by quietRoom feed watchVerdictText, and
 * verdictState wraps the resulting texts as a pulse state. The two activity tests share one
 * threshold and gate both verdictIsDue and pulseIsActive.
 */
#include "rooms/supervision/room_watch_verdicts.h"

#include "agents/agent_working_state.h"
#include "foundation/agent_id.h"
#include "rooms/supervision/room_hot_potato.h"
#include "tallowin_kit/board_lanes.h"

#include <algorithm>

namespace RoomWatchVerdicts {

namespace {

// Shared by activityIsRecent and activityIsStale so that the two meet without a gap: 29 s is
// recent, 30 s is stale.
constexpr qint64 quietSeconds = 30;

int firstLaneCount(const QList<RoomBoardColumn> &columns, const QString &key)
{
    const auto found
        = std::find_if(columns.cbegin(), columns.cend(),
                       [key](const RoomBoardColumn &column) { return column.key == key; });
    // A board without the lane counts as 0; when several lanes share the key, only the first is
    // counted.
    return found == columns.cend() ? 0 : int(found->tasks.size());
}

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The first agent of `agents` (that has a kind, when asked) whose canonical id is `id`.
const DiscussionAgent *agentWithID(const QList<DiscussionAgent> &agents, const QString &id,
                                   bool withKind)
{
    const auto found
        = std::find_if(agents.cbegin(), agents.cend(), [&](const DiscussionAgent &agent) {
              // Only the agent's side is canonicalised here, so `id` has to be canonical already
              // to match.
              return (!withKind || agent.kind) && canonicalAgentID(agent.agentId) == id;
          });
    // The pointer leads into the caller's list and is valid only while that list lives unchanged.
    return found == agents.cend() ? nullptr : &*found;
}

} // namespace

QuietRoom quietRoom(const QList<RoomBoardColumn> &columns, QStringList workingNames)
{
    return {.workingNames = std::move(workingNames),
            .unstarted = int(RoomHotPotato::unstartedCards(columns).size()),
            .blocked = firstLaneCount(columns, TallowinKit::BoardLane::blockedKey),
            .inProgress = firstLaneCount(columns, TallowinKit::BoardLane::progressKey)};
}

Verdict watchVerdictText(int count, Kind kind, const QuietRoom &quiet)
{
    using RoomPulse::cardsPhrase;
    // The three ask kinds return their own text. Quiet leaves the switch, and the first condition
    // below that holds decides: somebody working, then unstarted, blocked and in-progress cards.
    // With nobody working, nothing unstarted, 2 blocked and 3 in progress, the text is about the 2
    // blocked cards.
    switch (kind) {
    case Kind::AskedPickup:
        return {QStringLiteral("Nudged coordinator"),
                cardsPhrase(count, QStringLiteral("to pick up"))};
    case Kind::FlaggedBlocked:
        return {QStringLiteral("Flagged blocked"),
                cardsPhrase(count, QStringLiteral("parked too long"))};
    case Kind::NudgedStall:
        return {QStringLiteral("Nudged coordinator"),
                cardsPhrase(count, QStringLiteral("stalled"))
                    + QStringLiteral(" — nobody working")};
    case Kind::Quiet:
        break;
    }
    if (!quiet.workingNames.isEmpty()) {
        // Names the first agent and counts the others: A, B and C give "A +2 still working", A
        // alone "A still working".
        QString subtitle = quiet.workingNames.first();
        if (quiet.workingNames.size() > 1)
            subtitle += QStringLiteral(" +") + QString::number(quiet.workingNames.size() - 1);
        return {QStringLiteral("All quiet — still Ok"),
                subtitle + QStringLiteral(" still working")};
    }
    if (quiet.unstarted > 0)
        return {QStringLiteral("Waiting on pickup"),
                cardsPhrase(quiet.unstarted, QStringLiteral("still waiting"))};
    if (quiet.blocked > 0)
        return {QStringLiteral("Watching blocked"),
                cardsPhrase(quiet.blocked, QStringLiteral("parked"))};
    if (quiet.inProgress > 0)
        return {QStringLiteral("Watching in progress"),
                cardsPhrase(quiet.inProgress, QStringLiteral("still open"))};
    return {QStringLiteral("All quiet"), QStringLiteral("nothing waiting")};
}

QStringList stallNames(const QStringList &agentIDs, const QList<DiscussionAgent> &cast,
                       const QList<DiscussionAgent> &roster)
{
    QStringList names;
    for (const QString &id : agentIDs) {
        // The cast's name wins over the roster's for the same id. In the roster an entry with a
        // kind is preferred, so an earlier entry without one is used only when no other matches.
        const DiscussionAgent *agent = agentWithID(cast, id, false);
        if (!agent)
            agent = agentWithID(roster, id, true);
        if (!agent)
            agent = agentWithID(roster, id, false);
        if (agent)
            names.append(agent->displayName);
    }
    return names;
}

QStringList workingNames(const QList<DiscussionAgent> &cast, const AgentWorkingState &working,
                         const QDateTime &now)
{
    QStringList names;
    for (const DiscussionAgent &agent : cast) {
        const QString id = canonicalAgentID(agent.agentId);
        // An id that is empty once canonicalised names no agent to look up.
        if (id.isEmpty())
            continue;
        // An agent the registry counts as working but no longer observes is left out; both
        // questions use the same `now`.
        if (working.isWorking(id, now) && !working.isUnobserved(id, now))
            names.append(agent.displayName);
    }
    return names;
}

int openCardCount(const QList<RoomBoardColumn> &columns)
{
    int open = 0;
    for (const RoomBoardColumn &column : columns) {
        // Goes by key alone, so lanes with an unfamiliar key count as open and lanes sharing a key
        // add up, unlike in firstLaneCount.
        if (column.key != TallowinKit::BoardLane::doneKey)
            open += int(column.tasks.size());
    }
    return open;
}

bool activityIsRecent(const std::optional<QDateTime> &lastActivity, const QDateTime &now)
{
    // With no recorded activity the room counts as recent, which keeps verdictIsDue false. A time
    // later than `now` gives negative seconds and is recent too.
    return !lastActivity || lastActivity->secsTo(now) < quietSeconds;
}

bool activityIsStale(const std::optional<QDateTime> &lastActivity, const QDateTime &now)
{
    // The exact opposite of activityIsRecent, the case without a recorded time included; change
    // both together.
    return lastActivity && lastActivity->secsTo(now) >= quietSeconds;
}

bool verdictIsDue(const std::optional<QDateTime> &lastActivity, const QDateTime &now, bool hasStall,
                  bool boardLoaded, int openCards)
{
    if (activityIsRecent(lastActivity, now))
        return false;
    return hasStall || (boardLoaded && openCards > 0);
}

bool pulseIsActive(const std::optional<QDateTime> &lastActivity, const QDateTime &now,
                   bool hasStall, bool boardLoaded, int openCards)
{
    const bool stale = activityIsStale(lastActivity, now);
    // A stall needs no loaded board and no open cards. The result equals that of verdictIsDue for
    // the same arguments.
    if (hasStall)
        return stale;
    return stale && boardLoaded && openCards > 0;
}

RoomPulse::State watchingState(const std::optional<RoomStall> &stall, int openCards)
{
    // A stall takes precedence, and the open card count is then not shown.
    if (stall)
        return RoomPulse::followUpState(stall->waitingOn, stall->attempts, stall->cap,
                                        stall->walled);
    return {RoomPulse::Phase::Watching, QStringLiteral("Watching the room"),
            RoomPulse::cardsPhrase(openCards, QStringLiteral("still open"))};
}

RoomPulse::State checkingState()
{
    return {RoomPulse::Phase::Checking, QStringLiteral("Checking the room…"),
            QStringLiteral("reading the board")};
}

RoomPulse::State hiddenState()
{
    return {};
}

RoomPulse::State verdictState(const Verdict &verdict)
{
    return {RoomPulse::Phase::Verdict, verdict.title,
            verdict.subtitle + QStringLiteral(" · just now")};
}

QString watchMemoryKey(const QString &roomID, const std::optional<QString> &selectedBoardID)
{
    // Room "r1" without a child board gives "r1|": the separator stays. RoomWatch::Input describes
    // its memoryKey in this same form, so the two have to agree.
    return roomID + QLatin1Char('|') + selectedBoardID.value_or(QString());
}

QString watchCadenceKey(const QString &memoryKey, const QList<RoomBoardColumn> &columns)
{
    // Memory key "r1|" with the answers true, true and false gives "r1||true|true|false". Cards
    // can come and go without changing the key as long as the three answers stay the same.
    return memoryKey + QLatin1Char('|') + flag(RoomHotPotato::hasToDo(columns)) + QLatin1Char('|')
        + flag(RoomHotPotato::hasOpenWork(columns)) + QLatin1Char('|')
        + flag(RoomHotPotato::hasBlocked(columns));
}

bool cadenceRuns(const QList<RoomBoardColumn> &columns)
{
    // Asks the same three questions as watchCadenceKey; a condition added to one belongs in the
    // other, or the key would not change when this answer does.
    return RoomHotPotato::hasToDo(columns) || RoomHotPotato::hasOpenWork(columns)
        || RoomHotPotato::hasBlocked(columns);
}

bool hasTimedLaneRules(const QList<RoomBoardRules::RoomRule> &rules)
{
    using RoomBoardRules::RuleMoment;
    // One enabled timed rule is enough; disabled ones are passed over, and an empty list gives
    // false.
    return std::any_of(rules.cbegin(), rules.cend(), [](const RoomBoardRules::RoomRule &rule) {
        return rule.enabled
            && (rule.moment == RuleMoment::OnLaneStale || rule.moment == RuleMoment::OnLaneEmpty);
    });
}

QString rulesKey(const QString &scope, bool timed)
{
    // Has just two values per scope, so swapping one timed rule for another leaves the key as it
    // was.
    return scope + QLatin1Char('|') + flag(timed);
}

QString boardKey(const QString &scope, const QList<RoomBoardColumn> &columns)
{
    // Cards a and b in "ready" and c in "done" give the scope, U+001F, then
    // "ready:a|ready:b|done:c|". An empty lane adds nothing, and edits to a card's other fields do
    // not show.
    QString key = scope + QChar(0x1F);
    for (const RoomBoardColumn &column : columns) {
        for (const RoomBoardTask &task : column.tasks)
            key += column.key + QLatin1Char(':') + task.taskObjectId() + QLatin1Char('|');
    }
    return key;
}

} // namespace RoomWatchVerdicts
