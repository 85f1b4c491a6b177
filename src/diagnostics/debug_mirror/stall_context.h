#pragma once

#include <QString>

// What the main-thread stall watchdog records as the screen that was showing: screens mark
// their surface when shown ("artifact:markdown", ...). The debug mirror fills it under its own
// lock; this default keeps nothing. Main thread.
class StallContext
{
public:
    virtual ~StallContext() = default;
    virtual void setSurface(const QString &surface) { Q_UNUSED(surface) }
};
