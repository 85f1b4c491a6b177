#pragma once

#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "teams/team_retirement.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

// The process-wide hooks the workspace bootstrap fills and the shell calls. They do nothing
// until a workspace has been bootstrapped; each closure holds its targets weakly.
struct AppShellHooks
{
    // Awaited by the quit sequence, which cancels the token after 1.5 s; none (until a
    // workspace was bootstrapped): the quit does not wait.
    std::optional<std::function<QCoro::Task<>(TallowinKit::CancellationToken)>> onTerminate;
    Hook<void()> onWake;
    Hook<void()> onNetworkRestored;
    // The persona library's retirement of agents that left a team: the retirees, the agents it
    // cannot explain and the reason ("removed from team on re-deploy", "team deleted", "persona
    // removed").
    Hook<void(QList<TeamRetirement::Retiree> retirees, QStringList unexplained, QString reason)>
        onAgentsRemoved;
};
