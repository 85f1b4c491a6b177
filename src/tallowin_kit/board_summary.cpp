/*
 * Turns a board's cards and counts into short status text and numbers, keeping nothing between
 * calls. For the chip, verdict() picks which case applies and verdictState() words it, with
 * waitingSubtitle() listing what waits on the person. BoardRollup counts cards per lane and
 * compares two boards by card id. BoardSteps reads a step number from each card, tallies open and
 * done cards per step, derives the current step from those tallies and words it as a line.
 */
#include "board_summary.h"

#include <QRegularExpression>

namespace TallowinKit {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// "1 card moved", "0 cards open".
QString cardCount(qint64 count, const QString &suffix)
{
    return QString::number(count) + QStringLiteral(" card")
        + (count == 1 ? QString() : QStringLiteral("s")) + u' ' + suffix;
}

} // namespace

namespace BoardPulse {

State resting(qint64 openCards)
{
    return {Phase::Watching, QStringLiteral("Watching the room"),
            cardCount(openCards, QStringLiteral("still open"))};
}

State checkingState()
{
    return {Phase::Checking, QStringLiteral("Checking the board\u2026"),
            QStringLiteral("reading the lanes")};
}

// The order of the checks is the priority: anything waiting on the person outranks movement, and
// an empty board is looked at only when nothing moved. With moved 2 and approvals 1 the result is
// WaitingOnYou; with nothing waiting, moved 0 and open 3 it is Stuck with count 3.
Verdict verdict(qint64 moved, qint64 decisions, qint64 approvals, qint64 atYourMac, qint64 open,
                qint64)
{
    if (decisions + approvals + atYourMac > 0)
        return Verdict::waitingOnYou(decisions, approvals, atYourMac, 0);
    if (moved > 0)
        return Verdict::moving(moved);
    if (open == 0)
        return Verdict::allDone();
    return Verdict::stuck(open);
}

State verdictState(const Verdict &verdict)
{
    const QString justNow = separator + QStringLiteral("just now");
    switch (verdict.kind) {
    case Verdict::Kind::WaitingOnYou:
        return {Phase::Verdict, QStringLiteral("Waiting on you"),
                waitingSubtitle(verdict.decisions, verdict.approvals, verdict.atYourMac,
                                verdict.needsHuman)};
    case Verdict::Kind::Moving:
        return {Phase::Verdict, QStringLiteral("Board is moving"),
                cardCount(verdict.count, QStringLiteral("moved")) + justNow};
    case Verdict::Kind::Stuck:
        return {Phase::Verdict, QStringLiteral("Nothing moving"),
                cardCount(verdict.count, QStringLiteral("open")) + justNow};
    // Leaves the switch for the return below it, so the function returns a state whatever value
    // kind holds.
    case Verdict::Kind::AllDone:
        break;
    }
    return {Phase::Verdict, QStringLiteral("All done"),
            QStringLiteral("every card delivered") + justNow};
}

// Parts keep a fixed order and a count of zero or less adds none: 2 decisions, 1 approval and
// nothing else gives "2 decisions · 1 approval".
QString waitingSubtitle(qint64 decisions, qint64 approvals, qint64 atYourMac, qint64 needsHuman)
{
    QStringList parts;
    if (needsHuman == 1)
        parts << QStringLiteral("1 needs a human");
    else if (needsHuman > 1)
        parts << QString::number(needsHuman) + QStringLiteral(" need a human");
    if (decisions > 0)
        parts << QString::number(decisions) + QStringLiteral(" decision")
                + (decisions == 1 ? QString() : QStringLiteral("s"));
    if (approvals > 0)
        parts << QString::number(approvals) + QStringLiteral(" approval")
                + (approvals == 1 ? QString() : QStringLiteral("s"));
    if (atYourMac > 0)
        parts << QString::number(atYourMac) + QStringLiteral(" at your computer");
    return parts.isEmpty() ? QStringLiteral("tap to see") : parts.join(separator);
}

// Each count is raised to at least 0 before adding, so a negative one cannot hide another: 3, -1,
// 0 and 2 give 5.
qint64 attentionCount(qint64 pendingApprovals, qint64 pendingDecisions, qint64 atYourMacNotices,
                      qint64 needsHuman)
{
    return std::max<qint64>(pendingApprovals, 0) + std::max<qint64>(pendingDecisions, 0)
        + std::max<qint64>(atYourMacNotices, 0) + std::max<qint64>(needsHuman, 0);
}

bool armed(bool quiet, bool boardLoaded, qint64 openCards)
{
    return quiet && boardLoaded && openCards > 0;
}

bool isQuiet(const std::optional<QDateTime> &lastActivityAt, const QDateTime &now,
             Milliseconds window)
{
    // With no activity on record there is nothing to measure from, so the board does not count as
    // quiet.
    if (!lastActivityAt)
        return false;
    // The bound is inclusive: with a 30 second window, exactly 30000 ms is quiet. An activity time
    // later than now gives a negative span, which stays below any positive window.
    return Milliseconds(lastActivityAt->msecsTo(now)) >= window;
}

} // namespace BoardPulse

