/*
 * Formats whole seconds through Qt in UTC and appends the milliseconds by hand, padded to three
 * digits.
 */
#include "foundation/steps_timestamp.h"

#include <QTimeZone>

QString stepsTimestamp(const QDateTime &time)
{
    const qint64 millis = time.toMSecsSinceEpoch();
    // Floor division, so the fraction stays 0 … 999 before 1970 too.
    const qint64 seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
    // For -750 ms, seconds is -(1749 / 1000) = -1, so the fraction is -750 + 1000 = 250.
    const qint64 fraction = millis - seconds * 1000;
    const QDateTime whole = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.')
        + QStringLiteral("%1").arg(fraction, 3, 10, QLatin1Char('0')) + QLatin1Char('Z');
}
