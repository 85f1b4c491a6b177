// The conversation's small cues: the waiting-asks pill, the loading skeleton and the reply-arc
// caption.
#include "manual_clock.h"
#include "task_runner.h"
#include "ui/agents/thinking_dots.h"
#include "ui/discussion/models/waiting_pill_model.h"
#include "ui/discussion/recipe_run_pill.h"
#include "ui/discussion/reply_arc_caption_view.h"
#include "ui/discussion/transcript_skeleton.h"
#include "ui/discussion/waiting_questions_pill.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/icons.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>

#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace conversation_cues_test {

using namespace std::chrono_literals;

namespace {

// Only a count of exactly one takes the singular, so zero reads as plural. A label replaces the
// title whatever the count.
TEST(WaitingPill, TitlesFollowTheCountUnlessLabelled)
{
    EXPECT_EQ(waitingPillTitle(1, std::nullopt), QString("Question waiting"));
    EXPECT_EQ(waitingPillTitle(0, std::nullopt), QString("Questions waiting"));
    EXPECT_EQ(waitingPillTitle(2, std::nullopt), QString("Questions waiting"));
    EXPECT_EQ(waitingPillTitle(1, QString("Staffing plan waiting")),
              QString("Staffing plan waiting"));
}

// One row of the escalation table: the motion setting and the running nudge total expected after
// each of five ticks.
struct EscalationCase
{
    const char *name;
    bool reduceMotion;
    QList<int> nudgesAfterTicks; // nudge count after the ticks at 5, 10, 15, 20 and 25 s
};

class WaitingPillEscalationTest : public testing::TestWithParam<EscalationCase>
{
};

TEST_P(WaitingPillEscalationTest, NudgesOnlyPastTheWait)
{
    const EscalationCase &c = GetParam();
    TestSupport::ManualClock clock;
    // An 18 s wait falls between the ticks at 15 s and 20 s, so the table shows on which tick the
    // first nudge comes.
    WaitingPillEscalation escalation(18s);
    escalation.appeared(clock.now());
    QList<int> nudges;
    for (int tick = 0; tick < 5; ++tick) {
        clock.advance(5s);
        // The escalation has no timer of its own here: it compares the time passed in with the
        // time given to appeared(), so the clock must move before each tick.
        escalation.tick(clock.now(), c.reduceMotion);
        nudges.append(escalation.nudgeTick());
    }
    EXPECT_EQ(nudges, c.nudgesAfterTicks);
}

// With motion, 5, 10 and 15 s are short of the 18 s wait and give 0; 20 s gives the first nudge
// and 25 s the second, so it repeats on each later tick. Reduced motion keeps the total at 0
// throughout.
INSTANTIATE_TEST_SUITE_P(Table, WaitingPillEscalationTest,
                         testing::Values(EscalationCase {"Motion", false, {0, 0, 0, 1, 2}},
                                         EscalationCase {"ReduceMotion", true, {0, 0, 0, 0, 0}}),
                         [](const testing::TestParamInfo<EscalationCase> &info) {
                             return info.param.name;
                         });

// The second appeared() comes at 20 s. At 35 s only 15 s have passed since, so no nudge is due,
// although a wait still counted from the start would be long over. At 40 s it is 20 s and the
// nudge comes.
TEST(WaitingPill, AppearingAgainRestartsTheWait)
{
    TestSupport::ManualClock clock;
    WaitingPillEscalation escalation(18s);
    escalation.appeared(clock.now());
    clock.advance(20s);
    EXPECT_TRUE(escalation.tick(clock.now(), false));
    escalation.appeared(clock.now());
    clock.advance(15s);
    EXPECT_FALSE(escalation.tick(clock.now(), false));
    clock.advance(5s);
    EXPECT_TRUE(escalation.tick(clock.now(), false));
}

// Samples the wiggle at points of its 400 ms: it swings left by 3 at 80 ms, right by 3 at 160 ms,
// and has shrunk to 1 by 320 ms. Both ends equal the default value, so the pill neither jumps at
// the start nor stays displaced. The rotation at 80 ms is compared with a tolerance for rounding.
TEST(WaitingPill, TheNudgeWigglesForFourTenthsAndEndsAtRest)
{
    EXPECT_EQ(waitingPillNudge(0ms), WaitingPillNudge {});
    EXPECT_DOUBLE_EQ(waitingPillNudge(80ms).dx, -3);
    EXPECT_NEAR(waitingPillNudge(80ms).rot, -2, 1e-9);
    EXPECT_DOUBLE_EQ(waitingPillNudge(160ms).dx, 3);
    EXPECT_DOUBLE_EQ(waitingPillNudge(160ms).rot, 2);
    EXPECT_DOUBLE_EQ(waitingPillNudge(320ms).dx, 1);
    EXPECT_EQ(waitingPillNudge(400ms), WaitingPillNudge {});
}

TEST(WaitingPill, TheWidgetNudgesOnTheInjectedClockAndStaysCalmUnderReduceMotion)
{
    // The themes below leave their motion setting on the application: later tests in this
    // process get it back as it was.
    const QVariant reduceBefore = qApp->property("reduceMotion");
    // Declared outside the loop, so it runs after each pass's theme has been destroyed, and also
    // when a test ends early.
    const auto restore = qScopeGuard([&] { qApp->setProperty("reduceMotion", reduceBefore); });
    for (const bool reduce : {false, true}) {
        Theme theme(*qApp);
        theme.setReduceMotionOverride(reduce);
        TestSupport::ManualClock clock;
        WaitingQuestionsPill pill(2, false, std::nullopt,
                                  WaitingQuestionsPill::defaultEscalateAfter, clock);
        pill.show();
        EXPECT_EQ(pill.title(), QString("Questions waiting"));
        for (int tick = 0; tick < 4; ++tick) {
            // The pill reads the injected clock in cadenceTick(), so the clock moves first. Four
            // cadences bring exactly one nudge, which means the default wait runs out only by the
            // fourth; changing either constant can change this count.
            clock.advance(WaitingQuestionsPill::cadence);
            pill.cadenceTick();
        }
        EXPECT_EQ(pill.nudgeTick(), reduce ? 0 : 1) << reduce;
        EXPECT_EQ(pill.breathing(), !reduce);
        if (reduce) {
            // Under reduced motion the glow doesn't breathe but holds still at these values, so
            // the pill remains noticeable.
            EXPECT_DOUBLE_EQ(pill.glowOpacity(), 0.45);
            EXPECT_DOUBLE_EQ(pill.glowRadius(), 10);
        }
    }
}

// Rows follow a repeating pattern of four, and their phases spread from 0 to 0.62 over the list.
// With four rows the step is 0.62 / 3, giving about 0.2067, 0.4133 and 0.62.
TEST(TranscriptSkeletonRows, PatternsAndPhases)
{
    // Zero and negative counts still give one row, so a skeleton is never empty. A single row has
    // phase 0, a case to keep apart because there is no step between rows to divide by.
    const QList<TranscriptSkeletonRow> none = transcriptSkeletonRows(0);
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none.at(0).lines, (QList<int> {268, 196}));
    EXPECT_EQ(none.at(0).phase, 0);
    EXPECT_EQ(transcriptSkeletonRows(-3).size(), 1);
    EXPECT_EQ(transcriptSkeletonRows(1).at(0).phase, 0);
    const QList<TranscriptSkeletonRow> four = transcriptSkeletonRows(4);
    ASSERT_EQ(four.size(), 4);
    EXPECT_TRUE(four.at(1).mine);
    EXPECT_EQ(four.at(2).lines, (QList<int> {292, 264, 152}));
    EXPECT_NEAR(four.at(1).phase, 0.2067, 1e-3);
    EXPECT_NEAR(four.at(2).phase, 0.4133, 1e-3);
    EXPECT_NEAR(four.at(3).phase, 0.62, 1e-9);
    // Past the fourth row the pattern starts over: the fifth has the first one's lines, and the
    // sixth is one's own like the second.
    const QList<TranscriptSkeletonRow> six = transcriptSkeletonRows(6);
    EXPECT_EQ(six.at(4).lines, four.at(0).lines);
    EXPECT_EQ(six.at(5).mine, true);
}

