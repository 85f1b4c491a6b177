#include "agents/adapters/cli_agent_adapter.h"
#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_attention.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace stall_diagnosis_test {

using Kind = TerminalStallReading::Kind;

namespace {

struct ClassifyCase
{
    const char *name;
    TerminalProfile profile;
    std::optional<QString> screen;
    bool printed;
    TerminalStallReading expected;
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyTest, ReadsTheScreen)
{
    const ClassifyCase &c = GetParam();
    const TerminalStallReading reading
        = TerminalStallDiagnosis::classify(*screenDialect(c.profile), c.screen, c.printed);
    EXPECT_EQ(reading.kind, c.expected.kind);
    EXPECT_EQ(reading.text, c.expected.text);
}

const QString menu = "Do you want to proceed?\n\u276F 1. Yes\n  2. No\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyTest,
    ::testing::Values(
        ClassifyCase {"NoScreen", TerminalProfile::Claude, std::nullopt, false, {}},
        ClassifyCase {"EmptyScreen", TerminalProfile::Claude, QString(), false, {}},
        ClassifyCase {"PermissionMenu", TerminalProfile::Claude, menu, false,
                      TerminalStallReading::awaitingInput("a permission prompt")},
        ClassifyCase {"QuestionWithoutMenuFallsThrough",
                      TerminalProfile::Claude,
                      "Do you want to proceed?\n\u276F ",
                      true,
                      {Kind::PrintedWithoutPublishing, {}}},
        ClassifyCase {"UpdatePromptWrapped", TerminalProfile::Codex, "Press enter\n to continue",
                      false, TerminalStallReading::awaitingInput("an update prompt")},
        ClassifyCase {
            "UpdatePromptLowerCase", TerminalProfile::Codex, "press enter to continue", false, {}},
        ClassifyCase {"RowOrderWins", TerminalProfile::Claude, "Press enter to continue\n" + menu,
                      false, TerminalStallReading::awaitingInput("an update prompt")},
        ClassifyCase {"TrustBeatsSpinner", TerminalProfile::Claude,
                      "\u273B Pondering\u2026\nDo you trust the files in this folder?", false,
                      TerminalStallReading::awaitingInput("a folder-trust prompt")},
        ClassifyCase {"PromptScrolledAway",
                      TerminalProfile::Codex,
                      "Press enter to continue" + QString(4001, 'x'),
                      false,
                      {}},
        ClassifyCase {"ClaudeStatus", TerminalProfile::Claude,
                      "\u273B Pondering\u2026 (3s \u00B7 1.2k tokens)\n\u276F ", false,
                      TerminalStallReading::working("3s \u00B7 1.2k tokens")},
        ClassifyCase {"BlankStatusReadsWorking", TerminalProfile::Codex, "(   tokens)", false,
                      TerminalStallReading::working("tokens")},
        ClassifyCase {"CursorTextUntrimmed", TerminalProfile::Cursor, "  Generating 2k tokens",
                      false, TerminalStallReading::working("Generating")},
        ClassifyCase {"ClaudeSpinner", TerminalProfile::Claude, "\u273B Pondering\u2026", false,
                      TerminalStallReading::working("working")},
        ClassifyCase {"PrintedAfterDispatch",
                      TerminalProfile::Claude,
                      "\u276F ",
                      true,
                      {Kind::PrintedWithoutPublishing, {}}},
        ClassifyCase {
            "IdleAtPrompt", TerminalProfile::Ollama, ">>> ", false, {Kind::IdleAtPrompt, {}}},
        ClassifyCase {"NothingRecognisable", TerminalProfile::Ollama, "hello", false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StallTextTest, WallsAndSentences)
{
    using namespace TerminalStallDiagnosis;
    const auto update = TerminalStallReading::awaitingInput("an update prompt");
    EXPECT_TRUE(isPermanentWall(update));
    EXPECT_EQ(text(update),
              QString("STOPPED AT an update prompt in its console \u2014 it cannot "
                      "continue without a person"));
    EXPECT_FALSE(isPermanentWall(TerminalStallReading::awaitingInput("a permission prompt")));
    EXPECT_TRUE(
        isPermanentWall(TerminalStallReading::awaitingInput(label(PermanentWall::UsageLimit))));
    EXPECT_EQ(text(TerminalStallReading {}), std::nullopt);
    EXPECT_EQ(text(TerminalStallReading::working("3s")), QString("mid-turn (3s)"));
}

struct AttentionCase
{
    const char *name;
    QString text;
    bool question;
};

class AttentionDetectTest : public ::testing::TestWithParam<AttentionCase>
{
};

TEST_P(AttentionDetectTest, FindsQuestionsForTheHuman)
{
    EXPECT_EQ(TerminalAttention::detect(GetParam().text), GetParam().question);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttentionDetectTest,
    ::testing::Values(AttentionCase {"YesNo", "Proceed with the change? (y/n)", true},
                      AttentionCase {"PhraseBeyond900", "Proceed? (y/n)" + QString(1000, 'x'),
                                     false},
                      AttentionCase {"SplitByColour", "\x1b[1mallow\x1b[0m once", true},
                      AttentionCase {"TitleSequenceIgnored", "\x1b]0;press enter to\x07 hi", false},
                      AttentionCase {"Empty", "", false},
                      AttentionCase {"OnlyControls", "\x1b[2J\x1b[H\r", false},
                      AttentionCase {"ChoiceMenu", "Pick one\n\u276F 1. First\n  2. Second", true},
                      AttentionCase {"BlockingPrompt", "Workspace Trust Required", true},
                      AttentionCase {"PlainOutput", "Compiled 12 files.", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AttentionCenterTest, CountsPanesAndAnnouncesNewOnesInTheBackground)
{
    bool active = false;
    TerminalAttentionCenter center([&] { return active; });
    QStringList announced;
    center.setOnNewAttention([&](const QString &pane) { announced << pane; });
    center.update("pane_a", true);
    center.update("pane_a", true);
    active = true;
    center.update("pane_b", true);
    center.update("pane_b", false);
    center.update("pane_c", false);
    EXPECT_EQ(center.pendingCount(), 1);
    EXPECT_EQ(announced, QStringList {"pane_a"});
}

} // namespace

} // namespace stall_diagnosis_test
