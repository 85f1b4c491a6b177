#pragma once

#include <QList>
#include <QTextDocument>
#include <QTextFrame>

namespace TestSupport {

// How many frames a document holds below its root, nested ones included: each is a box Qt lays
// out and rescans on every edit, so a body's layout cost grows with them.
inline qsizetype innerFrames(const QTextDocument &document)
{
    qsizetype frames = 0;
    QList<QTextFrame *> open = document.rootFrame()->childFrames();
    while (!open.isEmpty()) {
        QTextFrame *frame = open.takeLast();
        ++frames;
        open.append(frame->childFrames());
    }
    return frames;
}

} // namespace TestSupport