const QStringList &BoardRollup::liveLaneKeys()
{
    static const QStringList keys {BoardLane::readyKey, BoardLane::progressKey,
                                   BoardLane::blockedKey, BoardLane::failedKey};
    return keys;
}

BoardRollup BoardRollup::make(const QList<BoardLaneColumn> &columns)
{
    BoardRollup rollup;
    for (const BoardLaneColumn &column : columns) {
        // Skipping empty columns keeps zero entries out of counts, which would otherwise make two
        // equal boards compare as different.
        if (column.cards.isEmpty())
            continue;
        const qint64 count = column.cards.size();
        // Adding rather than assigning lets two columns with the same key share one entry.
        rollup.counts[column.key] += count;
        rollup.total += count;
        if (column.key == BoardLane::doneKey)
            rollup.done += count;
    }
    rollup.open = rollup.total - rollup.done;
    return rollup;
}

QHash<QString, QString> BoardRollup::cardLanes(const QList<BoardLaneColumn> &columns)
{
    QHash<QString, QString> lanes;
    for (const BoardLaneColumn &column : columns) {
        for (const BoardCard &card : column.cards)
            lanes.insert(card.taskObjectID, column.key);
    }
    return lanes;
}

// Compares the boards in two passes over id-to-lane maps. If A changes lane, B disappears and C
// appears, the first pass counts A and C, the second counts B, and the result is 3.
qint64 BoardRollup::moved(const QList<BoardLaneColumn> &from, const QList<BoardLaneColumn> &to)
{
    const auto a = cardLanes(from);
    const auto b = cardLanes(to);
    qint64 count = 0;
    for (auto it = b.constBegin(); it != b.constEnd(); ++it) {
        const auto before = a.constFind(it.key());
        if (before == a.constEnd() || *before != it.value())
            ++count;
    }
    // A card present on both boards was settled in the first pass, so this one adds only those
    // that vanished and counts none twice.
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        if (!b.contains(it.key()))
            ++count;
    }
    return count;
}

