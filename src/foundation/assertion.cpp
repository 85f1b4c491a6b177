/*
 * Logs broken assertions and, when TALLOWIN_ASSERTIONS_STOP is defined for this build, aborts.
 */
#include "assertion.h"

#include "logging.h"

#include <cstdlib>

bool tallowinAssertionsStop()
{
#ifdef TALLOWIN_ASSERTIONS_STOP
    return true;
#else
    return false;
#endif
}

void tallowinAssertionFailed(const char *condition, const char *file, int line)
{
    qCCritical(lcDesktop).nospace()
        << "assertion failed: " << condition << " (" << file << ":" << line << ")";
    // Logging comes first because abort() does not return.
    if (tallowinAssertionsStop())
        std::abort();
}
