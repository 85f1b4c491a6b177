#include "usage/plan_limits.h"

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
    const QString lower = kind.value_or(QString()).toLower();
    if (lower == QStringLiteral("claude"))
        return !probeCompleted;
    return lower == QStringLiteral("codex") || lower == QStringLiteral("openai");
}

QString noReadingNote(const std::optional<QString> &kind)
{
    const QString lower = kind.value_or(QString()).toLower();
    if (lower == QStringLiteral("cursor"))
        return QStringLiteral("Cursor doesn’t publish usage — check your account page.");
    if (lower == QStringLiteral("ollama"))
        return QStringLiteral("Runs on this computer — no subscription limit.");
    if (lower == QStringLiteral("claude"))
        return QStringLiteral("No reading yet — needs a Claude Pro/Max plan.");
    if (lower == QStringLiteral("codex") || lower == QStringLiteral("openai"))
        return QStringLiteral("No reading yet — appears after this agent’s next turn.");
    return QStringLiteral("No subscription limit to show.");
}

} // namespace PlanLimits
