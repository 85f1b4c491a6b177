#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/startup_refusals.h"
#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "agents/terminal/terminal_surface.h"

#include "fake_cli/recorded_screens.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

// The file's own namespace: test programs compile several files as one unit.
namespace cli_screen_readings_test {

using Kind = TerminalStallReading::Kind;

namespace {

QByteArray recorded(const char *name)
{
    QFile file(TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR)) + "/" + name + ".bytes");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A recording replayed into a surface of its own size, cut at random points, as the screen
// text the runtime reads.
QString replayed(const char *name, uint64_t seed,
                 TerminalSurface::Reading reading = TerminalSurface::Reading::Drawn, int rows = 40,
                 int columns = 120)
{
    const QByteArray bytes = recorded(name);
    TerminalSurface surface(rows, columns);
    std::mt19937_64 random(seed);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype piece = 1 + static_cast<qsizetype>(random() % 64);
        surface.feed(bytes.mid(at, piece));
        at += piece;
    }
    QString text;
    for (const QString &row : surface.visibleRows(reading))
        text += row + QLatin1Char('\n');
    return text;
}

struct RecordingCase
{
    const char *name;
    TerminalProfile profile;
    const char *recording;
    std::optional<QString> label;
    bool asksHuman;
    bool promptVisible;
    TerminalStallReading reading;
    TerminalAttention::Need need = TerminalAttention::Need::Answer;
    int rows = 40;
    int columns = 120;
};

class RecordingReadingTest : public ::testing::TestWithParam<RecordingCase>
{
};

TEST_P(RecordingReadingTest, ReadsTodaysScreens)
{
    const RecordingCase &c = GetParam();
    for (const uint64_t seed : {1u, 2u, 3u}) {
        const QString screen
            = replayed(c.recording, seed, TerminalSurface::Reading::Drawn, c.rows, c.columns);
        const auto dialect = screenDialect(c.profile);
        EXPECT_EQ(TerminalStallDiagnosis::blockingPromptLabel(screen), c.label) << seed;
        EXPECT_EQ(TerminalAttention::detect(screen), c.asksHuman) << seed;
        EXPECT_EQ(TerminalAttention::need(screen), c.need) << seed;
        // Readiness reads the output as it came, not the screen.
        EXPECT_EQ(dialect->promptVisible(QString::fromUtf8(recorded(c.recording))), c.promptVisible)
            << seed;
        EXPECT_EQ(TerminalStallDiagnosis::classify(*dialect, screen, false), c.reading) << seed;
    }
}

const QString folderTrust = QStringLiteral("a folder-trust prompt");
const QString signIn = QStringLiteral("a sign-in screen");
using Need = TerminalAttention::Need;

INSTANTIATE_TEST_SUITE_P(
    Table, RecordingReadingTest,
    ::testing::Values(
        RecordingCase {"ClaudeIdle",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.351-idle",
                       std::nullopt,
                       false,
                       true,
                       {Kind::IdleAtPrompt, {}}},
        RecordingCase {"ClaudeFolderTrust",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.351-folder-trust", folderTrust, true, false,
                       TerminalStallReading::awaitingInput(folderTrust), Need::FolderTrust},
        RecordingCase {"ClaudeSignedOut",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.351-signed-out",
                       std::nullopt,
                       false,
                       false,
                       {}},
        RecordingCase {"CodexIdle",
                       *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.3-idle",
                       std::nullopt,
                       false,
                       true,
                       {Kind::IdleAtPrompt, {}}},
        RecordingCase {"CodexSignIn", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.3-sign-in", signIn, true, true,
                       TerminalStallReading::awaitingInput(signIn), Need::SignIn},
        RecordingCase {"CodexFolderTrust", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.3-folder-trust", folderTrust, true, true,
                       TerminalStallReading::awaitingInput(folderTrust), Need::FolderTrust},
        // At the grid of a hidden agent pane.
        RecordingCase {"ClaudeExitAtStart",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.358-exit-at-start-97x28",
                       std::nullopt,
                       false,
                       false,
                       {},
                       Need::Answer,
                       28,
                       97},
        // Signed out: "Not logged in · run /login" under its idle prompt, then its answer to a
        // prompt; a sign-in the person gives, not a prompt to type into.
        RecordingCase {"ClaudeNotLoggedIn",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.358-not-logged-in-97x28", signIn, true, true,
                       TerminalStallReading::awaitingInput(signIn), Need::SignIn, 28, 97},
        RecordingCase {"CodexSignInHiddenPane",
                       *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.3-sign-in-97x28", signIn, true, true,
                       TerminalStallReading::awaitingInput(signIn), Need::SignIn, 28, 97}),
    [](const auto &info) { return std::string(info.param.name); });

struct MenuCase
{
    const char *name;
    QString screen;
    bool menu;
};

