// The intake sheet driven by real clicks and keys: Start, the sliders, a question's options and
// its disabled Next, the swap button, Back, Escape as Skip before the done step and Save on it,
// and what the done step previews.
#include "manual_clock.h"
#include "memory/decision_profile/intake_deck.h"
#include "memory/decision_profile/user_profile_store.h"
#include "ui/kit/kit_text.h"
#include "ui/memory/decision_intake_view.h"
#include "ui/memory/models/decision_intake_model.h"

#include <QAbstractButton>
#include <QFile>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace decision_intake_view_test {

// Drives the sheet with synthetic clicks and key presses, then checks the outcome in three places:
// the sheet's widgets, the model's answers and a profile store in a temporary folder. A test calls
// open() first, which builds the model and then the sheet over it. The primary button carries the
// run from the intro through the sliders and the questions to the done step, and closes counts how
// often the sheet reported its end. The store is expected to stay empty until the run is saved on
// that last step.
IntakeItem itemWithId(const QString &id)
{
    for (const IntakeItem &item : IntakeItem::deck()) {
        if (item.id == id)
            return item;
    }
    // An id that matches nothing gives a default-constructed item rather than a failure here, so a
    // mistyped id surfaces later as a wrong question.
    return {};
}

class IntakeSheet : public testing::Test
{
protected:
    // Call it once per test and before any other helper. Without a deck the model gets nullopt and
    // picks its own questions; a given list fixes both the questions and their order. A second
    // call would destroy the old model while the old sheet still stands on it.
    void open(std::optional<QList<IntakeItem>> deck = std::nullopt)
    {
        model = std::make_unique<DecisionIntakeModel>(random, std::move(deck));
        sheet = std::make_unique<DecisionIntakeView>(*model, store, [this] { ++closes; });
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }
    void click(QAbstractButton *button)
    {
        // isVisible() is false for a button on a page that is not showing, so this also catches a
        // click meant for another step. A failed ASSERT leaves only this helper, and the test body
        // runs on.
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The key goes to the sheet itself and not to the focused child, so it exercises the sheet's
    // own handling of Return and Escape.
    void key(int key) { QTest::keyClick(sheet.get(), Qt::Key(key)); }
    bool selected(int option) const { return sheet->optionRows().at(option)->isChecked(); }

    // The fixed seed makes the random draws the same in each run.
    QRandomGenerator random {84};
    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    UserProfileStore store {dir.path(), clock};
    std::unique_ptr<DecisionIntakeModel> model;
    // Declared after the model and the store, so it is destroyed before both.
    std::unique_ptr<DecisionIntakeView> sheet;
    int closes = 0;
};

TEST_F(IntakeSheet, IsA640By560SheetStartingOnTheIntro)
{
    open();
    EXPECT_EQ(sheet->size(), QSize(640, 560));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->currentPage()->objectName(), "decisionIntake.intro");
    EXPECT_EQ(sheet->primaryButton()->text(), "Start");
    EXPECT_FALSE(sheet->backButton()->isVisible());
    EXPECT_TRUE(sheet->skipButton()->isVisible());
    EXPECT_FALSE(sheet->counter()->isVisible());
    EXPECT_EQ(sheet->progressBar()->count(), 12);
    EXPECT_EQ(sheet->progressBar()->filled(), 0);
}

