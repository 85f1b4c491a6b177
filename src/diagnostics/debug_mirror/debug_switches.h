#pragma once

// The two live debugging aids as what turns them off: the loopback mirror page, and the relay
// that shows it (and lets a viewer drive the agents) from another machine.
class DebugMirrorSwitch
{
public:
    virtual ~DebugMirrorSwitch() = default;
    // Detached from the loopback server (its token files removed).
    virtual void stop() = 0;
};

class DebugRelaySwitch
{
public:
    virtual ~DebugRelaySwitch() = default;
    // The relay client stopped; its link and PIN forgotten.
    virtual void stopRelay() = 0;
};
