#include "clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <mutex>
#include <vector>

#include <time.h>

namespace TallowinKit {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

Milliseconds SystemClock::monotonicNow() const
{
    static const QElapsedTimer origin = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return Milliseconds(origin.elapsed());
}

Milliseconds SystemClock::suspendAwareNow() const
{
    timespec reading {};
    if (clock_gettime(CLOCK_BOOTTIME, &reading) != 0)
        return monotonicNow();
    return Milliseconds(qint64(reading.tv_sec) * 1000 + reading.tv_nsec / 1000000);
}

namespace {

// The shared state of one sleep; it outlives the awaiter, so a late timer or cancel callback
// finds it resumed.
struct SleepState
{
    std::coroutine_handle<> handle;
    CancellationToken cancellation;
    QTimer *timer = nullptr;
    int callbackId = 0;
    bool resumed = false;
    bool completed = false;
};

} // namespace

struct SystemClock::PendingSleeps
{
    std::mutex mutex;
    std::vector<std::shared_ptr<SleepState>> sleeps;
    bool closing = false; // the clock is going: a new sleep ends at once

    void add(const std::shared_ptr<SleepState> &state)
    {
        const std::lock_guard lock(mutex);
        sleeps.push_back(state);
    }
    void remove(const std::shared_ptr<SleepState> &state)
    {
        const std::lock_guard lock(mutex);
        std::erase(sleeps, state);
    }
};

namespace {

// Resumes the awaiting coroutine once: when the timer fires, when the token is cancelled, or
// when the clock goes after the token was cancelled.
class TimerSleep
{
public:
    TimerSleep(Milliseconds duration, CancellationToken cancellation,
               std::shared_ptr<SystemClock::PendingSleeps> pending)
        : m_duration(duration)
        , m_state(std::make_shared<SleepState>())
        , m_pending(std::move(pending))
    {
        m_state->cancellation = std::move(cancellation);
    }

    bool await_ready() const
    {
        const std::lock_guard lock(m_pending->mutex);
        return m_pending->closing || isCancelled(m_state->cancellation);
    }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto state = m_state;
        // Weak: a sleep never keeps its clock's list alive.
        std::weak_ptr<SystemClock::PendingSleeps> pending = m_pending;
        state->handle = handle;
        state->timer = new QTimer;
        state->timer->setSingleShot(true);
        state->timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(state->timer, &QTimer::timeout, state->timer,
                         [state, pending] { finish(state, pending, true, false); });
        if (state->cancellation) {
            state->callbackId = state->cancellation->onCancel([state, pending] {
                // Resume from the event loop, not from inside cancel().
                QTimer::singleShot(0, state->timer,
                                   [state, pending] { finish(state, pending, false, false); });
            });
        }
        m_pending->add(state);
        state->timer->start(int(std::max<Milliseconds::rep>(0, m_duration.count())));
    }

    bool await_resume() const { return m_state->completed; }

    // Resumes the sleep at most once. `fromOutside`: not from the timer's own signal, so the
    // timer may go at once (no event loop may run again to delete it later).
    static void finish(const std::shared_ptr<SleepState> &state,
                       const std::weak_ptr<SystemClock::PendingSleeps> &pending, bool completed,
                       bool fromOutside)
    {
        if (state->resumed)
            return;
        state->resumed = true;
        state->completed = completed;
        state->timer->stop();
        if (fromOutside)
            delete state->timer;
        else
            state->timer->deleteLater();
        state->timer = nullptr;
        if (state->cancellation && state->callbackId)
            state->cancellation->removeCallback(state->callbackId);
        if (const auto list = pending.lock())
            list->remove(state);
        state->handle.resume();
    }

private:
    Milliseconds m_duration;
    std::shared_ptr<SleepState> m_state;
    std::shared_ptr<SystemClock::PendingSleeps> m_pending;
};

} // namespace

SystemClock::SystemClock()
    : m_pending(std::make_shared<PendingSleeps>())
{ }

SystemClock::~SystemClock()
{
    std::vector<std::shared_ptr<SleepState>> cancelled;
    {
        const std::lock_guard lock(m_pending->mutex);
        m_pending->closing = true;
        for (const std::shared_ptr<SleepState> &state : m_pending->sleeps)
            if (isCancelled(state->cancellation))
                cancelled.push_back(state);
    }
    // Only the cancelled ones: their loops were told to end and look at the token when they
    // wake. A sleep nobody cancelled keeps its timer, for a loop that may still need its owner.
    for (const std::shared_ptr<SleepState> &state : cancelled)
        TimerSleep::finish(state, m_pending, false, true);
}

QCoro::Task<bool> SystemClock::sleep(Milliseconds duration, CancellationToken cancellation)
{
    TimerSleep sleep(duration, std::move(cancellation), m_pending);
    co_return co_await sleep;
}

} // namespace TallowinKit
