#pragma once

#include "agents/ports/terminal_recorders.h"
#include "coordination/ports/dispatch_recorders.h"
#include "diagnostics/debug_mirror/debug_mirror_status.h"
#include "diagnostics/debug_mirror/debug_switches.h"

// The debug mirror: what the panes and the dispatch telemetry hand it while it captures, and
// what the shell drives when live services stop or the account changes, and what the Developer
// settings start and read. Not built yet: it never captures or records, and starting, stopping
// or resetting it does nothing. Main thread.
class DebugMirror
    : public DebugMirrorStatus
    , public DebugMirrorRecording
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
