#pragma once

#include "discussion/message_delivery_registry.h"
#include "discussion/reply_arc_registry.h"
#include "tallowin_kit/clock.h"

namespace TestSupport {

// Delivery receipts over reply arcs of their own, read by nobody: for a delivery whose test looks
// at neither. Outlives what marks them.
struct QuietReceipts
{
    explicit QuietReceipts(const TallowinKit::Clock &clock)
        : arcs(clock)
        , receipts(arcs, clock)
    { }

    ReplyArcRegistry arcs;
    MessageDeliveryRegistry receipts;
};

} // namespace TestSupport
