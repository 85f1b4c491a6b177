/*
 * Folds successive path readings into verdicts, carrying the start of the current drop and the
 * published flag from one call to the next.
 */
#include "network_path_debouncer.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

NetworkPathDebouncer::Verdict NetworkPathDebouncer::observe(bool satisfied, const QDateTime &now)
{
    if (satisfied) {
        unsatisfiedSince.reset();
        if (!publishedOffline)
            return Verdict::None;
        publishedOffline = false;
        return Verdict::Restored;
    }
    if (publishedOffline)
        return Verdict::None;
    // Only the first unsatisfied reading sets the start: readings at 0, 1500 and 2000 ms publish
    // on the third, which a restarted count would miss.
    if (!unsatisfiedSince)
        unsatisfiedSince = now;
    // The bound is inclusive: 2000 ms publishes, 1999 ms does not.
    if (std::chrono::milliseconds(unsatisfiedSince->msecsTo(now)) >= outageThreshold) {
        publishedOffline = true;
        return Verdict::WentOffline;
    }
    return Verdict::None;
}

const char *verdictName(NetworkPathDebouncer::Verdict verdict)
{
    switch (verdict) {
    case NetworkPathDebouncer::Verdict::None:
        return "none";
    case NetworkPathDebouncer::Verdict::WentOffline:
        return "wentOffline";
    case NetworkPathDebouncer::Verdict::Restored:
        return "restored";
    }
    return "none";
}
