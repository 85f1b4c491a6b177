/*
 * Checks how CLIOneShot turns a question into a single run of a command-line tool, first as plain
 * text and then against fake programs. commandLine puts the prompt into the line as a quoted
 * argument, while command sends identity and prompt through standard input and leaves only flags
 * in the line. The run tests read two optionals: the outer one says that the task ended, the inner
 * one whether the tool gave an answer. A table at the end covers the flags that turn codex
 * memories off.
 */
#include "agents/adapters/cli_one_shot.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace cli_one_shot_test {

namespace {

using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Arguments for one commandLine call and the exact line expected. No value in `line` means that
// nothing may be run for this combination.
struct LineCase
{
    const char *name;
    QString kind;
    QString model;
    QString effort;
    QString identity;
    QString prompt;
    // Edits the bundled spec of the kind before the line is built; left empty by the cases that
    // use the spec as it is.
    std::function<void(LaunchSpec &)> change;
    std::optional<QString> line;
};

class OneShotCommandLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(OneShotCommandLineTest, BuildsThePrintModeLine)
{
    LaunchSpec spec = LaunchSpec::bundledDefault(GetParam().kind);
    // Calling an empty std::function would throw, so it is tested first.
    if (GetParam().change)
        GetParam().change(spec);
    EXPECT_EQ(CLIOneShot::commandLine(GetParam().kind, GetParam().model, GetParam().effort,
                                      GetParam().identity, GetParam().prompt, spec),
              GetParam().line);
}

// The effort " high" is trimmed. The identity goes to claude through a flag but to cursor ahead of
// the prompt, with an empty line between, so a blank prompt still gives no line for claude. In m'x
// the quote is closed, an escaped apostrophe added and the quote opened again: 'm'\''x'. A flag
// with a space in it is quoted as one word. A prompt that begins with a dash gets `--` before it,
// or the tool would read it as an option. The built-in flag --no-sandbox makes the whole spec
// refused.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OneShotCommandLineTest,
    testing::Values(
        LineCase {"codex",
                  "codex",
                  "gpt-5",
                  "",
                  "",
                  "hello",
                  {},
                  "'codex' exec --skip-git-repo-check --ephemeral --model 'gpt-5' 'hello'"},
        LineCase {"claude_identity_flag",
                  "claude",
                  "",
                  " high",
                  "Ada",
                  "hi",
                  {},
                  "'claude' -p --no-session-persistence --effort high --append-system-prompt 'Ada' "
                  "'hi'"},
        LineCase {"cursor_identity_before_prompt",
                  "cursor",
                  "my model",
                  "",
                  "Ada",
                  "hi",
                  {},
                  "'cursor-agent' --print --trust --model 'my model' 'Ada\n\nhi'"},
        LineCase {"quoted_model_flag", "cursor", "m'x", "", "", "hi",
                  [](LaunchSpec &s) { s.modelFlag = "--the model"; },
                  "'cursor-agent' --print --trust '--the model' 'm'\\''x' 'hi'"},
        LineCase {
            "identity_through_flag_without_prompt", "claude", "", "", "Ada", " ", {}, std::nullopt},
        LineCase {"prompt_with_a_leading_dash_after_the_options_end",
                  "claude",
                  "",
                  "",
                  "",
                  "--dangerously-skip-permissions go",
                  {},
                  "'claude' -p --no-session-persistence -- '--dangerously-skip-permissions go'"},
        LineCase {"antigravity", "antigravity", "", "", "", "hi", {}, std::nullopt},
        LineCase {"ollama", "ollama", "", "", "", "hi", {}, std::nullopt},
        LineCase {"screened_spec", "claude", "", "", "", "hi",
                  [](LaunchSpec &s) { s.builtInFlags = {"--no-sandbox"}; }, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OneShotCommandTest, ThePromptAndIdentityGoToStandardInputNeverIntoTheCommandLine)
{
    // Plain ASCII, so the prompt has exactly maxArgumentBytes bytes in UTF-8 as well.
    const QString prompt(CLIOneShot::maxArgumentBytes, QLatin1Char('x'));
    const auto spec = LaunchSpec::bundledDefault("codex");
    const auto command = CLIOneShot::command("codex", "", "", "", prompt, spec);
    ASSERT_TRUE(command);
    // A lone `-` stands where the prompt argument would be, and the line stays the same length
    // however long the prompt is.
    EXPECT_EQ(command->line, "'codex' exec --skip-git-repo-check --ephemeral -");
    EXPECT_EQ(command->standardInput, prompt.toUtf8());
    const auto shortCommand = CLIOneShot::command("codex", "", "", "", "hi", spec);
    // A short prompt takes the same way: its length does not choose between argument and standard
    // input.
    EXPECT_EQ(shortCommand->standardInput, QByteArray("hi"));
    // Claude's system-prompt flag is not used: the identity leads the text on standard input.
    const auto claude = CLIOneShot::command("claude", "opus", "", "You are $(Ada)", "it's; ok",
                                            LaunchSpec::bundledDefault("claude"));
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->line, "'claude' -p --no-session-persistence --model 'opus'");
    // Identity and prompt are joined by one empty line and left unquoted. No shell parses standard
    // input here, so `$(Ada)` and the semicolon stay plain text.
    EXPECT_EQ(claude->standardInput, QByteArray("You are $(Ada)\n\nit's; ok"));
}

class OneShotRunTest : public testing::Test
{
protected:
    void SetUp() override { TestSupport::setTestEnv("SHELL", "/bin/bash"); }
    // Members are destroyed in reverse order: the invoker ends its runs first, then the clock
    // goes, and the folder with the programs goes last.
    TestSupport::FakeCliFolder fake;
    ManualClock clock;
    CLIInvoke invoke {clock};
};

TEST_F(OneShotRunTest, ReturnsTheToolsAnswer)
{
    const auto answer = runTask(CLIOneShot::run(invoke, "claude", "", "", "", "  what now? ",
                                                LaunchSpec::bundledDefault("claude")));
    // The reply repeats the question after "answer: ", and the blanks round the question do not
    // come back with it.
    EXPECT_EQ(answer, std::optional<std::optional<QString>>(QString("answer: what now?")));
}

TEST_F(OneShotRunTest, LongPromptStillReachesTheTool)
{
    // 204800 bytes are more than the 131072 that Linux usually allows for a single argument, so a
    // prompt of this size cannot reach the tool on its command line.
    const QString prompt = QString(200 * 1024, QLatin1Char('y'));
    const auto answer = runTask(
        CLIOneShot::run(invoke, "codex", "", "", "", prompt, LaunchSpec::bundledDefault("codex")));
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, "answer: " + prompt);
}