TEST(TranscriptSkeletonView, DrawsAPlaceholderPerRowWithAnAvatarForOthers)
{
    TestSupport::ManualClock clock;
    ShimmerClock shimmer(clock);
    // Four rows cover the whole pattern once, which comes to 4 + 2 + 5 + 3 = 14 placeholders.
    TranscriptSkeleton skeleton(4, "Loading conversation", shimmer);
    EXPECT_EQ(skeleton.accessibleName(), QString("Loading conversation"));
    // An avatar and a name beside the lines of others' bubbles, only the lines of one's own.
    EXPECT_EQ(skeleton.findChildren<TWSkeleton *>().size(), (2 + 2) + 2 + (2 + 3) + (2 + 1));
}

// One stage of the reply with the text it should show, and whether its glyph is the animated dots
// or a still symbol.
struct CaptionCase
{
    const char *name;
    ReplyArcStage stage;
    QString agentName;
    bool observed;
    QString text;
    bool dots;
};

class ReplyArcCaptionViewTest : public testing::TestWithParam<CaptionCase>
{
};

TEST_P(ReplyArcCaptionViewTest, ShowsTheStage)
{
    const CaptionCase &c = GetParam();
    QWidget host;
    auto *caption = new ReplyArcCaptionView(c.stage, c.agentName, c.observed, std::nullopt, &host);
    // isVisible() is true only when the parents are shown too, so the host has to be shown before
    // visibility is checked. An answered stage must stay hidden even then.
    host.show();
    EXPECT_EQ(caption->text(), c.text);
    EXPECT_EQ(qobject_cast<ThinkingDots *>(caption->glyph()) != nullptr, c.dots);
    EXPECT_EQ(caption->isVisible(), c.stage.kind != ReplyArcStage::Kind::Answered);
}

