/*
 * Tests the figures and wording that sum up a board: the pulse verdict, the card counts per lane,
 * the number of cards that differ between two boards, and the step a set of cards has reached.
 * Most checks are tables run through one parameterised test each. Boards come from the helper
 * board(), which turns lane keys and card ids into columns, while the step tests build single
 * cards with card(). Times are passed in as values, so no result depends on the real clock.
 */
#include "tallowin_kit/board_summary.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace board_summary_test {

using namespace TallowinKit;
using BoardPulse::Verdict;

namespace {

// A step can reach a card in two ways, by the stamp in the last field or by a title such as "Step
// 2", and the step tests use both.
BoardCard card(const QString &id, const QString &status, const QString &title = {},
               std::optional<qint64> step = std::nullopt)
{
    return BoardCard {id, title, status, std::nullopt, std::nullopt, {}, step};
}

// Columns keep the order given, and a key may come twice. A key that has card ids must have a
// landing status, because that status is dereferenced unchecked; an unknown key would only do for
// an empty column.
QList<BoardLaneColumn> board(const QList<std::pair<QString, QStringList>> &lanes)
{
    QList<BoardLaneColumn> columns;
    for (const auto &[key, ids] : lanes) {
        BoardLaneColumn column {key, BoardLane::title(key), {}};
        for (const QString &id : ids)
            column.cards << card(id, *BoardLane::landingStatus(key));
        columns << column;
    }
    return columns;
}

} // namespace

struct VerdictCase
{
    const char *name;
    qint64 moved, decisions, approvals, atYourMac, open;
    Verdict verdict;
    QString title;
    QString subtitle;
};

class PulseVerdicts : public ::testing::TestWithParam<VerdictCase>
{
};

TEST_P(PulseVerdicts, PickAndWordTheVerdict)
{
    const auto &c = GetParam();
    // The last argument is 7 for all rows, and that number turns up in none of the expected
    // verdicts or texts.
    const Verdict verdict
        = BoardPulse::verdict(c.moved, c.decisions, c.approvals, c.atYourMac, c.open, 7);
    EXPECT_EQ(verdict, c.verdict);
    // The wording gets the verdict alone, not the counts, so a verdict has to carry the numbers
    // that its subtitle shows.
    EXPECT_EQ(BoardPulse::verdictState(verdict),
              (BoardPulse::State {BoardPulse::Phase::Verdict, c.title, c.subtitle}));
}

// The rows fix an order of precedence. Something waiting on the person wins, then moved cards,
// then open cards, and "All done" is left when the counts are all zero. ApprovalWinsOverEverything
// has 5 moved and 3 open cards and still reports just its 1 approval; Moving has 2 open cards but
// reports the 1 that moved. The noun follows the number, as in "1 card" and "2 cards".
INSTANTIATE_TEST_SUITE_P(
    Tables, PulseVerdicts,
    ::testing::Values(VerdictCase {"AllDone", 0, 0, 0, 0, 0, Verdict::allDone(), "All done",
                                   "every card delivered \u00B7 just now"},
                      VerdictCase {"Stuck", 0, 0, 0, 0, 2, Verdict::stuck(2), "Nothing moving",
                                   "2 cards open \u00B7 just now"},
                      VerdictCase {"StuckOnOne", 0, 0, 0, 0, 1, Verdict::stuck(1), "Nothing moving",
                                   "1 card open \u00B7 just now"},
                      VerdictCase {"Moving", 1, 0, 0, 0, 2, Verdict::moving(1), "Board is moving",
                                   "1 card moved \u00B7 just now"},
                      VerdictCase {"ApprovalWinsOverEverything", 5, 0, 1, 0, 3,
                                   Verdict::waitingOnYou(0, 1, 0, 0), "Waiting on you",
                                   "1 approval"},
                      VerdictCase {"WaitingOnSeveral", 0, 2, 3, 1, 0,
                                   Verdict::waitingOnYou(2, 3, 1, 0), "Waiting on you",
                                   "2 decisions \u00B7 3 approvals \u00B7 1 at your computer"}),
    [](const auto &info) { return std::string(info.param.name); });

struct SubtitleCase
{
    const char *name;
    qint64 decisions, approvals, atYourMac, needsHuman;
    QString text;
};

class WaitingSubtitles : public ::testing::TestWithParam<SubtitleCase>
{
};

TEST_P(WaitingSubtitles, ListWhatWaitsOnThePerson)
{
    const auto &c = GetParam();
    EXPECT_EQ(BoardPulse::waitingSubtitle(c.decisions, c.approvals, c.atYourMac, c.needsHuman),
              c.text);
}

