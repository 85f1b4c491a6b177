/*
 * Derives a bar's fill and texts from a declared horizon and the time the caller passes in. For a
 * positive length the deadline divides the work: before it fillPercent gives a share, from it on
 * pastText gives its text.
 */
#include "declared_horizon.h"

#include <algorithm>
#include <cmath>

namespace AgentQuietWindow {

QDateTime DeclaredHorizon::deadline() const
{
    // Widened before multiplying, so a large minute count cannot overflow int.
    return declaredAt.addSecs(qint64(minutes) * 60);
}

std::optional<int> fillPercent(const std::optional<DeclaredHorizon> &horizon, const QDateTime &now)
{
    if (!horizon)
        return std::nullopt;
    const double length = double(horizon->minutes) * 60;
    if (length <= 0 || now >= horizon->deadline())
        return std::nullopt;
    const double elapsed = double(horizon->declaredAt.msecsTo(now)) / 1000;
    // A horizon declared later than `now` shows an empty bar.
    if (elapsed <= 0)
        return 0;
    // Rounded down: 125 s of 10 minutes is 20.8, so 20.
    const double percent = std::floor(elapsed / length * 100);
    return std::clamp(int(percent), 0, fillCeiling);
}

std::optional<QString> pastText(const std::optional<DeclaredHorizon> &horizon, const QDateTime &now)
{
    if (!horizon || now < horizon->deadline())
        return std::nullopt;
    return QStringLiteral("past its own ~%1m estimate").arg(horizon->minutes);
}

std::optional<QString> estimateText(const std::optional<DeclaredHorizon> &horizon)
{
    if (!horizon)
        return std::nullopt;
    QString text = QStringLiteral("estimated ~%1m").arg(horizon->minutes);
    if (horizon->estimatedBy)
        text += QStringLiteral(" by the coordinator");
    return text;
}

} // namespace AgentQuietWindow
