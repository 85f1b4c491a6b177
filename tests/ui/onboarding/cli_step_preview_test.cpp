/*
 * Checks the mock terminal preview of an install or sign-in step at two levels. The script tests
 * build the preview's script as plain data and compare its window title, lines and closing
 * sentence, with no widget or clock involved. The view tests share a fixture that owns a manual
 * clock, so an animation moves on only when a test advances that clock, and its waits can be
 * compared to the millisecond. The levels meet at the end of a run, where the lines the view has
 * shown must equal the lines of the script for the same tool, step and outcome.
 */
#include "ui/onboarding/cli_step_preview.h"

#include "agents/adapters/cli_installer.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace cli_step_preview_test {

using Kind = CLIPreviewLine::Kind;
using TallowinKit::Milliseconds;

namespace {

struct InstallCase
{
    // The key handed to the script factories; it also ends the script's file name, as in
    // tallowin-install-cursor.command.
    const char *kind;
    const char *name;
    // The file name under ~/.local/bin, which may differ from the kind: "cursor" installs
    // cursor-agent and "antigravity" installs agy.
    const char *executable;
};

class InstallPreview : public testing::TestWithParam<InstallCase>
{
};

TEST_P(InstallPreview, NamesTheToolItsExecutableAndItsScriptWindow)
{
    const InstallCase c = GetParam();
    // The flag picks the outcome: true gives the script of an install that works, false the failed
    // download tested further down.
    const auto script = CLIStepPreviewScript::forInstall(c.kind, true);
    ASSERT_TRUE(script);
    // Titled as the script console titles the window it opens (the script's file name), with
    // no terminal size of another desktop's; the product named as every text names it.
    EXPECT_EQ(script->windowTitle, QStringLiteral("tallowin-install-%1.command").arg(c.kind));
    // The whole list is compared, so a changed order, kind or count fails as surely as a changed
    // text. The command comes from CLIInstaller itself, which ties the preview to the command the
    // installer code gives. The progress line has no text, because its bar is drawn from a
    // separate fraction.
    const QList<CLIPreviewLine> expected {
        {Kind::Comment,
         QStringLiteral("# Dizuri \u2014 install %1 using its own installer").arg(c.name)},
        {Kind::Command, *CLIInstaller::installCommand(c.kind)},
        {Kind::Output, QStringLiteral("Downloading %1\u2026").arg(c.name)},
        {Kind::Progress, QString()},
        {Kind::Output, QStringLiteral("Installing to ~/.local/bin/%1").arg(c.executable)},
        {Kind::Success, QStringLiteral("\u2714 %1 installed").arg(c.name)},
        {Kind::Highlight, "Done. Return to Dizuri and choose Check again."},
        {Kind::Comment, "[Process completed]"},
    };
    EXPECT_EQ(script->lines, expected);
    EXPECT_EQ(script->then, "the row reads \u201csigned out\u201d \u2014 one step left.");

    const auto signIn = CLIStepPreviewScript::forSignIn(c.kind);
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->windowTitle, QStringLiteral("tallowin-login-%1.command").arg(c.kind));
    // Stops the test on a wrong count, since the checks below index into the list.
    ASSERT_EQ(signIn->lines.size(), 8);
    EXPECT_EQ(signIn->lines[0].text,
              QStringLiteral("# Dizuri \u2014 sign in to %1. Close this window when finished.")
                  .arg(c.name));
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ(signIn->lines[3],
              (CLIPreviewLine {Kind::Browser,
                               QStringLiteral("Authorize %1 to use your account?").arg(c.name)}));
    EXPECT_EQ(signIn->then, "the row reads \u201cready\u201d. Dizuri can cast agents on it.");
}

INSTANTIATE_TEST_SUITE_P(Tools, InstallPreview,
                         testing::Values(InstallCase {"claude", "Claude Code", "claude"},
                                         InstallCase {"codex", "Codex", "codex"},
                                         InstallCase {"cursor", "Cursor", "cursor-agent"},
                                         InstallCase {"antigravity", "Antigravity", "agy"}));

