/*
 * Checks how screen text drawn by command-line agents is read, using hand-written screens instead
 * of a live terminal. The first half asks the dialect of a profile about a single screen: whether
 * a prompt shows, whether the input line is empty, what the status line says and how text is
 * wrapped for typing. The second half feeds timed screens to a TerminalWorkReading built on such a
 * dialect, then asks for its opinion at a chosen moment. Time is a number passed in, so no test
 * sleeps. Each test builds its own reading, and samples go in by rising time, because the answers
 * depend on what was seen before.
 */
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "agents/terminal/terminal_work_reading.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_screen_dialect_test {

using namespace std::chrono_literals;
using TallowinKit::Milliseconds;

namespace {

struct PromptCase
{
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // has to be unique within the table and hold only letters, digits and underscores, as
    // googletest requires.
    const char *name;
    TerminalProfile profile;
    QString screen;
    bool visible;
};

class PromptVisibleTest : public ::testing::TestWithParam<PromptCase>
{
};

TEST_P(PromptVisibleTest, SeesThePrompt)
{
    // The dialect is dereferenced without a check, so a profile added to the table must have one.
    EXPECT_EQ(screenDialect(GetParam().profile)->promptVisible(GetParam().screen),
              GetParam().visible);
}

// The near misses matter most here. The Claude mark counts whether an ordinary or a no-break space
// follows it, but not while a connecting line stands above it. For Ollama the mark has to be the
// last line with text: the two line ends after ">>> " are passed over, while "thinking" below the
// same mark makes the answer false. A screen with no mark at all, such as "Booting", is never a
// prompt.
INSTANTIATE_TEST_SUITE_P(
    Table, PromptVisibleTest,
    ::testing::Values(
        PromptCase {"ClaudePrompt", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                    "\u276F ", true},
        PromptCase {"ClaudeNoBreakSpace", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                    "\u276F\u00A0", true},
        PromptCase {"ClaudeConnecting", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                    "connecting to mcp\n\u276F ", false},
        PromptCase {"ClaudeNothing", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                    "Welcome", false},
        PromptCase {"OllamaLastLine", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                    "hi\n>>> \n\n", true},
        PromptCase {"OllamaFollowedByText",
                    *TerminalProfiles::fromRawValue(QStringLiteral("ollama")), ">>> \nthinking",
                    false},
        PromptCase {"CodexWaitsForItsMark",
                    *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "Booting", false},
        PromptCase {"CodexPrompt", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                    "\u203A Ask Codex to do anything", true},
        PromptCase {"CursorInputLine", *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                    "\u2192 Add a follow-up", true},
        PromptCase {"PlainWaitsForAMark",
                    *TerminalProfiles::fromRawValue(QStringLiteral("antigravity")), "Loading",
                    false},
        PromptCase {"PlainMark", *TerminalProfiles::fromRawValue(QStringLiteral("antigravity")),
                    "> ", true}),
    [](const auto &info) { return std::string(info.param.name); });

struct InputLineCase
{
    const char *name;
    TerminalProfile profile;
    // The screen as the typing reads it, dim text left out.
    QString screen;
    // Three answers: true for an empty line, false for one that holds text, nullopt when the
    // screen shows no input line. The comparison is between optionals, so a dialect that answers
    // false where nullopt is expected fails the row.
    std::optional<bool> empty;
};

class InputLineTest : public ::testing::TestWithParam<InputLineCase>
{
};

// Before a dispatch is typed its CLI's input line must read empty: each dialect reads its own.
TEST_P(InputLineTest, ReadsWhetherTheInputLineIsEmpty)
{
    EXPECT_EQ(screenDialect(GetParam().profile)->inputLineEmpty(GetParam().screen),
              GetParam().empty);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputLineTest,
    ::testing::Values(
        InputLineCase {"ClaudeEmpty", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "\u2500\u2500\u2500\n\u276F\u00A0\n\u2500\u2500\u2500\n  ? for shortcuts\n",
                       true},
        InputLineCase {"ClaudeStoppedMessageBack",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "\u276F fix the bug\n\n\u2500\u2500\u2500\n\u276F fix the bug\n"
                       "\u2500\u2500\u2500\n",
                       false},
        InputLineCase {"ClaudeFoldedPaste",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "\u276F [Pasted text #1 +3 lines]\n", false},
        InputLineCase {"CodexPlaceholderLeftOut",
                       *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "\u203A \n", true},
        InputLineCase {"CodexPasteMarker", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "\u203A [Pasted Content 1149 chars]\n", false},
        InputLineCase {"OllamaEmpty", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                       ">>> \n", true},
        InputLineCase {"OllamaPlaceholder",
                       *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                       ">>> Send a message (/? for help)\n", true},
        InputLineCase {"OllamaTyped", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                       ">>> hello\n", false},
        InputLineCase {"CursorPlaceholder",
                       *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                       "\u2192 Add a follow-up\n", true},
        InputLineCase {"CursorTyped", *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                       "\u2192 fix it\n", false},
        InputLineCase {"PlainMark", *TerminalProfiles::fromRawValue(QStringLiteral("antigravity")),
                       "> \n", true},
        InputLineCase {"NoInputLine",
                       *TerminalProfiles::fromRawValue(QStringLiteral("antigravity")), "Loading\n",
                       std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The pane's status notes read the status line through the
// dialect: only Claude draws one.
TEST(ScreenDialectTest, OnlyClaudesDialectReadsAStatusLine)
{
    const QString screen = QStringLiteral("\u2733 Cogitating\u2026 (12s \u00B7 \u2191 1.2k "
                                          "tokens \u00B7 esc to interrupt)\n");
    const auto status = screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude")))
                            ->statusLine(screen);
    // Stops the test here if nothing was read, since the next line dereferences the result.
    ASSERT_TRUE(status);
    // The count is drawn shortened, so the suffix has to be applied: 1.2k gives 1.2 x 1000 = 1200.
    EXPECT_EQ(status->tokens, 1200);
    // The same screen goes to each of these, so an empty answer comes from the dialect and not
    // from a missing line.
    for (const TerminalProfile other :
         {*TerminalProfiles::fromRawValue(QStringLiteral("codex")),
          *TerminalProfiles::fromRawValue(QStringLiteral("cursor")), TerminalProfile::Shell})
        EXPECT_FALSE(screenDialect(other)->statusLine(screen));
}

TEST(ScreenDialectTest, ClaudeTakesTypedTextAsABracketedPaste)
{
    // ESC[200~ and ESC[201~ are the terminal's bracketed paste marks: a program that has turned
    // that mode on takes what lies between them as pasted text, so a line break inside need not
    // act as Enter. Codex gets its text unchanged, even with a line break in it.
    EXPECT_EQ(screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude")))
                  ->textForTyping("hi"),
              QString("\x1b[200~hi\x1b[201~"));
    EXPECT_EQ(screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("codex")))
                  ->textForTyping("a\nb"),
              QString("a\nb"));
}

// Smallest screens that read as work or as idle, shared by the tables below. Each ends in a line
// break so that a further line, such as the list of shells, can be appended.
const QString claudeWorking = "\u273B Pondering\u2026 (esc to interrupt)\n";
const QString claudeIdle = "\u276F \n";
const QString cursorWorking = "  Generating 2k tokens\n";
const QString cursorIdle = "\u2192 Add a follow-up\n";

struct Sample
{
    // Counted on the test's own clock, which starts at 0 and is the same one that askedAt and the
    // stop use.
    int at; // milliseconds
    QString screen;
};

struct WorkCase
{
    const char *name;
    TerminalProfile profile;
    QList<Sample> samples;
    // May lie later than the last sample; that gap is how a row lets an opinion grow old.
    int askedAt;
    WorkOpinion expected;
};

class WorkReadingTest : public ::testing::TestWithParam<WorkCase>
{
};

TEST_P(WorkReadingTest, ReadsTheTurnFromScreenSamples)
{
    const WorkCase &c = GetParam();
    TerminalWorkReading reading(screenDialect(c.profile));
    for (const Sample &sample : c.samples)
        reading.sample(Milliseconds(sample.at), sample.screen);
    // Asked once, after all samples are in, so a row checks only the final opinion and not the
    // ones on the way.
    EXPECT_EQ(reading.opinion(Milliseconds(c.askedAt)), c.expected);
}

// Idle seen after work has to last before it counts. First seen at 1000, it has lasted 2 s at 3000
// and the opinion stays Working; at 5000 it has lasted 4 s and becomes Idle. Work at 3000 starts
// the wait over: idle from 4000 is only 2 s old at 6000, although the first idle was 5 s earlier.
// With no work before it, idle counts at once. A lone sample no longer gives an opinion 12 s
// later, and a screen that says neither thing does not wipe out the opinion held.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkReadingTest,
    ::testing::Values(WorkCase {"NothingSampled",
                                *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                {},
                                0,
                                WorkOpinion::None},
                      WorkCase {"Working",
                                *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                {{0, claudeWorking}},
                                100,
                                WorkOpinion::Working},
                      WorkCase {"IdleWithoutWorkBeforeCountsAtOnce",
                                *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                {{0, claudeIdle}},
                                100,
                                WorkOpinion::Idle},
                      WorkCase {"IdleRightAfterWorkWaits",
                                *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                {{0, claudeWorking}, {1000, claudeIdle}, {3000, claudeIdle}},
                                3000,
                                WorkOpinion::Working},
                      WorkCase {"IdleThatStaysIdleCounts",
                                *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                {{0, claudeWorking}, {1000, claudeIdle}, {5000, claudeIdle}},
                                5000,
                                WorkOpinion::Idle},
                      WorkCase {"WorkInBetweenRestartsTheWait",
                                *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                {{0, claudeWorking},
                                 {1000, claudeIdle},
                                 {3000, claudeWorking},
                                 {4000, claudeIdle},
                                 {6000, claudeIdle}},
                                6000,
                                WorkOpinion::Working},
                      WorkCase {"OpinionGoesStale",
                                *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                {{0, claudeWorking}},
                                12000,
                                WorkOpinion::None},
                      WorkCase {"UnreadableScreenKeepsTheOpinion",
                                *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                {{0, claudeWorking}, {2000, "loading"}},
                                11000,
                                WorkOpinion::Working},
                      WorkCase {"CursorWorking",
                                *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                                {{0, cursorWorking}},
                                100,
                                WorkOpinion::Working},
                      WorkCase {"CursorIdle",
                                *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                                {{0, cursorIdle}},
                                100,
                                WorkOpinion::Idle},
                      WorkCase {"CodexScreenIsNotRead",
                                *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                                {{0, claudeWorking}},
                                100,
                                WorkOpinion::None},
                      WorkCase {"ShellScreenIsNotRead",
                                TerminalProfile::Shell,
                                {{0, claudeIdle}},
                                100,
                                WorkOpinion::None}),
    [](const auto &info) { return std::string(info.param.name); });

struct StopCase
{
    const char *name;
    QList<Sample> before; // sampled before the stop at 10 s
    QList<Sample> after;
    int askedAt;
    WorkOpinion expected;
    // The work the screen shows is still taken for the stopped turn's.
    bool untaken;
};

class WorkReadingStopTest : public ::testing::TestWithParam<StopCase>
{
};

// After a stop, what the screen still shows of work is the stopped turn's (drawn before the CLI
// took the stop, or read before its redraw was) until the screen shows the CLI idle, which then
// counts at once, or until a CLI that goes on showing work that long plainly did not take it.
TEST_P(WorkReadingStopTest, WorkShownAfterAStopIsTheStoppedTurnsUntilTheCliShowsIdle)
{
    const StopCase &c = GetParam();
    TerminalWorkReading reading(
        screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))));
    for (const Sample &sample : c.before)
        reading.sample(Milliseconds(sample.at), sample.screen);
    // Has to fall between the two loops: the reading treats work differently once it knows of a
    // stop, and the rows' times are laid out around 10 s.
    reading.stop(10s);
    for (const Sample &sample : c.after)
        reading.sample(Milliseconds(sample.at), sample.screen);
    EXPECT_EQ(reading.opinion(Milliseconds(c.askedAt)), c.expected);
    // Checked beside the opinion because the opinion alone can't tell the cases apart: it is
    // Working both while the work is still put down to the stopped turn and after that has been
    // given up.
    EXPECT_EQ(reading.stopUntaken(Milliseconds(c.askedAt)), c.untaken);
}

