/*
 * Cuts a duration to whole seconds and prints it in at most two units.
 */
#include "compact_duration.h"

#include <cmath>

QString compactDuration(double seconds)
{
    // NaN and infinity also count as 0; 59.9 is cut to 59.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    const auto twoDigits
        = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (whole < 60)
        return QString::number(whole) + QLatin1Char('s');
    if (whole < 3600)
        return QString::number(whole / 60) + QLatin1Char('m') + twoDigits(whole % 60)
            + QLatin1Char('s');
    // Leftover seconds are dropped: 3959 gives "1h05m".
    return QString::number(whole / 3600) + QLatin1Char('h') + twoDigits((whole / 60) % 60)
        + QLatin1Char('m');
}
