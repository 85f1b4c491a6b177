// The clips on a real display, where Qt's own frame conversion would make a GL context current
// on the main thread and leave its per-thread record behind at exit (LeakSanitizer reports it):
// posters and played frames are converted without one.
#include "ui/kit/clips.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace clips_display_test {

using namespace std::chrono_literals;

TEST(ClipsOnADisplay, PostersAndPlayedFramesMakeNoGLContextCurrent)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TWVideoCache cache;
    const std::shared_ptr<TWVideoAsset> asset = cache.load(QStringLiteral("kit-sample"), "mp4");
    ASSERT_TRUE(asset);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !asset->poster().isNull(); }, 20s));
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr) << "after the poster";

    TestSupport::ManualClock clock;
    TWVideoView view(asset, TWClipLoop::once(), false, 1s, clock);
    QSignalSpy finished(&view, &TWVideoView::finished);
    view.resize(asset->poster().size());
    view.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished.size() == 1; }, 30s));
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr) << "after playing";
}

} // namespace clips_display_test
