/*
 * Turns chat lines and board cards into step numbers and works out how a run moves. Chat goes
 * through scan, which filters lines by cursor and reporter and leaves the text to reportedStep;
 * each resulting report is then weighed against the current progress by applyingReport. Cards take
 * a separate path: cardStep gives a card its step, ledger counts cards per step, and pointedStep
 * reads the counts. Steps count from 1, and a current step of stepCount + 1 stands for a finished
 * run.
 */
#include "step_report_scan.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A numeral piece in ASCII digits; none for any other numerals or an overflowing one.
std::optional<int> asciiNumber(QStringView piece)
{
    // Nine digits at most keep the value at or below 999999999, which fits an int, so the loop
    // below needs no overflow check.
    if (piece.isEmpty() || piece.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

namespace StepReportScan {

Result scan(const QList<Line> &lines, qint64 afterSeq, const std::optional<QString> &reporter,
            int stepCount, bool skipReports)
{
    QList<Line> fresh;
    for (const Line &line : lines)
        if (line.seq > afterSeq)
            fresh.append(line);
    // The cursor is worked out before the early return, so skipped lines count as read and are not
    // reported by a later scan.
    Result result;
    result.cursor = afterSeq;
    for (const Line &line : std::as_const(fresh))
        result.cursor = std::max(result.cursor, line.seq);
    if (fresh.isEmpty() || skipReports || !reporter)
        return result;
    // Progress moves forward only, so reports must come out in seq order whatever order the lines
    // arrived in. The stable sort keeps lines with equal seq as given.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const Line &a, const Line &b) { return a.seq < b.seq; });
    const QString wanted = reporter->toLower();
    for (const Line &line : std::as_const(fresh)) {
        if (line.source.toLower() != wanted || !line.body)
            continue;
        if (const std::optional<int> step = reportedStep(*line.body, stepCount))
            result.reports.append({*step, line.source, line.at});
    }
    return result;
}

std::optional<int> reportedStep(const QString &text, int stepCount)
{
    // With Unicode properties \d also matches non-ASCII numerals. Such an announcement is
    // therefore still the first match, and is refused below instead of being passed over for a
    // later one in the text.
    static const QRegularExpression announced(
        QStringLiteral("\\b(?:step|phase)\\s+(\\d{1,3})\\s*/\\s*(\\d{1,3})\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (stepCount < 1)
        return std::nullopt;
    const QRegularExpressionMatch match = announced.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Every numeral run of the match, those that read as ASCII numbers.
    QList<int> numbers;
    const QString matched = match.captured(0);
    qsizetype start = -1;
    // Runs one index past the end so that a numeral closing the match is also collected. In "Step
    // 3/5" the 5 is added at i == size, giving 3 and 5.
    for (qsizetype i = 0; i <= matched.size(); ++i) {
        const bool numeral = i < matched.size() && matched.at(i).isDigit();
        if (numeral && start < 0)
            start = i;
        if (!numeral && start >= 0) {
            if (const std::optional<int> n
                = asciiNumber(QStringView(matched).mid(start, i - start)))
                numbers.append(*n);
            start = -1;
        }
    }
    // A numeral that asciiNumber refused leaves fewer than two entries. With stepCount 5, "3/5"
    // gives 3, while "3/4", "0/5" and "6/5" give none.
    if (numbers.size() != 2 || numbers[1] != stepCount || numbers[0] < 1 || numbers[0] > stepCount)
        return std::nullopt;
    return numbers[0];
}

} // namespace StepReportScan

WorkflowStepProgress applyingReport(const WorkflowStepProgress &progress,
                                    const StepReportScan::Report &report, int stepCount,
                                    const QDateTime &now)
{
    const QDateTime time = report.at.value_or(now);
    if (progress.runStartedAt && time < *progress.runStartedAt)
        return progress; // a report of an earlier run
    const auto by = WorkflowStepProgress::Source::reported(report.by);
    // The finished run can be followed by a new one only on a report of step 1 strictly later than
    // the last change. Without a recorded change time nothing restarts, so an old "Step 1" line
    // read again has no effect.
    if (progress.current > stepCount && report.step == 1) {
        if (!progress.at || !(time > *progress.at))
            return progress;
        return progress.nextRun(by, time);
    }
    // With 5 steps and current 3, a report of 4 is taken, and 3 or 2 changes nothing. Since 5 is
    // the highest step accepted, a report can't finish the run.
    if (report.step < 1 || report.step > stepCount || report.step <= progress.current)
        return progress;
    WorkflowStepProgress next = progress;
    next.current = report.step;
    next.source = by;
    next.at = time;
    return next;
}

namespace WorkflowStepCards {

std::optional<int> cardStep(const std::optional<int> &metadataStep, const QString &title,
                            int stepCount)
{
    static const QRegularExpression stamped(QStringLiteral("^\\s*step\\s*(\\d{1,3})\\b"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    if (stepCount < 1)
        return std::nullopt;
    // Metadata outside the range is not an error; the title is tried next.
    if (metadataStep && *metadataStep >= 1 && *metadataStep <= stepCount)
        return metadataStep;
    // The title must begin with the stamp, and a word boundary must follow the number: "Step3:
    // Design" gives 3, "Step 3rd try" gives none.
    const QRegularExpressionMatch match = stamped.match(title);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<int> step = asciiNumber(match.capturedView(1));
    if (!step || *step < 1 || *step > stepCount)
        return std::nullopt;
    return step;
}

Ledger ledger(const QList<Card> &cards, int stepCount, const std::optional<QDateTime> &since)
{
    Ledger counted;
    for (const Card &card : cards) {
        // A card without a creation time is counted even when `since` is set.
        if (since && card.createdAt && *card.createdAt < *since)
            continue;
        if (!card.step || *card.step < 1 || *card.step > stepCount)
            continue;
        // Indexing creates a missing entry at 0 before the increment, so an entry exists only for
        // a step that has a card. pointedStep relies on that.
        ++(card.done ? counted.done : counted.open)[*card.step];
    }
    return counted;
}

std::optional<int> pointedStep(int stepCount, const Ledger &ledger)
{
    if (stepCount < 1)
        return std::nullopt;
    bool anyCard = false;
    // Looks at steps 1 to stepCount alone, so entries outside that range can't make an empty board
    // look used.
    for (int step = 1; step <= stepCount; ++step)
        anyCard = anyCard || ledger.open.contains(step) || ledger.done.contains(step);
    if (!anyCard)
        return std::nullopt;
    for (int step = 1; step <= stepCount; ++step) {
        // A step without cards stops the walk as well. With 3 steps, done cards on 1 and an open
        // card on 3, the result is 2.
        if (ledger.open.value(step) > 0 || !ledger.done.contains(step))
            return step;
    }
    return stepCount + 1;
}

} // namespace WorkflowStepCards
