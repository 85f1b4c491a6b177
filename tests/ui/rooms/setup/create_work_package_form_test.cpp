// The create-room form driven by real keys and clicks: limits, the primary button's rule, the
// tidied draft, seeding once, emptying after each submission, and the owner's creating state.
#include "ui/rooms/setup/create_work_package_form.h"

#include "ui/kit/controls.h"
#include "ui/kit/theme.h"
#include "ui/teams/room_tag_cloud.h"

#include "screenshots.h"
#include "task_runner.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace create_work_package_form_test {

namespace {

using Field = CreateWorkPackageForm::Field;

// The minimal flag picks the compact layout along with its own title and button label. An unset
// initial draft leaves the form unseeded.
CreateWorkPackageForm::Options options(bool minimal, bool showBand = false,
                                       std::optional<WorkPackageDraft> initial = std::nullopt)
{
    CreateWorkPackageForm::Options made;
    made.title = minimal ? "Start a room" : "New room";
    made.subtitle = "Describe what the room is for.";
    made.icon = "square.stack.3d.up";
    made.primaryLabel = minimal ? "Continue" : "Create room";
    made.minimal = minimal;
    made.showBand = showBand;
    made.initial = std::move(initial);
    return made;
}

// The form is driven on its own, with signal spies standing where its owner would be. The spies
// are declared after the form and so go before it.
class CreateWorkPackageFormTest : public testing::Test
{
protected:
    void make(CreateWorkPackageForm::Options made)
    {
        // Calling this again within a test replaces the form and both spies, so the counts start
        // from zero.
        form = std::make_unique<CreateWorkPackageForm>(std::move(made));
        created = std::make_unique<QSignalSpy>(form.get(), &CreateWorkPackageForm::created);
        cancelled = std::make_unique<QSignalSpy>(form.get(), &CreateWorkPackageForm::cancelled);
        form->resize(560, form->sizeHint().height());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Focus belongs to the active window, so without this the focus checks and keys could land
        // nowhere.
        QApplication::setActiveWindow(form.get());
    }
    // Gives null when the field is absent or is the other kind of editor. The objective is the
    // case to watch: a single line in the full layout, a text area in the compact one.
    QLineEdit *line(Field field) const { return qobject_cast<QLineEdit *>(form->field(field)); }
    QPlainTextEdit *area(Field field) const
    {
        return qobject_cast<QPlainTextEdit *>(form->field(field));
    }
    void type(QWidget *editor, const QString &text)
    {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    // Call this only after a submission was counted, since it reads the last recorded signal
    // without checking that there is one.
    WorkPackageDraft lastDraft() const { return created->last().first().value<WorkPackageDraft>(); }
    void pressSubmitKeys(QWidget *where)
    {
        QTest::keyClick(where, Qt::Key_Return, Qt::ControlModifier);
    }

    std::unique_ptr<CreateWorkPackageForm> form;
    std::unique_ptr<QSignalSpy> created;
    std::unique_ptr<QSignalSpy> cancelled;
};

TEST_F(CreateWorkPackageFormTest, APastedNameKeepsItsFirst120CharactersAnEmojiCountingAsOne)
{
    make(options(false));
    line(Field::Name)->setFocus();
    // Inserting puts all the text in at once, as a paste does, so the limit has to cut a long
    // piece and not just refuse further keys.
    line(Field::Name)->insert(QString(150, u'n'));
    EXPECT_EQ(line(Field::Name)->text(), QString(120, u'n'));
    // Three emoji joined by two zero-width joiners: eight UTF-16 units that read as one character.
    // After 119 letters it is the 120th, so the field holds 127 units and only the tail is
    // dropped. A limit counted in units would split the family.
    const QString family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    line(Field::Name)->clear();
    line(Field::Name)->insert(QString(119, u'n') + family + "tail");
    EXPECT_EQ(line(Field::Name)->text(), QString(119, u'n') + family);
    EXPECT_EQ(form->field(Field::Name), QApplication::focusWidget()) << "focus starts at the name";
}

TEST_F(CreateWorkPackageFormTest, BlanksKeepTheButtonOffAndLineBreaksSubmitNothing)
{
    make(options(true));
    type(area(Field::Objective), "   \t");
    EXPECT_FALSE(form->primaryButton()->isEnabled());
    pressSubmitKeys(area(Field::Objective));
    EXPECT_EQ(created->count(), 0);

    // The button and the submission follow different rules. Line breaks alone turn the button on,
    // where spaces and a tab did not, but submitting still finds no objective, sends nothing and
    // leaves the text as it was.
    area(Field::Objective)->setPlainText("\n\n");
    EXPECT_TRUE(form->primaryButton()->isEnabled());
    QTest::mouseClick(form->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(created->count(), 0);
    EXPECT_EQ(area(Field::Objective)->toPlainText(), "\n\n") << "nothing is cleared";
}

TEST_F(CreateWorkPackageFormTest, TheFullLayoutTidiesTheDraftAndEmptiesItself)
{
    // The full layout is seeded with a tag to show that it reaches the draft even though no tag is
    // clicked here.
    make(options(false, true, WorkPackageDraft {.tags = {"Docs"}}));
    type(line(Field::Name), "  Phase 5  ");
    type(line(Field::Subtitle), "Hardening");
    type(line(Field::Band), " B ");
    area(Field::Summary)->setPlainText("Context\n");
    // Four lines become two criteria: each line is trimmed, and the empty one and the one of three
    // spaces are dropped.
    area(Field::Criteria)->setPlainText(" first \n\nsecond  \n   ");
    type(line(Field::Objective), " Ship it ");
    QTest::keyClick(line(Field::Objective), Qt::Key_Return);
    ASSERT_EQ(created->count(), 1);
    // Name, band and objective lose their outer spaces, while the summary keeps its trailing line
    // break.
    EXPECT_EQ(
        lastDraft(),
        (WorkPackageDraft {
            "Phase 5", "Hardening", "Context\n", "B", "Ship it", {"first", "second"}, {"Docs"}}));
    for (Field field : {Field::Name, Field::Subtitle, Field::Band, Field::Objective})
        EXPECT_TRUE(line(field)->text().isEmpty());
    EXPECT_TRUE(area(Field::Criteria)->toPlainText().isEmpty());
}

TEST_F(CreateWorkPackageFormTest, ReturnOnlyEndsTheEditOutsideTheObjective)
{
    make(options(false));
    type(line(Field::Objective), "Ship");
    type(line(Field::Name), "Name");
    // Plain Return submits from the single-line objective only; in the name field it must leave
    // the form open for more typing.
    QTest::keyClick(line(Field::Name), Qt::Key_Return);
    EXPECT_EQ(created->count(), 0);
    pressSubmitKeys(line(Field::Name));
    EXPECT_EQ(created->count(), 1) << "Ctrl+Return submits from any field";
    EXPECT_EQ(form->field(Field::Band), nullptr) << "no band without showBand";
}

TEST_F(CreateWorkPackageFormTest, SeedsOnceAndGivesTheCriteriaBackUnchanged)
{
    // The criteria are joined with line breaks for editing and split again on submission, so an
    // untouched seed has to come back as the same list.
    make(options(false, false, WorkPackageDraft {.objective = "Ship", .criteria = {"a", "b"}}));
    EXPECT_EQ(area(Field::Criteria)->toPlainText(), "a\nb");
    // If showing the form seeded it again, the seed's empty name would replace the typed one.
    form->hide();
    type(line(Field::Name), "Typed");
    form->show();
    EXPECT_EQ(line(Field::Name)->text(), "Typed") << "showing it again keeps what was typed";
    QTest::mouseClick(form->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(lastDraft().criteria, (QStringList {"a", "b"}));
}

TEST_F(CreateWorkPackageFormTest, WhileCreatingNeitherButtonNorKeyActs)
{
    make(options(true));
    type(area(Field::Objective), "Ship");
    // The form does not enter this state by itself; its owner switches it on and off. Until then
    // Ctrl+Return and Escape are ignored as well as the buttons, so one room cannot be submitted
    // twice.
    form->setCreating(true);
    EXPECT_FALSE(form->primaryButton()->isEnabled());
    EXPECT_FALSE(form->cancelButton()->isEnabled());
    EXPECT_EQ(form->primaryButton()->accessibleName(), "Creating\u2026");
    pressSubmitKeys(area(Field::Objective));
    QTest::keyClick(area(Field::Objective), Qt::Key_Escape);
    EXPECT_EQ(created->count(), 0);
    EXPECT_EQ(cancelled->count(), 0);
    form->setCreating(false);
    // The same key that was ignored above now cancels, so it was the creating state that held it
    // back.
    QTest::keyClick(area(Field::Objective), Qt::Key_Escape);
    EXPECT_EQ(cancelled->count(), 1);
}

TEST_F(CreateWorkPackageFormTest, TheCompactLayoutTakesFiveTagsAtMostAndClearsThem)
{
    make(options(true));
    RoomTagCloud *cloud = form->tagCloud();
    ASSERT_TRUE(cloud);
    // Six chips are clicked and the sixth is refused; the five chosen first stay as they were.
    for (const QString &tag : RoomTagCloud::tags().mid(0, 6))
        QTest::mouseClick(cloud->chip(tag), Qt::LeftButton);
    EXPECT_EQ(cloud->selected(), RoomTagCloud::tags().mid(0, 5));
    // Clicking the second tag again takes it off, leaving four, and those four are what the draft
    // carries.
    QTest::mouseClick(cloud->chip(RoomTagCloud::tags().at(1)), Qt::LeftButton);
    EXPECT_EQ(cloud->selected().size(), 4) << "a chosen chip comes off";
    type(area(Field::Objective), "Ship");
    pressSubmitKeys(area(Field::Objective));
    ASSERT_EQ(created->count(), 1);
    EXPECT_EQ(lastDraft().tags.size(), 4);
    EXPECT_TRUE(cloud->selected().isEmpty());
}

// With TALLOWIN_SCREENSHOT_DIR set, saves both layouts (one with a 150-character paste kept
// to 120) in light and dark.
TEST_F(CreateWorkPackageFormTest, Screenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    Theme theme {*qApp};
    const auto shoot = [&](const QString &name) {
        TestSupport::saveInBothSchemes(theme, "create-room-" + name, [this](ColorScheme scheme) {
            form->setPalette(Theme::paletteFor(scheme));
            TestSupport::processEventsFor(std::chrono::milliseconds(50));
            // Wrapped text can need more height at this width than the size hint gives, so the
            // larger of the two is used. Events run before it so the new palette has settled, and
            // after it so the layout has caught up before the grab.
            form->resize(560, std::max(form->sizeHint().height(), form->heightForWidth(560)));
            TestSupport::processEventsFor(std::chrono::milliseconds(50));
            return form->grab();
        });
    };
    make(options(true));
    area(Field::Objective)->setPlainText("I want to ship the onboarding flow before the beta.");
    QTest::mouseClick(form->tagCloud()->chip("Feature"), Qt::LeftButton);
    QTest::mouseClick(form->tagCloud()->chip("Launch"), Qt::LeftButton);
    shoot("compact");
    make(options(false, true));
    // The phrase is 16 characters, so ten of them make 160 and the field cuts the last 40, partway
    // through the eighth repeat.
    line(Field::Name)->insert(QString("Harbour Phase 5 ").repeated(10));
    line(Field::Objective)->setText("Harden the release pipeline");
    area(Field::Criteria)->setPlainText("Builds are reproducible\nSigned artifacts");
    shoot("full-paste-120");
}

} // namespace

} // namespace create_work_package_form_test
