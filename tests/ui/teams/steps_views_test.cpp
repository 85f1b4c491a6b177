// The Steps views as a person uses them, offscreen: the board's column, the header's picker, the
// editor sheet and the library, over the real store in a temporary recipes folder. With
// TALLOWIN_SCREENSHOT_DIR set, it saves each view in both schemes.
#include "../fake_help_links.h"
#include "manual_clock.h"
#include "screenshots.h"
#include "task_runner.h"
#include "teams/steps/workflow_recipe_folder_store.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/status_views.h"
#include "ui/kit/theme.h"
#include "ui/teams/recipe_editor_sheet.h"
#include "ui/teams/recipe_library_view.h"
#include "ui/teams/room_steps_column.h"
#include "ui/teams/room_steps_picker.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace steps_views_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;
using Source = WorkflowStepProgress::Source;

// Fixed instant that the progress times, run starts and manual clocks below are offset from, so
// the expected ages do not depend on when the tests run.
const QDateTime start = QDateTime::fromString("2026-03-02T09:00:00Z", Qt::ISODate);

// Reads the accessible name, which is what a screen reader announces. A null widget or one without
// an accessible interface gives an empty string, so a wrong object name fails the comparison
// instead of crashing.
QString spoken(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Types into the focused field as a keyboard does; letters outside ASCII come as the key's text.
void typeInto(QWidget *field, const QString &text)
{
    // Walks UTF-16 units. "Café" sends C, a and f through keyClicks, and é (0xE9, above 0x80) as
    // the hand-made pair of events below.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(field, QString(c));
            continue;
        }
        // The key code is unknown on purpose: a line edit inserts the text the event carries, not
        // its code. sendEvent delivers before it returns, so an event on the stack is enough.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

// Pastes the text into the focused field with Ctrl+V.
void pasteInto(QWidget *field, const QString &text)
{
    // Replaces whatever the application's clipboard held. The text then reaches the field as one
    // edit, unlike typeInto, where the field reacts after each character; the slash name tests
    // depend on that difference.
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// Searches all descendants by object name and type, hidden ones included, and returns null when no
// child has both. Tests therefore use it to check presence, and isVisible() to check that
// something is shown.
template<typename W = QWidget> W *find(QWidget *root, const QString &name)
{
    return root->findChild<W *>(name);
}

// Builds a list whose steps have a title and an empty detail. Each call draws new random step ids,
// so a test that compares ids must keep the recipe it built rather than build it again.
WorkflowRecipe steps(const QString &id, const QString &name, const QStringList &titles)
{
    WorkflowRecipe made {id, name, QString(), {}};
    for (const QString &title : titles)
        made.phases.append({QUuid::createUuid(), title, QString()});
    return made;
}

// Steps count from 1: 0 means not begun, and a number above the step count means all are done. A
// caller that leaves out the last two arguments gets run 1 with no known start.
WorkflowStepProgress at(int current, Source source, std::optional<QDateTime> when, int run = 1,
                        std::optional<QDateTime> runStarted = std::nullopt)
{
    WorkflowStepProgress progress;
    progress.current = current;
    progress.source = source;
    progress.at = when;
    progress.run = run;
    progress.runStartedAt = runStarted;
    return progress;
}

// The theme the views draw in, made once for the test program.
Theme &theme()
{
    // Made on the first call rather than at program start, because it takes the application
    // object, which must exist by then.
    static Theme shared(*qApp);
    return shared;
}

// ---- The column's texts ---------------------------------------------------------------------

struct AgeCase
{
    // Becomes the end of the test's name through the lambda in the instantiation, so it must be
    // unique in the suite and free of spaces and punctuation.
    const char *name;
    // Positive for the past; a negative value puts the moment ahead of now.
    qint64 secondsBefore;
    const char *text;
};

class ColumnAge : public testing::TestWithParam<AgeCase>
{
};

TEST_P(ColumnAge, ReadsWholeSecondsBeforeNow)
{
    const QDateTime now = start.addDays(50);
    // The seconds are subtracted from now, so -300 gives a moment five minutes ahead, which is
    // expected to read "just now" rather than as a negative age.
    EXPECT_EQ(stepsAgeText(now.addSecs(-GetParam().secondsBefore), now), GetParam().text);
}

// The pairs sit on both sides of each change of unit: 59 and 60 seconds, 3599 and 3600, 86399 and
// 86400. Units are cut, not rounded: 3599 / 60 gives 59 min and 86399 / 3600 gives 23 h. Days are
// the largest unit, so forty days stay "40 d ago".
INSTANTIATE_TEST_SUITE_P(
    Ages, ColumnAge,
    testing::Values(AgeCase {"Now", 0, "just now"}, AgeCase {"FiftyNineSeconds", 59, "just now"},
                    AgeCase {"OneMinute", 60, "1 min ago"},
                    AgeCase {"FiftyNineMinutes", 3599, "59 min ago"},
                    AgeCase {"OneHour", 3600, "1 h ago"}, AgeCase {"LastHour", 86399, "23 h ago"},
                    AgeCase {"OneDay", 86400, "1 d ago"},
                    AgeCase {"FortyDays", 40 * 86400, "40 d ago"},
                    AgeCase {"FiveMinutesAhead", -300, "just now"}),
    [](const testing::TestParamInfo<AgeCase> &info) { return std::string(info.param.name); });

// One progress and the two texts it must give: the short counter and the longer status line. Both
// are derived from the same progress and step count, so a case shows whether they agree.
struct LineCase
{
    const char *name;
    WorkflowStepProgress progress;
    // Number of steps in the list, passed apart from the progress because the progress holds just
    // the current step.
    int count;
    const char *counter;
    const char *status;
};

class ColumnLines : public testing::TestWithParam<LineCase>
{
};

TEST_P(ColumnLines, CounterAndStatus)
{
    // Stands in for the lookup of an agent's name. An id it does not know gives no name, and the
    // status line then says "the team" instead of showing the raw id.
    const auto names = [](const QString &id) -> std::optional<QString> {
        if (id == "builder")
            return QStringLiteral("Builder");
        return std::nullopt;
    };
    // One hour after start, which fixes the ages in the cases: start + 3420 s is 180 s old and
    // reads "3 min ago", start + 3580 s is 20 s old and reads "just now", and start itself reads
    // "1 h ago".
    const QDateTime now = start.addSecs(3600);
    EXPECT_EQ(stepsCounterText(GetParam().progress, GetParam().count), GetParam().counter);
    EXPECT_EQ(stepsStatusLine(GetParam().progress, GetParam().count, names, now),
              QString::fromUtf8(GetParam().status));
}

// Step 1 set by a human reads "Not started yet." when it has no time, or when its time equals the
// run's start. With a time but no run start it counts as a real mark, "Set by you". The run number
// shows from run 2 on. Step 5 of 4 is done, and so is step 1 of an empty list.
INSTANTIATE_TEST_SUITE_P(
    Lines, ColumnLines,
    testing::Values(
        LineCase {"Fresh", at(1, Source::human(), std::nullopt), 4, "1 of 4", "Not started yet."},
        LineCase {"FreshOfASecondRun", at(1, Source::human(), start, 2, start), 4, "Run 2 · 1 of 4",
                  "Run 2 · Not started yet."},
        LineCase {"ReportedByANamedAgent",
                  at(2, Source::reported("builder"), start.addSecs(3600 - 180)), 4, "2 of 4",
                  "Reported by Builder · 3 min ago."},
        LineCase {"ReportedBySomeoneUnknown",
                  at(2, Source::reported("ghost"), start.addSecs(3600 - 180)), 4, "2 of 4",
                  "Reported by the team · 3 min ago."},
        LineCase {"SetByYouInASecondRun", at(2, Source::human(), start.addSecs(3580), 2, start), 4,
                  "Run 2 · 2 of 4", "Run 2 · Set by you · just now."},
        LineCase {"SetByYouWithoutARunStart", at(1, Source::human(), start.addSecs(3580)), 4,
                  "1 of 4", "Set by you · just now."},
        LineCase {"FromCardsWithoutATime", at(3, Source::cards(), std::nullopt), 4, "3 of 4",
                  "From the board's cards."},
        LineCase {"AllDone", at(5, Source::cards(), start, 3), 4, "Run 3 · Done",
                  "Run 3 · All steps done."},
        LineCase {"NotBegun", at(0, Source::human(), start), 4, "0 of 4", "Set by you · 1 h ago."},
        LineCase {"NoSteps", at(1, Source::human(), std::nullopt), 0, "Done", "All steps done."}),
    [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

// ---- The column -----------------------------------------------------------------------------

class Column : public testing::Test
{
protected:
    // The clock stands 600 s after start, so a mark made at start + 420 s is 180 s old and reads
    // "3 min ago". The layout exists before any column does, because show() adds to it.
    void SetUp() override
    {
        clock.setWallClock(start.addSecs(600));
        window.resize(420, 620);
        layout = new QHBoxLayout(&window);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setAlignment(Qt::AlignLeft);
    }

    // Makes a four-step list on its first run, begun at start. Passing start as the time with step
    // 1 and a human source therefore gives a fresh run. The callbacks just record the calls and do
    // not move the progress, so the column stays on the given step however often a test clicks.
    RoomBoardSteps given(int current, Source source, std::optional<QDateTime> when)
    {
        RoomBoardSteps made {
            .recipe = steps("standard-ticket", "Standard ticket",
                            {"Plan", "Write tests", "Build", "Review"}),
            .progress = at(current, source, when, 1, start),
            .onMark = [this](int step) { marked << step; },
            .onRestart = [this] { ++restarts; },
            .onStop = [this] { ++stops; },
        };
        // Index 3 is step 4, as phases count from 0 and steps from 1. It is the one step with a
        // detail, so its tooltip can be told from those of the steps without one.
        made.recipe.phases[3].detail = "A second pair of eyes";
        return made;
    }

    // Replaces the column with one built from the given steps and waits until the window is on
    // screen. Pointers to rows or buttons of an earlier column are dead after this call.
    RoomStepsColumn *show(const RoomBoardSteps &steps)
    {
        // Deleting a widget also takes it out of its parent and layout, so the new column does not
        // end up beside the old one. On the first call the pointer is null and nothing happens.
        delete column;
        column = new RoomStepsColumn(
            steps,
            [](const QString &id) -> std::optional<QString> {
                return id == "builder" ? std::optional<QString>("Builder") : std::nullopt;
            },
            clock);
        layout->addWidget(column);
        window.show();
        // EXPECT instead of ASSERT, because a gtest ASSERT returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return column;
    }

    // Takes the step number from 1, as the object names do, and looks in the current column. The
    // compact column's popover is searched through its own pointer instead.
    QWidget *row(int step) { return find(column, QStringLiteral("board.steps.step.%1").arg(step)); }
    // The name must belong to a label of the column, since the result is used without a null
    // check.
    QString text(const char *name) { return find<QLabel>(column, name)->text(); }

    // Opens the menu by a real click and returns it once visible, as its action rectangles are
    // needed for the clicks that follow. Tests address the actions by position: 0 is restart and 2
    // is stop, so reordering the menu breaks them.
    QMenu *openMenu()
    {
        QTest::mouseClick(find<QAbstractButton>(column, "board.steps.menu"), Qt::LeftButton);
        auto *menu = find<QMenu>(column, "board.steps.menu.items");
        EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        return menu;
    }

    // Declared before the window and so destroyed after it: the column inside the window was built
    // on this clock.
    TestSupport::ManualClock clock;
    QWidget window;
    QHBoxLayout *layout = nullptr;
    // Belongs to the window once laid out. show() is what replaces it, and it is null until the
    // first call.
    RoomStepsColumn *column = nullptr;
    // Step numbers passed to onMark, in click order.
    QList<int> marked;
    int restarts = 0;
    int stops = 0;
};

// The progress has a time, yet the status says nothing has started: the time equals the run's
// start, so it records the beginning of the run and not a mark by a person.
TEST_F(Column, AFreshRunShowsStepOneCurrentAndTheRestAhead)
{
    show(given(1, Source::human(), start));
    EXPECT_EQ(column->width(), 208);
    EXPECT_EQ(spoken(column), "Steps: Standard ticket");
    EXPECT_FALSE(find(column, "board.steps.doneFold")->isVisible());
    EXPECT_EQ(spoken(row(1)), "Step 1 of 4, Plan, current");
    EXPECT_EQ(spoken(row(2)), "Step 2 of 4, Write tests, not started");
    EXPECT_TRUE(row(4)->isVisible());
    EXPECT_EQ(text("board.steps.counter"), "1 of 4");
    EXPECT_EQ(text("board.steps.status"), "Not started yet.");
    // The current step has no tooltip because a click on its row marks nothing. Among the others,
    // a step's own detail takes the place of the hint about what a click does, as step 4 shows.
    EXPECT_TRUE(row(1)->toolTip().isEmpty());
    EXPECT_EQ(row(2)->toolTip(), plainToolTip("Mark done through here"));
    EXPECT_EQ(row(4)->toolTip(), plainToolTip("A second pair of eyes"));
    QMenu *menu = openMenu();
    EXPECT_FALSE(menu->actions().at(0)->isEnabled()) << "Restart is disabled below step 2";
    EXPECT_EQ(menu->actions().at(2)->text(), "Stop following Standard ticket");
    menu->close();
    TestSupport::saveInBothSchemes(theme(), "steps-column-fresh",
                                   [&](ColorScheme) { return column->grab(); });
}

// With step 3 current, steps 1 and 2 are finished and start out folded away. The test opens the
// fold before it uses their rows, since a hidden row cannot be clicked by a person.
TEST_F(Column, MidRunFoldsTheFinishedStepsAndCountsOpenCards)
{
    RoomBoardSteps mid = given(3, Source::reported("builder"), start.addSecs(420));
    mid.cards.open = {{3, 2}, {4, 1}};
    show(mid);
    EXPECT_EQ(text("board.steps.counter"), "3 of 4");
    EXPECT_EQ(text("board.steps.status"), "Reported by Builder · 3 min ago.");
    auto *fold = find<QAbstractButton>(column, "board.steps.doneFold");
    EXPECT_EQ(spoken(fold), "2 steps done");
    EXPECT_EQ(fold->toolTip(), "Show finished steps");
    EXPECT_FALSE(row(1)->isVisible());
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_TRUE(column->doneExpanded());
    EXPECT_EQ(fold->toolTip(), "Hide finished steps");
    ASSERT_TRUE(row(2)->isVisible());
    EXPECT_EQ(spoken(row(2)), "Step 2 of 4, Write tests, done");
    EXPECT_EQ(row(2)->toolTip(), plainToolTip("Undo back to here"));
    // Going back, the current step's Done, and marking through a later step.
    QTest::mouseClick(row(2), Qt::LeftButton);
    QTest::mouseClick(find<QAbstractButton>(column, "board.steps.markDone"), Qt::LeftButton);
    QTest::mouseClick(row(4), Qt::LeftButton);
    QTest::mouseClick(row(3), Qt::LeftButton);
    // The clicks were on finished step 2, on Done with step 3 current, on later step 4, and on the
    // current row 3. The first three report 2, 3 and 4 and the last adds nothing. Step 3 stayed
    // current throughout, because the recorded marks never reach the progress.
    EXPECT_EQ(marked, (QList<int> {2, 3, 4})) << "the current block itself marks nothing";
    QMenu *menu = openMenu();
    ASSERT_TRUE(menu->actions().at(0)->isEnabled());
    // A menu's action is not a widget of its own, so the click goes to the menu at the centre of
    // the action's rectangle.
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().at(0)).center());
    EXPECT_EQ(restarts, 1);
    // Choosing an action closes the menu, so it is opened again for the next choice.
    menu = openMenu();
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().at(2)).center());
    EXPECT_EQ(stops, 1);
    TestSupport::saveInBothSchemes(theme(), "steps-column-midrun",
                                   [&](ColorScheme) { return column->grab(); });
}

