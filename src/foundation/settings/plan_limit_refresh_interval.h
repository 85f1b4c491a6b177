#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// How often plan limits are refreshed; stored by its raw value.
enum class PlanLimitRefreshInterval { Minutes15, Minutes30, Hour1, Hours2, Hours3 };

namespace PlanLimitRefreshIntervals {
// In this order: 15 and 30 minutes, 1, 2 and 3 hours.
const QList<PlanLimitRefreshInterval> &all();
// "minutes15", "minutes30", "hour1", "hours2", "hours3".
QString rawValue(PlanLimitRefreshInterval interval);
// Exactly one of the five raw values; none for anything else.
std::optional<PlanLimitRefreshInterval> fromRawValue(const QString &raw);
std::chrono::seconds period(PlanLimitRefreshInterval interval);
} // namespace PlanLimitRefreshIntervals
