#pragma once

#include "task_runner.h"
#include "ui/kit/fold_motion.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

namespace TestSupport {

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