TEST_F(Column, PastTheLastStepEverythingIsDone)
{
    // Step 7 of 4 lies well past the end. The finished count is held to the four steps that exist,
    // so the fold says "4 steps done" and not 6.
    show(given(7, Source::cards(), start.addSecs(60)));
    EXPECT_EQ(text("board.steps.counter"), "Done");
    EXPECT_EQ(text("board.steps.status"), "All steps done.");
    EXPECT_EQ(spoken(find(column, "board.steps.doneFold")), "4 steps done");
    // With no current step there is nothing to mark, so the button is absent altogether, not just
    // hidden.
    EXPECT_FALSE(find(column, "board.steps.markDone"));
    // The finished rows are folded at first; opening the fold brings out all four.
    QTest::mouseClick(find<QAbstractButton>(column, "board.steps.doneFold"), Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        EXPECT_TRUE(spoken(row(step)).endsWith(", done")) << step;
    TestSupport::saveInBothSchemes(theme(), "steps-column-finished",
                                   [&](ColorScheme) { return column->grab(); });
}

TEST_F(Column, NotBegunEveryStepLiesAhead)
{
    // Step 0 differs from a fresh run at step 1: the time is the same, but no step is current, so
    // row 1 is announced as "not started" too.
    show(given(0, Source::human(), start));
    EXPECT_EQ(text("board.steps.counter"), "0 of 4");
    EXPECT_FALSE(find(column, "board.steps.doneFold")->isVisible());
    for (int step = 1; step <= 4; ++step)
        EXPECT_TRUE(spoken(row(step)).endsWith(", not started")) << step;
}

// The compact strip at the trailing edge of a window at the screen's edge: the full column opens
// before the strip, inside the window and the screen.
TEST_F(Column, TheCompactStripAtTheScreensEdgeOpensItsPopoverInside)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Puts the window's right edge about 20 pixels short of the screen's. On a screen whose last
    // column is 1919, it runs from 1399 to 1898, which leaves no room for the full column to the
    // right of the strip.
    window.setGeometry(available.right() - 520, available.top() + 40, 500, 500);
    // The stretch must be added before show(), which appends the column after it; that is what
    // pushes the strip to the window's trailing edge.
    layout->addStretch(1);
    RoomBoardSteps compact = given(2, Source::human(), start.addSecs(300));
    compact.compact = true;
    show(compact);
    auto *strip = find<QAbstractButton>(column, "board.steps.strip");
    QTest::mouseClick(strip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return column->railExpanded(); }));
    QFrame *popover = column->popover();
    // The popover is a window of its own, so its frame is in screen coordinates, as are the
    // window's frame and the available area. The three can be compared without mapping.
    const QRect inside = window.frameGeometry().intersected(available);
    EXPECT_TRUE(inside.contains(popover->frameGeometry()))
        << "the column at " << popover->frameGeometry().x() << ", " << popover->width()
        << " wide, in a window from " << inside.left() << " to " << inside.right();
    // The strip's corner is relative to the strip and has to be mapped to the screen before it can
    // be compared with the popover's right edge.
    EXPECT_LE(popover->frameGeometry().right(), strip->mapToGlobal(QPoint(0, 0)).x())
        << "before the strip";
    popover->close();
}

