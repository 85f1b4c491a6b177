#pragma once

// The work a quit interrupted and the person's answer to resuming it. The dispatch lifecycle
// implements it; the default knows of no interrupted work and no answer.
class InterruptedWork
{
public:
    virtual ~InterruptedWork() = default;
    // The person declined to resume the interrupted work at this launch.
    virtual bool declinedThisLaunch() const { return false; }
};
