/*
 * Builds the coloured pieces of a status line and works out how wide its text may be beside a
 * trailing view; each result depends on the arguments alone.
 */
#include "dock_inline_line.h"

#include <algorithm>

namespace DockInlineLine {

QList<Run> runs(const QString &state, const std::optional<QString> &task,
                const std::optional<QString> &step)
{
    static const QString separator = QStringLiteral("  \u00B7  ");
    QList<Run> out {{state, Kind::State}};
    if (task && !task->isEmpty()) {
        out.append({separator, Kind::Separator});
        out.append({QStringLiteral("\u25B8 ") + *task, Kind::Task});
    }
    if (step && !step->isEmpty()) {
        out.append({separator, Kind::Separator});
        out.append({*step, Kind::Step});
    }
    return out;
}

Layout layout(double offered, double lineWidth, double trailingWidth)
{
    Layout out;
    out.spacing = trailingWidth > 0 ? 4 : 0;
    out.available = std::max(0.0, offered - trailingWidth - out.spacing);
    // A line width of 0 or less takes all the room. With 200 offered and a trailing 40, spacing is
    // 4 and 156 is available: a line of 120 gets 120, one of 300 gets 156.
    out.textWidth = std::min(out.available, lineWidth > 0 ? lineWidth : out.available);
    return out;
}

bool fades(double lineWidth, double containerWidth)
{
    return lineWidth > containerWidth + 1;
}

} // namespace DockInlineLine
