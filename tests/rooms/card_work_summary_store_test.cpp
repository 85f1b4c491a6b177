// The work summaries on a manual clock against a scripted system model: when a look is taken,
// one generation at a time, confirming an unchanged screen, what the model is asked, the text
// rules of the look, its fingerprint and the cleaned answer, and this computer's model, which
// answers nothing.
#include "rooms/board/card_work_summary_store.h"

#include "agents/providers/system_model_one_shot.h"

#include "deferred_completions.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace card_work_summary_store_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::ManualClock;

// A system model that is there, records each question and answers when the test says.
class ScriptedSystemModel final : public SystemModelOneShot
{
public:
    // One question as the store put it, kept so that a test can compare the wording and the token
    // limit.
    struct Asked
    {
        QString instructions;
        QString prompt;
        int maximumResponseTokens = 0;
    };

    bool available = true;
    QList<Asked> asked;
    TestSupport::DeferredCompletions<std::optional<QString>> answers;

    bool isAvailable() const override { return available; }
    QCoro::Task<std::optional<QString>> respond(QString instructions, QString prompt,
                                                int maximumResponseTokens) override
    {
        // Recorded before the wait, so `asked` already counts a question whose answer is still
        // pending. Tests rely on this to tell "asked" from "answered".
        asked.append({instructions, prompt, maximumResponseTokens});
        co_return co_await answers.wait(QStringLiteral("answer"));
    }
};

// A screen of an agent at work: a box, a status line with a token counter and a prompt.
QString screen(const QString &work, int tokens = 1200)
{
    // The two `arg` calls fill the lowest placeholder left, first `%1` with the work and then `%2`
    // with the counter. Work text that itself held a `%2` would be filled in as well.
    return QStringLiteral("╭──────────────────────────╮\n"
                          "│ ✻ Welcome to Claude Code │\n"
                          "╰──────────────────────────╯\n"
                          "> %1\n"
                          "  Reading src/board/lanes.cpp and updating the tests\n"
                          "✢ Thinking… (12s · ↑ %2 tokens · esc to interrupt)\n"
                          "  ? for shortcuts\n"
                          "> \n")
        .arg(work)
        .arg(tokens);
}

class CardWorkSummaryStoreTest : public testing::Test
{
protected:
    // The interest is taken here because the store looks only at agents somebody is interested in;
    // without it no look at `claude` would reach the model.
    void SetUp() override
    {
        started = clock.now();
        store.addInterest("claude");
    }

    // A look `seconds` into the agent's turn.
    void lookAt(int seconds, const QString &text, const QString &agent = QStringLiteral("claude"))
    {
        // The clock moves before the look, because the store stamps its entries from the same
        // clock that supplies the look's time.
        clock.setWallClock(started.addSecs(seconds));
        store.look(agent, text, started, clock.now());
    }

    // The clock and the model are declared before the store, which is constructed from both;
    // members are initialised in declaration order.
    ManualClock clock;
    ScriptedSystemModel model;
    CardWorkSummaryStore store {model, clock};
    QDateTime started;
};