// The last two rows pin the limit at 12 s after the stop. They have the same samples, the last at
// 21000, and differ only in when they are asked: at 21999 the stop is still untaken, at 22000 it
// no longer is, so the moment of asking decides and not that of the sample. The idle rows show the
// usual wait dropped: work at 10200 followed by idle at 10600 is Idle after 400 ms, and idle that
// was still waiting since 9000 counts with the next sample at 10100.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkReadingStopTest,
    ::testing::Values(StopCase {"TheLastReadingBeforeTheStop",
                                {{9000, claudeWorking}},
                                {},
                                10500,
                                WorkOpinion::Working,
                                true},
                      StopCase {"IdleAfterTheStopCountsAtOnce",
                                {{9000, claudeWorking}},
                                {{10500, claudeIdle}},
                                10500,
                                WorkOpinion::Idle,
                                false},
                      StopCase {"ARedrawReadLateThenIdle",
                                {{9000, claudeWorking}},
                                {{10200, claudeWorking}, {10600, claudeIdle}},
                                10600,
                                WorkOpinion::Idle,
                                false},
                      StopCase {"IdleBeforeTheStopPendingCountsAtOnce",
                                {{8000, claudeWorking}, {9000, claudeIdle}},
                                {{10100, claudeIdle}},
                                10100,
                                WorkOpinion::Idle,
                                false},
                      StopCase {"ACliStillShowingWorkAtTheLimitDidNotTakeIt",
                                {{9000, claudeWorking}},
                                {{15000, claudeWorking}, {21000, claudeWorking}},
                                22000,
                                WorkOpinion::Working,
                                false},
                      StopCase {"WorkJustBeforeTheLimitIsStillTheStoppedTurns",
                                {{9000, claudeWorking}},
                                {{15000, claudeWorking}, {21000, claudeWorking}},
                                21999,
                                WorkOpinion::Working,
                                true}),
    [](const auto &info) { return std::string(info.param.name); });

