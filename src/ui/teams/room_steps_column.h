#pragma once

#include "ui/teams/room_steps_strips.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QScrollArea;
class QVBoxLayout;
class TWClampedText;
class TWText;

namespace TallowinKit {
class Clock;
} // namespace TallowinKit

// The column's texts, pure: "Run 2 · " before the counter and status line from run 2 on.
QString stepsRunPrefix(int run);
// "1 of 4", "Run 2 · 3 of 4", "Done" once past the last step.
QString stepsCounterText(const WorkflowStepProgress &progress, int count);
// Whole seconds from `at` to `now`: "just now" below a minute (and for the future), then
// minutes, hours and days, never a date.
QString stepsAgeText(const QDateTime &at, const QDateTime &now);
// Who moved the run last and how long ago, or that it is not started or all done.
QString stepsStatusLine(const WorkflowStepProgress &progress, int count,
                        const std::function<std::optional<QString>(const QString &)> &reporterName,
                        const QDateTime &now);

class StepsColumnBody;

// The rail the room board shows beside its lanes while it follows a Steps list: the list's steps
// (finished ones folded), the current one with its "Done" button, the open cards per step and
// who moved the run last. It only reports the person's choices through the steps' callbacks and
// draws what it is given; ages are read from the clock when it is given new steps. Compact, it
// is a strip of numbered badges that opens the full column in a popover.
class RoomStepsColumn final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int railWidth = 208;
    static constexpr int compactRailWidth = 34;

    using ReporterName = std::function<std::optional<QString>(const QString &agentId)>;

    RoomStepsColumn(const RoomBoardSteps &steps, ReporterName reporterName,
                    const TallowinKit::Clock &clock, QWidget *parent = nullptr);
    ~RoomStepsColumn() override;

    void setSteps(const RoomBoardSteps &steps);

    bool doneExpanded() const;
    bool railExpanded() const { return m_popover && m_popover->isVisible(); }
    // The compact strip's popover while it is open.
    QFrame *popover() const { return railExpanded() ? m_popover.data() : nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openPopover();

    RoomBoardSteps m_steps;
    ReporterName m_reporterName;
    const TallowinKit::Clock &m_clock;
    StepsColumnBody *m_body = nullptr;
    QAbstractButton *m_strip = nullptr;
    QPointer<QFrame> m_popover;
    StepsColumnBody *m_popoverBody = nullptr;
};

// The program's Steps column for every room board.
class RoomStepsColumns final : public RoomStepsStrips
{
public:
    explicit RoomStepsColumns(const TallowinKit::Clock &clock)
        : m_clock(clock)
    { }

    QWidget *makeColumn(const RoomBoardSteps &steps,
                        std::function<std::optional<QString>(const QString &)> reporterName,
                        QWidget *parent) override;

private:
    const TallowinKit::Clock &m_clock;
};