TEST(PreviewScript, TheFailedDownloadNamesTheInstallersHostOrTheVendor)
{
    const auto failing = CLIStepPreviewScript::forInstall("claude", false);
    ASSERT_TRUE(failing);
    // The failing script is shorter than the eight lines of the working one: it ends soon after
    // the curl error at index 2 and its explanation at index 3.
    ASSERT_EQ(failing->lines.size(), 5);
    // The host is taken from the configured URL, so a new installer address needs no change here.
    const QString host = QUrl(CLIInstaller::installerSource("claude")->url).host();
    // A URL without a host gets the fallback wording tested below, so the comparison after this
    // line needs a real one.
    EXPECT_FALSE(host.isEmpty());
    EXPECT_EQ(failing->lines[2].text, "curl: (6) Could not resolve host: " + host);
    EXPECT_EQ(failing->lines[3],
              (CLIPreviewLine {Kind::Failure,
                               "Couldn\u2019t download the installer (curl exit 6). Check your "
                               "connection and try again, or run the command by hand and choose "
                               "Check again."}));
    EXPECT_EQ(failing->then,
              "the row still reads \u201cnot installed\u201d. Install is offered "
              "again.");

    // A file URL has an empty host, which makes the message name "the vendor" instead. The
    // override is set on the class, not on an object, so it would reach later tests if it were not
    // cleared again below.
    CLIInstaller::setInstallerURLs({{"claude", "file:///tmp/install.sh"}});
    EXPECT_EQ(CLIStepPreviewScript::forInstall("claude", false)->lines[2].text,
              "curl: (6) Could not resolve host: the vendor");
    CLIInstaller::setInstallerURLs({});

    // Kinds without a script give an unset result for both steps, not an empty script. The kind is
    // printed on failure to tell the passes of the loop apart.
    for (const char *kind : {"ollama", "emacs", ""}) {
        EXPECT_FALSE(CLIStepPreviewScript::forInstall(kind, true)) << kind;
        EXPECT_FALSE(CLIStepPreviewScript::forSignIn(kind)) << kind;
    }
}

TEST(PreviewScript, TheProgressLineAndTheWindowsReading)
{
    // The bar is 28 cells wide between two pairs of spaces: U+2591 is an empty cell and U+2588 a
    // filled one. A fraction of 0.5 fills 0.5 * 28 = 14 cells.
    const QString empty = QStringLiteral("  ") + QString(28, QChar(0x2591)) + "  0%";
    EXPECT_EQ(cliPreviewProgressText(0), empty);
    EXPECT_EQ(cliPreviewProgressText(0.5),
              "  " + QString(14, QChar(0x2588)) + QString(14, QChar(0x2591)) + "  50%");
    // One cell of 28 is 3.57 percent and reads 4%, so the number is rounded and not cut off.
    EXPECT_EQ(cliPreviewProgressText(1.0 / 28),
              "  " + QString(1, QChar(0x2588)) + QString(27, QChar(0x2591)) + "  4%");
    EXPECT_EQ(cliPreviewProgressText(1), "  " + QString(28, QChar(0x2588)) + "  100%");

    // The lines are joined with ". ", so the textless progress line leaves two separators side by
    // side.
    const QString reading
        = cliPreviewAccessibleText(*CLIStepPreviewScript::forInstall("codex", true));
    EXPECT_TRUE(reading.contains("Downloading Codex\u2026. . Installing to")) << "the progress "
                                                                                 "line is an empty "
                                                                                 "segment";
}

class PreviewPlay : public testing::Test
{
protected:
    // Runs every pending wait of the animation to its end.
    void finish()
    {
        // The bound ends the loop even if an animation keeps asking for new waits, so such a run
        // fails a check instead of hanging the program.
        for (int i = 0; i < 10000 && clock.pendingSleepers() > 0; ++i)
            clock.advanceToNextDeadline();
    }
    QAbstractButton *button(QWidget &view, const QString &name)
    {
        // Searches all descendants by object name and gives null when there is none, which is why
        // callers assert the result before clicking.
        return view.findChild<QAbstractButton *>(name);
    }

    // As a fixture member it outlives the views, which are locals of the test bodies and hold on
    // to it.
    TestSupport::ManualClock clock;
};

