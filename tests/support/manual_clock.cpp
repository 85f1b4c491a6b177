/*
 * Runs coroutine sleeps on a counter that only advance() moves. sleep() notes the request, and
 * Awaiter parks the coroutine in m_sleepers until advance() or a cancellation hands it to wake(),
 * which resumes it inside that call. Wall and suspend-aware time are the same counter plus
 * offsets, so shifting those wakes nobody.
 */
#include "manual_clock.h"

#include <QTimer>

#include <algorithm>

namespace TestSupport {

struct ManualClock::Sleeper
{
    Milliseconds deadline {0};
    quint64 order = 0;
    std::coroutine_handle<> handle;
    CancellationToken cancellation;
    int callbackId = 0;
    bool resumed = false;
    bool completed = false;
};

class ManualClock::Awaiter
{
public:
    Awaiter(ManualClock *clock, std::shared_ptr<Sleeper> sleeper)
        : m_clock(clock)
        , m_sleeper(std::move(sleeper))
    { }
    bool await_ready() const
    {
        // On a closing clock or a cancelled token the coroutine is not parked at all; `completed`
        // is still false, so sleep() gives false.
        return m_clock->m_closing || TallowinKit::isCancelled(m_sleeper->cancellation);
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_sleeper->handle = handle;
        m_clock->m_sleepers.append(m_sleeper);
        auto sleeper = m_sleeper;
        QPointer<ManualClock> clock = m_clock;
        if (sleeper->cancellation) {
            sleeper->callbackId = sleeper->cancellation->onCancel([clock, sleeper] {
                // Queued on the event loop, so that the coroutine is not resumed from inside the
                // cancelling call.
                QTimer::singleShot(0, clock, [clock, sleeper] {
                    if (clock)
                        clock->wake(sleeper, false);
                });
            });
        }
        if (m_clock->m_autoAdvance) {
            QTimer::singleShot(0, m_clock, [clock, sleeper] {
                // An advance or a cancellation may have resumed the sleeper before this queued
                // call runs.
                if (!clock || sleeper->resumed)
                    return;
                clock->advance(std::max(Milliseconds(0), sleeper->deadline - clock->m_elapsed));
            });
        }
    }
    bool await_resume() const { return m_sleeper->completed; }

private:
    ManualClock *m_clock;
    std::shared_ptr<Sleeper> m_sleeper;
};

ManualClock::ManualClock(QDateTime start)
    : m_wallStart(start.toUTC())
{ }

// Each sleeper still pending is resumed as cut short, so its coroutine runs to its end and
// frees its frame instead of leaking it; sleeps begun meanwhile end at once.
ManualClock::~ManualClock()
{
    m_closing = true;
    while (!m_sleepers.isEmpty())
        wake(m_sleepers.first(), false);
}

QDateTime ManualClock::now() const
{
    return m_wallStart.addMSecs((m_elapsed + m_wallOffset).count());
}

Milliseconds ManualClock::monotonicNow() const
{
    return m_elapsed;
}

Milliseconds ManualClock::suspendAwareNow() const
{
    return m_elapsed + m_suspended;
}

void ManualClock::suspend(Milliseconds duration)
{
    // Deadlines are counted in m_elapsed, which stays put: a sleeper with 5 s left still has 5 s
    // left afterwards.
    m_suspended += duration;
    m_wallOffset += duration;
}

QCoro::Task<bool> ManualClock::sleep(Milliseconds duration, CancellationToken cancellation)
{
    // The request is logged and signalled before the sleeper is parked, so a slot on the signal
    // finds it in sleepRequests() but not yet among the pending ones.
    m_requests.append(duration);
    Q_EMIT sleepRequested(duration);
    auto sleeper = std::make_shared<Sleeper>();
    // A negative duration counts as zero. Such a sleep is still parked, and even advance(0) wakes
    // it.
    sleeper->deadline = m_elapsed + std::max(Milliseconds(0), duration);
    sleeper->order = m_nextOrder++;
    sleeper->cancellation = std::move(cancellation);
    QPointer<ManualClock> self = this;
    const bool completed = co_await Awaiter(this, sleeper);
    co_return completed && (self != nullptr);
}

void ManualClock::wake(const std::shared_ptr<Sleeper> &sleeper, bool completed)
{
    // A cancellation and an advance can both reach one sleeper, and a coroutine handle must not be
    // resumed twice for one suspension.
    if (sleeper->resumed)
        return;
    sleeper->resumed = true;
    sleeper->completed = completed;
    m_sleepers.removeOne(sleeper);
    if (sleeper->cancellation && sleeper->callbackId)
        sleeper->cancellation->removeCallback(sleeper->callbackId);
    sleeper->handle.resume();
}

void ManualClock::advance(Milliseconds step)
{
    const Milliseconds target = m_elapsed + std::max(Milliseconds(0), step);
    for (;;) {
        // Sleepers resumed here may start new sleeps that also fall due before the target.
        std::shared_ptr<Sleeper> due;
        // The search starts over after each wake, as the list may have changed. With deadlines 30,
        // 10 and 30, advance(40) wakes the 10 first, then the two 30s in the order they were
        // requested.
        for (const auto &sleeper : std::as_const(m_sleepers)) {
            if (sleeper->deadline > target)
                continue;
            if (!due || sleeper->deadline < due->deadline
                || (sleeper->deadline == due->deadline && sleeper->order < due->order))
                due = sleeper;
        }
        if (!due)
            break;
        // Time stands at the deadline while the coroutine runs, so a loop that wakes at 10 and
        // sleeps 10 more is due at 20, still inside a step to 40.
        m_elapsed = std::max(m_elapsed, due->deadline);
        wake(due, true);
    }
    m_elapsed = target;
}

bool ManualClock::advanceToNextDeadline()
{
    const auto next = nextDeadlineIn();
    if (!next)
        return false;
    advance(*next);
    return true;
}

void ManualClock::setWallClock(const QDateTime &now)
{
    // The offset is the gap between the unshifted wall time and the wanted one: start 00:00, 10
    // minutes elapsed and a new time of 03:00 give 2 h 50 min. It replaces what suspends had added
    // to the wall clock, but not m_suspended.
    m_wallOffset = Milliseconds(m_wallStart.addMSecs(m_elapsed.count()).msecsTo(now.toUTC()));
}

int ManualClock::pendingSleepers() const
{
    return int(m_sleepers.size());
}

std::optional<Milliseconds> ManualClock::nextDeadlineIn() const
{
    std::optional<Milliseconds> next;
    for (const auto &sleeper : m_sleepers) {
        const auto in = sleeper->deadline - m_elapsed;
        if (!next || in < *next)
            next = in;
    }
    return next;
}

ClockPacer::ClockPacer(ManualClock &clock, Milliseconds step)
{
    m_timer.setInterval(5);
    // The clock is the connection's context object, so the connection ends with it. The default
    // step of 100 ms at every 5 ms runs about twenty times real speed.
    QObject::connect(&m_timer, &QTimer::timeout, &clock, [&clock, step] { clock.advance(step); });
    m_timer.start();
}

} // namespace TestSupport