// Has to stay below claudeIdle: objects at namespace scope in one file are initialised in the
// order they are defined, and this one copies the other's text.
const QString claudeIdleWithShell = claudeIdle + "  \u00B7 1 shell\n";

struct BackgroundStopCase
{
    const char *name;
    QList<Sample> afterStop; // the stop at 10 s, a background shell shown before it
    bool turnGiven; // a dispatch was taken at 10.1 s
    bool awaiting; // at the last sample
};

class WorkReadingBackgroundStopTest : public ::testing::TestWithParam<BackgroundStopCase>
{
};

// A stop ends the turn whatever background task the CLI still lists: an idle screen with a shell
// keeps no turn open after it, as no other CLI's would. A turn of its own, given or drawn once
// the stop was taken, may wait on one again.
TEST_P(WorkReadingBackgroundStopTest, AStopEndsTheWaitUntilANewTurn)
{
    const BackgroundStopCase &c = GetParam();
    TerminalWorkReading reading(
        screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))));
    reading.sample(8s, claudeIdleWithShell);
    // Makes sure a wait is open before the stop. Without it, a row that expects false would pass
    // even if the shell line were never recognised.
    ASSERT_TRUE(reading.awaitingBackgroundTask(8s));
    reading.stop(10s);
    // Comes after the stop, since a turn given before it would be the one being stopped.
    if (c.turnGiven)
        reading.turnGiven();
    Milliseconds last {10000};
    for (const Sample &sample : c.afterStop) {
        // Kept so that the question is put at the time of the newest sample; a false answer then
        // can't be due to a stale reading.
        last = Milliseconds(sample.at);
        reading.sample(last, sample.screen);
    }
    EXPECT_EQ(reading.awaitingBackgroundTask(last), c.awaiting);
}

