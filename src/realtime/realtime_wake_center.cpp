#include "realtime_wake_center.h"

QUuid RealtimeWakeCenter::subscribe(Callback callback)
{
    const QUuid token = QUuid::createUuid();
    m_subscribers.insert(token, std::move(callback));
    return token;
}

void RealtimeWakeCenter::unsubscribe(const QUuid &token)
{
    m_subscribers.remove(token);
}

void RealtimeWakeCenter::wakeAll() const
{
    // A callback may subscribe or unsubscribe; run over a copy.
    const auto callbacks = m_subscribers.values();
    for (const Callback &callback : callbacks)
        callback();
}
