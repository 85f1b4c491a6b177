#pragma once

#include <QList>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <utility>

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

// How deep the document's frames nest below its root (0 for none).
inline int frameDepth(const QTextDocument &document)
{
    int deepest = 0;
    QList<std::pair<QTextFrame *, int>> open;
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        open.append({frame, 1});
    while (!open.isEmpty()) {
        const auto [frame, depth] = open.takeLast();
        deepest = std::max(deepest, depth);
        for (QTextFrame *child : frame->childFrames())
            open.append({child, depth + 1});
    }
    return deepest;
}

} // namespace TestSupport
