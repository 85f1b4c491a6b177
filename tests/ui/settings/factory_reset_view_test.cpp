// The factory reset's screen over a runner with scripted steps: the "What this does" sentences
// following the options, the confirmation message, the typed confirmation closing before the run
// shows its first step, and the two endings that need the person (stopped and "OK", finished
// with issues and "Restart now"). With TALLOWIN_SCREENSHOT_DIR set, it saves the screen idle,
// running, awaiting the restart and stopped, in both colour schemes.
#include "agents/terminal/dispatch_telemetry.h"
#include "app/reset/factory_reset_runner.h"
#include "deferred_completions.h"
#include "screenshots.h"
#include "task_runner.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/settings/reset/factory_reset_view.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace factory_reset_view_test {

using Outcome = FactoryResetRunner::Outcome;
using TestSupport::waitUntil;

// The screen's sentences are compared whole, so a change of wording there has to be repeated here.
// This one shows while disconnecting is on, third in the full list.
const QString mcpSentence
    = "Removes Tallowin's MCP setup from Claude Code, Claude Desktop, Cursor and Codex.";
// Shown only while deletion on the server is off. It comes in place of another line, so the count
// stays the same.
const QString keepsWorkspace
    = "Leaves your workspace on the server intact; signing back in downloads it again.";
// Last in the list whatever the options are.
const QString restarts = "Restarts the app, which then runs setup from scratch.";

// Reads the palette's WindowText role, so a test can compare what a label is painted with to a
// colour token resolved for the same label.
QColor colourOf(const TWText *text)
{
    return text->palette().color(QPalette::WindowText);
}

// Runs the real runner and the real screen over scripted steps. Deletion and disconnecting each
// wait under a key until the test completes them, which lets it look at the screen between steps;
// the folder step answers at once, and a relaunch is only counted. The view is declared after the
// runner it refers to, and the runner after the members its steps use, so destruction takes them
// down in a safe order.
class FactoryResetScreen : public testing::Test
{
protected:
    FactoryResetScreen()
    {
        FactoryResetDependencies deps;
        // An empty answer means success and lets the run go on to the next step. A string is the
        // reason for failure and stops the run.
        deps.deleteRemoteWorkspace = [this]() -> QCoro::Task<std::optional<QString>> {
            QCoro::Task<std::optional<QString>> waiting = remote.wait(QStringLiteral("delete"));
            co_return co_await waiting;
        };
        // Answers with a list of issues, empty when all went well. Issues do not stop the run;
        // they are held for review at its end.
        deps.disconnectExternalClients = [this]() -> QCoro::Task<QStringList> {
            QCoro::Task<QStringList> waiting = disconnect.wait(QStringLiteral("disconnect"));
            co_return co_await waiting;
        };
        // Reads the member when the step runs, not when the runner is built, so a test can still
        // set a failure after the fixture exists.
        deps.purgeApplicationSupport = [this]() -> std::optional<QString> { return folderFailure; };
        // Counts instead of restarting, so the test process goes on and can check how often it was
        // asked.
        deps.relaunch = [this] { ++relaunches; };
        runner = std::make_unique<FactoryResetRunner>(std::move(deps), telemetry);
    }

    // Kept apart from the constructor so that a test can start a run before any screen exists. The
    // screen starts runs through the callback and follows them through the runner.
    FactoryResetView &open(std::optional<QString> name = QString("Harbour"))
    {
        view = std::make_unique<FactoryResetView>(
            std::move(name),
            [this](FactoryResetPlan plan) -> QCoro::Task<> {
                // Recorded before the run starts, so the list holds one entry for each run the
                // screen asked for. A run started directly on the runner leaves none.
                plans.append(plan);
                QCoro::Task<> running = runner->run(plan);
                co_await running;
            },
            *runner);
        view->resize(720, view->sizeHint().height());
        view->show();
        return *view;
    }

    // Presses the reset button, types the phrase and confirms, as the person does.
    void confirm()
    {
        QTest::mouseClick(view->resetButton(), Qt::LeftButton);
        TypedConfirmSheet *sheet = view->confirmSheet();
        // A failed ASSERT leaves only this helper; the calling test carries on to its next line.
        ASSERT_TRUE(sheet && sheet->isVisible());
        // One letter short of the phrase: the button must still be disabled here, and the final
        // "g" is what enables it.
        QTest::keyClicks(sheet->field(), "reset everythin");
        EXPECT_FALSE(sheet->confirmButton()->isEnabled());
        QTest::keyClicks(sheet->field(), "g");
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    }

