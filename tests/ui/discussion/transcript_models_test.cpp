/*
 * Checks the text and state of the decision card, its queue header and the dock's status line, and
 * the timing of the feed's scrolls towards its newest row. The card and dock tests call the models
 * directly. The scroll tests place a driver or tail follower between a follow controller whose
 * flags are set by hand and a feed that only records what it is told. Time moves only when the
 * manual clock is advanced, while queued passes need turns of the event loop, so runScrolls
 * alternates the two. Expected scrolls are written as row and millisecond, so both the order and
 * the delays are pinned.
 */
#include "conversation_events.h"
#include "discussion/discussion_scroll_follow.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "ui/discussion/models/decision_card_model.h"
#include "ui/discussion/models/discussion_scroll_driver.h"
#include "ui/discussion/models/dock_inline_line.h"
#include "ui/discussion/models/feed_tail_follower.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace transcript_models_test {

using ConversationEvents::agent;
using namespace std::chrono_literals;

namespace {

// For a card whose choice the test does not make.
QCoro::Task<bool> unchosen(DecisionOption)
{
    co_return false;
}

// The id prefix, the agent id and the needs value are what the label and row tests vary; question
// and options stay fixed. The default needs value, "decision", adds nothing to the source label,
// while another value appends a "needs" part.
ParsedDecisionRequest ask(const QString &requestId, const QString &agentId,
                          const QString &needs = QStringLiteral("decision"))
{
    ParsedDecisionRequest request;
    request.requestId = requestId;
    request.question = QStringLiteral("Ship it?");
    request.options = {{"yes", "Yes", std::nullopt}, {"no", "No", QStringLiteral("Wait a day")}};
    request.agentId = agentId;
    request.to = QStringLiteral("human");
    request.needs = needs;
    return request;
}

// The name becomes the suffix of the generated test's name, so it must be unique within the suite
// and hold only characters that GoogleTest accepts there, without spaces or hyphens.
struct SourceCase
{
    const char *name;
    ParsedDecisionRequest request;
    QString label;
};

class SourceLabelTest : public ::testing::TestWithParam<SourceCase>
{
};

TEST_P(SourceLabelTest, NamesWhoAsks)
{
    // The padding in " Codex " shows that names are trimmed, and the name made of spaces shows
    // that a blank one counts as unknown rather than giving an empty label.
    const QList<DiscussionAgent> roster {agent("codex", " Codex "), agent("blank", "  ")};
    EXPECT_EQ(DecisionCardModel::sourceLabel(GetParam().request, roster), GetParam().label);
}

// The id prefix is weighed against the agent in two ways. "kickoff:1" reads Dizuri even though
// codex is given, whereas "card:c1" reads Board only without an agent and Codex with one. In the
// last case the hyphen of "other-card" becomes a space in the label.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceLabelTest,
    ::testing::Values(SourceCase {"Kickoff", ask("kickoff:1", "codex"), "Dizuri"},
                      SourceCase {"Resume", ask("resume:1", ""), "Dizuri"},
                      SourceCase {"BoardCard", ask("card:c1", ""), "Board"},
                      SourceCase {"CardFromAnAgent", ask("card:c1", "codex"), "Codex"},
                      SourceCase {"Known", ask("r1", "codex"), "Codex"},
                      SourceCase {"BlankName", ask("r1", "blank"), "Unknown agent"},
                      SourceCase {"Unknown", ask("r1", "ghost"), "Unknown agent"},
                      SourceCase {"Need", ask("r1", "codex", "other-card"),
                                  "Codex \u00B7 needs other card"}),
    [](const auto &info) { return std::string(info.param.name); });

QStringList rowIds(const ParsedDecisionRequest &request)
{
    // The ids keep the order of the rows, so the comparisons below check where "__delegate" stands
    // as well as whether it is there.
    QStringList ids;
    for (const DecisionOption &option : DecisionCardModel::rows(request))
        ids << option.id;
    return ids;
}

