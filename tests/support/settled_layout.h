#pragma once

#include "task_runner.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <chrono>
#include <functional>

namespace TestSupport {

// What a test may wait for a screen the program has already built to lay itself out: a wrapping
// text learns its height only once it has its width, and its parent lays it out a pass later. Two
// processors busy beside the sanitizers take many times an idle machine's time for those passes;
// a wait still ends as soon as the layout has settled.
inline constexpr std::chrono::milliseconds layoutBound = 60s;

// Whether a layout has settled, asked again and again from a wait: true once the place of the
// root on the screen and the places of every visible widget in it have stayed the same for a
// tenth of a second and over two more asks after that (a relayout a timer defers, or the pass a
// posted layout request runs, shows within that). What moves again starts the count anew. Each
// wait takes a fresh one.
class LayoutStillness
{
public:
    bool operator()(const QWidget *root)
    {
        if (!root)
            return false;
        QList<QRect> places {QRect(root->mapToGlobal(QPoint(0, 0)), root->size())};
        for (const QWidget *part : root->findChildren<QWidget *>())
            if (part->isVisible())
                places.append(QRect(part->mapTo(root, QPoint(0, 0)), part->size()));
        if (places != m_lastPlaces || !m_since.isValid() || m_lastRoot != root) {
            m_lastPlaces = places;
            m_lastRoot = root;
            m_asksSinceStill = 0;
            m_since.start();
            return false;
        }
        if (m_since.elapsed() < stillFor.count())
            return false;
        return ++m_asksSinceStill >= 2;
    }

private:
    static constexpr std::chrono::milliseconds stillFor {100};
    QList<QRect> m_lastPlaces;
    const QWidget *m_lastRoot = nullptr;
    QElapsedTimer m_since;
    int m_asksSinceStill = 0;
};

// Waits until `holds` (when given) is true and the layout of `root` has settled
// (LayoutStillness), so what a test reads next is the layout the person sees rather than one half
// done; false if that did not come within `bound`, or `root` went.
inline bool waitForSettledLayout(const QWidget *root, const std::function<bool()> &holds = {},
                                 std::chrono::milliseconds bound = layoutBound)
{
    const QPointer<const QWidget> watched(root);
    LayoutStillness still;
    return waitUntil([&] { return watched && (!holds || holds()) && still(watched); }, bound);
}

} // namespace TestSupport
