#include "ui/kit/window_return.h"

#include <QWidget>
#include <QWindow>

void bringWindowBack(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    // Through the window system too: a window on another desktop is brought to the one in view.
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
}