TEST_F(OneShotRunTest, AHostileQuestionArrivesByteForByteAndRunsNothing)
{
    const QString marker = TestSupport::testHome() + "/pwned";
    // Holds a `$(...)`, a pair of backticks and a bare `; touch`, each of which would create the
    // marker file if a shell parsed the text. The quotes and the line break are there to upset any
    // quoting on the way.
    const QString question = "Why $(touch " + marker + ") and `touch " + marker
        + "`? \"quoted\" 'single'; touch " + marker + "\nsecond line";
    const auto answer = runTask(CLIOneShot::run(invoke, "claude", "claude-x", "", "", question,
                                                LaunchSpec::bundledDefault("claude")));
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, "answer: " + question);
    // The matching reply alone would not prove that nothing ran, so the marker is checked as well.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(OneShotRunTest, FailingOrSilentToolsGiveNothing)
{
    // A failed exit gives an empty inner optional, and so does the blank reply below: the caller
    // sees "no answer" in both cases and cannot tell them apart.
    fake.setScenario("cursor-agent", "oneshot.exit = 3\n");
    EXPECT_EQ(runTask(CLIOneShot::run(invoke, "cursor", "", "", "", "hi",
                                      LaunchSpec::bundledDefault("cursor"))),
              std::optional<std::optional<QString>>(std::optional<QString>()));
    fake.setScenario("claude", "oneshot.reply = \\n  \\n\n");
    EXPECT_EQ(runTask(CLIOneShot::run(invoke, "claude", "", "", "", "hi",
                                      LaunchSpec::bundledDefault("claude"))),
              std::optional<std::optional<QString>>(std::optional<QString>()));
}

TEST_F(OneShotRunTest, CancellingEndsTheRun)
{
    fake.setScenario("claude", "oneshot.ms = -1\n");
    auto cancellation = TallowinKit::Cancellation::create();
    std::optional<std::optional<QString>> answer;
    auto ask = [&]() -> QCoro::Task<> {
        answer = co_await CLIOneShot::run(invoke, "claude", "", "", "", "hi",
                                          LaunchSpec::bundledDefault("claude"), cancellation);
    };
    auto running = ask();
    // Waits until the run's deadline is on the clock, so the cancel meets a run under way and not
    // one that has yet to start.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
    cancellation->cancel();
    // A login shell still reading its start-up files ignores SIGTERM; the kill that follows
    // the grace ends it then.
    ASSERT_TRUE(waitUntil([&] {
        // A second sleeper beside the deadline is the wait for the kill. The clock is moved inside
        // the poll because it depends on timing whether that wait is needed: a tool that goes at
        // SIGTERM gives the answer without it.
        if (!answer && clock.pendingSleepers() > 1)
            clock.advance(CLIInvoke::killGrace);
        return answer.has_value();
    }));
    // Tests the inner optional: the run has ended and brought no text.
    EXPECT_FALSE(*answer);
}

// `read` and `write` say what is allowed, so false is what calls for flags.
struct MemoryCase
{
    const char *name;
    QString kind;
    bool read;
    bool write;
    QStringList flags;
};

class CodexMemoryFlagsTest : public testing::TestWithParam<MemoryCase>
{
};

TEST_P(CodexMemoryFlagsTest, SwitchesCodexMemoriesOff)
{
    EXPECT_EQ(memoryOffFlags(GetParam().kind, GetParam().read, GetParam().write), GetParam().flags);
}

// A refused use and a refused write bring one `-c` pair each, in that order. With both refused a
// third pair turns the feature itself off. Other kinds get no flags, as claude shows with both
// refused.
INSTANTIATE_TEST_SUITE_P(
    Switches, CodexMemoryFlagsTest,
    testing::Values(
        MemoryCase {"claude", "claude", false, false, {}},
        MemoryCase {"both_allowed", "codex", true, true, {}},
        MemoryCase {"read_off", "codex", false, true, {"-c", "memories.use_memories=false"}},
        MemoryCase {"write_off", "codex", true, false, {"-c", "memories.generate_memories=false"}},
        MemoryCase {"both_off",
                    "codex",
                    false,
                    false,
                    {"-c", "memories.use_memories=false", "-c", "memories.generate_memories=false",
                     "-c", "features.memories=false"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace cli_one_shot_test
