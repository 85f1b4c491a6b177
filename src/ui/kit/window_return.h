#pragma once

class QWidget;

// The one way a road that means "show me" (a notification's Open, the tray, a deep link, a
// window asked for again) brings a top-level window back, whatever its state: shown again when
// it was closed (to the tray), restored when minimised (as it was, maximised or not), then
// raised and activated, which asks the window manager to bring it to the desktop in view.
void bringWindowBack(QWidget *window);
