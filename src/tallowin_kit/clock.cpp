#include "clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <coroutine>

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

// Resumes the awaiting coroutine once: when the timer fires or the token is cancelled.
// The shared state outlives the awaiter, so a late timer or cancel callback finds it resumed.
class TimerSleep
{
public:
    TimerSleep(Milliseconds duration, CancellationToken cancellation)
        : m_duration(duration)
        , m_state(std::make_shared<State>())
    {
        m_state->cancellation = std::move(cancellation);
    }

    bool await_ready() const { return isCancelled(m_state->cancellation); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto state = m_state;
        state->handle = handle;
        state->timer = new QTimer;
        state->timer->setSingleShot(true);
        state->timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(state->timer, &QTimer::timeout, state->timer,
                         [state] { finish(state, true); });
        if (state->cancellation) {
            state->callbackId = state->cancellation->onCancel([state] {
                // Resume from the event loop, not from inside cancel().
                QTimer::singleShot(0, state->timer, [state] { finish(state, false); });
            });
        }
        state->timer->start(int(std::max<Milliseconds::rep>(0, m_duration.count())));
    }

    bool await_resume() const { return m_state->completed || !isCancelled(m_state->cancellation); }

private:
    struct State
    {
        std::coroutine_handle<> handle;
        CancellationToken cancellation;
        QTimer *timer = nullptr;
        int callbackId = 0;
        bool resumed = false;
        bool completed = false;
    };

    static void finish(const std::shared_ptr<State> &state, bool completed)
    {
        if (state->resumed)
            return;
        state->resumed = true;
        state->completed = completed;
        state->timer->stop();
        state->timer->deleteLater();
        if (state->cancellation && state->callbackId)
            state->cancellation->removeCallback(state->callbackId);
        state->handle.resume();
    }

    Milliseconds m_duration;
    std::shared_ptr<State> m_state;
};

} // namespace

QCoro::Task<bool> SystemClock::sleep(Milliseconds duration, CancellationToken cancellation)
{
    co_return co_await TimerSleep(duration, std::move(cancellation));
}

} // namespace TallowinKit
