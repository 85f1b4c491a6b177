#pragma once

#include <functional>

class QDialog;

// The one way a sheet leaves the screen when the person leaves it: by its own Done or Cancel,
// by Escape, or by the window manager's close. A sheet that tells its opener (which may keep a
// draft, apply a copy, or delete the sheet) calls `leaveSheet` from its `reject()`: the opener
// hears first, then the sheet hides if it is still there. So no road leaves a window-modal sheet
// on screen, locking its window, whatever the opener does with the news. Main thread.
void leaveSheet(QDialog &sheet, const std::function<void()> &tellOpener);
