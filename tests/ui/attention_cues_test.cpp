/*
 * Checks which attention cue plays, where its arrow stands, and when a cue counts as played. Two
 * tables cover the pure functions for arrow placement and key choice; the CueTest fixture covers a
 * live host on a real window. There a target registers a key for a widget, the host plays one key
 * at a time, and the ledger stores the key in the defaults once the run is over. Cue time comes
 * from a manual clock, so a test first lets events run, then advances the clock, then lets events
 * run again before it looks at the result.
 */
#include "ui/kit/attention_cues.h"

#include "foundation/user_defaults.h"
#include "ui/kit/dialog_center.h"

#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace attention_cues_test {

namespace {

using namespace std::chrono_literals;
using AttentionCue::Edge;

struct ArrowCase
{
    const char *name;
    Edge edge;
    QPointF center;
};

class ArrowCenterTest : public testing::TestWithParam<ArrowCase>
{
};

TEST_P(ArrowCenterTest, standsThirtyOffTheEdge)
{
    // The rectangle spans x 100 to 140 and y 200 to 220, with its centre at (120, 210). Top gives
    // 200 - 30 = 170 and trailing gives 140 + 30 = 170. TrailingInside is the exception to the
    // thirty: it lands inside the rectangle at 140 - 26 = 114.
    EXPECT_EQ(arrowCenter(GetParam().edge, QRectF(100, 200, 40, 20)), GetParam().center);
}

INSTANTIATE_TEST_SUITE_P(Table, ArrowCenterTest,
                         testing::Values(ArrowCase {"top", Edge::Top, {120, 170}},
                                         ArrowCase {"bottom", Edge::Bottom, {120, 250}},
                                         ArrowCase {"leading", Edge::Leading, {70, 210}},
                                         ArrowCase {"trailing", Edge::Trailing, {170, 210}},
                                         ArrowCase {
                                             "trailingInside", Edge::TrailingInside, {114, 210}}),
                         [](const auto &info) { return std::string(info.param.name); });

struct FirstCase
{
    const char *name;
    QStringList keys;
    QStringList played;
    std::optional<QString> first;
};

class FirstUnplayedTest : public testing::TestWithParam<FirstCase>
{
};

TEST_P(FirstUnplayedTest, picksInListOrder)
{
    const auto &c = GetParam();
    // Only the order of the keys decides. The played ones are turned into a set, and a "*" among
    // them rules out every key, even those not listed by name.
    EXPECT_EQ(firstUnplayedKey(c.keys, QSet<QString>(c.played.begin(), c.played.end())), c.first);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstUnplayedTest,
    testing::Values(FirstCase {"firstWins", {"a", "b"}, {}, "a"},
                    FirstCase {"skipsPlayed", {"a", "b"}, {"a"}, "b"},
                    FirstCase {"allPlayed", {"a"}, {"a"}, std::nullopt},
                    FirstCase {"wildcardSilencesAll", {"a", "b"}, {"*"}, std::nullopt},
                    FirstCase {"empty", {}, {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

class CueTest : public testing::Test
{
protected:
    // The order of these members matters: the ledger is built on the defaults, and the window
    // comes after everything handed to the host, so it is destroyed before them.
    UserDefaults defaults {TestSupport::testHome() + "/cues.conf"};
    AttentionCueLedger ledger {defaults};
    AttentionCueState state;
    TWDialogCenter dialogs;
    TestSupport::ManualClock clock;
    QWidget window;
    QWidget *first = new QWidget(&window);
    QWidget *second = new QWidget(&window);
    AttentionCueHost *host = nullptr;

    void SetUp() override
    {
        window.resize(400, 300);
        first->setGeometry(20, 20, 80, 30);
        second->setGeometry(200, 100, 80, 30);
        host = new AttentionCueHost(&window, ledger, state, dialogs, clock);
        window.show();
    }

    // Gives queued work a few real milliseconds. It does not move the manual clock, so no cue gets
    // nearer its end through this call.
    void settle() { TestSupport::processEventsFor(5ms); }
    QStringList stored() const { return defaults.stringListValue(AttentionCueLedger::defaultsKey); }
};

TEST_F(CueTest, playsArrowAndOutlineThenRecordsAfterTheRunAndNeverReplays)
{
    auto *target = new AttentionCueTarget(first, "files-firstArtifact", Edge::Trailing);
    settle();
    ASSERT_EQ(host->playingKey(), QStringLiteral("files-firstArtifact"));
    EXPECT_EQ(state.playingKey(), QStringLiteral("files-firstArtifact"));
    ASSERT_NE(host->arrow(), nullptr);
    EXPECT_EQ(host->arrow()->objectName(), QStringLiteral("cue.files-firstArtifact"));
    EXPECT_EQ(host->arrow()->accessibleName(), QStringLiteral("Look here"));
    // QRect::center() works with the inclusive right and bottom, so for an even size it falls one
    // short of the true middle; the added (1, 1) makes up for that. The target's trailing edge is
    // at 20 + 80 = 100 and its middle at 20 + 15 = 35.
    EXPECT_EQ(host->arrow()->geometry().center() + QPoint(1, 1), QPoint(100 + 30, 35));

    // One millisecond short of the 3300 ms run nothing may be stored yet; the key is written at
    // the end, not at the start.
    clock.advance(3299ms);
    settle();
    EXPECT_TRUE(stored().isEmpty());
    clock.advance(1ms);
    settle();
    EXPECT_EQ(stored(), QStringList {"files-firstArtifact"});
    EXPECT_FALSE(host->playingKey());
    EXPECT_FALSE(state.playingKey());

    // Withdrawing and renewing the wish is a fresh attempt to play, so only the stored key holds
    // the cue back here.
    target->setWanted(false);
    settle();
    target->setWanted(true);
    settle();
    EXPECT_FALSE(host->playingKey());
}

// The target sits in a holder the window lays out, as a sidebar's row sits in its group: when
// what stands above the holder grows, the holder and the row move in the window while the row
// keeps its place in the holder. The arrow follows the row to where it is now.
TEST_F(CueTest, theArrowFollowsATargetWhoseHolderMoved)
{
    auto *above = new QWidget(&window);
    above->setGeometry(0, 0, 400, 40);
    auto *holder = new QWidget(&window);
    holder->setGeometry(0, 40, 400, 100);
    auto *row = new QWidget(holder);
    row->setGeometry(8, 44, 110, 30);
    // The window is already visible, so children added now stay hidden until shown. The row
    // appears with the holder because it was made its child first.
    above->show();
    holder->show();
    new AttentionCueTarget(row, "files-firstArtifact", Edge::Trailing);
    settle();
    ASSERT_EQ(host->playingKey(), QStringLiteral("files-firstArtifact"));
    ASSERT_NE(host->arrow(), nullptr);
    const auto besideTheRow = [&] {
        // Worked out anew at each call in window coordinates. The row's own geometry is relative
        // to the holder and would not change when the holder moves.
        const QRect at(row->mapTo(&window, QPoint(0, 0)), row->size());
        return host->arrow()->geometry().center() + QPoint(1, 1)
            == arrowCenter(Edge::Trailing, at).toPoint();
    };
    EXPECT_TRUE(besideTheRow());

    // Moves down, up and down again. With the holder at 58 the row's top is 58 + 44 = 102, so the
    // arrow's middle belongs at 102 + 15 = 117.
    for (const int moved : {58, 22, 140}) {
        SCOPED_TRACE(moved);
        above->setFixedHeight(moved);
        holder->move(0, moved);
        settle();
        EXPECT_TRUE(besideTheRow()) << "the arrow at " << host->arrow()->y() << ", the row at "
                                    << row->mapTo(&window, QPoint(0, 0)).y();
    }
    // The clock stood still during the moves, so the cue still ends 3300 ms after it began and is
    // recorded once.
    clock.advance(3300ms);
    settle();
    EXPECT_FALSE(host->playingKey());
    EXPECT_EQ(stored(), QStringList {"files-firstArtifact"});
}

TEST_F(CueTest, secondTargetStartsRightAfterTheFirstAndTheListIsSorted)
{
    new AttentionCueTarget(first, "zeta", Edge::Top);
    new AttentionCueTarget(second, "alpha", Edge::Bottom);
    // Each step waits for its outcome: a loaded machine may take longer than a settle.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return host->playingKey().has_value(); }));
    EXPECT_EQ(host->playingKey(), QStringLiteral("zeta")); // tree order, not key order
    clock.advance(3300ms);
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return host->playingKey() == QStringLiteral("alpha"); }));
    clock.advance(3300ms);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        // The list is in key order although "zeta" was played and stored first.
        return stored() == QStringList({QStringLiteral("alpha"), QStringLiteral("zeta")});
    }));
}

