/*
 * Maps each refresh interval to its stored text and its length, and stored text back to an
 * interval. The list in all() drives the reverse lookup, so a new interval has to be added there
 * as well as to both switches.
 */
#include "foundation/settings/plan_limit_refresh_interval.h"

namespace PlanLimitRefreshIntervals {

const QList<PlanLimitRefreshInterval> &all()
{
    static const QList<PlanLimitRefreshInterval> intervals {
        PlanLimitRefreshInterval::Minutes15, PlanLimitRefreshInterval::Minutes30,
        PlanLimitRefreshInterval::Hour1, PlanLimitRefreshInterval::Hours2,
        PlanLimitRefreshInterval::Hours3};
    return intervals;
}

QString rawValue(PlanLimitRefreshInterval interval)
{
    switch (interval) {
    case PlanLimitRefreshInterval::Minutes15:
        return QStringLiteral("minutes15");
    case PlanLimitRefreshInterval::Minutes30:
        return QStringLiteral("minutes30");
    case PlanLimitRefreshInterval::Hour1:
        return QStringLiteral("hour1");
    case PlanLimitRefreshInterval::Hours2:
        return QStringLiteral("hours2");
    case PlanLimitRefreshInterval::Hours3:
        return QStringLiteral("hours3");
    }
    // Reached only by a value outside the enum; period() falls back on one hour too, so the two
    // agree.
    return QStringLiteral("hour1");
}

std::optional<PlanLimitRefreshInterval> fromRawValue(const QString &raw)
{
    // Searching through rawValue() keeps one spelling for both directions. The match is
    // case-sensitive: "hour1" gives Hour1, "Hour1" gives none.
    for (const PlanLimitRefreshInterval interval : all()) {
        if (rawValue(interval) == raw)
            return interval;
    }
    return std::nullopt;
}

std::chrono::seconds period(PlanLimitRefreshInterval interval)
{
    using namespace std::chrono_literals;
    switch (interval) {
    case PlanLimitRefreshInterval::Minutes15:
        return 15min;
    case PlanLimitRefreshInterval::Minutes30:
        return 30min;
    case PlanLimitRefreshInterval::Hour1:
        return 1h;
    case PlanLimitRefreshInterval::Hours2:
        return 2h;
    case PlanLimitRefreshInterval::Hours3:
        return 3h;
    }
    return 1h;
}

} // namespace PlanLimitRefreshIntervals