TEST_F(Column, TheCompactStripOpensTheFullColumnInAPopover)
{
    RoomBoardSteps compact = given(2, Source::human(), start.addSecs(300));
    // Set before show(), since the column is built from these steps.
    compact.compact = true;
    show(compact);
    EXPECT_EQ(column->width(), 34);
    auto *strip = find<QAbstractButton>(column, "board.steps.strip");
    EXPECT_EQ(strip->toolTip(), plainToolTip("Steps: Standard ticket"));
    EXPECT_EQ(spoken(column), "Steps: Standard ticket");
    QTest::mouseClick(strip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return column->railExpanded(); }));
    QFrame *popover = column->popover();
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
    // Looked up in the popover, which has its own counter and Done button, and not in the strip.
    EXPECT_EQ(find<QLabel>(popover, "board.steps.counter")->text(), "2 of 4");
    QTest::mouseClick(find<QAbstractButton>(popover, "board.steps.markDone"), Qt::LeftButton);
    // Done in the popover goes through the same onMark as in the full column and passes the
    // current step, 2.
    EXPECT_EQ(marked, QList<int> {2});
    TestSupport::saveInBothSchemes(theme(), "steps-column-compact", [&](ColorScheme) {
        // Grabbing the column leaves the popover out, because it is a separate window. Each is
        // grabbed alone and painted side by side with a 12 pixel gap, on a picture as tall as the
        // taller of the two.
        QPixmap both(column->width() + 12 + popover->width(),
                     std::max(column->height(), popover->height()));
        both.fill(Qt::transparent);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, column->grab());
        painter.drawPixmap(column->width() + 12, 0, popover->grab());
        return both;
    });
    popover->close();
    // Closing the popover must also reset the column's own state, or the strip would still count
    // as open.
    EXPECT_FALSE(column->railExpanded());
}