    // The run's text on screen: the progress label, or "" without the row.
    QString progressShown() const
    {
        // Qt reports a widget as hidden when any of its parents is hidden, so the text also reads
        // as empty when the whole block is out of sight.
        return view->progressRow()->isVisible() ? view->progressLabel()->text() : QString();
    }

    QStringList warningsShown() const
    {
        QStringList texts;
        for (TWText *label : view->warningLabels())
            texts.append(label->text());
        return texts;
    }

    void save(const QString &name)
    {
        TestSupport::saveInBothSchemes(theme, "factory-reset-" + name, [this](ColorScheme) {
            // The height is worked out again for each picture, since wrapped text and the blocks
            // on show change what a width of 720 needs.
            view->resize(720,
                         view->hasHeightForWidth() ? view->heightForWidth(720)
                                                   : view->sizeHint().height());
            // Gives the new size and colours time to be laid out before the picture is taken.
            TestSupport::processEventsFor(std::chrono::milliseconds(100));
            return view->grab();
        });
    }

    Theme theme {*qApp};
    DispatchTelemetrySink telemetry;
    TestSupport::DeferredCompletions<std::optional<QString>> remote;
    TestSupport::DeferredCompletions<QStringList> disconnect;
    // Empty means that the folder step succeeds.
    std::optional<QString> folderFailure;
    int relaunches = 0;
    QList<FactoryResetPlan> plans;
    std::unique_ptr<FactoryResetRunner> runner;
    std::unique_ptr<FactoryResetView> view;
};

// One combination of the options and the number of sentences it should give. Turning deletion off
// swaps one line for another and keeps six; turning disconnecting off drops a line and gives five.
struct SummaryCase
{
    const char *name;
    bool deleteRemote;
    bool disconnect;
    int sentences;
};

// Joins the screen fixture with the parameter interface, so a TEST_P can use open() and the
// scripted steps as well as GetParam().
class FactoryResetSummary
    : public FactoryResetScreen
    , public testing::WithParamInterface<SummaryCase>
{
};

TEST_P(FactoryResetSummary, FollowsTheOptionsAsTheyAreSwitched)
{
    FactoryResetView &screen = open();
    // Both options start switched on, which gives the full six lines. The clicks below therefore
    // only ever switch an option off.
    ASSERT_EQ(screen.summaryShown().size(), 6);
    EXPECT_EQ(screen.summaryShown().at(2), mcpSentence);
    // Clicks near the top left corner, on the box itself. The default is the widget's centre,
    // which can fall outside the area a check box reacts to when the widget is wider than its
    // text.
    if (!GetParam().deleteRemote)
        QTest::mouseClick(screen.deleteRemoteBox(), Qt::LeftButton, {}, QPoint(6, 6));
    if (!GetParam().disconnect)
        QTest::mouseClick(screen.disconnectClientsBox(), Qt::LeftButton, {}, QPoint(6, 6));
    const QStringList shown = screen.summaryShown();
    ASSERT_EQ(shown.size(), GetParam().sentences);
    EXPECT_EQ(shown.contains(mcpSentence), GetParam().disconnect);
    EXPECT_EQ(shown.contains(keepsWorkspace), !GetParam().deleteRemote);
    EXPECT_EQ(shown.last(), restarts);
    EXPECT_EQ(screen.plan(), (FactoryResetPlan {GetParam().deleteRemote, GetParam().disconnect}));
    // findChildren() also finds hidden labels, so this count shows that the old lines were removed
    // and not merely hidden.
    EXPECT_EQ(screen.findChildren<TWText *>("settings.factoryResetSummaryLine").size(),
              GetParam().sentences);
}

