#pragma once

#include <QObject>

// What a held coroutine in a test waits on: `co_await qCoro(&gate, &SignalGate::opened)`.
// Its signal carries no private argument; QCoro's signal awaiter binds one (as
// QTimer::timeout's or QObject::objectNameChanged's) as a null reference.
class SignalGate final : public QObject
{
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};