// ---- The editor -----------------------------------------------------------------------------

class Editor : public testing::Test
{
protected:
    // Opens a sheet whose callbacks just record what it hands over. Nothing here closes it after a
    // save or cancel, so a test can go on reading its fields. Another call replaces the earlier
    // sheet.
    RecipeEditorSheet *open(const WorkflowRecipe &recipe, bool isNew)
    {
        sheet = std::make_unique<RecipeEditorSheet>(
            recipe, isNew, [this](const WorkflowRecipe &list) { saved << list; },
            [this] { ++cancels; });
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return sheet.get();
    }

    QLineEdit *field(const QString &name) { return find<QLineEdit>(sheet.get(), name); }
    // A hidden label counts as no message, so an empty result means that the sheet shows no
    // complaint, whatever text the label may still hold.
    QString message()
    {
        auto *label = find<QLabel>(sheet.get(), "recipes.editor.message");
        return label->isVisible() ? label->text() : QString();
    }
    QString title() { return find<QLabel>(sheet.get(), "recipes.editor.title")->text(); }
    QPushButton *save() { return find<QPushButton>(sheet.get(), "recipes.editor.save"); }
    // Selects the old text first, so the typed text replaces it. It arrives key by key, and the
    // sheet's checks and the slash name react to each character.
    void type(const QString &name, const QString &text)
    {
        QLineEdit *edit = field(name);
        edit->setFocus();
        edit->selectAll();
        typeInto(edit, text);
    }
    // Reads the titles from the recipe the sheet would hand over, not from the fields, so that a
    // test can compare the two after a move.
    QStringList titles()
    {
        QStringList made;
        for (const WorkflowRecipe::Phase &phase : sheet->recipe().phases)
            made << phase.title;
        return made;
    }
    // Finds the row through its title field, as the field's parent. The buttons come in the order
    // they were added to the row, so 0 is up, 1 is down and 2 is remove; adding a button before
    // them shifts these positions.
    QList<QAbstractButton *> rowButtons(int step)
    {
        QWidget *row
            = field(QStringLiteral("recipes.editor.step.%1.title").arg(step))->parentWidget();
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *button : row->findChildren<QAbstractButton *>())
            buttons << button;
        return buttons; // up, down, remove
    }

    std::unique_ptr<RecipeEditorSheet> sheet;
    QList<WorkflowRecipe> saved;
    int cancels = 0;
};

