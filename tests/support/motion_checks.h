#pragma once

#include "task_runner.h"
#include "ui/kit/fold_motion.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace TestSupport {

// While it lives, Qt's animations move only when the test advances it: a loaded machine that
// holds the event loop cannot make an easing jump to its end unseen.
class AnimationClock final : public QAnimationDriver
{
public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }
    AnimationClock(const AnimationClock &) = delete;
    AnimationClock &operator=(const AnimationClock &) = delete;

    // Animations started since the last step are taken in first.
    void advanceBy(std::chrono::milliseconds step)
    {
        QCoreApplication::processEvents();
        m_elapsed += step.count();
        advance();
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

// The easing running on `part`: none while motion is reduced, else one of `milliseconds` along
// `curve`, waited for until it has arrived. Header-only: the widget test programs that use it
// link the kit.
inline void expectEasing(QWidget *part, bool reduced, int milliseconds, QEasingCurve::Type curve)
{
    QVariantAnimation *easing = Motion::running(part);
    if (reduced) {
        EXPECT_EQ(easing, nullptr);
        return;
    }
    ASSERT_NE(easing, nullptr);
    EXPECT_EQ(easing->duration(), milliseconds);
    EXPECT_EQ(easing->easingCurve().type(), curve);
    EXPECT_TRUE(waitUntil([&] { return Motion::running(part) == nullptr; }));
}

} // namespace TestSupport