// Delivered splits on the observed flag: seen working, it shows dots and "is working"; otherwise a
// still symbol and "Waiting for". A name of only spaces falls back to "the agent", as the Waking
// row shows. Where a stage carries an id as well, the text uses the display name: "Ondrel", not
// "ondrel".
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyArcCaptionViewTest,
    testing::Values(
        CaptionCase {"Sent", ReplyArcStage::sent(), "", false, "Sent", false},
        CaptionCase {"Delivering", ReplyArcStage::delivering(), "", false, "Delivering…", true},
        CaptionCase {"DeliveredObserved", ReplyArcStage::delivered(), "Codex", true,
                     "Codex is working…", true},
        CaptionCase {"DeliveredWaiting", ReplyArcStage::delivered(), "Codex", false,
                     "Waiting for Codex…", false},
        CaptionCase {"Waking", ReplyArcStage::waking("codex"), "  ", false, "Waking the agent…",
                     true},
        CaptionCase {"Held", ReplyArcStage::held("codex"), "Codex", false,
                     "Codex is offline — will deliver when back", false},
        CaptionCase {"Chasing", ReplyArcStage::chasing(2, 3), "", false,
                     "No reply yet — following up (2/3)", false},
        CaptionCase {"Fallback", ReplyArcStage::fallback("ondrel"), "Ondrel", false,
                     "Asked Ondrel to answer", false},
        CaptionCase {"NeedsYou", ReplyArcStage::needsYou("no reply"), "", false,
                     "No reply — needs you", false},
        CaptionCase {"Answered", ReplyArcStage::answered("codex"), "", false, "", false}),
    [](const testing::TestParamInfo<CaptionCase> &info) { return info.param.name; });

// The caption is built once: a change of stage swaps which glyph shows and sets the text,
// keeping every part.
TEST(ReplyArcCaptionParts, AStageChangeKeepsTheCaptionsParts)
{
    QWidget host;
    auto *caption
        = new ReplyArcCaptionView(ReplyArcStage::sent(), "Ada", false, std::nullopt, &host);
    host.show();
    QWidget *symbol = caption->glyph();
    // Taken before the first change, so the comparison at the end covers both glyphs: the same
    // widgets in the same order, with none added or deleted.
    const QList<QWidget *> parts = caption->findChildren<QWidget *>();
    caption->setStage(ReplyArcStage::delivering(), "Ada", false);
    QWidget *dots = caption->glyph();
    EXPECT_NE(qobject_cast<ThinkingDots *>(dots), nullptr);
    // The unused glyph is hidden, not deleted, which is why the pointer is still good to use here
    // and is returned again once the stage goes back.
    EXPECT_TRUE(symbol->isHidden());
    caption->setStage(ReplyArcStage::sent(), "Ada", false);
    EXPECT_EQ(caption->glyph(), symbol);
    EXPECT_TRUE(dots->isHidden());
    EXPECT_EQ(caption->findChildren<QWidget *>(), parts) << "nothing made again";
}