TEST_F(Editor, ANewListTellsWhatIsMissingInOrder)
{
    WorkflowRecipe blank;
    // One untitled step, as the sheet for a new list needs a row to type in. Its id is kept in
    // blank for the comparison at the end.
    blank.phases.append({QUuid::createUuid(), QString(), QString()});
    open(blank, true);
    EXPECT_EQ(title(), "New Steps");
    EXPECT_EQ(message(), "Give these Steps a name.");
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_FALSE(rowButtons(1).at(2)->isEnabled()) << "the only step cannot go";
    // A name of spaces alone counts as no name, so neither the title nor the message changes.
    type("recipes.editor.name", "   ");
    EXPECT_EQ(title(), "New Steps");
    EXPECT_EQ(message(), "Give these Steps a name.");
    type("recipes.editor.name", "Café");
    // The name is lowercased but é is kept. The result then breaks the slash name rule and is
    // reported, rather than quietly turned into another name.
    EXPECT_EQ(field("recipes.editor.slug")->text(), "café");
    EXPECT_EQ(message(), "The slash name must be lowercase letters, numbers, or dashes.");
    // Return does nothing while Save is disabled.
    QTest::keyClick(field("recipes.editor.name"), Qt::Key_Return);
    EXPECT_TRUE(saved.isEmpty());
    type("recipes.editor.name", "Weekly Report");
    EXPECT_EQ(field("recipes.editor.slug")->text(), "weekly-report");
    EXPECT_EQ(title(), "Edit Weekly Report");
    // The name is now valid, so the next complaint comes up. The list does have a row, but a step
    // without a title does not count.
    EXPECT_EQ(message(), "Add at least one step.");
    // Save is still disabled, so the click must have no effect.
    QTest::mouseClick(save(), Qt::LeftButton);
    EXPECT_TRUE(saved.isEmpty());
    // The spaces around the title and detail are there to be trimmed; the saved step holds "Plan"
    // and "x".
    type("recipes.editor.step.1.title", "  Plan  ");
    type("recipes.editor.step.1.detail", " x ");
    EXPECT_EQ(message(), QString());
    EXPECT_TRUE(save()->isEnabled());
    QTest::mouseClick(find<QAbstractButton>(sheet.get(), "recipes.editor.addPhase"),
                      Qt::LeftButton);
    // The added second step is still untitled. Return in its field saves now that Save is enabled,
    // and the empty step does not block it.
    QTest::keyClick(field("recipes.editor.step.2.title"), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).id, "weekly-report");
    EXPECT_EQ(saved.at(0).name, "Weekly Report");
    ASSERT_EQ(saved.at(0).phases.size(), 1) << "the empty step is left out";
    EXPECT_EQ(saved.at(0).phases.at(0).title, "Plan");
    EXPECT_EQ(saved.at(0).phases.at(0).detail, "x");
    // The id given before the edits survives them, so a step stays the same step when its text
    // changes.
    EXPECT_EQ(saved.at(0).phases.at(0).id, blank.phases.at(0).id);
}

TEST_F(Editor, TheSlashNameFollowsTheNameUntilItIsEditedAndKeepsToTheSlugRule)
{
    open(steps(QString(), QString(), {"One"}), true);
    // Typed key by key, a space cannot end the field; pasted whole, it becomes a dash.
    type("recipes.editor.slug", "My List");
    // After "My" the space would become a trailing dash, which is dropped at once, so "List" joins
    // straight on and gives "mylist".
    EXPECT_EQ(field("recipes.editor.slug")->text(), "mylist");
    // Selected so that the paste replaces "mylist" instead of adding to it.
    field("recipes.editor.slug")->selectAll();
    pasteInto(field("recipes.editor.slug"), "My List");
    EXPECT_EQ(field("recipes.editor.slug")->text(), "my-list");
    QTest::keyClicks(field("recipes.editor.slug"), "-");
    EXPECT_EQ(field("recipes.editor.slug")->text(), "my-list") << "a trailing dash goes at once";
    type("recipes.editor.name", "Something else");
    // Once the slash name has been edited by hand, a change of the name no longer rewrites it;
    // until then "Weekly Report" would have set it to "weekly-report".
    EXPECT_EQ(field("recipes.editor.slug")->text(), "my-list");
    EXPECT_EQ(sheet->recipe().id, "my-list");
}

