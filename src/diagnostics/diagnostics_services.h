#pragma once

#include "agents/ports/terminal_recorders.h"
#include "coordination/ports/dispatch_recorders.h"
#include "diagnostics/bug_reports/moment_marking.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "discussion/ports/debug_cache_counters.h"

// What the diagnostics record for the rest of the program. None of its subsystems is built yet:
// each recorder here is its null default, recording nothing. Main thread.
struct DiagnosticsServices
{
    DiagnosticsServices() = default;
    DiagnosticsServices(const DiagnosticsServices &) = delete;
    DiagnosticsServices &operator=(const DiagnosticsServices &) = delete;

    // Where claims about the application's own defects, typed input and output go.
    BugReportRecording bugReports;
    BugReportLifecycles bugLifecycles;
    // The debug mirror: the panes' and the dispatch telemetry's events.
    DebugMirror debugMirror;
    // The loopback server's debug state counts the caches; the debugger's moment marks.
    DebugCacheCounters cacheCounters;
    MomentMarking momentMarking;
};
