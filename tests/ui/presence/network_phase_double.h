#pragma once

#include "app/status/network_health_reading.h"

// The network's phase as a test sets it.
class NetworkPhaseDouble final : public NetworkHealthReading
{
public:
    NetworkPhase phase() const override { return m_phase; }
    void set(NetworkPhase phase)
    {
        m_phase = phase;
        Q_EMIT phaseChanged(phase);
    }

private:
    NetworkPhase m_phase = NetworkPhase::Online;
};