TEST_F(IntakeSheet, QuestionWaitsForAnOptionAndMarksOnlyTheChosenOne)
{
    open(QList<IntakeItem> {itemWithId("A1"), itemWithId("B2")});
    key(Qt::Key_Return); // Start
    key(Qt::Key_Return); // Next from the sliders
    ASSERT_EQ(model->flow().step, IntakeStep::question(0));
    EXPECT_EQ(sheet->counter()->text(), "Question 1 of 2");
    EXPECT_EQ(sheet->progressBar()->filled(), 1);
    ASSERT_EQ(sheet->optionRows().size(), 4);
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    // Return has to respect the disabled Next: with nothing chosen, the step must stay on the
    // first question.
    key(Qt::Key_Return);
    EXPECT_EQ(model->flow().step, IntakeStep::question(0));

    click(sheet->optionRows().at(2));
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());
    // Choosing an option enables Next but does not move on by itself.
    EXPECT_EQ(model->flow().step, IntakeStep::question(0));
    EXPECT_TRUE(selected(2));
    click(sheet->optionRows().at(0));
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(2));
    // The answer is kept under the item's id as the place the option stands for, not as its index:
    // option 0 of A1 is stored as 0.1. The second click has replaced what option 2 had stored.
    EXPECT_EQ(model->answers().value("A1"), 0.1);

    click(sheet->primaryButton());
    EXPECT_EQ(sheet->counter()->text(), "Question 2 of 2");
    click(sheet->backButton());
    EXPECT_TRUE(selected(0)); // the earlier choice shows again
    click(sheet->backButton());
    EXPECT_EQ(sheet->currentPage()->objectName(), "decisionIntake.sliders");
    click(sheet->backButton());
    EXPECT_EQ(sheet->currentPage()->objectName(), "decisionIntake.intro");
}

TEST_F(IntakeSheet, SlidersMoveTheModelAndReadAsPercentTowardTheRightAnchor)
{
    open();
    click(sheet->primaryButton());
    ASSERT_EQ(sheet->sliders().size(), 3);
    QSlider *thoroughness = sheet->sliders().at(0);
    EXPECT_EQ(thoroughness->accessibleName(), "Speed vs. quality");
    // The slider works in whole steps from 0 to 1000 and the model in fractions, so the middle
    // reads 500 here and the far end, 1000, reaches the model as 1.0.
    EXPECT_EQ(thoroughness->value(), 500);
    thoroughness->setFocus();
    QTest::keyClick(thoroughness, Qt::Key_End);
    EXPECT_EQ(model->sliderValue(DecisionAxis::Thoroughness), 1.0);
    EXPECT_EQ(thoroughness->accessibleDescription(),
              "100 toward Don't show me anything you wouldn't stake your name on");
    EXPECT_EQ(intakeSliderSpokenValue(0.5, "x"), "50 toward x");
    // The fraction becomes a rounded percentage: 0.125 is 12.5 percent and is spoken as 13, where
    // cutting off the decimals would give 12.
    EXPECT_EQ(intakeSliderSpokenValue(0.125, "x"), "13 toward x");
    click(sheet->primaryButton());
    click(sheet->backButton());
    // The pointer was taken before the page was left, so this also relies on the slider page
    // keeping its widgets while a question shows.
    EXPECT_EQ(thoroughness->value(), 1000); // kept on the way back
}

TEST_F(IntakeSheet, SwapShowsAnotherQuestionAtTheSameNumberUntilNoneIsLeft)
{
    open(QList<IntakeItem> {itemWithId("B1")});
    click(sheet->primaryButton());
    click(sheet->primaryButton());
    // Choose something first, so that the first swap has a selection to clear.
    click(sheet->optionRows().at(1));
    // Four swaps use up the alternatives to B1 on its axis. After the fourth the swap button must
    // be gone, and the counter stays at 1 of 1 throughout because a swap replaces the question and
    // does not add one.
    for (int swap = 0; swap < 4; ++swap) {
        // The id is copied because the click changes which item is current.
        const QString before = model->currentItem()->id;
        click(sheet->swapButton());
        EXPECT_NE(model->currentItem()->id, before);
        EXPECT_EQ(model->currentItem()->axis, DecisionAxis::Thoroughness);
        EXPECT_EQ(sheet->counter()->text(), "Question 1 of 1");
        for (int i = 0; i < sheet->optionRows().size(); ++i)
            EXPECT_FALSE(selected(i));
        EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    }
    EXPECT_FALSE(sheet->swapButton()->isVisible());
}

