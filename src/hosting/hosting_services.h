#pragma once

#include "discussion/ports/hosted_project_stamps.h"
#include "discussion/ports/human_send_ledger.h"

// The hosted publishing engine's side of the conversations. The engine is not built yet: no
// stamp is read and no send is recorded. Main thread.
struct HostingServices
{
    HostingServices() = default;
    HostingServices(const HostingServices &) = delete;
    HostingServices &operator=(const HostingServices &) = delete;

    HostedProjectStampReading stamps;
    HumanSendLedger sendLedger;
};