TEST_F(CardWorkSummaryStoreTest, LooksFifteenSecondsIntoTheTurnAndAsksTheModelExactly)
{
    // The boundary is inclusive: 14 s into the turn is too early, 15 s is enough.
    EXPECT_FALSE(store.shouldLook("claude", started, started.addSecs(14)));
    EXPECT_TRUE(store.shouldLook("Claude-Code", started, started.addSecs(15)))
        << "ids are compared in canonical form";
    // Without a turn start there is no age to measure, so no look is due however late it is.
    EXPECT_FALSE(store.shouldLook("claude", std::nullopt, started.addSecs(60)));
    // `look` applies the same rule as `shouldLook` by itself: a call that comes too early asks
    // nothing.
    lookAt(14, screen("Fix the lane pager"));
    EXPECT_TRUE(model.asked.isEmpty());
    lookAt(15, screen("Fix the lane pager"));
    ASSERT_EQ(model.asked.size(), 1);
    EXPECT_EQ(model.asked.front().instructions, CardWorkSummaryStore::summaryInstructions);
    EXPECT_TRUE(model.asked.front().instructions.startsWith(
        "You write a one-sentence progress update for a person waiting on a long-running task."));
    EXPECT_TRUE(model.asked.front().instructions.endsWith(
        "If the text does not show what is being worked on, answer exactly NONE."));
    // The screen reaches the model line by line, trimmed. The two box borders and the bare prompt
    // at the end hold no letters and are gone, while the welcome line keeps its side bars because
    // it has text between them.
    EXPECT_EQ(model.asked.front().prompt,
              "Terminal text:\n<<<\n"
              "│ ✻ Welcome to Claude Code │\n"
              "> Fix the lane pager\n"
              "Reading src/board/lanes.cpp and updating the tests\n"
              "✢ Thinking… (12s · ↑ 1200 tokens · esc to interrupt)\n"
              "? for shortcuts\n"
              ">>>\nOne-sentence update:");
    EXPECT_EQ(model.asked.front().maximumResponseTokens, 60);
    EXPECT_TRUE(store.inFlight());

    QSignalSpy changed(&store, &CardWorkSummaryStore::entriesChanged);
    // Two seconds pass between question and answer, so that the stamp can be told apart from the
    // time of the look: 17 s, not 15 s.
    clock.setWallClock(started.addSecs(17));
    model.answers.complete("answer", "- **Editing** the lane pager in lanes.cpp. Then tests.");
    // Completing the answer only lets the coroutine go on; the entry is there once the generation
    // has ended, so the test waits for that before reading it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.inFlight(); }));
    const auto entry = store.entry("claude");
    ASSERT_TRUE(entry);
    // Marks are stripped from the front of the answer only, so the closing `**` stays. The dot
    // inside `lanes.cpp` ends no sentence; the one before the space does, and what follows it is
    // cut.
    EXPECT_EQ(entry->text, "Editing** the lane pager in lanes.cpp.");
    EXPECT_EQ(entry->generatedAt, started.addSecs(17)) << "stamped when the answer arrived";
    EXPECT_EQ(entry->confirmedAt, entry->generatedAt);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CardWorkSummaryStoreTest, LooksAtMostEveryFifteenSecondsAndOnlyAtAgentsWithInterest)
{
    lookAt(20, screen("Fix the lane pager"));
    model.answers.complete("answer", "Editing the lane pager now.");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.inFlight(); }));
    // The last look was at 20 s. At 30 s only 10 s have passed, at 35 s the full 15 s have.
    EXPECT_FALSE(store.shouldLook("claude", started, started.addSecs(30)));
    EXPECT_TRUE(store.shouldLook("claude", started, started.addSecs(35)));
    EXPECT_FALSE(store.shouldLook("codex", started, started.addSecs(35)));
    // Interest is counted, not switched: two adds and one remove leave 1, so the agent is still
    // looked at.
    store.addInterest("codex");
    store.addInterest("codex");
    store.removeInterest("codex");
    EXPECT_TRUE(store.shouldLook("codex", started, started.addSecs(35)));
    store.removeInterest("codex");
    // This remove finds the count at 0 and must leave it there; a negative count would swallow the
    // next add.
    store.removeInterest("codex");
    EXPECT_EQ(store.interest("codex"), 0);
    EXPECT_FALSE(store.shouldLook("codex", started, started.addSecs(35)));
}

TEST_F(CardWorkSummaryStoreTest, OneGenerationRunsAtATimeAcrossAgents)
{
    store.addInterest("codex");
    lookAt(20, screen("Fix the lane pager"));
    ASSERT_TRUE(store.inFlight());
    // `codex` has interest and is far enough into its turn; only the generation running for
    // `claude` holds it back.
    EXPECT_FALSE(store.shouldLook("codex", started, started.addSecs(20)));
    lookAt(20, screen("Write the docs"), "codex");
    EXPECT_EQ(model.asked.size(), 1);
    model.answers.complete("answer", std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.inFlight(); }));
    EXPECT_FALSE(store.entry("claude")) << "no answer leaves no line";
    // One second after the refused look `codex` is served, so a refusal does not start its
    // fifteen-second wait.
    lookAt(21, screen("Write the docs"), "codex");
    EXPECT_EQ(model.asked.size(), 2);
}

