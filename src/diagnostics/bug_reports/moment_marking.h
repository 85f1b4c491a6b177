#pragma once

#include <QString>

// Marks the current moment for a debugger link ("Mark This Moment"). The debug mirror provides
// it; this default cannot mark, so the menu item stays disabled.
class MomentMarking
{
public:
    virtual ~MomentMarking() = default;
    virtual bool canMark() const { return false; }
    // `text` is the mark's note ("Marked by you" without one); `origin` where it was asked.
    virtual void mark(const QString &text, const QString &origin)
    {
        Q_UNUSED(text)
        Q_UNUSED(origin)
    }
};
