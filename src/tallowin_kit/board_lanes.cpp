/*
 * Holds the lane table, the lookups on it, and the rules for dragging a card between lanes. A task
 * status goes through laneKey() to a lane key; two lane keys go through BoardTransition::verbs()
 * to the ordered operations of the move, and landingStatus() gives the status the card gets. The
 * tables are built on first use and stay unchanged, so the references and pointers handed out
 * remain valid while the program runs.
 */
#include "board_lanes.h"

#include "text_rules.h"

namespace TallowinKit {

namespace BoardLane {

const QList<Lane> &all()
{
    // Order matters: coreLanes() takes all but the last entry and failedLane() takes the last, so
    // "failed" must stay at the end. Statuses are written in lower case because laneKey()
    // lower-cases its input before comparing. Each landing status is also in its own lane's list,
    // so a moved card is filed in the lane it was dropped on.
    static const QList<Lane> lanes {
        {readyKey,
         QStringLiteral("To Do"),
         {QStringLiteral("ready")},
         QStringLiteral("Nothing to do"),
         QStringLiteral("ready"),
         Tint::Neutral,
         true},
        {progressKey,
         QStringLiteral("In Progress"),
         {QStringLiteral("claimed"), QStringLiteral("running")},
         QStringLiteral("Nothing in progress"),
         QStringLiteral("running"),
         Tint::Info,
         true},
        {blockedKey,
         QStringLiteral("Blocked"),
         {QStringLiteral("blocked")},
         QStringLiteral("Nothing blocked"),
         QStringLiteral("blocked"),
         Tint::Warning,
         false},
        {doneKey,
         QStringLiteral("Done"),
         {QStringLiteral("completed")},
         QStringLiteral("Nothing done yet"),
         QStringLiteral("completed"),
         Tint::Success,
         true},
        {failedKey,
         QStringLiteral("Failed"),
         {QStringLiteral("failed")},
         QStringLiteral("Nothing failed"),
         QStringLiteral("failed"),
         Tint::Danger,
         false},
    };
    return lanes;
}

const QList<Lane> &coreLanes()
{
    static const QList<Lane> lanes = all().first(all().size() - 1);
    return lanes;
}

const Lane &failedLane()
{
    return all().last();
}

const Lane *find(const QString &laneKey)
{
    for (const Lane &lane : all()) {
        if (lane.key == laneKey)
            return &lane;
    }
    return nullptr;
}

QString title(const QString &laneKey)
{
    const Lane *lane = find(laneKey);
    return lane ? lane->title : laneKey;
}

std::optional<QString> laneKey(const QString &status)
{
    // " Running" with a trailing tab becomes "running" and is filed under "progress". A blank
    // status has no lane.
    const QString normalized = TextRules::trimmedBlanks(status.toLower());
    if (normalized.isEmpty())
        return std::nullopt;
    for (const Lane &lane : all()) {
        if (lane.statuses.contains(normalized))
            return lane.key;
    }
    return std::nullopt;
}

QString emptyCopy(const QString &laneKey)
{
    const Lane *lane = find(laneKey);
    return lane ? lane->emptyText : QStringLiteral("Empty");
}

std::optional<QString> landingStatus(const QString &laneKey)
{
    const Lane *lane = find(laneKey);
    return lane ? std::optional(lane->landingStatus) : std::nullopt;
}

} // namespace BoardLane

namespace {
const QList<std::pair<BoardVerb, QString>> &verbWords()
{
    // One table serves both directions, so a new verb needs an entry here; without it rawValue()
    // gives an empty string and the reverse lookup finds nothing.
    static const QList<std::pair<BoardVerb, QString>> words {
        {BoardVerb::Claim, QStringLiteral("claim")},
        {BoardVerb::Start, QStringLiteral("start")},
        {BoardVerb::Block, QStringLiteral("block")},
        {BoardVerb::Unblock, QStringLiteral("unblock")},
        {BoardVerb::Complete, QStringLiteral("complete")},
        {BoardVerb::Release, QStringLiteral("release")},
        {BoardVerb::Reopen, QStringLiteral("reopen")},
    };
    return words;
}
} // namespace

QString rawValue(BoardVerb verb)
{
    for (const auto &[candidate, word] : verbWords()) {
        if (candidate == verb)
            return word;
    }
    return {};
}

std::optional<BoardVerb> boardVerbFromRawValue(const QString &raw)
{
    for (const auto &[verb, word] : verbWords()) {
        // The comparison is exact, so "Claim" is not accepted for "claim".
        if (word == raw)
            return verb;
    }
    return std::nullopt;
}

namespace BoardTransition {

std::optional<QList<BoardVerb>> verbs(const QString &from, const QString &to)
{
    using namespace BoardLane;
    // These refusals hold whatever the table below lists; a move added there into "failed" or out
    // of "done" would still be refused.
    if (from == to || to == failedKey || from == doneKey)
        return std::nullopt;
    struct Move
    {
        // References, so entries must name the lane key constants, which outlive the table; a
        // temporary string would dangle.
        const QString &from;
        const QString &to;
        QList<BoardVerb> verbs;
    };
    // The list order is the order of the operations: a card going from ready to progress is
    // claimed, then started. Pairs not listed, such as ready to done, are refused rather than
    // routed through another lane.
    static const QList<Move> moves {
        {readyKey, progressKey, {BoardVerb::Claim, BoardVerb::Start}},
        {progressKey, blockedKey, {BoardVerb::Block}},
        {progressKey, doneKey, {BoardVerb::Complete}},
        {progressKey, readyKey, {BoardVerb::Release}},
        {blockedKey, progressKey, {BoardVerb::Unblock}},
        {blockedKey, readyKey, {BoardVerb::Release}},
        {failedKey, readyKey, {BoardVerb::Reopen}},
    };
    for (const Move &move : moves) {
        if (from == move.from && to == move.to)
            return move.verbs;
    }
    return std::nullopt;
}

bool canDrop(const QString &from, const QString &to)
{
    return verbs(from, to).has_value();
}

bool needsAgent(const QString &from, const QString &to)
{
    const auto list = verbs(from, to);
    // Deriving this from the verbs keeps it in step with the table; a refused move needs no agent.
    return list && list->contains(BoardVerb::Claim);
}

} // namespace BoardTransition

} // namespace TallowinKit