INSTANTIATE_TEST_SUITE_P(Options, FactoryResetSummary,
                         testing::Values(SummaryCase {"BothOn", true, true, 6},
                                         SummaryCase {"OnlyTheServer", true, false, 5},
                                         SummaryCase {"OnlyTheTools", false, true, 6},
                                         SummaryCase {"NeitherOption", false, false, 5}),
                         [](const testing::TestParamInfo<SummaryCase> &info) {
                             // Becomes the end of the test's name, so it may hold only letters,
                             // digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(FactoryResetConfirmMessage, NamesTheWorkspaceOnlyWhenItIsDeletedAndNamed)
{
    const QString first = "This erases Tallowin from this computer and signs you out. ";
    const QString last = "The app will restart into setup. Everything on this computer is erased "
                         "and cannot be recovered.";
    EXPECT_EQ(FactoryResetView::confirmMessage(true, QString("Harbour")),
              first
                  + "It also schedules the workspace “Harbour” for deletion on the server, for "
                    "every device and member — removed after 7 days, restorable until then. "
                  + last);
    // The middle sentence needs both deletion and a name. With either one missing, the message is
    // the first and last parts alone.
    EXPECT_EQ(FactoryResetView::confirmMessage(true, std::nullopt), first + last);
    EXPECT_EQ(FactoryResetView::confirmMessage(false, QString("Harbour")), first + last);
}

TEST_F(FactoryResetScreen, TheSheetClosesBeforeTheRunShowsItsFirstStep)
{
    open();
    save("idle");
    confirm();
    // The run now stands still at its first step until the test completes it, so the checks below
    // see a steady screen.
    ASSERT_TRUE(waitUntil([&] { return remote.isWaiting("delete"); }));
    EXPECT_TRUE(!view->confirmSheet() || !view->confirmSheet()->isVisible());
    // The closed sheet goes away as the event loop would delete it; the run goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view->confirmSheet());
    // Exactly one run was asked for, with both options at their starting values.
    EXPECT_EQ(plans, (QList<FactoryResetPlan> {{true, true}}));
    EXPECT_EQ(progressShown(), "Deleting the workspace on the server…");
    EXPECT_FALSE(view->resetButton()->isEnabled());
    EXPECT_FALSE(view->deleteRemoteBox()->isEnabled());
    EXPECT_FALSE(view->disconnectClientsBox()->isEnabled());
    EXPECT_FALSE(view->outcomeBlock()->isVisible());

    // Success on the server moves the run to its next step, and the progress text has to follow.
    remote.complete("delete", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return disconnect.isWaiting("disconnect"); }));
    EXPECT_EQ(progressShown(), "Disconnecting Claude, Cursor and Codex…");
    save("running");
    disconnect.complete("disconnect", {});
    ASSERT_TRUE(waitUntil([&] { return relaunches == 1; }));
    // A clean run relaunches at once: the screen stays running, with no step shown.
    EXPECT_EQ(runner->outcome(), Outcome::Running);
    EXPECT_EQ(progressShown(), "");
    // The runner still counts as running after the relaunch call, so the button stays disabled and
    // no second reset can start while the app goes down.
    EXPECT_FALSE(view->resetButton()->isEnabled());
}

TEST_F(FactoryResetScreen, IssuesHoldForReviewAndRestartNowRelaunchesOnce)
{
    open();
    // Set before the run begins; the runner meets it only at the folder step, after both waiting
    // steps are completed.
    folderFailure = QString("“cache” could not be removed");
    confirm();
    ASSERT_TRUE(waitUntil([&] { return remote.isWaiting("delete"); }));
    remote.complete("delete", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return disconnect.isWaiting("disconnect"); }));
    disconnect.complete("disconnect",
                        {"Claude Code: the file is read-only", "Cursor: permission denied"});
    ASSERT_TRUE(waitUntil([&] { return runner->outcome() == Outcome::AwaitingRestart; }));

    EXPECT_EQ(progressShown(), "");
    EXPECT_TRUE(view->outcomeBlock()->isVisible());
    EXPECT_EQ(view->outcomeLabel()->text(),
              "Reset finished with issues. Review them, then restart.");
    EXPECT_TRUE(view->restartButton()->isVisible());
    EXPECT_FALSE(view->dismissButton()->isVisible());
    // No second reset until the program restarts; the options can be read again.
    EXPECT_FALSE(view->resetButton()->isEnabled());
    EXPECT_TRUE(view->deleteRemoteBox()->isEnabled());
    const QStringList shown = warningsShown();
    // Two issues from the tools and one from the folder, in the order in which the steps ran. The
    // folder's reason is wrapped in a sentence, so only its beginning is compared.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0), "Claude Code: the file is read-only");
    EXPECT_EQ(shown.at(1), "Cursor: permission denied");
    EXPECT_TRUE(shown.at(2).startsWith("Some local files couldn't be deleted ("));
    for (TWText *label : view->warningLabels())
        EXPECT_EQ(colourOf(label), Tokens::warning.resolve(label));
    // With issues to read, the runner must wait for the person instead of relaunching by itself.
    EXPECT_EQ(relaunches, 0);
    save("awaiting-restart");

    QTest::mouseClick(view->restartButton(), Qt::LeftButton);
    EXPECT_EQ(relaunches, 1);
    // The scripted relaunch returns, unlike a real restart, and the runner keeps its state when it
    // does.
    EXPECT_EQ(runner->outcome(), Outcome::AwaitingRestart);
}

