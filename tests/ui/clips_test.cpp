/*
 * Checks how GIF and video clips are timed, looped, cached and finished. Two tables cover the
 * plain rules for frame delays and loop counts; the other tests load a clip through a cache and
 * mostly hand it to a view. The views get a manual clock, so GIF frames and reduced-motion holds
 * pass when a test advances it, while video plays in real time and is waited for. Each spy on
 * finished is connected before the view is shown, because showing it starts the play or the hold.
 */
#include "ui/kit/clips.h"

#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace clips_test {

namespace {

using namespace std::chrono_literals;

// ms is the delay a frame carries, or nullopt if it carries none; delay is what the view should
// wait. The name becomes part of the test's name, so it must be unique and hold just letters,
// digits or underscores.
struct DelayCase
{
    const char *name;
    std::optional<int> ms;
    std::chrono::milliseconds delay;
};

class GifDelayTest : public testing::TestWithParam<DelayCase>
{
};

TEST_P(GifDelayTest, shortOrMissingDelaysAreATenth)
{
    EXPECT_EQ(gifFrameDelay(GetParam().ms), GetParam().delay);
}

// 11 and 10 mark the limit: 11 ms is kept, while 10 ms and anything below it, or no delay at all,
// becomes 100 ms.
INSTANTIATE_TEST_SUITE_P(
    Table, GifDelayTest,
    testing::Values(DelayCase {"twentyMs", 20, 20ms}, DelayCase {"fiftyMs", 50, 50ms},
                    DelayCase {"elevenMsStands", 11, 11ms}, DelayCase {"tenMs", 10, 100ms},
                    DelayCase {"zero", 0, 100ms}, DelayCase {"negative", -5, 100ms},
                    DelayCase {"missing", std::nullopt, 100ms}),
    [](const auto &info) { return std::string(info.param.name); });

// plays is the number of plays already completed when the loop is asked whether it is spent.
struct LoopCase
{
    const char *name;
    TWClipLoop loop;
    int plays;
    bool spent;
};

class ClipLoopTest : public testing::TestWithParam<LoopCase>
{
};

TEST_P(ClipLoopTest, spentAfterPlays)
{
    EXPECT_EQ(GetParam().loop.spent(GetParam().plays), GetParam().spent);
}

// A count of zero or less still plays once, so a clip is never over before it has been shown.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipLoopTest,
    testing::Values(LoopCase {"countThreeAfterTwo", TWClipLoop::count(3), 2, false},
                    LoopCase {"countThreeAfterThree", TWClipLoop::count(3), 3, true},
                    LoopCase {"countZeroIsOnce", TWClipLoop::count(0), 1, true},
                    LoopCase {"countNegativeIsOnce", TWClipLoop::count(-2), 1, true},
                    LoopCase {"onceAfterOne", TWClipLoop::once(), 1, true},
                    LoopCase {"foreverNever", TWClipLoop::forever(), 1000, false}),
    [](const auto &info) { return std::string(info.param.name); });

QString fixtures()
{
    return TestSupport::buildTreePath(QStringLiteral(UI_FIXTURES_DIR));
}

TEST(GifAsset, readsEveryFramesDelayOnceAndCachesByName)
{
    TWGIFCache cache(fixtures());
    auto asset = cache.load("delays");
    ASSERT_TRUE(asset);
    // The fixture's frames carry 20, 50, 10 and 0 ms.
    EXPECT_EQ(asset->delays(), (QList<std::chrono::milliseconds> {20ms, 50ms, 100ms, 100ms}));
    EXPECT_EQ(asset->pixelSize(), QSizeF(16, 12));
    // The second load must return the very same asset, not an equal one read again.
    EXPECT_EQ(cache.load("delays"), asset);
    EXPECT_FALSE(cache.load("missing"));
    EXPECT_TRUE(TWGIFCache().load("kit-sample")); // from the resources
}

