#include "discussion/poll_wakes.h"

#include <QPointer>

PollWakes::PollWakes(WakeSubscribing &wake, TallowinKit::Sleeper &sleeper)
    : m_wake(wake)
    , m_sleeper(sleeper)
{ }

void PollWakes::subscribe()
{
    if (m_token)
        return;
    QPointer<PollWakes> self(this);
    m_token = m_wake.subscribe([self] {
        // A wake only cuts the current wait short; a request in flight runs on.
        if (self && self->m_waiting)
            self->m_waiting->cancel();
    });
}

void PollWakes::stop()
{
    cancelWait();
    m_waiting.reset();
    if (m_token)
        m_wake.unsubscribe(*m_token);
    m_token.reset();
}

void PollWakes::cancelWait()
{
    if (m_waiting)
        m_waiting->cancel();
}

QCoro::Task<bool> PollWakes::wait(TallowinKit::Milliseconds interval,
                                  TallowinKit::CancellationToken loop)
{
    QPointer<PollWakes> self(this);
    // The wait is a token of its own, so a wake can end it without ending the loop.
    const TallowinKit::CancellationToken waiting = TallowinKit::Cancellation::create();
    m_waiting = waiting;
    const int stopWaiting = loop->onCancel([waiting] { waiting->cancel(); });
    co_await m_sleeper.sleep(interval, waiting);
    loop->removeCallback(stopWaiting);
    if (!self || loop->isCancelled())
        co_return false;
    if (self->m_waiting == waiting)
        self->m_waiting.reset();
    co_return true;
}
