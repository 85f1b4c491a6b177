// The Runtime pane: choosing Off asks for the phrase and stores nothing until it is typed
// (blanks around it accepted; lower case, a doubled space or a full stop refused; Return does
// nothing; Cancel stores nothing and the next Off starts empty); other modes store at once; the
// remembered-approvals row and its reset on a mode change; the switches write their keys.
#include "../fake_help_links.h"
#include "agents/adapters/coding_tools.h"
#include "agents/terminal/terminal_registry.h"
#include "app/shell_notifications.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "task_runner.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/runtime_settings_view.h"
#include "ui/settings/settings_primitives.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace runtime_settings_view_test {

using TestSupport::waitUntil;

// Each test gets its own settings file in a temporary directory, so it starts with no stored mode
// or flags. The pane is declared last and so is destroyed first, before the preferences, roster
// and hub it was given.
class RuntimePane : public testing::Test
{
protected:
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    FakeHelpLinks help;
    TestSupport::ManualClock clock;
    TerminalRegistry terminals;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    ShellNotificationHub hub;
    // Counts the calls of the clear callback handed to the pane, standing in for the real clearing
    // of remembered approvals.
    int clears = 0;
    std::unique_ptr<AgentRuntimeSettingsView> pane;

    void SetUp() override
    {
        pane = std::make_unique<AgentRuntimeSettingsView>(AgentRuntimeSettingsView::Services {
            preferences, help, [this] { ++clears; }, roster, terminals, hub});
        pane->resize(760, 1400);
        // Shown because the tests click inside the pane and one of them checks that the sheet is
        // visible.
        pane->show();
    }

    // Picks a menu entry as the person does: opens the menu and chooses the row.
    void choose(AgentApprovalMode mode)
    {
        // QComboBox emits activated for a person's choice but not for setCurrentIndex, so the
        // helper moves the index and then emits the signal itself. Both steps are needed to look
        // like a real pick.
        QComboBox *menu = pane->approvalMenu();
        const int index = menu->findData(int(mode));
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
    }

    // Null while no sheet is open. The tests ask again each time instead of keeping the pointer,
    // which would dangle once a closed sheet is gone.
    UnguardedApprovalSheet *sheet() const { return pane->unguardedSheet(); }
    // Reads the raw stored text, not the preference, so a test sees what was written rather than
    // how it is interpreted.
    QString storedMode() const { return defaults.stringValue(AppPreferences::approvalModeKey); }
};

// One typed text and whether the turn-off button must be enabled after it.
struct PhraseCase
{
    const char *name;
    const char *typed;
    bool enabled;
};

// Joins the pane fixture with a parameter, so each phrase is typed into a fresh pane and sheet.
class OffPhrase
    : public RuntimePane
    , public testing::WithParamInterface<PhraseCase>
{
};

TEST_P(OffPhrase, EnablesTurningOffOnlyForThePhrase)
{
    choose(AgentApprovalMode::Off);
    ASSERT_TRUE(sheet());
    // Typed as key events rather than set with setText, so the field reacts as it does to a
    // person.
    QTest::keyClicks(sheet()->field(), QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(sheet()->turnOffButton()->isEnabled(), GetParam().enabled);
}

// Blanks are dropped at the two ends only: two before and two after still match, while a second
// one between the words does not. The empty case shows that the button starts disabled.
INSTANTIATE_TEST_SUITE_P(
    Typed, OffPhrase,
    testing::Values(PhraseCase {"Exact", "NWD KLXSHAGFB", true},
                    PhraseCase {"SurroundingBlanks", "  NWD KLXSHAGFB  ", true},
                    PhraseCase {"LowerCase", "nwd klxshagfb", false},
                    PhraseCase {"DoubledSpace", "NWD  KLXSHAGFB", false},
                    PhraseCase {"FullStop", "NWD KLXSHAGFB.", false},
                    PhraseCase {"Empty", "", false}),
    [](const testing::TestParamInfo<PhraseCase> &info) { return std::string(info.param.name); });

TEST_F(RuntimePane, OffStoresNothingUntilConfirmedAndReturnDoesNothing)
{
    // A mode is stored first so that "nothing stored" can be told apart from a key that was never
    // written: risky must survive until the confirmation.
    choose(AgentApprovalMode::Risky);
    EXPECT_EQ(storedMode(), "risky");
    choose(AgentApprovalMode::Off);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(storedMode(), "risky");
    // The helper moved the menu to Off, so reading Risky here means the pane put the menu back
    // while the sheet waits.
    EXPECT_EQ(pane->approvalMenu()->currentData().toInt(), int(AgentApprovalMode::Risky));
    EXPECT_EQ(sheet()->field()->text(), "");
    QTest::keyClicks(sheet()->field(), "NWD KLXSHAGFB");
    // Return is pressed with the full phrase typed, when the button could be used; even then it
    // must neither confirm nor close the sheet.
    QTest::keyClick(sheet()->field(), Qt::Key_Return);
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(storedMode(), "risky");

    QTest::mouseClick(sheet()->turnOffButton(), Qt::LeftButton);
    // The sheet may go away only after the click has returned, so its absence is waited for
    // instead of checked at once.
    EXPECT_TRUE(waitUntil([&] { return !sheet(); }));
    EXPECT_EQ(storedMode(), "off");
    EXPECT_EQ(pane->approvalRow()->descriptionLabel()->text(),
              "Don't gate anything. Agents run every action immediately with no approval and no "
              "card.");
    EXPECT_EQ(pane->rememberedRow()->descriptionLabel()->text(),
              "Tools you've already allowed run without asking again.");
    // From Off another mode stores at once.
    choose(AgentApprovalMode::All);
    EXPECT_EQ(storedMode(), "all");
}

TEST_F(RuntimePane, CancelAndEscapeStoreNothingAndTheNextOffStartsEmpty)
{
    choose(AgentApprovalMode::Off);
    // Part of the phrase is left in the field so that the second sheet can prove it does not carry
    // over.
    QTest::keyClicks(sheet()->field(), "NWD");
    QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !sheet(); }));
    // Checks that the key is absent, which is stricter than comparing the mode: not even a default
    // may be written.
    EXPECT_FALSE(defaults.contains(AppPreferences::approvalModeKey));
    choose(AgentApprovalMode::Off);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->field()->text(), "");
    // Escape goes to the field, which has the typing, and must still reach the sheet and close it.
    QTest::keyClick(sheet()->field(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !sheet(); }));
    EXPECT_FALSE(defaults.contains(AppPreferences::approvalModeKey));
}

