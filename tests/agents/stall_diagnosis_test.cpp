/*
 * Feeds made-up screen texts to the stall classifier and the attention detector and compares their
 * answers with tables of expected results. The classifier turns a profile's dialect, the screen
 * and a printed flag into a reading with a kind and a text, and the text helpers then turn a
 * reading into a sentence. The detector answers only whether a screen asks a person something. The
 * last test drives the attention center through a fixed sequence of pane updates, where the
 * outcome depends on their order.
 */
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/terminal/stall_diagnosis.h"
#include "agents/terminal/terminal_attention.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace stall_diagnosis_test {

using Kind = TerminalStallReading::Kind;

namespace {

// One row of the classifier table. An expected value of {} is a default reading, the one for which
// text() gives no sentence.
struct ClassifyCase
{
    const char *name;
    TerminalProfile profile;
    // No screen (std::nullopt) and an empty one (QString()) are separate inputs, and both must
    // give the default reading.
    std::optional<QString> screen;
    // Counts once no prompt or status is recognised: a lone prompt mark with true reads
    // PrintedWithoutPublishing, while a permission menu is reported as such with false.
    bool printed;
    TerminalStallReading expected;
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyTest, ReadsTheScreen)
{
    const ClassifyCase &c = GetParam();
    // The dialect is dereferenced unchecked, so a profile added to the table must have one. The
    // same holds for the raw profile names, which are dereferenced while the table is built.
    const TerminalStallReading reading
        = TerminalStallDiagnosis::classify(*screenDialect(c.profile), c.screen, c.printed);
    EXPECT_EQ(reading.kind, c.expected.kind);
    EXPECT_EQ(reading.text, c.expected.text);
}

// The question and its numbered options belong together: the same question over a bare prompt mark
// is not read as a permission prompt.
const QString menu = "Do you want to proceed?\n\u276F 1. Yes\n  2. No\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyTest,
    ::testing::Values(
        ClassifyCase {"NoScreen",
                      *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      std::nullopt,
                      false,
                      {}},
        ClassifyCase {"EmptyScreen",
                      *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      QString(),
                      false,
                      {}},
        ClassifyCase {"PermissionMenu", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      menu, false, TerminalStallReading::awaitingInput("a permission prompt")},
        ClassifyCase {"QuestionWithoutMenuFallsThrough",
                      *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      "Do you want to proceed?\n\u276F ",
                      true,
                      {Kind::PrintedWithoutPublishing, {}}},
        ClassifyCase {"UpdatePromptWrapped",
                      *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                      "Press enter\n to continue", false,
                      TerminalStallReading::awaitingInput("an update prompt")},
        ClassifyCase {"UpdatePromptLowerCase",
                      *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                      "press enter to continue",
                      false,
                      {}},
        ClassifyCase {"RowOrderWins", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      "Press enter to continue\n" + menu, false,
                      TerminalStallReading::awaitingInput("an update prompt")},
        ClassifyCase {"TrustBeatsSpinner",
                      *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      "\u273B Pondering\u2026\nDo you trust the files in this folder?", false,
                      TerminalStallReading::awaitingInput("a folder-trust prompt")},
        ClassifyCase {"PromptScrolledAway",
                      *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                      "Press enter to continue" + QString(4001, 'x'),
                      false,
                      {}},
        ClassifyCase {"ClaudeStatus", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      "\u273B Pondering\u2026 (3s \u00B7 1.2k tokens)\n\u276F ", false,
                      TerminalStallReading::working("3s \u00B7 1.2k tokens")},
        ClassifyCase {"BlankStatusReadsWorking",
                      *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "(   tokens)",
                      false, TerminalStallReading::working("tokens")},
        ClassifyCase {"CursorTextUntrimmed",
                      *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                      "  Generating 2k tokens", false, TerminalStallReading::working("Generating")},
        ClassifyCase {"ClaudeSpinner", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      "\u273B Pondering\u2026", false, TerminalStallReading::working("working")},
        ClassifyCase {"PrintedAfterDispatch",
                      *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                      "\u276F ",
                      true,
                      {Kind::PrintedWithoutPublishing, {}}},
        ClassifyCase {"IdleAtPrompt",
                      *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                      ">>> ",
                      false,
                      {Kind::IdleAtPrompt, {}}},
        ClassifyCase {"NothingRecognisable",
                      *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                      "hello",
                      false,
                      {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StallTextTest, WallsAndSentences)
{
    using namespace TerminalStallDiagnosis;
    const auto update = TerminalStallReading::awaitingInput("an update prompt");
    EXPECT_TRUE(isPermanentWall(update));
    EXPECT_EQ(text(update),
              QString("STOPPED AT an update prompt in its console \u2014 it cannot "
                      "continue without a person"));
    // Waiting for input is not a wall in itself; the prompt's text decides, so an update prompt is
    // one and a permission prompt is not.
    EXPECT_FALSE(isPermanentWall(TerminalStallReading::awaitingInput("a permission prompt")));
    // The wall's own label goes through an ordinary reading and must be recognised again, which
    // ties label() and isPermanentWall() to the same wording.
    EXPECT_TRUE(
        isPermanentWall(TerminalStallReading::awaitingInput(label(PermanentWall::UsageLimit))));
    // A default reading yields no sentence at all, not an empty one, so a caller has to handle the
    // missing value.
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

// Escape sequences must go before phrases are looked for: "allow" and "once" are joined again once
// the colour codes between them are cut, while "press enter to" inside a title sequence vanishes
// with it and leaves " hi". A question followed by 1000 more characters is too far back to count.
// Empty text and text made of control sequences alone ask nothing.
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
    // The center calls back for the state, and the lambda captures by reference, so setting active
    // later changes how the following updates are treated.
    TerminalAttentionCenter center([&] { return active; });
    QStringList announced;
    center.setOnNewAttention([&](const QString &pane) { announced << pane; });
    center.update("pane_a", true);
    // Repeating true for a pane that already waits neither counts nor announces it twice.
    center.update("pane_a", true);
    active = true;
    // A new pane raised while active is true is not announced, and the next update withdraws it.
    // Clearing pane_c, which was never raised, must not lower the count, so pane_a alone remains.
    center.update("pane_b", true);
    center.update("pane_b", false);
    center.update("pane_c", false);
    EXPECT_EQ(center.pendingCount(), 1);
    EXPECT_EQ(announced, QStringList {"pane_a"});
}

} // namespace

} // namespace stall_diagnosis_test
