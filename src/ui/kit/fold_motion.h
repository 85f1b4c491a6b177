#pragma once

#include "ui/kit/tokens.h"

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

// The fold or fade running on `widget`, none when it has ended or never started.
QVariantAnimation *running(const QWidget *widget);

} // namespace Motion