class SelectionMenuTest : public ::testing::TestWithParam<MenuCase>
{
};

TEST_P(SelectionMenuTest, SeesMenusWithOrWithoutNumbers)
{
    EXPECT_EQ(TerminalStallDiagnosis::looksLikeSelectionMenu(GetParam().screen), GetParam().menu);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SelectionMenuTest,
    ::testing::Values(
        MenuCase {"UnnumberedOptions", "Pick one\n \u276F Keep going\n   Stop here\n\n", true},
        MenuCase {"NumberedOptions", "\u203A 1. Trust and continue\n  2. Back\n", true},
        MenuCase {"FooterAlone", "Use the arrows\nenter to confirm \u00B7 esc to cancel\n", true},
        MenuCase {"EmptyPrompt", "\u276F \n\u2500\u2500\u2500\u2500\n  ? for shortcuts\n", false},
        MenuCase {"PromptWithPlaceholder", "\u203A Ask Codex to do anything\n\u2500\u2500\n",
                  false},
        MenuCase {"WrappedMessageInHistory",
                  "> please fix the login bug in the session\n  code and the tests\n\u23FA Done.\n"
                  "\u23FA Also the docs.\nSummary follows\n\u276F \n",
                  false}),
    [](const auto &info) { return std::string(info.param.name); });

struct ComposerCase
{
    const char *name;
    TerminalProfile profile;
    const char *recording;
    int rows;
    int columns;
    bool asks;
};

class ComposerScreenTest : public ::testing::TestWithParam<ComposerCase>
{
};