// A change of stage eases the caption in over 0.15 s, at once while motion is reduced.
TEST(ReplyArcCaptionMotion, AStageChangeFadesTheCaptionIn)
{
    for (const bool reduced : {false, true}) {
        QWidget host;
        // The setting is put on the host and not on the application, so it reaches only this
        // caption and needs no restoring. It is set before the caption is made.
        host.setProperty("reduceMotion", reduced);
        auto *caption
            = new ReplyArcCaptionView(ReplyArcStage::sent(), "Ada", false, std::nullopt, &host);
        host.show();
        caption->setStage(ReplyArcStage::delivered(), "Ada", false);
        QVariantAnimation *fade = Motion::running(caption);
        if (reduced) {
            EXPECT_EQ(fade, nullptr);
            continue;
        }
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->duration(), 150);
        EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::OutQuad);
        // Setting an unchanged stage must keep the running animation; starting over on each
        // refresh would hold the caption in its fade.
        caption->setStage(ReplyArcStage::delivered(), "Ada", false);
        EXPECT_EQ(Motion::running(caption), fade) << "the same stage starts nothing new";
        // The fade runs in real time, not on a manual clock, so the test waits for it. Afterwards
        // the graphics effect must be gone as well.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return Motion::running(caption) == nullptr; }));
        EXPECT_EQ(caption->graphicsEffect(), nullptr) << "drawn plainly once it has arrived";
    }
}

// A failed turn's caption carries its coding tool's error, which can run longer than the
// conversation is wide: it wraps within the width it is given, its whole text shown, instead of
// widening every row of the conversation past its edge.
TEST(ReplyArcCaptionWidth, ALongErrorWrapsWithinTheConversation)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    const QString error = QStringLiteral(
        "API Error: Can't reach the API server \u2014 check your internet or DNS (ENOTFOUND), "
        "then send the message again or ask someone who runs this computer's network");
    auto *caption = new ReplyArcCaptionView(ReplyArcStage::turnFailed("coder", error), "Coder",
                                            false, std::nullopt, &host);
    layout->addWidget(caption);
    host.resize(420, 200);
    host.show();
    // Gives the layout time to settle, since wrapping changes the label's height after its width
    // is known.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    // A minimum width above 420 would force the host, and with it the conversation, wider than the
    // space it was given.
    EXPECT_LE(host.minimumSizeHint().width(), 420);
    EXPECT_LE(caption->geometry().right(), host.width());
    EXPECT_TRUE(caption->text().endsWith(error)) << caption->text().toStdString();
    const QList<QLabel *> labels = caption->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_LE(labels.first()->geometry().right(), caption->width());
    // Asks for a height of at least two lines: with a line height of 16, anything above 31 passes.
    EXPECT_GT(labels.first()->height(), 2 * labels.first()->fontMetrics().height() - 1)
        << "the text wraps onto more lines";
    EXPECT_GT(labels.first()->width(), 300) << "it wraps at the row's width, not in a column";
}

// Looks each symbol up by name in the kit's icons. The checks don't stop at a failure, so a single
// run reports each name that is missing.
TEST(ReplyArcCaptionSymbols, EveryStagesSymbolIsDrawn)
{
    for (const char *name :
         {"moon.zzz", "clock.arrow.circlepath", "arrow.triangle.turn.up.right.diamond",
          "exclamationmark.circle", "checkmark.circle", "clock"})
        EXPECT_TRUE(hasKitIcon(name)) << name;
}

TEST(RecipeRunPill, OpensItsStepsAndStopsFollowing)
{
    // The second step has no description, to check that an empty one adds no label.
    const WorkflowRecipe recipe {
        "plan-a",
        "Plan A",
        "",
        {{QUuid(), "Sketch", "Draw the shape first"}, {QUuid(), "Build", ""}}};
    int dismissed = 0;
    RecipeRunPill pill(recipe, [&] { ++dismissed; });
    pill.show();
    EXPECT_EQ(pill.objectName(), QString("chat.recipePill"));
    EXPECT_EQ(pill.dismissButton()->accessibleName(), QString("Stop following Plan A"));
    // The name button toggles the popover: this click opens it, and the one further down closes it
    // again.
    pill.nameButton()->click();
    ASSERT_TRUE(pill.showsPhases());
    QStringList texts;
    for (const QLabel *label : pill.popover()->findChildren<QLabel *>())
        texts << label->text();
    // Labels come in the order they were built: the heading, then each step's number from 1, its
    // title and its description if it has one, and the closing note. "Build" is followed directly
    // by the note.
    EXPECT_EQ(texts,
              (QStringList {"Steps: Plan A", "1", "Sketch", "Draw the shape first", "2", "Build",
                            "Steps are guidance — the team adapts if one doesn't fit. "
                            "Progress is on the board."}));
    EXPECT_EQ(pill.popover()->width(), RecipeRunPill::popoverWidth);
    pill.nameButton()->click();
    EXPECT_FALSE(pill.showsPhases());
    // Dismissing only calls the callback handed to the pill, and exactly once; opening and closing
    // the steps before it must not have counted.
    pill.dismissButton()->click();
    EXPECT_EQ(dismissed, 1);
}

} // namespace

} // namespace conversation_cues_test
