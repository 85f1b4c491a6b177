#include "message_fold.h"

#include <cmath>

namespace TallowinKit::MessageFold {

bool shouldFold(bool exempt, double height, double limit, double slack)
{
    if (exempt || !std::isfinite(height) || !(limit > 0))
        return false;
    return height > limit + slack;
}

long long hiddenLineCount(double fullHeight, double shownHeight, double lineHeight)
{
    if (!(lineHeight > 0))
        return 1;
    const double lines = std::round((fullHeight - shownHeight) / lineHeight);
    // Measurements without a finite line count report the floor rather than failing.
    if (!std::isfinite(lines) || lines >= 9.2e18)
        return 1;
    return lines >= 2 ? (long long)lines : 1;
}

} // namespace TallowinKit::MessageFold
