#pragma once

// The network's phase as the network-health store tells it. Until that store exists the network
// counts as online.
enum class NetworkPhase { online, reconnecting, offline };

class NetworkHealthReading
{
public:
    virtual ~NetworkHealthReading() = default;
    virtual NetworkPhase phase() const { return NetworkPhase::online; }
};
