#pragma once

#include <functional>

class QWidget;

// Calls `done` once, when `widget` next receives a paint event: the moment what was set on it
// reaches the screen. Nothing is called if the widget goes first. Main thread.
void onNextPaint(QWidget *widget, std::function<void()> done);