TEST_F(PreviewPlay, ASignInPlaysWithItsTimingsAndEndsOnTheFooter)
{
    CLIStepPreviewView view("claude", CLIStepPreviewView::PreviewStep::SignIn, true, clock);
    view.show();
    EXPECT_EQ(view.run(), 1) << "the open preview plays when it comes into view";
    EXPECT_TRUE(view.shown().isEmpty());
    // Stopping 1 ms short and then taking that last step pins the first wait to exactly 300 ms.
    clock.advance(Milliseconds(299));
    EXPECT_TRUE(view.shown().isEmpty());
    clock.advance(Milliseconds(1));
    ASSERT_EQ(view.shown().size(), 1) << "the first comment line 0.3 s after appearing";
    clock.clearSleepRequests();
    // The comment line's 320 ms wait ends with the first letter typed, and 30 ms later comes the
    // second, hence "cl".
    clock.advance(Milliseconds(320 + 30));
    EXPECT_EQ(view.typing(), "cl");
    finish();

    // "claude auth login": fifteen characters at 30 ms, two spaces at 22 ms: 0.494 s.
    QList<Milliseconds> typing;
    for (const QChar c : QStringLiteral("claude auth login"))
        typing.append(Milliseconds(c == ' ' ? 22 : 30));
    // The comment line's own 0.32 s wait began before the record was cleared.
    QList<Milliseconds> expected = typing;
    // The ten waits after typing add up to 4360 ms. With 300 ms before the first line, 320 ms
    // after it and 494 ms of typing, the whole run takes 5474 ms. Comparing the list and not the
    // sum also catches two waits that trade places.
    expected += {Milliseconds(260), Milliseconds(500), Milliseconds(320), Milliseconds(1100),
                 Milliseconds(500), Milliseconds(320), Milliseconds(320), Milliseconds(320),
                 Milliseconds(320), Milliseconds(400)};
    EXPECT_EQ(clock.sleepRequests(), expected);
    EXPECT_EQ(view.shown(), CLIStepPreviewScript::forSignIn("claude")->lines);
    // The typed command has moved into the shown lines by now, so nothing may be left in the
    // typing buffer.
    EXPECT_TRUE(view.typing().isEmpty());
    EXPECT_TRUE(view.browserAllowed());
    EXPECT_TRUE(view.thenShown());
    auto *then = view.findChild<QLabel *>("previewThen");
    ASSERT_TRUE(then);
    EXPECT_EQ(then->text(), "the row reads \u201cready\u201d. Dizuri can cast agents on it.");
}

// A clock keeps a sleep nobody cancelled, and with it the animation's frame: the view ends its
// animation's sleep when it goes.
TEST_F(PreviewPlay, AViewThatGoesMidPlayEndsItsSleep)
{
    auto view = std::make_unique<CLIStepPreviewView>(
        "claude", CLIStepPreviewView::PreviewStep::SignIn, true, clock);
    view->show();
    ASSERT_EQ(view->run(), 1);
    // Without a sleep pending here, the zero expected after the reset would prove nothing.
    ASSERT_EQ(clock.pendingSleepers(), 1);
    view.reset();
    // Polls, because the sleep may leave the clock only some time after the destructor has
    // returned.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return clock.pendingSleepers() == 0; }));
}

TEST_F(PreviewPlay, TheProgressBarFillsInTwentyEightSteps)
{
    CLIStepPreviewView view("codex", CLIStepPreviewView::PreviewStep::Install, true, clock);
    view.show();
    QList<double> seen;
    // Walk until the progress line is shown, then record each fill.
    for (int i = 0; i < 10000 && clock.pendingSleepers() > 0; ++i) {
        // Goes one deadline at a time, as a longer jump could pass over several fills unseen.
        clock.advanceToNextDeadline();
        // The empty check must come first, because last() needs an element. A fill is recorded
        // only when it differs from the one before, so deadlines that leave the bar alone add
        // nothing.
        if (!view.shown().isEmpty() && view.shown().last().kind == Kind::Progress
            && (seen.isEmpty() || seen.last() != view.progress()))
            seen.append(view.progress());
    }
    // The starting 0 plus 28 steps makes 29 values.
    ASSERT_EQ(seen.size(), 29);
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), 1);
    EXPECT_EQ(view.shown(), CLIStepPreviewScript::forInstall("codex", true)->lines);
}

// The mock window is drawn as the script console's window stands here: a plain title bar, none
// of another desktop's three coloured buttons at its leading end.
TEST_F(PreviewPlay, TheMockWindowHasNoOtherDesktopsTitleBarButtons)
{
    CLIStepPreviewView view("claude", CLIStepPreviewView::PreviewStep::Install, true, clock);
    // Set before the view is shown, so the finished picture is there to grab without moving the
    // clock.
    view.setProperty("reduceMotion", true);
    view.resize(520, 400);
    view.show();
    QWidget *terminal = view.findChild<QWidget *>("previewTerminal");
    ASSERT_TRUE(terminal);
    // Covers the leading 64 by 26 corner of the mock window, where such buttons would sit.
    const QImage bar = terminal->grab(QRect(0, 0, 64, 26)).toImage();
    for (const char *light : {"#FF5F57", "#FEBC2E", "#28C840"}) {
        const QColor button(light);
        bool found = false;
        for (int y = 0; y < bar.height() && !found; ++y)
            for (int x = 0; x < bar.width() && !found; ++x) {
                const QColor pixel = bar.pixelColor(x, y);
                // A channel may differ by up to 23, so blended edges or a small colour shift would
                // still count as a match.
                found = std::abs(pixel.red() - button.red()) < 24
                    && std::abs(pixel.green() - button.green()) < 24
                    && std::abs(pixel.blue() - button.blue()) < 24;
            }
        EXPECT_FALSE(found) << light;
    }
}

