#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

// The rule that turns raw path updates into outage verdicts: an unsatisfied path only counts
// as an outage once it has lasted 2 s, and only a published outage can be "restored".
struct NetworkPathDebouncer
{
    enum class Verdict { None, WentOffline, Restored };

    static constexpr std::chrono::milliseconds outageThreshold {2000};

    bool publishedOffline = false;
    std::optional<QDateTime> unsatisfiedSince;

    Verdict observe(bool satisfied, const QDateTime &now);
};

const char *verdictName(NetworkPathDebouncer::Verdict verdict);