// The id is how a stored list is found again, so for an existing list it is shown as plain text
// with no field to edit, and renaming leaves it alone.
TEST_F(Editor, AnExistingListKeepsItsSlashName)
{
    open(steps("standard-ticket", "Standard ticket", {"Plan"}), false);
    EXPECT_FALSE(field("recipes.editor.slug"));
    EXPECT_EQ(find<QLabel>(sheet.get(), "recipes.editor.slugText")->text(), "/standard-ticket");
    type("recipes.editor.name", "Ticket");
    EXPECT_EQ(sheet->recipe().id, "standard-ticket");
    EXPECT_EQ(title(), "Edit Ticket");
}

TEST_F(Editor, StepsMoveAndGoKeepingTheirIds)
{
    const WorkflowRecipe three = steps("abc", "ABC", {"A", "B", "C"});
    open(three, false);
    // The first step cannot go up and the last cannot go down.
    EXPECT_FALSE(rowButtons(1).at(0)->isEnabled());
    EXPECT_FALSE(rowButtons(3).at(1)->isEnabled());
    QTest::mouseClick(rowButtons(3).at(0), Qt::LeftButton);
    EXPECT_EQ(titles(), (QStringList {"A", "C", "B"}));
    EXPECT_EQ(field("recipes.editor.step.2.title")->text(), "C");
    // C was at index 2 and is now at index 1. The id has to travel with the title; moving the text
    // alone would leave C with the id of B.
    EXPECT_EQ(sheet->recipe().phases.at(1).id, three.phases.at(2).id);
    QTest::mouseClick(rowButtons(1).at(2), Qt::LeftButton);
    EXPECT_EQ(titles(), (QStringList {"C", "B"}));
    EXPECT_EQ(field("recipes.editor.step.1.title")->text(), "C");
    // Accepts a third row that is gone as well as one that is kept but hidden.
    EXPECT_FALSE(field("recipes.editor.step.3.title")
                 && field("recipes.editor.step.3.title")->isVisible());
    // Escape calls the cancel callback. The move and the removal lived in the sheet alone, so
    // nothing has been saved.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(saved.isEmpty());
}

// ---- The picker, the column over the store, and the library ---------------------------------

class OverTheStore : public testing::Test
{
protected:
    // The order matters: the store takes the folder's path and the clock, so both are ready first,
    // and the dialog host takes the finished window. The window and the host are given the same
    // id, 3. The window is not shown yet, so each test can fill the layout first.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        clock.setWallClock(start);
        store = std::make_unique<WorkflowRecipeFolderStore>(folder.path(), clock);
        window.resize(760, 560);
        layout = new QVBoxLayout(&window);
        setDialogWindowId(&window, 3);
        host = std::make_unique<TWDialogHost>(dialogs, &window, 3, help);
    }

    // Called after the test has added its widgets. A failed ASSERT here leaves this function only;
    // the test itself goes on.
    void showWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The picker works on "room-1", the same id that followBoard() and the checks on the store
    // use. The stretch keeps it at its own width at the start of the bar.
    RoomStepsPicker *makePicker()
    {
        picker = new RoomStepsPicker(QStringLiteral("room-1"), *store, router, editors, clock);
        auto *bar = new QHBoxLayout;
        bar->addWidget(picker);
        bar->addStretch(1);
        layout->addLayout(bar);
        return picker;
    }

    // The board's column over the store, as the room interior hands it the steps.
    void followBoard()
    {
        const std::optional<std::pair<WorkflowRecipe, WorkflowStepProgress>> active
            = store->activeWithProgress(QStringLiteral("room-1"));
        // No list is followed, so there is no column. The pointer is cleared as well, so that a
        // later call builds a new column.
        if (!active) {
            delete column;
            column = nullptr;
            return;
        }
        // The callbacks outlive this function, so they capture these pointers by value and not
        // references to its locals. The store and clock they point to stay in place for the whole
        // test.
        WorkflowRecipeStore *steps = store.get();
        TestSupport::ManualClock *time = &clock;
        // The callbacks change the store and nothing else. The column shows the new progress after
        // followBoard() is called again, so a test must call it after each mark.
        RoomBoardSteps given {
            .recipe = active->first,
            .progress = active->second,
            .onMark
            = [steps,
               time](int step) { steps->markStep(step, QStringLiteral("room-1"), time->now()); },
            .onRestart
            = [steps, time] { steps->restartRun(QStringLiteral("room-1"), time->now()); },
            .onStop = [steps] { steps->disarm(QStringLiteral("room-1")); },
        };
        // Updates the column in place rather than building another, so pointers into it, such as
        // the menu the first test keeps, stay usable.
        if (column) {
            column->setSteps(given);
            return;
        }
        column = new RoomStepsColumn(
            given, [](const QString &) { return std::nullopt; }, clock);
        layout->addWidget(column, 1);
    }

    // Null while the popover is closed. A click on a row closes it, so rows must be looked up anew
    // each time it opens.
    QWidget *popoverRow(const QString &name)
    {
        return picker->popover() ? find(picker->popover(), name) : nullptr;
    }

    // The sheet is a window of its own, so it is searched for among the application's top-level
    // widgets. The result is null if none appears in time; callers check it and hold it in a
    // QPointer, because the sheet is deleted when it closes.
    RecipeEditorSheet *openSheet()
    {
        RecipeEditorSheet *open = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *sheet = qobject_cast<RecipeEditorSheet *>(top);
                    sheet && sheet->isVisible())
                    open = sheet;
            }
            return open != nullptr;
        }));
        return open;
    }

    // Unlike the editor fixture's version, this selects nothing first, so the text is added to
    // what the field already holds.
    void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *edit = find<QLineEdit>(root, name);
        ASSERT_TRUE(edit) << name.toStdString();
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // First of the members and so destroyed last: the folder is still there when the store goes.
    QTemporaryDir folder;
    TestSupport::ManualClock clock;
    std::unique_ptr<WorkflowRecipeFolderStore> store;
    DashboardRouter router;
    RecipeEditorSheets editors;
    TWDialogCenter dialogs;
    FakeHelpLinks help;
    // Declared after the store, router, editors and dialogs, so it is destroyed before them,
    // together with the picker, column or library inside it that were given references to them.
    QWidget window;
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<TWDialogHost> host;
    RoomStepsPicker *picker = nullptr;
    RoomStepsColumn *column = nullptr;
};