TEST(DecisionCard, LeavesOutTheRowsCardAndPermissionAsksDoNotOffer)
{
    ParsedDecisionRequest none = ask("r1", "codex");
    none.options.clear();
    // The delegate row comes from the model and not from the request, so it remains when the
    // request has no options. The prefix "perm:" followed only by spaces does not make a
    // permission ask, which is why that request keeps the row.
    EXPECT_EQ(rowIds(none), QStringList {"__delegate"});
    EXPECT_EQ(rowIds(ask("card:c1", "")), (QStringList {"yes", "no"}));
    EXPECT_EQ(rowIds(ask("perm:p1", "codex")), (QStringList {"yes", "no"}));
    EXPECT_EQ(rowIds(ask("perm:  ", "codex")), (QStringList {"yes", "no", "__delegate"}));

    // Writing an answer is ruled separately from delegating: a card ask loses the delegate row yet
    // keeps the write-in, while a permission ask loses both.
    EXPECT_TRUE(DecisionCardModel(ask("card:c1", ""), unchosen).showsWriteIn());
    EXPECT_FALSE(DecisionCardModel(ask("perm:p1", ""), unchosen).showsWriteIn());
    EXPECT_TRUE(DecisionCardModel(ask("perm: ", ""), unchosen).showsWriteIn());
}

TEST(DecisionCard, NamesItsPartsAfterTheRequest)
{
    // Runs of characters that do not suit an object name shrink to one hyphen: the dot and space
    // in "req. 1" give "req-1", not "req--1". Option ids go through the same change, so "opt.a b"
    // ends as "opt-a-b".
    DecisionCardModel model(ask("req. 1", "codex"), unchosen);
    EXPECT_EQ(model.objectName(), "decision.req-1");
    EXPECT_EQ(model.optionObjectName("opt.a b"), "decision.req-1.option.opt-a-b");
    EXPECT_EQ(model.writeInObjectName(), "decision.req-1.writeInstead");
    EXPECT_EQ(model.accessibleName(), "Decision needed: Ship it?");
    EXPECT_EQ(DecisionCardModel::optionAccessibleName({"no", "No", QStringLiteral("Wait")}),
              "No. Wait");
    EXPECT_EQ(DecisionCardModel::optionAccessibleName({"yes", "Yes", std::nullopt}), "Yes");
}

TEST(DecisionCard, APickDisablesTheRowsUntilTheOwnerAnswers)
{
    TestSupport::ManualClock clock;
    bool answer = false;
    int calls = 0;
    // The answer is captured by reference and read only after the sleep, so each pick returns the
    // value held when the clock releases it. The clock is declared before the model and therefore
    // outlives it and a pick still waiting on it.
    DecisionCardModel model(ask("r1", "codex"), [&](DecisionOption) -> QCoro::Task<bool> {
        ++calls;
        co_await clock.sleep(1s);
        co_return answer;
    });
    // The pick runs up to its sleep inside this call, so the state below can be read without an
    // event loop turn. The picked row is highlighted although nothing hovers over it.
    model.choose({"yes", "Yes", std::nullopt});
    EXPECT_EQ(model.submitting(), "yes");
    EXPECT_FALSE(model.rowsEnabled());
    EXPECT_FALSE(model.showsWriteIn());
    EXPECT_TRUE(model.isHighlighted("yes"));
    model.choose({"no", "No", std::nullopt}); // ignored while one is in flight
    // Releases the first pick with a false answer. The count of 1 shows that the second pick never
    // reached the callback, so it was dropped rather than queued, and a refused pick opens the
    // rows again for another try.
    clock.advance(1s);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(model.rowsEnabled());
    EXPECT_TRUE(model.failed());
    EXPECT_TRUE(model.showsWriteIn());

    answer = true;
    model.choose({"no", "No", std::nullopt});
    EXPECT_FALSE(model.failed()); // cleared at the start of the pick
    clock.advance(1s);
    EXPECT_FALSE(model.failed());
    EXPECT_EQ(model.submitting(), std::nullopt);
}