TEST_F(CueTest, waitsWhileADialogIsUpAndRestartsAfterIt)
{
    new AttentionCueTarget(first, "k", Edge::Top);
    settle();
    ASSERT_TRUE(host->playingKey());
    const quint64 serial = dialogs.post(TWDialogSpec {}, 1, [] {});
    // There is no settle between posting and this check: the cue has to stop within the call
    // itself. The same holds for the restart after takeBack.
    EXPECT_FALSE(host->playingKey());
    // Longer than a whole run, so a cue that went on unseen behind the dialog would have been
    // stored by now.
    clock.advance(5000ms);
    settle();
    EXPECT_TRUE(stored().isEmpty()); // cut short, not recorded
    dialogs.takeBack(serial);
    EXPECT_EQ(host->playingKey(), QStringLiteral("k"));
    clock.advance(3300ms);
    settle();
    EXPECT_EQ(stored(), QStringList {"k"});
}

TEST_F(CueTest, suppressionHoldsAndReleases)
{
    host->setSuppressed(true);
    new AttentionCueTarget(first, "k", Edge::Top);
    settle();
    EXPECT_FALSE(host->playingKey());
    host->setSuppressed(false);
    // Releasing the hold starts the waiting target within the call, and setting it again cuts the
    // cue short just as directly.
    EXPECT_EQ(host->playingKey(), QStringLiteral("k"));
    host->setSuppressed(true);
    EXPECT_FALSE(host->playingKey());
    clock.advance(4000ms);
    settle();
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(CueTest, wildcardSilencesEverything)
{
    ledger.markPlayed("*");
    new AttentionCueTarget(first, "a", Edge::Top);
    new AttentionCueTarget(second, "b", Edge::Top);
    settle();
    EXPECT_FALSE(host->playingKey());
    EXPECT_EQ(host->arrow(), nullptr);
}

TEST_F(CueTest, clearingTheStoredKeyRearmsAtTheNextAttempt)
{
    auto *target = new AttentionCueTarget(first, "k", Edge::Top);
    settle();
    clock.advance(3300ms);
    settle();
    ASSERT_EQ(stored(), QStringList {"k"});
    defaults.remove(AttentionCueLedger::defaultsKey);
    EXPECT_TRUE(ledger.played().isEmpty());
    settle();
    EXPECT_FALSE(host->playingKey()); // a change of the ledger alone starts nothing
    // Toggling the wish makes the new attempt; with the stored key gone, the cue may play again.
    target->setWanted(false);
    settle();
    target->setWanted(true);
    settle();
    EXPECT_EQ(host->playingKey(), QStringLiteral("k"));
}

TEST_F(CueTest, targetLeavingDuringItsCueEndsItUnrecordedAndTheNextStarts)
{
    // The fixture's pointer is cleared because the widget is deleted below. Deleting a child also
    // takes it out of its parent, so the window does not delete it again.
    QWidget *doomed = std::exchange(first, nullptr);
    new AttentionCueTarget(doomed, "a", Edge::Top);
    new AttentionCueTarget(second, "b", Edge::Top);
    settle();
    ASSERT_EQ(host->playingKey(), QStringLiteral("a"));
    delete doomed;
    settle();
    // The clock has not moved, so "b" starts because the target of "a" went away and not because
    // its run was over.
    EXPECT_EQ(host->playingKey(), QStringLiteral("b"));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(CueTest, reduceMotionArrowStaysUntilTheEnd)
{
    // Set before the target exists, so that the cue starts under this setting.
    window.setProperty("reduceMotion", true);
    new AttentionCueTarget(first, "k", Edge::Leading);
    settle();
    ASSERT_NE(host->arrow(), nullptr);
    clock.advance(3000ms);
    settle();
    ASSERT_NE(host->arrow(), nullptr);
    // The visibility is awaited in real time while the manual clock stays at 3000 ms. The last 300
    // ms then complete the 3300 ms run and remove the arrow.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return host->arrow()->visibility() == 1.0; }, 2s));
    clock.advance(300ms);
    settle();
    EXPECT_EQ(host->arrow(), nullptr);
}

} // namespace

} // namespace attention_cues_test
