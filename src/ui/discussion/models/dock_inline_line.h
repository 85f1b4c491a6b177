#pragma once

#include <QList>
#include <QString>

#include <optional>

// An agent's one-line work status: its state, the task it is on and the workflow step.
namespace DockInlineLine {

enum class Kind { State, Separator, Task, Step };

struct Run
{
    QString text;
    Kind kind = Kind::State;
    bool operator==(const Run &) const = default;
};

// The state (even empty), then "▸ task" and the step, each after a separator when present.
QList<Run> runs(const QString &state, const std::optional<QString> &task,
                const std::optional<QString> &step);

// Where the line's text goes in a row of `offered` width beside a trailing view.
struct Layout
{
    double spacing = 0;
    double available = 0;
    double textWidth = 0;

    bool operator==(const Layout &) const = default;
};

Layout layout(double offered, double lineWidth, double trailingWidth);
// Cut lines fade over their last 14 %; up to 1 wider than the room is not cut.
bool fades(double lineWidth, double containerWidth);
inline constexpr double fadeStart = 0.86;
inline constexpr int lineHeight = 16;

} // namespace DockInlineLine