// Counts of zero or less are left out, and when nothing remains the text falls back to "tap to
// see". The last argument comes first in the text: 1, 2, 0 and 3 give "3 need a human", then "1
// decision", then "2 approvals", with the zero skipped. The verb changes with the number as well,
// "1 needs" but "3 need".
INSTANTIATE_TEST_SUITE_P(
    Tables, WaitingSubtitles,
    ::testing::Values(SubtitleCase {"Nothing", 0, 0, 0, 0, "tap to see"},
                      SubtitleCase {"Negatives", -1, -2, -3, -4, "tap to see"},
                      SubtitleCase {"OneNeedsAHuman", 0, 0, 0, 1, "1 needs a human"},
                      SubtitleCase {"TwoDecisions", 2, 0, 0, 0, "2 decisions"},
                      SubtitleCase {"AllInOrder", 1, 2, 0, 3,
                                    "3 need a human \u00B7 1 decision \u00B7 2 approvals"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardPulse, RestingCheckingAndTimingRules)
{
    EXPECT_EQ(BoardPulse::resting(3),
              (BoardPulse::State {BoardPulse::Phase::Watching, "Watching the room",
                                  "3 cards still open"}));
    EXPECT_EQ(BoardPulse::checkingState().title, "Checking the board\u2026");
    // A default-built state has to equal the hidden one, so a state that nobody has filled in
    // shows nothing.
    EXPECT_EQ(BoardPulse::State::hidden(), (BoardPulse::State {}));
    // A negative count adds nothing instead of lowering the total: 2 + 0 + 3 + 0 = 5, where a
    // plain sum would give -1.
    EXPECT_EQ(BoardPulse::attentionCount(2, -1, 3, -5), 5);
    EXPECT_TRUE(BoardPulse::armed(true, true, 1));
    EXPECT_FALSE(BoardPulse::armed(true, true, 0));
    EXPECT_FALSE(BoardPulse::armed(false, true, 4));

    const QDateTime now = QDateTime::fromString("2026-01-01T10:00:30Z", Qt::ISODate);
    const QDateTime then = now.addSecs(-30);
    // The edge belongs to the quiet side: exactly 30 seconds is quiet and 29.999 seconds is not,
    // which pins the window to the millisecond. With no earlier time at all the board does not
    // count as quiet.
    EXPECT_TRUE(BoardPulse::isQuiet(then, now, BoardPulse::quietWindow));
    EXPECT_FALSE(BoardPulse::isQuiet(now.addMSecs(-29999), now, BoardPulse::quietWindow));
    EXPECT_FALSE(BoardPulse::isQuiet(std::nullopt, now, BoardPulse::quietWindow));
}

TEST(BoardRollup, CountsCardsPerLane)
{
    // Lanes without cards leave no trace in the result, so a board of empty lanes equals the empty
    // rollup.
    EXPECT_EQ(
        BoardRollup::make(board({{"ready", {}}, {"progress", {}}, {"blocked", {}}, {"done", {}}})),
        BoardRollup::empty());
    const auto onlyDone = BoardRollup::make(board({{"ready", {}}, {"done", {"a", "b"}}}));
    // The empty ready lane gets no entry in the counts, and the two done cards are part of the
    // total but not of the open cards.
    EXPECT_EQ(onlyDone, (BoardRollup {{{"done", 2}}, 0, 2, 2}));
    const auto mixed = BoardRollup::make(
        board({{"ready", {"a"}}, {"progress", {"b", "c"}}, {"done", {"d"}}, {"ready", {"e"}}}));
    // Two columns carry the key "ready", and their cards are added up: 1 + 1 = 2. Open cards are
    // these 2 plus 2 in progress, so 4 of the 5, the done card being left out. Asking for a lane
    // without an entry gives 0.
    EXPECT_EQ(mixed.count("ready"), 2);
    EXPECT_EQ(mixed.count("blocked"), 0);
    EXPECT_EQ(mixed.open, 4);
    EXPECT_EQ(mixed.total, 5);
    // Failed cards still count as live; done is the one lane of the table that is left out.
    EXPECT_EQ(BoardRollup::liveLaneKeys(),
              (QStringList {"ready", "progress", "blocked", "failed"}));
}

struct MovedCase
{
    const char *name;
    QList<std::pair<QString, QStringList>> before;
    QList<std::pair<QString, QStringList>> after;
    qint64 moved;
};

class BoardChanges : public ::testing::TestWithParam<MovedCase>
{
};

TEST_P(BoardChanges, CountMovedAddedAndRemovedCardsEitherWay)
{
    const auto a = board(GetParam().before);
    const auto b = board(GetParam().after);
    // Run in both directions because a card added one way is a card removed the other way, and the
    // count must not depend on which board comes first.
    EXPECT_EQ(BoardRollup::moved(a, b), GetParam().moved);
    EXPECT_EQ(BoardRollup::moved(b, a), GetParam().moved);
}

// A card that changes lane counts once, not as one removal and one addition: "a" going from ready
// to progress gives 1. Removing "b" and adding "c" concerns two different cards and gives 2.
INSTANTIATE_TEST_SUITE_P(
    Tables, BoardChanges,
    ::testing::Values(
        MovedCase {"Same", {{"ready", {"a", "b"}}}, {{"ready", {"a", "b"}}}, 0},
        MovedCase {"OneMoved", {{"ready", {"a", "b"}}}, {{"ready", {"b"}}, {"progress", {"a"}}}, 1},
        MovedCase {"DeletedAndAdded", {{"ready", {"a", "b"}}}, {{"ready", {"a", "c"}}}, 2}),
    [](const auto &info) { return std::string(info.param.name); });

struct StepCase
{
    const char *name;
    std::optional<qint64> stamp;
    QString title;
    qint64 count;
    std::optional<qint64> step;
};

class CardSteps : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(CardSteps, ComeFromTheStampOrALeadingTitle)
{
    const auto &c = GetParam();
    EXPECT_EQ(BoardSteps::step(c.stamp, c.title, c.count), c.step);
}

// A stamp between 1 and the count wins over the title. Stamp 7 with a count of 5 is out of range,
// so the title's 4 is used; the title's number is held to the same range, and "Step 6" of 5 gives
// nothing. The word may have any case, follow white space and lack a space before the number, but
// it must open the title. "Step 1234" with a count of 999 would catch a reader that stops after
// three digits, since 123 would be in range.
INSTANTIATE_TEST_SUITE_P(
    Tables, CardSteps,
    ::testing::Values(StepCase {"Stamp", 2, "Anything", 5, 2},
                      StepCase {"StampOutOfRangeFallsBackToTitle", 7, "Step 4: wire it", 5, 4},
                      StepCase {"TitleWithColon", std::nullopt, "Step 3: test", 5, 3},
                      StepCase {"TitleNoSpace", std::nullopt, "step12 later", 20, 12},
                      StepCase {"LeadingWhiteSpace", std::nullopt, "  STEP 2", 5, 2},
                      StepCase {"FourDigits", std::nullopt, "Step 1234", 999, std::nullopt},
                      StepCase {"Zero", std::nullopt, "Step 0", 5, std::nullopt},
                      StepCase {"AboveCount", std::nullopt, "Step 6", 5, std::nullopt},
                      StepCase {"NotAtStart", std::nullopt, "Do step 2", 5, std::nullopt},
                      StepCase {"CountBelowOne", 1, "Step 1", 0, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct LineCase
{
    const char *name;
    QList<BoardCard> cards;
    // The planned number of steps. No value and 0 both mean that it is unknown, and the line then
    // speaks of the steps seen on the cards.
    std::optional<qint64> count;
    std::optional<QString> line;
};

class StepLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(StepLines, WordTheCurrentStep)
{
    EXPECT_EQ(BoardSteps::line(GetParam().cards, GetParam().count), GetParam().line);
}

// With a known count, the current step is the lowest one not yet done, and a step without a card
// counts as not done: cards for steps 1 and 3 of 3 give "Step 2 of 3". Without a count the wording
// changes to "seen", and stamps and titles are mixed freely: stamps 1 and 2 plus the title "Step
// 3" make 3 seen. Cards that carry no step give no line at all.
INSTANTIATE_TEST_SUITE_P(
    Tables, StepLines,
    ::testing::Values(LineCase {"SecondOfThree",
                                {card("a", "completed", "Step 1"), card("b", "running", "Step 2"),
                                 card("c", "ready", "Step 3")},
                                3,
                                "Step 2 of 3"},
                      LineCase {"AllDone",
                                {card("a", "completed", "Step 1"), card("b", "completed", "Step 2"),
                                 card("c", "completed", "Step 3")},
                                3,
                                "All 3 steps done"},
                      LineCase {"GapIsCurrent",
                                {card("a", "completed", "Step 1"), card("c", "ready", "Step 3")},
                                3,
                                "Step 2 of 3"},
                      LineCase {"NoSteps", {card("a", "ready", "Wire it")}, 3, std::nullopt},
                      LineCase {"SeenSteps",
                                {card("a", "completed", {}, 1), card("b", "ready", {}, 2),
                                 card("c", "ready", "Step 3")},
                                std::nullopt,
                                "Step 2 \u00B7 3 seen"},
                      LineCase {"AllSeenDone",
                                {card("a", "completed", {}, 1), card("b", "completed", "Step 2")},
                                0,
                                "All 2 seen steps done"},
                      LineCase {"NothingSeen", {card("a", "ready")}, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardSteps, CurrentStepRule)
{
    EXPECT_EQ(BoardSteps::currentStep(0, {{1, 1}}, {}), std::nullopt);
    EXPECT_EQ(BoardSteps::currentStep(3, {}, {}), std::nullopt);
    // Step 1 has no entry, so it is current although step 2 has one. In the next check both steps
    // of 2 have entries and the result is 3, one past the count, so callers must expect a number
    // above it.
    EXPECT_EQ(BoardSteps::currentStep(3, {}, {{2, 1}}), 1);
    EXPECT_EQ(BoardSteps::currentStep(2, {}, {{1, 1}, {2, 3}}), 3);
    EXPECT_EQ(BoardSteps::position({card("a", "running", "Step 2")}),
              (BoardSteps::Progress {1, 2}));
}

} // namespace board_summary_test
