#pragma once

#include "discussion/conversation_context.h"

#include <QHash>
#include <QUuid>

#include <functional>

// The fan-out of wakes: every registered callback runs on each wake. Main thread only. Callers
// keep their token and capture themselves weakly in the callback.
class RealtimeWakeCenter final : public WakeSubscribing
{
public:
    using Callback = std::function<void()>;

    QUuid subscribe(Callback callback) override;
    // An unknown token is ignored.
    void unsubscribe(const QUuid &token) override;
    // Runs every callback once, inline, in no defined order.
    void wakeAll() const;

private:
    QHash<QUuid, Callback> m_subscribers;
};
