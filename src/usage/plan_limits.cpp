/*
 * Decides from the online agents' plan windows whether a limit warning is due, and, for a provider
 * without windows, whether one may still come and what to say meanwhile. Nothing is kept between
 * calls: the warning draws its windows from the registry passed in, while the other two functions
 * depend on the metered tool that UsageReadings finds for a CLI kind.
 */
#include "usage/plan_limits.h"

#include "agents/adapters/coding_tools.h"
#include "usage/agent_usage_registry.h"
#include "usage/usage_readings.h"

#include <QStringList>

namespace PlanLimits {

bool planLimitWarning(const QList<OnlineAgent> &agents, const PlanLimitRegistry &registry)
{
    QStringList providers;
    QHash<QString, QList<PlanWindow>> windowsByProvider;
    for (const OnlineAgent &agent : agents) {
        const QString provider = UsageReadings::providerName(agent.kind);
        if (!providers.contains(provider))
            providers.append(provider);
        QList<PlanWindow> &found = windowsByProvider[provider];
        // An agent without windows leaves the list empty, so the next agent of that provider is
        // asked; once it is filled, later agents are passed over.
        if (found.isEmpty())
            found = registry.windows(agent.agentId);
    }
    for (const QString &provider : std::as_const(providers)) {
        const std::optional<PlanWindow> headline
            = UsageReadings::headlineWindow(windowsByProvider.value(provider));
        if (headline && headline->usedPercent >= 70)
            return true;
    }
    return false;
}

bool awaitsReading(const std::optional<QString> &kind, bool probeCompleted)
{
    const CodingTool *tool = UsageReadings::meteredTool(kind);
    if (!tool)
        return false;
    switch (tool->usageReading) {
    case UsageReading::PlanProbe:
        return !probeCompleted;
    case UsageReading::SessionLogs:
        return true;
    case UsageReading::None:
        return false;
    }
    return false;
}

QString noReadingNote(const std::optional<QString> &kind)
{
    if (const CodingTool *tool = UsageReadings::meteredTool(kind))
        return tool->usageNote;
    return QStringLiteral("No subscription limit to show.");
}

} // namespace PlanLimits
