#pragma once

#include "ui/discussion/message_body_view.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace TestSupport {

// Clicks a body view's "Show the whole message" note, as a person does; false when it shows none.
inline bool clickTheWholeNote(MessageBodyView &view)
{
    const QTextCursor note = view.document()->find(QStringLiteral("Show the whole message"));
    if (note.isNull())
        return false;
    QTextCursor inside(note);
    inside.setPosition(note.selectionStart() + 3);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cursorRect(inside).center());
    return true;
}

} // namespace TestSupport
