#pragma once

#include <QList>

// The steps of stopping an agent on this computer, in the order they run: presence first says
// the stop was asked for, so the agent is not reported lost while its panes end.
namespace AgentShutdownPlan {

enum class Step {
    declareIntentionalOffline,
    clearRegistries,
    terminateTerminals,
    closeWakeWindow,
    syncPresence
};

inline QList<Step> steps(bool closeWakeWindow)
{
    QList<Step> plan {Step::declareIntentionalOffline, Step::clearRegistries,
                      Step::terminateTerminals};
    if (closeWakeWindow)
        plan.append(Step::closeWakeWindow);
    plan.append(Step::syncPresence);
    return plan;
}

} // namespace AgentShutdownPlan