TEST_F(OverTheStore, APersonGivesABoardNewStepsAndWorksThroughThem)
{
    makePicker();
    showWindow();
    EXPECT_EQ(spoken(picker), "Steps");
    EXPECT_EQ(picker->toolTip(), plainToolTip("Give this board Steps to follow"));
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picker->popover() != nullptr; }));
    // A board that follows nothing has the "none" row selected.
    EXPECT_TRUE(
        qobject_cast<RoomStepsPickerRow *>(popoverRow("board.stepsPicker.none"))->selected());
    auto *standard
        = qobject_cast<RoomStepsPickerRow *>(popoverRow("board.stepsPicker.pick.standard-ticket"));
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->subtitle(), "4 steps · /standard-ticket");
    TestSupport::saveInBothSchemes(theme(), "steps-picker-popover", [&](ColorScheme) {
        QPixmap both(std::max(picker->width(), picker->popover()->width()),
                     picker->height() + 4 + picker->popover()->height());
        both.fill(Qt::transparent);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, picker->grab());
        painter.drawPixmap(0, picker->height() + 4, picker->popover()->grab());
        return both;
    });
    QTest::mouseClick(popoverRow("board.stepsPicker.new"), Qt::LeftButton);
    EXPECT_FALSE(picker->popover()) << "a row click closes the popover";
    QPointer<RecipeEditorSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->windowModality() == Qt::WindowModal);
    type(sheet, "recipes.editor.name", "Weekly Report");
    EXPECT_EQ(find<QLineEdit>(sheet, "recipes.editor.slug")->text(), "weekly-report");
    type(sheet, "recipes.editor.step.1.title", "Gather numbers");
    QTest::mouseClick(find<QAbstractButton>(sheet, "recipes.editor.addPhase"), Qt::LeftButton);
    type(sheet, "recipes.editor.step.2.title", "Write it up");
    QTest::mouseClick(find<QAbstractButton>(sheet, "recipes.editor.save"), Qt::LeftButton);
    // The QPointer turns null when the sheet is destroyed, which shows that saving closed it.
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    // The board follows it at run 1.
    ASSERT_TRUE(store->activeRecipe("room-1"));
    EXPECT_EQ(store->activeRecipe("room-1")->id, "weekly-report");
    EXPECT_EQ(store->progress("room-1").run, 1);
    EXPECT_EQ(spoken(picker), "Steps · Weekly Report");
    EXPECT_EQ(picker->toolTip(),
              plainToolTip("This board follows Weekly Report. Click to change."));
    followBoard();
    ASSERT_TRUE(column);
    // A widget added to a window already on screen is not visible at once, and the clicks below
    // need it to be.
    column->show();
    EXPECT_EQ(find<QLabel>(column, "board.steps.counter")->text(), "1 of 2");
    QTest::mouseClick(find<QAbstractButton>(column, "board.steps.menu"), Qt::LeftButton);
    auto *menu = find<QMenu>(column, "board.steps.menu.items");
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    menu->close();
    // Moves the mark 20 s past the moment the list was taken up. The age is measured from the mark
    // to the same clock reading, 0 s, so the status says "just now".
    clock.advance(20s);
    QTest::mouseClick(find<QAbstractButton>(column, "board.steps.markDone"), Qt::LeftButton);
    followBoard();
    EXPECT_EQ(find<QLabel>(column, "board.steps.counter")->text(), "2 of 2");
    EXPECT_EQ(find<QLabel>(column, "board.steps.status")->text(), "Set by you · just now.");
    QTest::mouseClick(find<QAbstractButton>(column, "board.steps.menu"), Qt::LeftButton);
    // The same menu as before, since followBoard() kept the column. Restart is available now
    // because the board has reached step 2.
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    EXPECT_EQ(menu->actions().at(2)->text(), "Stop following Weekly Report");
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().at(2)).center());
    EXPECT_FALSE(store->activeRecipe("room-1")) << "stopping disarms the board";
    // The stop went from the column straight to the store, so the picker is told to read the store
    // again before its name is checked.
    picker->refresh();
    EXPECT_EQ(spoken(picker), "Steps");
}