TEST(DecisionCard, ALateLeaveOfTheLastRowKeepsTheNextHighlighted)
{
    DecisionCardModel model(ask("r1", "codex"), unchosen);
    model.hoverEnter("yes");
    model.hoverEnter("no");
    // When the pointer moves between rows, the new row's enter can come before the old row's
    // leave. A leave therefore clears the hover only if it names the row now hovered: "yes" leaves
    // "no" in place, and the later leave of "no" clears it.
    model.hoverLeave("yes");
    EXPECT_EQ(model.hovered(), "no");
    model.hoverLeave("no");
    EXPECT_EQ(model.hovered(), std::nullopt);
}

TEST(DecisionQueueHeader, CountsAndSkipsOnlyWithAQuestionBehind)
{
    DiscussionDecisions::DecisionQueue queue;
    // An empty queue gives no text at all rather than a count of zero.
    EXPECT_EQ(DecisionQueueHeader::remainingText(queue), std::nullopt);
    queue.waiting = {ask("r2", "codex"), ask("r3", "codex")};
    EXPECT_EQ(DecisionQueueHeader::remainingText(queue), "2 more waiting");
    // Two questions wait but none is current, so there is nothing to skip. Skipping takes both a
    // current question and one behind it, as the next checks show from either side.
    EXPECT_FALSE(DecisionQueueHeader::showsSkip(queue));
    queue.current = ask("r1", "codex");
    EXPECT_TRUE(DecisionQueueHeader::showsSkip(queue));
    queue.waiting.clear();
    EXPECT_FALSE(DecisionQueueHeader::showsSkip(queue));
}

TEST(DecisionAnswerReceipt, SummarisesWhoAnswered)
{
    const DecisionAnswer mine {"r1", "yes", "Ship", QStringLiteral("u1")};
    // The argument is the viewer's id, compared with the "u1" stored in the answer. Only the
    // difference between the two texts is pinned, so the wording can change without touching this
    // test.
    EXPECT_FALSE(mine.summary(QStringLiteral("u1")).isEmpty());
    EXPECT_NE(mine.summary(QStringLiteral("u1")), mine.summary(QStringLiteral("u2")));
}

// Task and step can be absent or present but empty. A present QString() counts as no task, giving
// neither a run nor a separator, so "Working" with step "Review" has one separator and not two.
// The state run is kept even when its text is empty.
struct RunsCase
{
    const char *name;
    QString state;
    std::optional<QString> task;
    std::optional<QString> step;
    QList<DockInlineLine::Run> runs;
};

class DockRunsTest : public ::testing::TestWithParam<RunsCase>
{
};

TEST_P(DockRunsTest, JoinsStateTaskAndStep)
{
    const RunsCase &c = GetParam();
    EXPECT_EQ(DockInlineLine::runs(c.state, c.task, c.step), c.runs);
}

using K = DockInlineLine::Kind;
const DockInlineLine::Run separator {QStringLiteral("  \u00B7  "), K::Separator};