TEST_F(CardWorkSummaryStoreTest, ATickingTokenCounterConfirmsTheLineWithoutAsking)
{
    lookAt(20, screen("Fix the lane pager", 1200));
    model.answers.complete("answer", "Editing the lane pager now.");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.inFlight(); }));
    // The two screens differ in digits alone, and the fingerprint keeps letters only. The line
    // therefore still fits the screen: `confirmedAt` moves to 40 s and the model is not asked.
    lookAt(40, screen("Fix the lane pager", 1300));
    EXPECT_EQ(model.asked.size(), 1);
    EXPECT_EQ(store.entry("claude")->confirmedAt, started.addSecs(40));
    lookAt(60, screen("Review the README"));
    EXPECT_EQ(model.asked.size(), 2) << "other letters ask again";
    EXPECT_EQ(store.entry("claude")->text, "Editing the lane pager now.")
        << "the old line stays until the answer";
}

TEST_F(CardWorkSummaryStoreTest, ALineFromAnEarlierTurnIsNotConfirmed)
{
    lookAt(20, screen("Fix the lane pager"));
    model.answers.complete("answer", "Editing the lane pager now.");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.inFlight(); }));
    // The screen is the same and the look comes 20 s into the new turn, so only the changed turn
    // start can cause the second question.
    const QDateTime nextTurn = started.addSecs(100);
    clock.setWallClock(nextTurn.addSecs(20));
    store.look("claude", screen("Fix the lane pager"), nextTurn, clock.now());
    EXPECT_EQ(model.asked.size(), 2);
}

TEST_F(CardWorkSummaryStoreTest, PastFiveHundredAgentsTheMapsStartAgain)
{
    // An answer at once, through the injected generation.
    store.setGenerate([](QString) -> QCoro::Task<std::optional<QString>> {
        // The coroutine never suspends, so the generation is over when `look` returns, which the
        // loop checks on each pass.
        co_return QStringLiteral("Editing the board files now.");
    });
    // Counting from 0 to 500 makes 501 agents. The last of them still finds 500 entries, which is
    // not past the limit, so nothing is emptied yet.
    for (int i = 0; i <= 500; ++i) {
        const QString agent = QStringLiteral("agent%1").arg(i);
        store.addInterest(agent);
        lookAt(20, screen("Fix the lane pager"), agent);
        ASSERT_FALSE(store.inFlight());
    }
    EXPECT_TRUE(model.asked.isEmpty());
    EXPECT_TRUE(store.entry("agent500"));
    EXPECT_TRUE(store.entry("agent0"));
    store.addInterest("last");
    // This look finds 501 entries, so the maps are emptied before the new one goes in: `last` has
    // a line and `agent0` has lost its own.
    lookAt(20, screen("Final"), "last");
    EXPECT_TRUE(store.entry("last"));
    EXPECT_FALSE(store.entry("agent0")) << "emptied first past 500 agents";
}

TEST(CardWorkSummaryOnThisComputer, TheSystemModelAnswersNothingAndNoLookIsTaken)
{
    ManualClock clock;
    // The base class is used as it is, with nothing overridden, which makes it the model that is
    // not there.
    SystemModelOneShot none;
    CardWorkSummaryStore store(none, clock);
    store.addInterest("claude");
    const QDateTime started = clock.now();
    // Interest is given and 60 s have passed, so the missing model is the only reason left to
    // refuse.
    EXPECT_FALSE(store.shouldLook("claude", started, started.addSecs(60)));
    store.look("claude", screen("Fix the lane pager"), started, started.addSecs(60));
    EXPECT_FALSE(store.inFlight());
    EXPECT_FALSE(store.entry("claude"));
    const auto answer = TestSupport::runTask(none.respond("i", "p", 60));
    // Two optionals are nested here: the outer one says that the task finished, the inner one is
    // the model's answer, which is empty.
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
}

TEST(CardWorkSummaryText, TheLookTakesTheBottomOfTheScreenWithinItsBudget)
{
    QStringList lines;
    // Each line is 9 characters of label and 41 of filler, so 50, or 51 with its line break. The
    // trailing space of the label sits before the filler and is not trimmed.
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("line %1 ").arg(i, 3, 10, QChar(u'0')) + QString(41, u'w');
    const std::optional<QString> look = CardWorkSummaryStore::lookText(lines.join('\n'));
    ASSERT_TRUE(look);
    const QStringList taken = look->split('\n');
    EXPECT_EQ(taken.size(), 47) << "47 × 51 = 2397; a 48th line would pass 2400";
    // Lines are taken from the bottom up but returned in screen order: 53 to 99 are 47 lines.
    EXPECT_EQ(taken.front(), lines.at(53));
    EXPECT_EQ(taken.back(), lines.at(99));
}