// The first click puts the row in its cleared state, so the later text can only come from the mode
// change.
TEST_F(RuntimePane, OffStoredElsewhereShowsWithoutASheetAndAModeChangeUndoesTheClearedNote)
{
    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(pane->rememberedRow()->descriptionLabel()->text(),
              "Cleared — agents will ask again next time.");
    // Written straight to the defaults, past the menu. The open pane has to follow the stored
    // value, and no phrase is asked for because nobody chose Off here.
    defaults.setValue(AppPreferences::approvalModeKey, QString("off"));
    EXPECT_EQ(pane->approvalMenu()->currentData().toInt(), int(AgentApprovalMode::Off));
    EXPECT_FALSE(sheet());
    EXPECT_EQ(pane->rememberedRow()->descriptionLabel()->text(),
              "Tools you've already allowed run without asking again.");
}

TEST_F(RuntimePane, SwitchesAndFlagsWriteTheirKeys)
{
    auto *memory = pane->findChild<SettingsSwitch *>("settings.providerMemory.codexWrite");
    ASSERT_TRUE(memory);
    // With an empty settings file the switch is on, so the single click below turns it off.
    EXPECT_TRUE(memory->isChecked());
    QTest::mouseClick(memory, Qt::LeftButton);
    EXPECT_FALSE(preferences.codexMemoryWrite());
    // The group's toggle is clicked before a field is looked up and typed into; the next test
    // keeps the same order.
    auto *toggle = pane->launchGroup()->findChild<QAbstractButton *>("settings.disclosureToggle");
    QTest::mouseClick(toggle, Qt::LeftButton);
    auto *flags = pane->findChild<QLineEdit *>("settings.launchFlags.codex");
    ASSERT_TRUE(flags);
    QTest::keyClicks(flags, "--search ");
    // The trailing space is stored as typed. Trimming on each key would make it impossible to type
    // a second flag after the first.
    EXPECT_EQ(defaults.stringValue("tallowin.prefs.launchFlags.codex"), "--search ");
    // The caption shows what is always applied, never the typed flags.
    auto *caption = pane->findChild<TWText *>("settings.launchCaption.codex");
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->text().startsWith("Always launched as: codex"));
    EXPECT_FALSE(caption->text().contains("--search"));
    // No agent runs here: nothing to restart.
    EXPECT_EQ(pane->restartButton()->text(), "Restart 0 agents");
    EXPECT_FALSE(pane->restartButton()->isEnabled());
    EXPECT_EQ(pane->runningRow()->descriptionLabel()->text(),
              "No Claude or Codex agent is running on this computer.");
}

// The launch flags' fields are the tools' table's: one for each tool whose row offers it, in the
// table's order, each typed into storing its own tool's key.
TEST_F(RuntimePane, EveryToolTheTableOffersHasALaunchFlagsFieldStoringItsOwnKey)
{
    auto *toggle = pane->launchGroup()->findChild<QAbstractButton *>("settings.disclosureToggle");
    QTest::mouseClick(toggle, Qt::LeftButton);
    QStringList offered;
    for (QLineEdit *field : pane->findChildren<QLineEdit *>()) {
        // Keeps what follows the 21-character prefix, so "settings.launchFlags.codex" gives
        // "codex". Other line edits in the pane are skipped.
        if (field->objectName().startsWith("settings.launchFlags."))
            offered.append(field->objectName().mid(QStringLiteral("settings.launchFlags.").size()));
    }
    QStringList expected;
    for (const CodingTool &tool : CodingTools::all()) {
        auto *field = pane->findChild<QLineEdit *>("settings.launchFlags." + tool.kind);
        // Checks both directions: a tool that offers flags must have a field, and one that does
        // not must have none. The kind is printed to tell which tool failed.
        ASSERT_EQ(field != nullptr, tool.launchFlagsInSettings) << tool.kind.toStdString();
        if (!field)
            continue;
        expected.append(tool.kind);
        // The text differs for each tool, such as "--xcodex" for codex, so a field that wrote to
        // another tool's key would be caught.
        QTest::keyClicks(field, "--x" + tool.kind);
        EXPECT_EQ(defaults.stringValue("tallowin.prefs.launchFlags." + tool.kind),
                  "--x" + tool.kind);
        EXPECT_EQ(preferences.launchFlags(tool.kind), "--x" + tool.kind);
    }
    // Without this, a table offering nothing would pass, as two empty lists are equal.
    EXPECT_FALSE(expected.isEmpty());
    // Compares order too, and catches a field whose kind is not in the table, which the loop above
    // would never look up.
    EXPECT_EQ(offered, expected);
}

} // namespace runtime_settings_view_test
