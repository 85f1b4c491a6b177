#pragma once

#include <QList>
#include <QString>

#include <optional>

class PlanLimitRegistry;

// An agent of the workspace roster that is online now, as the meter reads it (the composition
// root gives the roster's rows this shape).
struct OnlineAgent
{
    QString agentId;
    std::optional<QString> kind;
    bool operator==(const OnlineAgent &) const = default;
};

namespace PlanLimits {

// Whether a provider is near its limit: the online agents grouped by provider, each group's
// windows those of its first agent that has any, and a headline window at 70 % or more.
bool planLimitWarning(const QList<OnlineAgent> &agents, const PlanLimitRegistry &registry);

// Whether a provider without windows still expects a reading, by its metered tool's
// `usageReading`: a tool the probe reads until the probe has run once, one whose session logs
// state its windows always (they come with the next turn), the others and other kinds never.
bool awaitsReading(const std::optional<QString> &kind, bool probeCompleted);

// What a provider without windows says instead: its metered tool's `usageNote`.
QString noReadingNote(const std::optional<QString> &kind);

} // namespace PlanLimits
