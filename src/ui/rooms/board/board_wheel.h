#pragma once

#include <QPoint>

#include <optional>

class QWheelEvent;

// How far a wheel or touchpad turn moves the board's row of lanes sideways, in pixels (positive
// to the right): a sideways wheel or swipe by its own amount (a touchpad's pixels as they are, a
// wheel's notches at `notchPixels` each), and an up-and-down wheel with Shift held as a sideways
// one. None for a plain up-and-down turn, which scrolls the lane under the pointer.
std::optional<int> boardSidewaysTurn(QPoint angleDelta, QPoint pixelDelta, bool shiftHeld,
                                     int notchPixels);
std::optional<int> boardSidewaysTurn(const QWheelEvent &event, int notchPixels);