// A CLI's own input box holding a long text wrapped at one indentation under its mark asks
// nothing, at the size it was drawn at; the recorded menus still ask.
TEST_P(ComposerScreenTest, TheInputBoxIsNoMenu)
{
    const ComposerCase &c = GetParam();
    const auto dialect = screenDialect(c.profile);
    for (const uint64_t seed : {1u, 2u, 3u}) {
        const QString screen
            = replayed(c.recording, seed, TerminalSurface::Reading::Drawn, c.rows, c.columns);
        EXPECT_EQ(TerminalAttention::detect(dialect->withoutComposer(screen)), c.asks) << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComposerScreenTest,
    ::testing::Values(
        ComposerCase {"CodexWrappedDispatch",
                      *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                      "codex-0.177.3-wrapped-dispatch-70x20", 20, 70, false},
        ComposerCase {"CodexIdle", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                      "codex-0.177.3-idle", 40, 120, false},
        ComposerCase {"ClaudeIdle", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      "claude-2.1.351-idle", 40, 120, false},
        ComposerCase {"ClaudeFolderTrust",
                      *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      "claude-2.1.351-folder-trust", 40, 120, true},
        ComposerCase {"CodexFolderTrust", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                      "codex-0.177.3-folder-trust", 40, 120, true},
        ComposerCase {"CodexSignIn", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                      "codex-0.177.3-sign-in", 40, 120, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClaudeScreenTest, BusyWithThePromptStillDrawnReadsWorking)
{
    const QString screen = QStringLiteral(
        "\u23FA Reading the session code\n  Retrying in 4s \u00B7 esc to interrupt\n\n\u276F \n");
    const auto claude = screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    EXPECT_EQ(TerminalStallDiagnosis::classify(*claude, screen, false),
              TerminalStallReading::working(QStringLiteral("working")));
    EXPECT_EQ(claude->screenWork(screen), WorkOpinion::Working);
}

// Codex draws "Ask Codex to do anything" dim after its prompt mark: a placeholder, so the input
// line counts as empty (a typing that did not land may be typed again).
TEST(CodexScreenTest, ThePlaceholderIsNotTypedText)
{
    const auto codex = screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("codex")));
    for (const uint64_t seed : {1u, 2u, 3u}) {
        const QString drawn = replayed("codex-0.177.3-idle", seed);
        ASSERT_TRUE(drawn.contains(QLatin1String("Ask Codex to do anything"))) << seed;
        EXPECT_EQ(codex->inputLineEmpty(drawn), false) << seed;
        const QString typed = replayed("codex-0.177.3-idle", seed, TerminalSurface::Reading::Typed);
        EXPECT_FALSE(typed.contains(QLatin1String("Ask Codex"))) << seed;
        EXPECT_EQ(codex->inputLineEmpty(typed), true) << seed;
        EXPECT_TRUE(typed.contains(QLatin1String("OpenAI Codex"))) << seed;
    }
}

struct InputLineCase
{
    const char *name;
    TerminalProfile profile;
    const char *recording;
    // What the input line shows as drawn (none: nothing to look for).
    std::optional<QString> shown;
    bool empty;
    int rows = 40;
    int columns = 120;
};

class RecordedInputLineTest : public ::testing::TestWithParam<InputLineCase>
{
};

// The input line of today's screens, read as typed text: a placeholder is none, also when its
// first letter sits under the cursor in reverse video (Claude Code's box after a failed turn or
// a refused request); a typed dispatch is.
TEST_P(RecordedInputLineTest, ReadsThePlaceholderAsAnEmptyLine)
{
    const InputLineCase &c = GetParam();
    const auto dialect = screenDialect(c.profile);
    for (const uint64_t seed : {1u, 2u, 3u}) {
        if (c.shown)
            ASSERT_TRUE(
                replayed(c.recording, seed, TerminalSurface::Reading::Drawn, c.rows, c.columns)
                    .contains(*c.shown))
                << seed;
        const QString typed
            = replayed(c.recording, seed, TerminalSurface::Reading::Typed, c.rows, c.columns);
        EXPECT_EQ(dialect->inputLineEmpty(typed), c.empty) << seed << "\n" << qPrintable(typed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordedInputLineTest,
    ::testing::Values(
        InputLineCase {"ClaudeAfterAFailedTurn",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.358-error-turn-97x28",
                       QStringLiteral("\u276F\u00A0Send a message to try again"), true, 28, 97},
        InputLineCase {"ClaudeAfterARefusedRequest",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.358-not-logged-in-97x28",
                       QStringLiteral("Once fixed, send a message"), true, 28, 97},
        InputLineCase {"ClaudeIdle", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.351-idle", std::nullopt, true},
        InputLineCase {"CodexIdle", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.3-idle", QStringLiteral("Ask Codex to do anything"), true},
        InputLineCase {"CodexHoldingATypedDispatch",
                       *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.3-wrapped-dispatch-70x20", std::nullopt, false, 20, 70}),
    [](const auto &info) { return std::string(info.param.name); });

// The fake CLI's failed turn is each CLI's own: the line it ends in (and Claude Code's box after
// it) are drawn byte for byte as the recordings have them.
TEST(FakeCliScreensTest, AFailedTurnIsDrawnAsEachCliDrawsIt)
{
    const QByteArray claude = recorded("claude-2.1.358-error-turn-97x28");
    EXPECT_TRUE(claude.contains(RecordedScreens::claudeErrorLine));
    EXPECT_TRUE(claude.contains(RecordedScreens::claudeRetryPlaceholder));
    EXPECT_TRUE(
        recorded("codex-0.177.4-error-turn-97x28").contains(RecordedScreens::codexErrorLine));
}

struct TurnErrorCase
{
    const char *name;
    TerminalProfile profile;
    const char *recording;
    std::optional<QString> error;
    int rows = 28;
    int columns = 97;
};

class RecordedTurnErrorTest : public ::testing::TestWithParam<TurnErrorCase>
{
};

// What a failed turn says is read from the last line the CLI printed above its input line; a
// screen whose last turn did not fail says none.
TEST_P(RecordedTurnErrorTest, ReadsTheErrorTheLastTurnEndedIn)
{
    const TurnErrorCase &c = GetParam();
    const auto dialect = screenDialect(c.profile);
    for (const uint64_t seed : {1u, 2u}) {
        const QString screen
            = replayed(c.recording, seed, TerminalSurface::Reading::Drawn, c.rows, c.columns);
        EXPECT_EQ(dialect->turnError(screen), c.error) << seed << "\n" << qPrintable(screen);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordedTurnErrorTest,
    ::testing::Values(
        TurnErrorCase {"ClaudeWithNoNetwork",
                       *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.358-error-turn-97x28",
                       QStringLiteral("API Error: Can't reach the API server \u2014 check your "
                                      "internet or DNS (ENOTFOUND)")},
        TurnErrorCase {"ClaudeSignedOut", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.358-not-logged-in-97x28",
                       QStringLiteral("Not logged in \u00B7 Please run /login")},
        TurnErrorCase {"CodexRefusedByItsProvider",
                       *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.4-error-turn-97x28",
                       QStringLiteral("The model `gpt-5.1-codex` does not exist or you do not have "
                                      "access to it.")},
        TurnErrorCase {"ClaudeIdle", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                       "claude-2.1.351-idle", std::nullopt, 40, 120},
        TurnErrorCase {"CodexIdle", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.3-idle", std::nullopt, 40, 120},
        TurnErrorCase {"CodexHoldingATypedDispatch",
                       *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                       "codex-0.177.3-wrapped-dispatch-70x20", std::nullopt, 20, 70}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClaudeStartupRefusalTest, AnUntrustedFolderIsARefusal)
{
    const auto refusal = claudeStartupRefusal(
        "\x1b[2J\x1b[1mClaude Code didn't start because this folder isn't trusted.\x1b[0m\r\n");
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->startsWith("Its coding tool refused to start: Claude Code didn't start"));
    EXPECT_FALSE(claudeStartupRefusal("Unable to connect to Anthropic services"));
}

} // namespace

} // namespace cli_screen_readings_test