// What separates the rows is whose work is on the screen. Work at 10200, with no idle seen since
// the stop, is the stopped turn's, so the shell listed at 15000 opens no wait. In ATurnGiven the
// work at 11000 belongs to the turn just given, and the idle screens from 20000 to 25000 do wait
// on the shell. In the last row nobody gives a turn, but idle at 10500 shows that the stop was
// taken, so work at 30000 is a new turn. ListedLongAfter shows that time alone doesn't reopen the
// wait.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkReadingBackgroundStopTest,
    ::testing::Values(
        BackgroundStopCase {"TheShellStillListed", {{10500, claudeIdleWithShell}}, false, false},
        BackgroundStopCase {"ListedLongAfter",
                            {{10500, claudeIdleWithShell}, {600000, claudeIdleWithShell}},
                            false,
                            false},
        BackgroundStopCase {"WorkTheStoppedTurnStillShows",
                            {{10200, claudeWorking}, {15000, claudeIdleWithShell}},
                            false,
                            false},
        BackgroundStopCase {
            "ATurnGiven",
            {{11000, claudeWorking}, {20000, claudeIdleWithShell}, {25000, claudeIdleWithShell}},
            true,
            true},
        BackgroundStopCase {"ATurnDrawnOnceTheStopWasTaken",
                            {{10500, claudeIdle},
                             {30000, claudeWorking},
                             {31000, claudeIdleWithShell},
                             {36000, claudeIdleWithShell}},
                            false,
                            true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WorkReadingBackgroundTest, AnIdleCliWithABackgroundShellWaitsUpToTheCap)
{
    TerminalWorkReading reading(
        screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))));
    const QString screen = claudeIdle + "  \u00B7 1 shell\n";
    // The first sample is at 0, so t is also the time waited so far.
    Milliseconds t {0};
    reading.sample(t, screen);
    EXPECT_TRUE(reading.awaitingBackgroundTask(t));
    // Sampled as the runtime's ticks do; the wait ends at the
    // cap.
    while (t < TerminalWorkReading::backgroundWaitCap - 10s) {
        t += 10s;
        reading.sample(t, screen);
        // An assertion that ends the test at the first failure, so one early end of the wait is
        // reported once, with its time in milliseconds, and not again for each later tick.
        ASSERT_TRUE(reading.awaitingBackgroundTask(t)) << t.count();
    }
    // The loop leaves t no more than one step short of the cap, so this step reaches it. With a
    // cap of 60 s, for example, the loop would check 10 to 50 s and this would be 60 s: the wait
    // is over at the cap itself, not just after it.
    t += 10s;
    reading.sample(t, screen);
    EXPECT_FALSE(reading.awaitingBackgroundTask(t));
}

TEST(WorkReadingBackgroundTest, WorkOrAStaleSampleEndsTheWait)
{
    TerminalWorkReading reading(
        screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))));
    // Two shells here, so the plural wording must be recognised as well as "1 shell".
    const QString screen = claudeIdle + "  \u00B7 2 shells\n";
    reading.sample(0ms, screen);
    EXPECT_TRUE(reading.awaitingBackgroundTask(0ms));
    // Asked exactly evidenceTTL after the sample at 0, which is already too old: a sample supports
    // the wait only while it is younger than that.
    EXPECT_FALSE(reading.awaitingBackgroundTask(TerminalWorkReading::evidenceTTL));
    // A fresh sample that still lists the shells, so neither age nor a missing list can explain
    // the answer: shown work outweighs the background line.
    reading.sample(20s, claudeWorking + "  \u00B7 2 shells\n");
    EXPECT_FALSE(reading.awaitingBackgroundTask(20s));
}

} // namespace

} // namespace terminal_screen_dialect_test