TEST_F(OverTheStore, ThePickerArmsDisarmsAndOpensTheSettings)
{
    makePicker();
    showWindow();
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picker->popover() != nullptr; }));
    QTest::mouseClick(popoverRow("board.stepsPicker.pick.standard-ticket"), Qt::LeftButton);
    EXPECT_EQ(store->activeRecipe("room-1")->id, "standard-ticket");
    // The picker made this change itself, so its name is up to date without a call to refresh().
    EXPECT_EQ(spoken(picker), "Steps · Standard ticket");
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picker->popover() != nullptr; }));
    EXPECT_TRUE(
        qobject_cast<RoomStepsPickerRow *>(popoverRow("board.stepsPicker.pick.standard-ticket"))
            ->selected());
    QTest::mouseClick(popoverRow("board.stepsPicker.none"), Qt::LeftButton);
    EXPECT_FALSE(store->activeRecipe("room-1"));
    // "New Steps…" then Cancel stores and arms nothing.
    const int lists = int(store->recipes().size());
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picker->popover() != nullptr; }));
    QTest::mouseClick(popoverRow("board.stepsPicker.new"), Qt::LeftButton);
    QPointer<RecipeEditorSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(find<QAbstractButton>(sheet, "recipes.editor.cancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(store->recipes().size(), lists);
    EXPECT_FALSE(store->activeRecipe("room-1"));
    // The cancelled sheet must also end the picker's creating state, not just leave the store
    // unchanged.
    EXPECT_FALSE(picker->creating());
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return picker->popover() != nullptr; }));
    QTest::mouseClick(popoverRow("board.stepsPicker.settings"), Qt::LeftButton);
    EXPECT_EQ(router.selection(), AppDestination::Settings);
    // Selecting Settings picks the page; this field carries the section to open on it.
    EXPECT_EQ(router.pendingSettingsSection, "recipes");
}

TEST_F(OverTheStore, TheLibraryEditsABuiltInListAndItsRemovalBringsItBack)
{
    auto *library = new RecipeLibraryView(*store, dialogs, help, editors);
    layout->addWidget(library);
    showWindow();
    auto *row = find<RecipeLibraryRow>(library, "recipes.row.standard-ticket");
    ASSERT_TRUE(row);
    // The pill marks a built-in list in its original form. Such a list offers no removal, so the
    // delete button exists but is hidden.
    EXPECT_TRUE(row->pill()->isVisible());
    EXPECT_FALSE(find(library, "recipes.delete.standard-ticket")->isVisible());
    // Compares the first seven characters, the length of "4 steps", and leaves the rest of the
    // line open.
    EXPECT_EQ(RecipeLibraryRow::infoLine(row->recipe()).left(7), "4 steps");
    QTest::mouseClick(row, Qt::LeftButton);
    QPointer<RecipeEditorSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(find<QLineEdit>(sheet, "recipes.editor.slug")) << "a stored list keeps its id";
    // Added to the end of the name already in the field, which gives "Standard ticket (ours)".
    type(sheet, "recipes.editor.name", " (ours)");
    QTest::mouseClick(find<QAbstractButton>(sheet, "recipes.editor.save"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_FALSE(library->editing());
    // Looked up again, because the library may have rebuilt its rows after the save and the
    // earlier pointer may be dead.
    row = find<RecipeLibraryRow>(library, "recipes.row.standard-ticket");
    EXPECT_EQ(row->recipe().name, "Standard ticket (ours)");
    EXPECT_FALSE(row->pill()->isVisible());
    auto *remove = find<QAbstractButton>(library, "recipes.delete.standard-ticket");
    ASSERT_TRUE(remove->isVisible());
    EXPECT_EQ(spoken(remove), "Remove Standard ticket (ours)");
    // This only asks: the click puts a request to the dialog center, and the list stays until the
    // primary button on the card is clicked.
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(dialogs.hasRequest());
    const TWDialogSpec spec = dialogs.request()->spec;
    EXPECT_EQ(spec.kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(spec.key, "removeSteps");
    EXPECT_EQ(spec.title, "Remove “Standard ticket (ours)”?");
    EXPECT_EQ(spec.primary.title, "Remove Steps");
    // The host draws the request over the window. The scrim must be visible before the picture is
    // saved and its card is clicked.
    ASSERT_TRUE(waitUntil([&] { return host->scrim() && host->scrim()->isVisible(); }));
    TestSupport::saveInBothSchemes(theme(), "steps-library-remove",
                                   [&](ColorScheme) { return window.grab(); });
    QTest::mouseClick(host->scrim()->card()->primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(library->confirmDelete());
    row = find<RecipeLibraryRow>(library, "recipes.row.standard-ticket");
    // Removing the edited version uncovers the built-in list under the same id, so the row stays
    // and the old name returns.
    EXPECT_EQ(row->recipe().name, "Standard ticket");
    EXPECT_TRUE(row->pill()->isVisible()) << "the built-in list is back with its pill";
}

TEST_F(OverTheStore, ALibraryListTheUserMadeGoesForGood)
{
    // Stored before the library is made, so its row is there from the start.
    store->saveCustom(steps("bugfix", "Bugfix", {"Reproduce", "Fix", "Verify"}));
    auto *library = new RecipeLibraryView(*store, dialogs, help, editors);
    layout->addWidget(library);
    showWindow();
    auto *row = find<RecipeLibraryRow>(library, "recipes.row.bugfix");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->pill()->isVisible());
    QTest::mouseClick(find<QAbstractButton>(library, "recipes.delete.bugfix"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return host->scrim() && host->scrim()->isVisible(); }));
    QTest::mouseClick(host->scrim()->card()->primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(find(library, "recipes.row.bugfix"));
    // There is no built-in list with this id to fall back on, so both the row and the stored list
    // are gone.
    EXPECT_FALSE(store->recipe("bugfix"));
    // "New Steps" opens a new list; cancelling changes nothing.
    const qsizetype lists = store->recipes().size();
    QTest::mouseClick(find<QAbstractButton>(library, "recipes.new"), Qt::LeftButton);
    QPointer<RecipeEditorSheet> sheet = openSheet();
    ASSERT_TRUE(sheet);
    // A new list still has an editable slash name, unlike a stored one.
    EXPECT_TRUE(find<QLineEdit>(sheet, "recipes.editor.slug"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    EXPECT_EQ(store->recipes().size(), lists);
}

} // namespace steps_views_test