// Three plays of four frames make 12 sleeps but 11 changes of index. The last frame also stays for
// its full delay before finished is sent.
TEST(GifView, countThreeShowsEveryFrameThreeTimesThenFinishesOnce)
{
    TestSupport::ManualClock clock;
    TWGIFView view(TWGIFCache(fixtures()).load("delays"), TWClipLoop::count(3), 2s, clock);
    QList<int> shown;
    QObject::connect(&view, &TWGIFView::indexChanged, &view, [&](int i) { shown << i; });
    QSignalSpy finished(&view, &TWGIFView::finished);
    view.show();
    // Runs until no sleep is pending, which works because the loop is counted; with forever()
    // there would be no end.
    while (clock.advanceToNextDeadline()) { }
    EXPECT_EQ(finished.size(), 1);
    // Frame 0 is on show from the start; the list holds the changes.
    EXPECT_EQ(shown, (QList<int> {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(view.index(), 3); // the last frame stays
    EXPECT_EQ(clock.sleepRequests(),
              (QList<TallowinKit::Milliseconds> {20ms, 50ms, 100ms, 100ms, 20ms, 50ms, 100ms, 100ms,
                                                 20ms, 50ms, 100ms, 100ms}));
}

TEST(GifView, removedDuringPlayNeverFinishes)
{
    TestSupport::ManualClock clock;
    auto view = std::make_unique<TWGIFView>(TWGIFCache(fixtures()).load("delays"),
                                            TWClipLoop::once(), 2s, clock);
    QSignalSpy finished(view.get(), &TWGIFView::finished);
    view->show();
    // 30 ms is past frame 0, which lasts 20 ms, and inside frame 1, which lasts until 70 ms, so
    // the view is hidden in the middle of a play.
    clock.advance(30ms);
    view->hide();
    while (clock.advanceToNextDeadline()) { }
    EXPECT_EQ(finished.size(), 0);
}

TEST(GifView, reduceMotionHoldsTheMiddleFrame)
{
    TestSupport::ManualClock clock;
    QWidget host;
    // Set on the parent before the view is made; the view itself is given no such property. The
    // loop is forever, yet finished comes once the 2 s hold is over.
    host.setProperty("reduceMotion", true);
    auto *view = new TWGIFView(TWGIFCache(fixtures()).load("delays"), TWClipLoop::forever(), 2s,
                               clock, &host);
    QSignalSpy finished(view, &TWGIFView::finished);
    host.show();
    EXPECT_EQ(view->index(), 2); // 4 frames: frame 2
    clock.advance(1999ms);
    EXPECT_EQ(finished.size(), 0);
    clock.advance(1ms);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(view->index(), 2);
}

TEST(VideoCache, firstExtensionWinsForAName)
{
    TWVideoCache cache(fixtures());
    auto asset = cache.load("short", "mp4");
    ASSERT_TRUE(asset);
    // The cache goes by name alone: "short" is already there as mp4, so asking for mov returns
    // that asset.
    EXPECT_EQ(cache.load("short", "mov"), asset);
    EXPECT_FALSE(cache.load("absent", "mp4"));
    // The poster is not ready when load returns, so the test waits before it reads the size.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !asset->poster().isNull(); }));
    EXPECT_EQ(asset->poster().size(), QSize(64, 48));
}

TEST(VideoView, countTwoPlaysTwiceThenFinishes)
{
    TestSupport::ManualClock clock;
    TWVideoCache cache(fixtures());
    TWVideoView view(cache.load("short", "mp4"), TWClipLoop::count(2), false, 2s, clock);
    QSignalSpy finished(&view, &TWVideoView::finished);
    view.resize(64, 48);
    view.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished.size() == 1; }, 20s));
    EXPECT_EQ(view.completed(), 2);
    // Gives a second finished signal time to arrive, since the wait above ends at the first one.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(finished.size(), 1);
}

TEST(VideoView, reduceMotionNeverStartsAndFinishesAfterTheHold)
{
    TestSupport::ManualClock clock;
    TWVideoCache cache(fixtures());
    QWidget host;
    host.setProperty("reduceMotion", true);
    auto *view = new TWVideoView(cache.load("short", "mp4"), TWClipLoop::forever(), true, 1500ms,
                                 clock, &host);
    QSignalSpy finished(view, &TWVideoView::finished);
    host.show();
    EXPECT_FALSE(view->isPlaying());
    // The hold runs on the manual clock, so one step of its full length ends it, with no play
    // completed.
    clock.advance(1500ms);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(view->completed(), 0);
}

} // namespace

} // namespace clips_test
