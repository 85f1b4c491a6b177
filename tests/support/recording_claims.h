#pragma once

#include "agents/ports/terminal_recorders.h"

#include <QList>

namespace TestSupport {

// The bug-report buffer as the tests read it: every claim recorded, in order.
struct RecordingClaims final : BugReportRecording
{
    QList<BugClaim> claims;
    void recordClaim(const BugClaim &claim) override { claims.append(claim); }
};

} // namespace TestSupport