TEST(CardWorkSummaryText, BoxesDigitsAndShortScreensGiveNoLook)
{
    // Box drawing, digits and a two-letter command are not enough text to describe any work.
    EXPECT_FALSE(CardWorkSummaryStore::lookText("╭────╮\n│ 42 │\n╰────╯\n> 12:04 ✓\n$ ls"));
    // A single line of 20 characters is real text but still too short for a look.
    EXPECT_FALSE(CardWorkSummaryStore::lookText("Reading the file now"));
    // The null and the zero-width space vanish, runs of tabs, spaces and no-break spaces become
    // one space, and U+2028 breaks a line just as `\r\n` does. QStringLiteral keeps the embedded
    // null, where a QString made from a plain char pointer would end.
    EXPECT_EQ(CardWorkSummaryStore::lookText(
                  QStringLiteral("a\u0000\tb\u00A0\u00A0c   done\u200B now\r\nsecond line of "
                                 "text here\u2028third line of it")),
              "a b c done now\nsecond line of text here\nthird line of it");
}

TEST(CardWorkSummaryText, TheFingerprintKeepsOnlyLettersLowerCased)
{
    // Digits, signs, spaces and line breaks all go, so the words run together across lines.
    EXPECT_EQ(CardWorkSummaryStore::screenFingerprint("Thinking… 1200 tokens\n> Fix #3!"),
              "thinkingtokensfix");
    // A spinner frame and a counter change constantly while an agent works; neither may make the
    // screen look new.
    EXPECT_EQ(CardWorkSummaryStore::screenFingerprint("⠋ 1300 tokens"),
              CardWorkSummaryStore::screenFingerprint("⠙ 1200 tokens"));
}

// One row of the table: an answer of the model and the line it must become, with `nullopt` for an
// answer that is thrown away.
struct CleanCase
{
    const char *name;
    QString answer;
    std::optional<QString> line;
};

class CleanLines : public testing::TestWithParam<CleanCase>
{
};

TEST_P(CleanLines, BecomeOneShortSentenceOrNothing)
{
    EXPECT_EQ(CardWorkSummaryStore::cleanLine(GetParam().answer), GetParam().line);
}

// The answer is 8 + 60 + 1 + 60 + 2 + 80 = 211 characters long. The run of `c` does not fit, so
// the cut goes back to the end of a word and drops the comma before adding the ellipsis.
const QString longAnswer = QStringLiteral("Editing ") + QString(60, u'a') + QStringLiteral(" ")
    + QString(60, u'b') + QStringLiteral(", ") + QString(80, u'c');

// Marks and quotes around a sentence are removed, a refusal or an apology gives nothing, and two
// words are too few while four pass. Each row's name becomes part of the test's name, so names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CleanLines,
    testing::Values(
        CleanCase {"MarkdownBulletAndTwoSentences", "\n\n* __Editing lanes.cpp__ now. Next docs.",
                   "Editing lanes.cpp__ now."},
        CleanCase {"WrappingQuotes", "“Running the board tests.”", "Running the board tests."},
        CleanCase {"AHeadingAndQuote", "## > 'Reviewing the pull request'",
                   "Reviewing the pull request"},
        CleanCase {"TheFirstLineOnly", "Fixing the pager bug\nand more", "Fixing the pager bug"},
        CleanCase {"None", "NONE", std::nullopt},
        CleanCase {"NoneWithAFullStop", "None. Nothing shows.", std::nullopt},
        CleanCase {"AnApology", "I’m sorry, I can’t tell what it is doing.", std::nullopt},
        CleanCase {"AnotherApology", "As an AI I cannot see the screen.", std::nullopt},
        CleanCase {"TwoWords", "Editing files", std::nullopt},
        CleanCase {"Empty", "  \n ", std::nullopt},
        CleanCase {"TooLong", longAnswer,
                   QStringLiteral("Editing ") + QString(60, u'a') + QStringLiteral(" ")
                       + QString(60, u'b') + QStringLiteral("…")}),
    [](const testing::TestParamInfo<CleanCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace card_work_summary_store_test