TEST_F(FactoryResetScreen, AStoppedResetShowsWhyAndOKClearsItWithTheOptionsKept)
{
    open();
    // Switched off before the run, so the end of the test can tell a kept choice from a return to
    // the defaults.
    QTest::mouseClick(view->disconnectClientsBox(), Qt::LeftButton, {}, QPoint(6, 6));
    confirm();
    ASSERT_TRUE(waitUntil([&] { return remote.isWaiting("delete"); }));
    // A reason instead of an empty answer ends the run at the server step, before anything local
    // is touched. That is what the message below promises.
    remote.complete("delete", QString("Only the workspace owner can do that."));
    ASSERT_TRUE(waitUntil([&] { return runner->outcome() == Outcome::Aborted; }));

    EXPECT_EQ(view->outcomeLabel()->text(),
              "Reset stopped — nothing on this computer was changed.");
    // A stopped run is painted in the danger colour, while issues after a finished one use the
    // warning colour.
    EXPECT_EQ(colourOf(view->outcomeLabel()), Tokens::danger.resolve(view->outcomeLabel()));
    EXPECT_TRUE(view->dismissButton()->isVisible());
    EXPECT_FALSE(view->restartButton()->isVisible());
    // A new attempt can start at once.
    EXPECT_TRUE(view->resetButton()->isEnabled());
    const QList<TWText *> labels = view->warningLabels();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels.first()->text().contains("Only the workspace owner can do that."));
    EXPECT_EQ(colourOf(labels.first()), Tokens::danger.resolve(labels.first()));
    EXPECT_TRUE(disconnect.calls.isEmpty());
    save("aborted");

    QTest::mouseClick(view->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(runner->outcome(), Outcome::Idle);
    EXPECT_FALSE(view->outcomeBlock()->isVisible());
    EXPECT_TRUE(view->warningLabels().isEmpty());
    EXPECT_TRUE(view->deleteRemoteBox()->isChecked());
    // Still off after "OK": dismissing clears the outcome and its reason but leaves the options as
    // the person set them.
    EXPECT_FALSE(view->disconnectClientsBox()->isChecked());
}

TEST_F(FactoryResetScreen, AScreenOpenedDuringARunShowsItWithTheOptionsAtTheirDefaults)
{
    bool ended = false;
    // Starts the run without a screen and without waiting for it. The callback writes to a local
    // variable, so the test has to see the run end before it returns.
    QCoro::connect(runner->run({true, false}), runner.get(), [&] { ended = true; });
    // The run must already be at its first step when the screen is built, so the screen has to
    // read the current state and cannot rely on a later change signal.
    ASSERT_TRUE(waitUntil([&] { return remote.isWaiting("delete"); }));
    open();
    EXPECT_EQ(progressShown(), "Deleting the workspace on the server…");
    EXPECT_TRUE(view->deleteRemoteBox()->isChecked());
    // The run was started with disconnecting off, yet the box is checked: the screen shows its own
    // defaults and not the plan of the run in progress.
    EXPECT_TRUE(view->disconnectClientsBox()->isChecked());
    EXPECT_FALSE(view->disconnectClientsBox()->isEnabled());
    remote.complete("delete", QString("Offline."));
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // A screen that did not start the run still shows how it ended, because it follows the runner.
    EXPECT_TRUE(view->outcomeBlock()->isVisible());
}

} // namespace factory_reset_view_test
