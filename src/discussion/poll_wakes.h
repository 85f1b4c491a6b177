#pragma once

#include "discussion/conversation_context.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>

#include <optional>

// The waits of a conversation's poll loop, which a realtime wake cuts short without ending the
// loop. A wake while no wait is under way (a request in flight) is not remembered. Its owner
// subscribes it when polling starts and stops it when polling ends. Main thread.
class PollWakes final : public QObject
{
    Q_OBJECT
public:
    PollWakes(WakeSubscribing &wake, TallowinKit::Sleeper &sleeper);

    // Subscribes to the wakes; nothing when subscribed already.
    void subscribe();
    // Ends the wait under way and the subscription.
    void stop();
    // Ends the wait under way; the subscription stays.
    void cancelWait();
    const std::optional<QUuid> &token() const { return m_token; }

    // Waits `interval`, or until a wake; false once `loop` is cancelled or this is gone, when
    // the loop ends.
    QCoro::Task<bool> wait(TallowinKit::Milliseconds interval, TallowinKit::CancellationToken loop);

private:
    WakeSubscribing &m_wake;
    TallowinKit::Sleeper &m_sleeper;
    TallowinKit::CancellationToken m_waiting;
    std::optional<QUuid> m_token;
};
