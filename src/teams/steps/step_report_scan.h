#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Reads which step of a Steps list a room has reached from its coordinator's chat lines
// ("Step 3/5: Review"). Pure.
namespace StepReportScan {

// One chat line of the conversation.
struct Line
{
    qint64 seq = 0;
    QString source;
    QString body;
    std::optional<QDateTime> at;
};

// A step the coordinator said the room entered.
struct Report
{
    int step = 0;
    QString by;
    std::optional<QDateTime> at;
    bool operator==(const Report &) const = default;
};

struct Result
{
    QList<Report> reports;
    // The highest seq among the lines newer than the one given, else that one.
    qint64 highWater = 0;
};

// The reports in the coordinator's lines newer than `afterSeq` (its id compared without case),
// in line order; none when unarmed, without a coordinator or without steps, though the high
// water still moves.
Result scan(const QList<Line> &lines, qint64 afterSeq, const std::optional<QString> &coordinator,
            int stepCount, bool unarmed);

} // namespace StepReportScan
