#pragma once

#include "coordination/ports/workflow_steps.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Reads which step of a Steps list a scope has reached from its coordinator's chat lines
// ("Step 3/5: Review", "Phase 3 / 5"). Pure; the caller keeps the cursor and applies the reports.
namespace StepReportScan {

// One chat line of the conversation.
struct Line
{
    qint64 seq = 0;
    QString source;
    std::optional<QString> body;
    std::optional<QDateTime> at;
    bool operator==(const Line &) const = default;
};

// A step the coordinator said the scope entered, 1 … n.
struct Report
{
    int step = 0;
    QString by; // the line's source, case kept
    std::optional<QDateTime> at;
    bool operator==(const Report &) const = default;
};

struct Result
{
    QList<Report> reports;
    // The highest seq among the lines after the cursor, else the cursor.
    qint64 cursor = 0;
};

// The reports in the reporter's lines after `afterSeq` (its id compared lower-cased), in seq
// order; none when `skipReports` or without a reporter, though the cursor still moves.
Result scan(const QList<Line> &lines, qint64 afterSeq, const std::optional<QString> &reporter,
            int stepCount, bool skipReports);

// The step the message's first "step k/n" or "phase k/n" announces, when n is the list's step
// count and k within it; numbers read as ASCII digits only.
std::optional<int> reportedStep(const QString &text, int stepCount);

} // namespace StepReportScan

// The progress after a report, with `now` for one without a time: forward only, up to the last
// step, never for an earlier run; step 1 after a finished run (and later than its last change)
// starts the next run. The same value when the report does not count.
WorkflowStepProgress applyingReport(const WorkflowStepProgress &progress,
                                    const StepReportScan::Report &report, int stepCount,
                                    const QDateTime &now);

// What a board's step cards say of a run: the step each card serves, the open and done cards
// per step, and the step they point at. Pure.
namespace WorkflowStepCards {

struct Card
{
    std::optional<int> step;
    bool done = false;
    std::optional<QDateTime> createdAt;
    bool operator==(const Card &) const = default;
};

// Step -> count; a step without cards has no entry.
struct Ledger
{
    QMap<int, int> open;
    QMap<int, int> done;
    bool operator==(const Ledger &) const = default;
};

// The card's "step" metadata when within 1 … n, else the step its title starts with ("Step 3 ·
// Design"), else none.
std::optional<int> cardStep(const std::optional<int> &metadataStep, const QString &title,
                            int stepCount);
// The cards of steps 1 … n, leaving out those created before `since`.
Ledger ledger(const QList<Card> &cards, int stepCount, const std::optional<QDateTime> &since);
// The first step without cards or with an open one; n + 1 once every step has only done cards;
// none when no step has a card.
std::optional<int> pointedStep(int stepCount, const Ledger &ledger);

} // namespace WorkflowStepCards