INSTANTIATE_TEST_SUITE_P(
    Cases, DockRunsTest,
    ::testing::Values(
        RunsCase {"StateOnly", "Idle", std::nullopt, std::nullopt, {{"Idle", K::State}}},
        RunsCase {"EmptyState", "", QString(), std::nullopt, {{"", K::State}}},
        RunsCase {"EmptyTaskWithStep",
                  "Working",
                  QString(),
                  QStringLiteral("Review"),
                  {{"Working", K::State}, separator, {"Review", K::Step}}},
        RunsCase {"TaskOnly",
                  "Working",
                  QStringLiteral("Fix login"),
                  std::nullopt,
                  {{"Working", K::State}, separator, {"\u25B8 Fix login", K::Task}}},
        RunsCase {"All",
                  "Working",
                  QStringLiteral("Fix"),
                  QStringLiteral("Test"),
                  {{"Working", K::State},
                   separator,
                   {"\u25B8 Fix", K::Task},
                   separator,
                   {"Test", K::Step}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DockStatusLine, LeavesRoomForTheTrailingViewAndFadesOnlyPastOnePoint)
{
    // The trailing view takes its 20 and a gap of 4, leaving 148 - 20 - 4 = 124, and the content
    // of 200 is cut to that. With no trailing view the gap goes too, so content of 90 keeps its
    // width within the full 148.
    EXPECT_EQ(DockInlineLine::layout(148, 200, 20), (DockInlineLine::Layout {4, 124, 124}));
    EXPECT_EQ(DockInlineLine::layout(148, 90, 0), (DockInlineLine::Layout {0, 148, 90}));
    EXPECT_EQ(DockInlineLine::layout(148, 0, 0), (DockInlineLine::Layout {0, 148, 148}));
    // 10 - 20 - 4 would be -14; the available width stops at 0.
    EXPECT_EQ(DockInlineLine::layout(10, 90, 20).available, 0);
    EXPECT_TRUE(DockInlineLine::fades(134, 124));
    // An overflow of exactly one point, 125 in 124, still does not fade; the comparison is strict.
    EXPECT_FALSE(DockInlineLine::fades(125, 124));
    EXPECT_FALSE(DockInlineLine::fades(124, 124));
}

// Records every scroll with the time it ran.
struct RecordingFeed : FeedScrolling
{
    // Held by reference, so the clock must be declared before the feed wherever both are members
    // or locals.
    TestSupport::ManualClock &clock;
    QStringList scrolls;
    explicit RecordingFeed(TestSupport::ManualClock &c)
        : clock(c)
    { }
    void scrollToBottomOf(const QString &rowId, bool animated) override
    {
        // Entries read row, "@", milliseconds, then "~" if animated: "m2@400~" is an animated
        // scroll to m2 at 400, and "end@650" an instant one to the bottom anchor.
        scrolls << QStringLiteral("%1@%2%3")
                       .arg(rowId == DiscussionScrollDriver::bottomAnchor ? "end" : rowId)
                       .arg(clock.monotonicNow().count())
                       .arg(animated ? "~" : "");
    }
};

// Lets queued passes and resumed waits run (a resumed wait may queue a pass of its own).
void settleScrolls()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void runScrolls(TestSupport::ManualClock &clock, std::chrono::milliseconds span)
{
    // Passes already due must run, and start their sleeps, before the clock moves; otherwise their
    // delays would count from a later time. The steps of 50 ms then match the finest delay tested.
    // A single jump of 1000 would stamp a pass due at 250 with 1000.
    settleScrolls();
    for (auto step = 0ms; step < span; step += 50ms) {
        clock.advance(50ms);
        settleScrolls();
    }
}

struct Driver
{
    // Declaration order matters here: the driver refers to the three members above it, so they
    // must be built before it and destroyed after it.
    TestSupport::ManualClock clock;
    DiscussionScrollFollowController follow;
    RecordingFeed feed {clock};
    DiscussionScrollDriver driver {feed, follow, clock};

    void run(std::chrono::milliseconds span) { runScrolls(clock, span); }
};

// A driver that goes with passes still due leaves no sleep waiting: its passes are cut short
// with it, where a sleep left to its timer stayed suspended for good once no event loop ran.
TEST(DiscussionScrollDriver, GoingCutsItsPassesShort)
{
    TestSupport::ManualClock clock;
    DiscussionScrollFollowController follow;
    RecordingFeed feed {clock};
    for (const bool gap : {false, true}) {
        SCOPED_TRACE(gap ? "gap passes" : "a plain pass");
        follow.follow.hasGap = gap;
        auto driver = std::make_unique<DiscussionScrollDriver>(feed, follow, clock);
        driver->scrollFeedToBottom(false, std::nullopt, false);
        driver->scrollFeedToBottomTwice(QStringLiteral("m1"));
        settleScrolls();
        // Without this the final count of 0 would prove nothing, as it would also hold if no pass
        // had ever been waiting.
        ASSERT_GT(clock.pendingSleepers(), 0);
        driver.reset();
        settleScrolls();
        EXPECT_EQ(clock.pendingSleepers(), 0);
    }
}

TEST(DiscussionScrollDriver, ALaterRequestLeavesOnlyItsOwnPasses)
{
    Driver d;
    d.driver.scrollFeedToBottom(false, std::nullopt, false);
    QCoreApplication::processEvents();
    d.clock.advance(100ms);
    d.driver.scrollFeedToBottom(false, QStringLiteral("m9"), true);
    d.run(1000ms);
    // The first request scrolls at 0 and would repeat at 250, but the request at 100 replaces it,
    // so the repeat comes at 100 + 250 = 350. Each pass for a row scrolls to the row and then to
    // the end. The repeat is instant even when the first pass was animated.
    EXPECT_EQ(d.feed.scrolls, (QStringList {"end@0~", "m9@100", "end@100", "m9@350", "end@350"}));
}

TEST(DiscussionScrollDriver, GapPassesStopAfterFive)
{
    Driver d;
    d.follow.follow.hasGap = true;
    d.driver.scrollFeedToBottom(false, std::nullopt, false);
    // One first pass and five repeats 250 ms apart end at 1250. Running on to 3000 shows that no
    // sixth repeat comes at 1500, though the gap is still open.
    d.run(3000ms);
    EXPECT_EQ(d.feed.scrolls,
              (QStringList {"end@0", "end@250", "end@500", "end@750", "end@1000", "end@1250"}));
}

TEST(DiscussionScrollDriver, GapPassesStopWhenTheGapCloses)
{
    Driver d;
    d.driver.scrollFeedToBottom(true, std::nullopt, false);
    // Set after the request, yet a pass still runs at 500, beyond the plain pair at 0 and 250: the
    // gap is read as the passes go, not when they are asked for. Closing it at 600 stops the pass
    // due at 750.
    d.follow.follow.hasGap = true;
    d.run(600ms);
    d.follow.follow.hasGap = false;
    d.run(2000ms);
    EXPECT_EQ(d.feed.scrolls, (QStringList {"end@0", "end@250", "end@500"}));
}

TEST(DiscussionScrollDriver, NothingScrollsOffTheTailButTheFlagStillSettles)
{
    Driver d;
    d.follow.follow.followTail = false;
    d.driver.scrollFeedToBottom(false, QStringLiteral("m1"), false);
    d.driver.scrollFeedToBottomTwice(std::nullopt);
    QList<bool> settled;
    auto later = d.driver.scrollFeedToBottomLater([&](bool s) { settled << s; }, {});
    d.run(1000ms);
    EXPECT_TRUE(d.feed.scrolls.isEmpty());
    // The flag must reach true even when no scroll is made, or whatever waits for the feed to
    // settle would wait for good.
    EXPECT_EQ(settled, (QList<bool> {false, true}));
}

TEST(DiscussionScrollDriver, TheFirstPositioningScrollsTwiceAndSettlesAfter350)
{
    Driver d;
    QList<std::pair<bool, qint64>> settled;
    auto later = d.driver.scrollFeedToBottomLater(
        [&](bool s) {
            settled.append({s, d.clock.monotonicNow().count()});
        },
        [] { return std::optional<QString>("m3"); });
    d.run(1000ms);
    // A first wait of 50 ms leads to the pass at 50, its repeat follows 250 later at 300, and
    // another 50 gives the settling at 350. The false at 0 comes before the first wait.
    EXPECT_EQ(d.feed.scrolls, (QStringList {"m3@50", "end@50", "m3@300", "end@300"}));
    EXPECT_EQ(settled, (QList<std::pair<bool, qint64>> {{false, 0}, {true, 350}}));
}

TEST(DiscussionScrollDriver, APassAfterTheFeedIsGoneDoesNothing)
{
    TestSupport::ManualClock clock;
    DiscussionScrollFollowController follow;
    RecordingFeed feed {clock};
    auto *driver = new DiscussionScrollDriver(feed, follow, clock);
    driver->scrollFeedToBottom(false, std::nullopt, true);
    QCoreApplication::processEvents();
    // The repeat due at 250 is still pending here. The clock and feed outlive the driver, so a
    // pass that ran after all would be recorded below.
    delete driver;
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(feed.scrolls, QStringList {"end@0"});
}

struct Follower
{
    TestSupport::ManualClock clock;
    DiscussionScrollFollowController follow;
    RecordingFeed feed {clock};
    FeedTailFollower tail {feed, follow, clock};

    void run(std::chrono::milliseconds span) { runScrolls(clock, span); }
    // The follow state the geometry would give, announced.
    void becomes(bool atBottom, bool followTail, bool hasGap = false)
    {
        follow.follow.atBottom = atBottom;
        follow.follow.followTail = followTail;
        follow.follow.hasGap = hasGap;
        // Sent only once all three flags are set, so a listener never sees a half-changed state.
        // As hasGap defaults to false, a call without it also closes an open gap.
        Q_EMIT follow.changed();
    }
    // Opened and settled, the scrolls so far forgotten; time starts again at `clock` now.
    void settled()
    {
        tail.open();
        // An opening arms 350 ms after it starts, so 400 is enough to finish it and its passes.
        run(400ms);
        feed.scrolls.clear();
    }
};

TEST(FeedTailFollower, NewRowsScrollInInstantlyUntilTheOpeningSettlesThenAnimated)
{
    Follower f;
    f.tail.open();
    EXPECT_FALSE(f.tail.armed());
    f.tail.setNewestTarget(QStringLiteral("m1"));
    f.run(400ms);
    EXPECT_TRUE(f.tail.armed());
    f.tail.setNewestTarget(QStringLiteral("m2"));
    f.run(400ms);
    // The opening's own passes at 50 and 300 supersede the first row's later pass.
    EXPECT_EQ(f.feed.scrolls,
              (QStringList {"m1@0", "end@0", "m1@50", "end@50", "m1@300", "end@300", "m2@400~",
                            "end@400~", "m2@650", "end@650"}));
    f.tail.setNewestTarget(QStringLiteral("m2"));
    f.tail.setNewestTarget(std::nullopt);
    f.run(400ms);
    // The 10 are five passes of two entries each, row and end.
    EXPECT_EQ(f.feed.scrolls.size(), 10) << "the same row again, or none, asks nothing";
}

TEST(FeedTailFollower, ANewOpeningCancelsThePreviousOne)
{
    Follower f;
    f.tail.open();
    f.run(200ms);
    f.tail.open();
    EXPECT_FALSE(f.tail.armed());
    // The clock now reaches 400, past the 350 of the first opening but short of 200 + 350 = 550
    // for the second.
    f.run(200ms);
    EXPECT_FALSE(f.tail.armed()) << "the first opening would have armed at 350";
    f.run(150ms);
    EXPECT_TRUE(f.tail.armed()) << "350 ms after the second";

    // Off screen, a new scope stays disarmed until the feed opens again.
    f.tail.disarm();
    f.run(1000ms);
    EXPECT_FALSE(f.tail.armed());
    // Ended in its first wait (the feed went away), an opening still arms.
    f.tail.open();
    f.tail.endOpening();
    // Only 50 ms instead of 350: ending the opening early cuts the wait short but does not cancel
    // the arming, unlike disarm above.
    f.run(50ms);
    EXPECT_TRUE(f.tail.armed());
}

TEST(FeedTailFollower, TheJumpButtonWaitsForTheFeedToSettle)
{
    Follower f;
    QList<std::pair<bool, qint64>> shown;
    QObject::connect(&f.tail, &FeedTailFollower::jumpVisibleChanged, [&](bool visible) {
        shown.append({visible, f.clock.monotonicNow().count()});
    });
    f.tail.open();
    f.run(100ms);
    f.becomes(false, false); // the reader scrolled up at 100, while the feed still settles
    // This reaches 700. The button's delay of 400 counts from the arming at 350, not from the
    // scroll at 100, so it is due at 750.
    f.run(600ms);
    EXPECT_FALSE(f.tail.jumpVisible()) << "armed at 350, so not before 750";
    f.run(50ms);
    EXPECT_TRUE(f.tail.jumpVisible());
    f.becomes(true, true);
    EXPECT_FALSE(f.tail.jumpVisible()) << "hidden at once at the bottom";
    EXPECT_EQ(shown, (QList<std::pair<bool, qint64>> {{true, 750}, {false, 750}}));

    // Away from the bottom when it opens: armed after 50 ms, shown 0.4 s later.
    Follower away;
    away.becomes(false, false);
    away.tail.open();
    // Arming at 50 plus the delay of 400 makes the button due at 450, so it is checked at 400 and
    // again at 450.
    away.run(400ms);
    EXPECT_TRUE(away.tail.armed());
    EXPECT_FALSE(away.tail.jumpVisible());
    away.run(50ms);
    EXPECT_TRUE(away.tail.jumpVisible());
}

TEST(FeedTailFollower, EachTriggerAsksOnItsOwnEdge)
{
    Follower f;
    f.tail.setNewestTarget(QStringLiteral("m1"));
    f.settled();
    const qint64 t0 = f.clock.monotonicNow().count();
    // Builds the same text as RecordingFeed, with times relative to t0; a change to that format
    // must be made here too.
    const auto at = [t0](const char *row, qint64 after, bool animated = false) {
        return QStringLiteral("%1@%2%3").arg(row).arg(t0 + after).arg(animated ? "~" : "");
    };

    // Not following: a newer row leaves the reader in place.
    f.becomes(false, false);
    f.tail.setNewestTarget(QStringLiteral("m2"));
    f.run(300ms);
    EXPECT_TRUE(f.feed.scrolls.isEmpty());

    // Following again but short of the bottom: back to the newest row, once per edge.
    f.becomes(false, true);
    f.becomes(false, true);
    f.run(300ms);
    EXPECT_EQ(
        f.feed.scrolls,
        (QStringList {at("m2", 300, true), at("end", 300, true), at("m2", 550), at("end", 550)}));
    f.feed.scrolls.clear();

    // A gap under the last row: forced, instant passes every 0.25 s while it stays, five at most.
    f.becomes(false, true, true);
    // Ends at 2600, well past 2100, where a sixth repeat would fall.
    f.run(2000ms);
    EXPECT_EQ(f.feed.scrolls,
              (QStringList {at("m2", 600), at("end", 600), at("m2", 850), at("end", 850),
                            at("m2", 1100), at("end", 1100), at("m2", 1350), at("end", 1350),
                            at("m2", 1600), at("end", 1600), at("m2", 1850), at("end", 1850)}));
    f.feed.scrolls.clear();
    // While the gap shows, a newer row asks nothing of its own.
    f.tail.setNewestTarget(QStringLiteral("m3"));
    // The reader still follows the tail and the follower is armed, so the gap alone holds m3 back.
    // The five repeats are already spent, so none of them can land in this span.
    f.run(300ms);
    EXPECT_TRUE(f.feed.scrolls.isEmpty());
}

} // namespace

} // namespace transcript_models_test