TEST_F(PreviewPlay, ReduceMotionShowsTheFinalStateAtOnce)
{
    CLIStepPreviewView view("antigravity", CLIStepPreviewView::PreviewStep::Install, false, clock);
    view.setProperty("reduceMotion", true);
    view.show();
    EXPECT_EQ(view.run(), 0) << "a closed preview does not play";
    // Opening is what starts the run, as the view was built closed. The clock is never advanced in
    // this test, so everything below has to be in place as soon as this call returns.
    view.setExpanded(true);
    EXPECT_EQ(view.run(), 1);
    EXPECT_EQ(clock.pendingSleepers(), 0);
    EXPECT_EQ(view.shown(), CLIStepPreviewScript::forInstall("antigravity", true)->lines);
    EXPECT_EQ(view.progress(), 1);
    EXPECT_TRUE(view.thenShown());
    EXPECT_TRUE(view.typing().isEmpty());
    // A property that was never set reads as false, so this passes only if the view has lit the
    // chip.
    EXPECT_TRUE(view.findChild<QWidget *>("previewChip")->property("lit").toBool());
}

TEST_F(PreviewPlay, ANewerRunStopsTheOlderAndTheOutcomePickerRestarts)
{
    CLIStepPreviewView view("claude", CLIStepPreviewView::PreviewStep::Install, true, clock);
    view.show();
    // Well past the 300 ms before the first line, so there is something on screen for the replay
    // to clear.
    clock.advance(Milliseconds(900));
    ASSERT_FALSE(view.shown().isEmpty());

    // Replay twice quickly: one animation writes, the newest.
    QAbstractButton *replay = button(view, "setup.client.claude.preview.install.replay");
    ASSERT_TRUE(replay);
    replay->click();
    replay->click();
    // One run from showing the view and one for each of the two clicks.
    EXPECT_EQ(view.run(), 3);
    EXPECT_TRUE(view.shown().isEmpty());
    finish();
    // An older animation that was still writing would leave extra or repeated lines here.
    EXPECT_EQ(view.shown(), CLIStepPreviewScript::forInstall("claude", true)->lines);

    // "Download fails" mid-play starts the failure variant from its first line.
    replay->click();
    clock.advance(Milliseconds(900));
    QAbstractButton *fails = button(view, "outcome.fails");
    ASSERT_TRUE(fails);
    fails->click();
    EXPECT_FALSE(view.succeeds());
    EXPECT_TRUE(view.shown().isEmpty());
    // Kept as a value, so the check below is about this second click alone and not about how many
    // runs came before.
    const qint64 run = view.run();
    fails->click();
    EXPECT_EQ(view.run(), run) << "choosing the selected option changes nothing";
    finish();
    EXPECT_EQ(view.shown(), CLIStepPreviewScript::forInstall("claude", false)->lines);
}

TEST_F(PreviewPlay, AToolWithoutTheStepsCommandShowsNothing)
{
    QWidget host;
    // Allocated with new because the host, its parent, deletes it.
    auto &view = *new CLIStepPreviewView("ollama", CLIStepPreviewView::PreviewStep::SignIn, true,
                                         clock, &host);
    host.show();
    EXPECT_FALSE(view.script());
    EXPECT_TRUE(view.findChildren<QAbstractButton *>().isEmpty()) << "not even the header";
    // Showing a parent also shows its children unless they were hidden explicitly, so this tells
    // that the view hid itself.
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(view.maximumSize(), QSize(0, 0)) << "it takes no space";
    EXPECT_EQ(view.run(), 0);
}

TEST_F(PreviewPlay, MovingTheOpenPreviewBetweenHostsDoesNotReplay)
{
    QWidget first;
    QWidget second;
    auto *view = new CLIStepPreviewView("claude", CLIStepPreviewView::PreviewStep::SignIn, true,
                                        clock, &first);
    first.show();
    second.show();
    ASSERT_EQ(view->run(), 1);
    // Qt hides a widget when its parent changes, so it has to be shown again. That hide and show
    // is the pair that must not count as a new appearance.
    view->setParent(&second);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->run(), 1) << "hidden and shown within one turn is no new appearance";

    view->setProperty("reduceMotion", true);
    view->setExpanded(false);
    // Unlike the move above, closing and opening have a turn of the event loop between them.
    QApplication::processEvents();
    view->setExpanded(true);
    EXPECT_EQ(view->run(), 2) << "opening again plays again";
}

} // namespace

} // namespace cli_step_preview_test
