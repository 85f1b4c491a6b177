#pragma once

#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/ports/dispatch_recorders.h"

namespace TestSupport {

// Where a dispatch telemetry's results go when its test looks at none of them: the ports'
// defaults, which keep nothing and never capture. Outlives the telemetry.
struct QuietDispatchOutward
{
    DeliveryReceipts receipts;
    BugReportRecording claims;
    BugReportLifecycles lifecycles;
    DebugMirrorDispatch mirror;

    DispatchTelemetry::Outward outward()
    {
        return {.receipts = receipts, .claims = claims, .lifecycles = lifecycles, .mirror = mirror};
    }
};

} // namespace TestSupport
