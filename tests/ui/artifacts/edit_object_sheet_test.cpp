// The correction sheet as a person uses it: when Save is on, what it hands over (the title
// trimmed, the body as typed), the spinner while saving, Return and Escape.
#include "ui/artifacts/edit_object_sheet.h"

#include "task_runner.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace edit_object_sheet_test {

// One row of the table below. The name also ends the test's name, so it may hold only letters,
// digits and underscores.
struct SaveCase
{
    const char *name;
    QString title;
    bool saving;
    bool canSave;
};

class SaveRule : public testing::TestWithParam<SaveCase>
{
};

TEST_P(SaveRule, NeedsATitleAndNoSaveInFlight)
{
    // The callbacks do nothing, because this test reads the sheet's state and never presses a
    // button.
    EditObjectSheet sheet(
        GetParam().title, QString(), [](const QString &, const QString &) {}, [] {});
    sheet.setSaving(GetParam().saving);
    EXPECT_EQ(sheet.canSave(), GetParam().canSave);
    // The button has to follow the rule itself, or a person could press Save while canSave() says
    // no.
    EXPECT_EQ(sheet.saveButton()->isEnabled(), GetParam().canSave);
    // Cancel stays on in each case, also while a save is in flight, so there is a way out.
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());
}

// A title made only of spaces and line breaks counts as empty, since trimming would leave nothing
// to save.
INSTANTIATE_TEST_SUITE_P(Cases, SaveRule,
                         testing::Values(SaveCase {"ATitle", "Plan", false, true},
                                         SaveCase {"Empty", "", false, false},
                                         SaveCase {"SpacesAndNewlines", "  \n\t ", false, false},
                                         SaveCase {"WhileSaving", "Plan", true, false}),
                         [](const testing::TestParamInfo<SaveCase> &info) {
                             return std::string(info.param.name);
                         });

class EditSheetTest : public testing::Test
{
protected:
    // Both callbacks write to the fields declared below, so they may run only once the whole
    // fixture is built. The title starts empty; the body ends in a line break that must survive.
    EditObjectSheet sheet {
        "", "Kept as it was\n",
        [this](const QString &title, const QString &body) { saved << std::pair(title, body); },
        [this] { ++cancels; }};
    QList<std::pair<QString, QString>> saved;
    int cancels = 0;
};

TEST_F(EditSheetTest, AnEmptyTitleKeepsSaveOffUntilOneIsTypedThenHandsItOverTrimmed)
{
    sheet.show();
    // Return is a second way to save, so it has to obey the same rule as the disabled button.
    QTest::keyClick(sheet.titleField(), Qt::Key_Return);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    sheet.titleField()->setFocus();
    QTest::keyClicks(sheet.titleField(), "  Roll-out plan  ");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    // With everything selected, the typed text replaces the starting body instead of joining it.
    sheet.bodyEditor()->selectAll();
    QTest::keyClicks(sheet.bodyEditor(), "Two steps.  ");
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().first, "Roll-out plan");
    // The body's trailing spaces are kept, while the title above lost the spaces on both sides.
    EXPECT_EQ(saved.first().second, "Two steps.  ");
    // It does not close itself.
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(EditSheetTest, AnEmptyBodyCanBeSavedWithReturn)
{
    sheet.show();
    sheet.bodyEditor()->clear();
    sheet.titleField()->setFocus();
    QTest::keyClicks(sheet.titleField(), "Plan");
    QTest::keyClick(sheet.titleField(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1);
    // Only the title is required; an empty body is handed over as an empty string.
    EXPECT_EQ(saved.first().second, "");
}

TEST_F(EditSheetTest, WhileSavingSaveIsOffAndTheTextsStay)
{
    sheet.show();
    sheet.titleField()->setFocus();
    QTest::keyClicks(sheet.titleField(), "Plan");
    sheet.setSaving(true);
    QTest::keyClick(sheet.titleField(), Qt::Key_Return);
    EXPECT_TRUE(saved.isEmpty());
    // The spinner takes the place of the label while saving, so the text is gone and has to be put
    // back afterwards.
    EXPECT_TRUE(sheet.saveButton()->text().isEmpty());
    sheet.setSaving(false);
    EXPECT_EQ(sheet.saveButton()->text(), "Save");
    EXPECT_EQ(sheet.titleField()->text(), "Plan");
    EXPECT_EQ(sheet.bodyEditor()->toPlainText(), "Kept as it was\n");
}

TEST_F(EditSheetTest, EscapeAndCancelTellTheCallerAndLeave)
{
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(sheet.isVisible()) << "the sheet leaves, whatever its caller does";
    // The same sheet is shown again for the second way out, so the count goes on from 1 to 2.
    sheet.show();
    QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 2);
    EXPECT_FALSE(sheet.isVisible());
}

} // namespace edit_object_sheet_test
