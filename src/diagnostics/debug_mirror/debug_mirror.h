#pragma once

#include "agents/ports/terminal_recorders.h"
#include "coordination/ports/dispatch_recorders.h"
#include "diagnostics/debug_mirror/debug_switches.h"

// The debug mirror: what the panes and the dispatch telemetry hand it while it captures, and
// what the shell drives when live services stop or the account changes. Not built yet: it never
// captures or records, and stopping or resetting it does nothing. Main thread.
class DebugMirror
    : public DebugMirrorRecording
    , public DebugMirrorDispatch
    , public DebugMirrorSwitch
    , public DebugRelaySwitch
{
public:
    void stop() override { }
    void stopRelay() override { }
    // The event rings, seen sets and output tails emptied.
    virtual void reset() { }
};
