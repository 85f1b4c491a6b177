#pragma once

#include <QList>

// The steps of stopping an agent on this computer, in the order they run: presence first says
// the stop was asked for, so the agent is not reported lost while its panes end.
namespace AgentShutdownPlan {

enum class Step {
    DeclareIntentionalOffline,
    ClearRegistries,
    TerminateTerminals,
    CloseWakeWindow,
    SyncPresence
};

inline QList<Step> steps(bool closeWakeWindow)
{
    QList<Step> plan {Step::DeclareIntentionalOffline, Step::ClearRegistries,
                      Step::TerminateTerminals};
    if (closeWakeWindow)
        plan.append(Step::CloseWakeWindow);
    plan.append(Step::SyncPresence);
    return plan;
}

} // namespace AgentShutdownPlan