namespace BoardSteps {

namespace {

QList<Card> stepCards(const QList<BoardCard> &cards, qint64 count)
{
    QList<Card> result;
    result.reserve(cards.size());
    // Whether a card is done comes from its own status, not from the column it sits in.
    for (const BoardCard &card : cards)
        result.append({step(card.step, card.title, count),
                       BoardLane::laneKey(card.status) == BoardLane::doneKey});
    return result;
}

} // namespace

std::optional<qint64> step(const std::optional<qint64> &stamp, const QString &title, qint64 count)
{
    if (count < 1)
        return std::nullopt;
    // A stamp outside 1 to count is not an error; it falls through to the title.
    if (stamp && *stamp >= 1 && *stamp <= count)
        return stamp;
    // The word boundary rejects longer numbers instead of cutting them: "step 1234" does not match
    // as 123. Spaces are optional, so "Step3" and "step 3: tests" both read as 3.
    static const QRegularExpression pattern(QStringLiteral("^\\s*step\\s*(\\d{1,3})\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    QString digits;
    // The word before the number has no digits, so collecting digits over the whole match yields
    // just the number.
    for (const QChar c : match.captured(0)) {
        if (c.isDigit())
            digits.append(QChar(u'0' + c.digitValue()));
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok || value < 1 || value > count)
        return std::nullopt;
    return value;
}

// Cards without a step in 1 to count are dropped, so the keys of both maps stay in that range.
Tallies tallies(const QList<Card> &cards, qint64 count)
{
    Tallies result;
    for (const Card &card : cards) {
        if (!card.step || *card.step < 1 || *card.step > count)
            continue;
        (card.done ? result.done : result.open)[*card.step] += 1;
    }
    return result;
}

// Finds the first step that is not finished. With count 3, step 1 done and step 2 open gives 2;
// all three done gives 4, the count + 1 that callers read as finished.
std::optional<qint64> currentStep(qint64 count, const QMap<qint64, qint64> &open,
                                  const QMap<qint64, qint64> &done)
{
    if (count < 1)
        return std::nullopt;
    const auto cardsOn = [&](qint64 j) { return open.value(j, 0) + done.value(j, 0); };
    bool any = false;
    for (qint64 j = 1; j <= count && !any; ++j)
        any = cardsOn(j) > 0;
    // Without this check, a board whose cards name no step would report step 1.
    if (!any)
        return std::nullopt;
    for (qint64 j = 1; j <= count; ++j) {
        // A step without cards counts as unfinished, so done cards on steps 1 and 3 with none on 2
        // give step 2.
        if (cardsOn(j) == 0 || open.value(j, 0) > 0)
            return j;
    }
    return count + 1;
}

std::optional<qint64> position(const QList<BoardCard> &cards, qint64 count)
{
    if (count < 1)
        return std::nullopt;
    const Tallies counted = tallies(stepCards(cards, count), count);
    return currentStep(count, counted.open, counted.done);
}

std::optional<QString> line(const QList<BoardCard> &cards, const std::optional<qint64> &count)
{
    // Without a usable count the total is inferred from the cards by the other overload.
    if (!count || *count < 1)
        return line(cards);
    const auto current = position(cards, *count);
    if (!current)
        return std::nullopt;
    if (*current > *count)
        return QStringLiteral("All %1 steps done").arg(*count);
    return QStringLiteral("Step %1 of %2").arg(*current).arg(*count);
}

// Uses the highest step found on any card as the total. Cards on step 1 (done) and step 4 (open)
// give highest 4 and current 2, since step 2 has no cards.
std::optional<Progress> position(const QList<BoardCard> &cards)
{
    // 999 is the largest number the three-digit title pattern can read, so this limit drops no
    // title; a stamp above it is ignored in favour of the title.
    const QList<Card> read = stepCards(cards, 999);
    qint64 highest = 0;
    for (const Card &card : read)
        highest = std::max(highest, card.step.value_or(0));
    if (highest < 1)
        return std::nullopt;
    const Tallies counted = tallies(read, highest);
    const auto current = currentStep(highest, counted.open, counted.done);
    if (!current)
        return std::nullopt;
    return Progress {*current, highest};
}

std::optional<QString> line(const QList<BoardCard> &cards)
{
    const auto progress = position(cards);
    if (!progress)
        return std::nullopt;
    // Says "seen" because the total is only the highest step found so far, not a declared count.
    if (progress->current > progress->known)
        return QStringLiteral("All %1 seen steps done").arg(progress->known);
    return QStringLiteral("Step %1 \u00B7 %2 seen").arg(progress->current).arg(progress->known);
}

} // namespace BoardSteps

} // namespace TallowinKit
