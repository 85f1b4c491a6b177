#pragma once

#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>

// The process-wide hooks the workspace bootstrap fills and the shell calls. Empty until a
// workspace has been bootstrapped; each closure holds its targets weakly.
struct AppShellHooks
{
    // Awaited by the quit sequence, which cancels the token after 1.5 s.
    std::function<QCoro::Task<>(TallowinKit::CancellationToken)> onTerminate;
    std::function<void()> onWake;
    std::function<void()> onNetworkRestored;
    std::function<void(const QStringList &agentIds)> onAgentsRemoved;
};
