/*
 * Picks the axis a turn mainly follows, by the angle or, when that is null, by the pixels, then
 * converts that axis to a signed distance.
 */
#include "ui/rooms/board/board_wheel.h"

#include <QWheelEvent>

#include <cstdlib>

namespace {

// A wheel reports 120 per notch; a touchpad's pixels, when it gives them, are what to move.
int turnPixels(int angle, int pixels, int notchPixels)
{
    // The sign flips so that right is positive: an angle of -120 at 40 pixels a notch gives 40.
    return pixels != 0 ? -pixels : -angle * notchPixels / 120;
}

} // namespace

std::optional<int> boardSidewaysTurn(QPoint angleDelta, QPoint pixelDelta, bool shiftHeld,
                                     int notchPixels)
{
    const QPoint dominant = angleDelta.isNull() ? pixelDelta : angleDelta;
    if (dominant.isNull())
        return std::nullopt;
    // Equal amounts on both axes count as up-and-down.
    if (std::abs(dominant.x()) > std::abs(dominant.y()))
        return turnPixels(angleDelta.x(), pixelDelta.x(), notchPixels);
    if (shiftHeld)
        return turnPixels(angleDelta.y(), pixelDelta.y(), notchPixels);
    return std::nullopt;
}

std::optional<int> boardSidewaysTurn(const QWheelEvent &event, int notchPixels)
{
    return boardSidewaysTurn(event.angleDelta(), event.pixelDelta(),
                             event.modifiers().testFlag(Qt::ShiftModifier), notchPixels);
}
