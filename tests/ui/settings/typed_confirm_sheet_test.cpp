// The typed confirmation: the exact match rule, the confirm button's busy state, the progress
// form, Cancel that always works and the dismissal that is off while the action runs.
#include "deferred_completions.h"
#include "task_runner.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace typed_confirm_sheet_test {

using TestSupport::waitUntil;

struct MatchCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char *name;
    const char *typed;
    // The phrase the sheet asks for; `typed` is what is keyed into its field, and `enabled`
    // whether Confirm must then be on.
    const char *expected;
    bool enabled;
};

class TypedConfirmMatch : public testing::TestWithParam<MatchCase>
{
};

TEST_P(TypedConfirmMatch, EnablesConfirmOnlyForTheExactPhrase)
{
    QWidget window;
    // Filled by position: title, tint, message, confirm label, expected name, field caption,
    // progress label, action. The sheet is declared after its parent window, so it is destroyed
    // first and the window never deletes it.
    TypedConfirmSheet sheet({"Delete workspace", Tokens::danger, "Gone for good.", "Delete",
                             GetParam().expected, "Type the workspace name to confirm",
                             std::nullopt, []() -> QCoro::Task<> { co_return; }},
                            &window);
    // An empty `typed` sends no keys, so the EmptyExpectsEmpty row checks the sheet's starting
    // state: with no phrase expected, Confirm is on from the beginning.
    QTest::keyClicks(sheet.field(), QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(sheet.confirmButton()->isEnabled(), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Phrases, TypedConfirmMatch,
    testing::Values(MatchCase {"Exact", "Research", "Research", true},
                    MatchCase {"OtherCase", "research", "Research", false},
                    MatchCase {"LeadingSpace", " Research", "Research", false},
                    MatchCase {"TrailingSpace", "Research ", "Research", false},
                    MatchCase {"EmptyExpectsEmpty", "", "", true},
                    MatchCase {"Prefix", "Resea", "Research", false}),
    [](const testing::TestParamInfo<MatchCase> &info) { return std::string(info.param.name); });

// The phrase is asked for in the caption; the empty field shows nothing, so it never looks as
// if it were typed already.
TEST(TypedConfirmSheet, TheEmptyFieldShowsNoPhrase)
{
    QWidget window;
    TypedConfirmSheet sheet({"Reset everything", Tokens::danger, "Gone for good.", "Reset",
                             "reset everything", "Type “reset everything” to confirm", std::nullopt,
                             []() -> QCoro::Task<> { co_return; }},
                            &window);
    EXPECT_TRUE(sheet.field()->text().isEmpty());
    EXPECT_TRUE(sheet.field()->placeholderText().isEmpty());
    EXPECT_FALSE(sheet.confirmButton()->isEnabled());
}

TEST(TypedConfirmSheet, MatchesCanonicallyEquivalentText)
{
    // The first string spells the accent as a separate combining mark, e followed by U+0301, the
    // second as one letter. A plain QString comparison goes by code units and would call them
    // different.
    EXPECT_TRUE(
        TypedConfirmSheet::matches(QString::fromUtf8("Cafe\u0301"), QString::fromUtf8("Café")));
}

class TypedConfirmRun : public testing::Test
{
protected:
    QWidget window;
    // Holds the action open: it suspends at wait("run") until the test calls complete("run", ...),
    // which gives time to look at the busy state.
    TestSupport::DeferredCompletions<bool> finish;
    int runs = 0;

    // Returns a sheet already open with the phrase typed, so Confirm can be clicked at once. With
    // no `progress` the form stays during the action; with a text the progress form replaces it.
    std::unique_ptr<TypedConfirmSheet> makeSheet(std::optional<QString> progress)
    {
        auto sheet = std::make_unique<TypedConfirmSheet>(
            TypedConfirmSheet::Options {"Reset discussions", Tokens::warning, "Clears it all.",
                                        "Reset discussions", "Harbour",
                                        "Type the workspace name to confirm", progress,
                                        [this]() -> QCoro::Task<> {
                                            // Counted before the action suspends, so a test can
                                            // tell that it has started while it is still waiting.
                                            ++runs;
                                            co_await finish.wait("run");
                                        }},
            &window);
        sheet->open();
        QTest::keyClicks(sheet->field(), "Harbour");
        return sheet;
    }
};

TEST_F(TypedConfirmRun, FormStaysWhileBusyWithConfirmDisabledAndCancelWorking)
{
    auto sheet = makeSheet(std::nullopt);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->isBusy(); }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(sheet->showsProgress());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    // The platform's dismissal is off while busy.
    QTest::keyClick(sheet->field(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    // Unlike Escape, Cancel closes the sheet although the action has not finished.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    // The action is still suspended after Cancel; this releases it before the sheet and the
    // fixture go.
    finish.complete("run", true);
}

TEST_F(TypedConfirmRun, ProgressReplacesTheFormAndAFailedActionLeavesTheFormReady)
{
    auto sheet = makeSheet(QString("Resetting…"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->showsProgress(); }));
    // The action drops this value, so the sheet learns only that its action has returned. It does
    // not take that as a reason to close; closing is left to whoever opened it.
    finish.complete("run", true);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    // The presenter did not close it: the form is back, the typed text kept.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->showsProgress());
    EXPECT_EQ(sheet->field()->text(), "Harbour");
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    // The same key that did nothing while busy closes the sheet once the action is over.
    QTest::keyClick(sheet->field(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace typed_confirm_sheet_test
