#pragma once

#include <QObject>

// The network's phase as the network-health store tells it.
enum class NetworkPhase { Online, Reconnecting, Offline };

// What readers of the network's phase see. This default is always online and never changes;
// the network-health store is the one that moves.
class NetworkHealthReading : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual NetworkPhase phase() const { return NetworkPhase::Online; }

Q_SIGNALS:
    // Each new phase; never a repeat, never the initial value.
    void phaseChanged(NetworkPhase phase);
};
