/*
 * Converts between dates and second counts by shifting milliseconds by one fixed offset.
 */
#include "foundation/seconds_since_2001.h"

#include <cmath>

namespace {

// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 epoch2001Msecs = 978'307'200'000;
constexpr double maxSeconds = 10'000.0 * 366 * 24 * 3600;

} // namespace

double secondsSince2001(const QDateTime &date)
{
    if (!date.isValid())
        return 0;
    return double(date.toMSecsSinceEpoch() - epoch2001Msecs) / 1000.0;
}

QDateTime dateFromSecondsSince2001(double seconds)
{
    // The bound keeps seconds * 1000 near 3.2e14 at most, well within qint64, so llround cannot
    // overflow.
    if (!std::isfinite(seconds) || std::abs(seconds) > maxSeconds)
        return {};
    // For example, 1.5 adds 1500 ms to the offset.
    return QDateTime::fromMSecsSinceEpoch(epoch2001Msecs + qint64(std::llround(seconds * 1000.0)),
                                          Qt::UTC);
}