TEST_F(IntakeSheet, EscapeSkipsWithNothingStoredBeforeTheDoneStep)
{
    open();
    // The three passes press Escape on the intro, the sliders and the first question. The sheet is
    // shown again after each one because click() needs a visible button. The last pass does not
    // advance, since Next is disabled there without an answer, and the Skip click below starts
    // from that question.
    for (int step = 0; step < 3; ++step) {
        key(Qt::Key_Escape);
        EXPECT_EQ(closes, step + 1);
        EXPECT_FALSE(sheet->isVisible()) << "and the sheet leaves, whatever its opener does";
        sheet->show();
        if (step < 2)
            click(sheet->primaryButton());
    }
    click(sheet->skipButton());
    EXPECT_EQ(closes, 4);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(store.profile().isEmpty());
    // An empty profile in memory does not prove that the disk was left alone, so the file is
    // checked as well.
    EXPECT_FALSE(QFile::exists(store.filePath()));
}

TEST_F(IntakeSheet, DoneStepPreviewsAndSaveStoresTheRun)
{
    open(QList<IntakeItem> {itemWithId("E1")});
    click(sheet->primaryButton());
    QSlider *detail = sheet->sliders().at(2);
    detail->setFocus();
    QTest::keyClick(detail, Qt::Key_Home);
    click(sheet->primaryButton());
    click(sheet->optionRows().at(0)); // the new place: 0.9
    click(sheet->primaryButton());
    ASSERT_EQ(sheet->currentPage()->objectName(), "decisionIntake.done");
    EXPECT_FALSE(sheet->backButton()->isVisible());
    EXPECT_FALSE(sheet->skipButton()->isVisible());
    EXPECT_EQ(sheet->primaryButton()->text(), "Save");
    EXPECT_EQ(sheet->progressBar()->filled(), 1);
    auto *novelty = sheet->findChild<QWidget *>("decisionIntake.preview.novelty");
    ASSERT_NE(novelty, nullptr);
    QStringList lines;
    for (auto *label : novelty->findChildren<TWText *>())
        lines << label->text();
    // The whole list is compared, so an extra label or another order fails too. The single answer
    // of 0.9 yields the softer "Lean this way" wording, with the answers named as its source.
    EXPECT_EQ(lines,
              (QStringList {"Lean this way: Trying a less familiar approach is welcome "
                            "when it genuinely fits.",
                            "from your answers"}));
    EXPECT_NE(sheet->findChild<QWidget *>("decisionIntake.preview.detail"), nullptr);
    EXPECT_FALSE(sheet->findChild<QWidget *>("decisionIntake.previewEmpty")->isVisible());

    key(Qt::Key_Escape); // no way out but Save
    EXPECT_EQ(closes, 0);
    key(Qt::Key_Return);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(QFile::exists(store.filePath()));
    // The two sources stay apart in the profile: Home on the slider gives a stated 0.0 for Detail,
    // and the option chosen for E1 gives an inferred 0.9 for Novelty.
    EXPECT_EQ(store.profile().readings.value(DecisionAxis::Detail).stated, 0.0);
    EXPECT_EQ(store.profile().readings.value(DecisionAxis::Novelty).inferred, 0.9);
}

TEST_F(IntakeSheet, AnswersNearTheMiddleShowTheEmptyPreviewAndStillSave)
{
    // The list type must be spelled out: a bare {} would become nullopt and bring back the model's
    // own deck, while this is a deck with no questions.
    open(QList<IntakeItem> {});
    click(sheet->primaryButton());
    // Even without questions the bar keeps one segment.
    EXPECT_EQ(sheet->progressBar()->count(), 1);
    // With no question to show, the sliders lead straight to the done step.
    click(sheet->primaryButton());
    ASSERT_EQ(sheet->currentPage()->objectName(), "decisionIntake.done");
    EXPECT_TRUE(sheet->findChild<QWidget *>("decisionIntake.previewEmpty")->isVisible());
    EXPECT_FALSE(sheet->findChild<QWidget *>("decisionIntake.previewFootnote")->isVisible());
    click(sheet->primaryButton());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(QFile::exists(store.filePath()));
    EXPECT_TRUE(store.profile().isEmpty());
    // A completed run is recorded even when it says nothing about the user, so isEmpty() alone
    // cannot tell whether the intake was ever finished.
    EXPECT_TRUE(store.profile().intakeCompletedAt.has_value());
}

} // namespace decision_intake_view_test
