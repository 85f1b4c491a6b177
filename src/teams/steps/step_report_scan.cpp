#include "step_report_scan.h"

#include <QRegularExpression>

namespace StepReportScan {

Result scan(const QList<Line> &lines, qint64 afterSeq, const std::optional<QString> &coordinator,
            int stepCount, bool unarmed)
{
    // The announcement the delivery texts ask for: "Step k/n", k within the list.
    static const QRegularExpression announced(
        QStringLiteral("\\bstep\\s+(\\d{1,3})\\s*/\\s*(\\d{1,3})\\b"),
        QRegularExpression::CaseInsensitiveOption);
    Result result;
    result.highWater = afterSeq;
    const bool reads = !unarmed && coordinator && !coordinator->isEmpty() && stepCount > 0;
    for (const Line &line : lines) {
        if (line.seq <= afterSeq)
            continue;
        result.highWater = std::max(result.highWater, line.seq);
        if (!reads || line.source.compare(*coordinator, Qt::CaseInsensitive) != 0)
            continue;
        const QRegularExpressionMatch match = announced.match(line.body);
        if (!match.hasMatch() || match.captured(2).toInt() != stepCount)
            continue;
        result.reports.append({match.captured(1).toInt(), line.source, line.at});
    }
    return result;
}

} // namespace StepReportScan
