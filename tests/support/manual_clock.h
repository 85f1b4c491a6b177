#pragma once

#include "tallowin_kit/clock.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

namespace TestSupport {

using TallowinKit::CancellationToken;
using TallowinKit::Milliseconds;

// A clock and sleeper whose time only moves when a test says so. Sleepers whose deadline
// is reached are resumed at once, in deadline order, so loops with long periods run in
// milliseconds. With auto-advance on, every sleep jumps time to its own deadline. At its
// destruction every sleeper still pending is resumed as cut short.
class ManualClock final
    : public QObject
    , public TallowinKit::Clock
    , public TallowinKit::Sleeper
{
    Q_OBJECT
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override;
    Milliseconds monotonicNow() const override;
    // Runs with monotonic time, plus the time spent in suspends.
    Milliseconds suspendAwareNow() const override;
    QCoro::Task<bool> sleep(Milliseconds duration, CancellationToken cancellation = {}) override;

    // Moves time forward, resuming each sleeper whose deadline falls inside the step.
    void advance(Milliseconds step);
    // Moves time to the earliest pending deadline (if any) and resumes the sleepers due then.
    bool advanceToNextDeadline();
    // A suspend of `duration`: wall and suspend-aware time move, monotonic time and the sleepers
    // do not (their timers stood still), as on a computer that slept.
    void suspend(Milliseconds duration);
    // Sets the wall clock without moving monotonic time or waking anyone (a clock change).
    void setWallClock(const QDateTime &now);

    void setAutoAdvance(bool on) { m_autoAdvance = on; }

    int pendingSleepers() const;
    std::optional<Milliseconds> nextDeadlineIn() const;
    // Every duration passed to sleep(), in call order.
    const QList<Milliseconds> &sleepRequests() const { return m_requests; }
    void clearSleepRequests() { m_requests.clear(); }

Q_SIGNALS:
    void sleepRequested(TallowinKit::Milliseconds duration);

private:
    struct Sleeper;
    class Awaiter;
    void wake(const std::shared_ptr<Sleeper> &sleeper, bool completed);

    QDateTime m_wallStart;
    Milliseconds m_elapsed {0};
    Milliseconds m_wallOffset {0};
    Milliseconds m_suspended {0};
    QList<std::shared_ptr<Sleeper>> m_sleepers;
    QList<Milliseconds> m_requests;
    quint64 m_nextOrder = 0;
    bool m_autoAdvance = false;
    bool m_closing = false;
};

// Moves a manual clock on by `step` at every turn of a short real-time timer, from its
// construction and while started, so a whole program on that clock runs as on a fast clock while
// a test waits for it; a test takes time over by stopping the pacer and advancing the clock.
class ClockPacer final
{
public:
    explicit ClockPacer(ManualClock &clock, Milliseconds step = Milliseconds(100));
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};

} // namespace TestSupport
