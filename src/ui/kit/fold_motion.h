#pragma once

#include "ui/kit/tokens.h"

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace Motion {

// The object name of the animation a fold or fade below runs, a child of the widget it moves.
inline constexpr char animationName[] = "kit.motion";

// Opens or shuts `part` as a fold does: its height eases between 0 and its natural height with
// `motion`, hidden once shut. At once under reduced motion or while `part`'s window is not on
// screen. A fold still running on `part` gives way to the new one.
void fold(QWidget *part, bool open, const MotionToken &motion);

// Fades `widget` in from transparent with `motion` (a changed look arriving); at once under
// reduced motion or off screen.
void fadeIn(QWidget *widget, const MotionToken &motion);

// Eases a value from `from` to `to` with `motion`, handing each value to `step` and calling
// `done` once it has arrived; at once (`to` only) under reduced motion or while `owner`'s window
// is not on screen. An easing still running on `owner` gives way to the new one.
void ease(QWidget *owner, const MotionToken &motion, qreal from, qreal to,
          const std::function<void(qreal)> &step, const std::function<void()> &done);

// The fold or fade running on `widget`, none when it has ended or never started.
QVariantAnimation *running(const QWidget *widget);

} // namespace Motion
