/*
 * Checks which host widget holds a pane's terminal surface, and when the child behind it starts,
 * survives or ends. Making a surface leaves it pending until the event loop runs and starts the
 * child; after that, hosts pass the live surface between them according to window visibility and
 * activation, and dismantling one either detaches or ends the child. The tests tell these outcomes
 * apart by the ledger's spawn and exit counts, the session's identity and pid, and the event texts
 * in the mirror.
 */
#include "ui/terminal/terminal_pane_host.h"

#include "agents/ports/agent_usage_recording.h"
#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/pty_process.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "ui/terminal/terminal_view.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_pane_host_test {

using namespace std::chrono_literals;
using TestSupport::FakeCliFolder;

namespace {

// A pane on the fake CLI with the services a console gives its hosts.
struct PaneFixture
{
    FakeCliFolder fake;
    TestSupport::ManualClock clock;
    RecordingMirror mirror;
    DispatchTelemetrySink telemetry;
    DeliveryReceipts receipts;
    BugReportRecording bugReports;
    AgentUsageRecording usage;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    // Read through the callback below each time it is asked, so a test can change it after
    // construction. That callback captures `this`, so a fixture must stay at its address.
    bool quitting = false;
    TerminalSurfaceServices surfaces {watch, ledger, mirror, [this] { return quitting; }};
    PaneSpawnSettings settings;
    // Declared last and so destroyed first, while the clock, mirror and recorders its services
    // refer to still exist.
    std::unique_ptr<TerminalRuntime> runtime;

    // The profile says what kind of pane it is and the persona which fake program it runs; they
    // are independent, so a codex pane has to pass both. A shell pane ignores the persona except
    // in its id.
    explicit PaneFixture(TerminalProfile profile, const QString &persona = QStringLiteral("claude"))
    {
        settings.shell = QStringLiteral("/bin/sh");
        settings.homeFolder = TestSupport::testHome();
        TerminalRuntimeServices services
            = runtimeServicesOver(clock, clock, telemetry, receipts, bugReports, mirror, usage);
        runtime
            = std::make_unique<TerminalRuntime>(QStringLiteral("pane_") + persona, profile,
                                                std::nullopt, TerminalCliBehaviour {}, services);
        // A shell pane gets no command here. A test that wants one sets it before making the host,
        // since the child starts soon after.
        if (profile != TerminalProfile::Shell)
            runtime->setExecCommand(fake.programPath(persona));
    }
    // A host whose child, if it makes one, has had its turn to start.
    TerminalPaneHost *makeHost(QWidget *parent)
    {
        // With a null parent the caller owns the returned host.
        TerminalPaneHost *host = makeTerminalSurface(*runtime, settings, surfaces, parent);
        // The child is started from a later turn of the event loop, so the wait must run events.
        // Pending also clears when the launch fails, so this alone does not prove that a child is
        // running.
        EXPECT_TRUE(TestSupport::waitUntil([this] { return !runtime->hosts().pendingSurface(); }));
        return host;
    }
    // Sees only the rows now on screen, joined by line breaks: text that has scrolled away or
    // wraps over two rows is not found. False while there is no session.
    bool screenShows(const QString &text) const
    {
        return runtime->session() && runtime->session()->visibleRows().join('\n').contains(text);
    }
};

// A top-level window holding one pane host, as a console window does.
struct HostWindow
{
    QWidget window;
    TerminalPaneHost *host = nullptr;

    // The host becomes a child of the window and is deleted with it. The pane fixture has to
    // outlive this object, so tests declare it first.
    HostWindow(PaneFixture &pane, const char *title)
    {
        window.setWindowTitle(QString::fromLatin1(title));
        window.resize(640, 360);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        host = pane.makeHost(&window);
        layout->addWidget(host);
    }
    void showAndActivate()
    {
        window.show();
        window.activateWindow();
        // activateWindow is a request the platform may ignore; this makes the window active within
        // Qt, which the hosts' rules for taking a surface depend on.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(TestSupport::waitUntil([this] { return window.isActiveWindow(); }));
        TestSupport::processEventsFor(5ms);
    }
};

// What the launch left out is said on the pane, above the terminal, as plain text, until the
// person dismisses it.
TEST(TerminalPaneHostTest, ALaunchNoticeShowsAboveTheSurfaceUntilDismissed)
{
    PaneFixture pane(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    // The tag is there on purpose: if the label treated the notice as rich text, the flag would
    // turn bold and its markup would vanish from view.
    const QString notice = QStringLiteral("Started without your extra launch flags (<b>--x</b>)");
    pane.runtime->setLaunchNotice(notice);
    HostWindow window(pane, "console");
    window.showAndActivate();
    auto *bar = window.host->findChild<QWidget *>(QStringLiteral("terminal.launchNotice"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bar->isVisible(); }));
    auto *text = bar->findChild<QLabel *>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), notice);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    ASSERT_NE(window.host->terminalSubview(), nullptr);
    EXPECT_GE(window.host->terminalSubview()->geometry().top(), bar->geometry().bottom())
        << "the notice covers none of the terminal";
    // Pictures are written when the variable names a folder; an ordinary run skips this block.
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return pane.screenShows(QString::fromUtf8("❯")); }));
        QDir().mkpath(dir);
        EXPECT_TRUE(window.window.grab().save(QDir(dir).filePath("pane-launch-notice.png")));
    }

    auto *dismiss = bar->findChild<QToolButton *>(QStringLiteral("terminal.launchNotice.dismiss"));
    ASSERT_NE(dismiss, nullptr);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    // Dismissing clears the notice in the runtime as well as hiding the bar, so the pane no longer
    // has one to show.
    EXPECT_EQ(pane.runtime->launchNotice(), std::nullopt);
    // The terminal takes back the bar's space and fills the host again.
    EXPECT_EQ(window.host->terminalSubview()->geometry(), window.host->rect());
}

// A paste its program ends before reading is said on the pane: how much of it never went in.
TEST(TerminalPaneHostTest, APasteTheProgramNeverReadIsSaidOnThePane)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The script runs until this file exists, so the test decides when the program ends.
    const QString gate = folder.filePath(QStringLiteral("gate"));
    const QString script = folder.filePath(QStringLiteral("reads-nothing"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "waiting" is printed after stty, so seeing it means raw mode is already on. The loop
        // never reads its input, so whatever is pasted stays in the terminal's buffer.
        file.write(QStringLiteral("stty raw -echo; echo waiting; while [ ! -e '%1' ]; do sleep "
                                  "0.01; done\n")
                       .arg(gate)
                       .toUtf8());
    }
    PaneFixture pane(TerminalProfile::Shell);
    pane.runtime->setExecCommand(QStringLiteral("/bin/sh ") + script);
    HostWindow window(pane, "console");
    window.showAndActivate();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return pane.screenShows(QStringLiteral("waiting")); }));
    // 1024 * 1024 is 1,048,576 characters, far more than a pseudo-terminal buffers for a program
    // that does not read, so part of the paste is still unwritten when the program ends.
    QApplication::clipboard()->setText(QString(1024 * 1024, QLatin1Char('x')));
    QTest::keyClick(window.host->terminalSubview(), Qt::Key_V,
                    Qt::ControlModifier | Qt::ShiftModifier);
    // Opening for writing creates the file, and the temporary closes it again at once. The script
    // notices within about 0.01 s and exits.
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane.runtime->isExited(); }));
    // The paste message uses the same bar and the same runtime field as a launch notice.
    auto *bar = window.host->findChild<QWidget *>(QStringLiteral("terminal.launchNotice"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return bar->isVisible(); }));
    const QString notice = pane.runtime->launchNotice().value_or(QString());
    EXPECT_TRUE(notice.contains(QStringLiteral("did not reach its program: the program ended "
                                               "before it read them")))
        << notice.toStdString();
}

TEST(TerminalPaneHostTest, LiveAgentSessionMovesBetweenWindowsWithoutASecondChild)
{
    PaneFixture pane(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    HostWindow dashboard(pane, "dashboard");
    ASSERT_NE(dashboard.host->terminalSubview(), nullptr);
    TerminalSession *session = pane.runtime->session();
    ASSERT_NE(session, nullptr);
    // Kept, together with the session pointer, to show at the end that the same process was handed
    // around and never restarted.
    const pid_t child = session->pid();
    dashboard.showAndActivate();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane.screenShows(QString::fromUtf8("❯")); }));

    // A second window shown but not active does not take the pane from a visible holder.
    HostWindow console(pane, "console");
    EXPECT_EQ(console.host->terminalSubview(), nullptr);
    console.window.show();
    TestSupport::processEventsFor(5ms);
    // Some platforms activate a window as soon as it is shown. The refusal can be checked only
    // where that did not happen.
    if (!console.window.isActiveWindow()) {
        EXPECT_EQ(console.host->terminalSubview(), nullptr);
        EXPECT_TRUE(pane.mirror.has("host-standoff: pane host declined to steal the surface "
                                    "(claimant visible, holder visible)"));
    }

    // Once it becomes the active window it does.
    console.showAndActivate();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return console.host->terminalSubview(); }));
    EXPECT_EQ(dashboard.host->terminalSubview(), nullptr);
    EXPECT_EQ(pane.runtime->hosts().holder(), console.host);
    EXPECT_EQ(console.host->terminalSubview()->session(), session);
    EXPECT_EQ(console.host->terminalSubview()->objectName(), "terminal.surface.claude");
    EXPECT_TRUE(pane.mirror.has("reattach-view: re-hosted the live surface into a key window"));

    // The hidden dashboard cannot take it back from the visible console ...
    dashboard.host->reattach();
    EXPECT_EQ(dashboard.host->terminalSubview(), nullptr);
    EXPECT_TRUE(pane.mirror.has("host-standoff: pane host declined to steal the surface "
                                "(claimant visible"));

    // ... until the console is hidden and the dashboard is active again.
    console.window.hide();
    dashboard.showAndActivate();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return dashboard.host->terminalSubview(); }));

    // The surface went from dashboard to console and back, yet one child was spawned, and session
    // and pid are the ones noted at the start.
    EXPECT_EQ(pane.ledger.spawned(), 1);
    EXPECT_EQ(pane.runtime->session(), session);
    EXPECT_EQ(session->pid(), child);
    EXPECT_TRUE(session->isRunning());
}

TEST(TerminalPaneHostTest, HostInNoWindowNeverTakesTheSurface)
{
    PaneFixture pane(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    // Without a parent the host is in no window. It can still hold the fresh surface made for it;
    // the rule under test is about taking over an existing one.
    std::unique_ptr<TerminalPaneHost> first(pane.makeHost(nullptr));
    ASSERT_TRUE(pane.runtime->liveAgentSession());
    // The fresh host holds the surface; a second windowless host may not take it.
    std::unique_ptr<TerminalPaneHost> second(pane.makeHost(nullptr));
    second->reattach();
    EXPECT_EQ(second->terminalSubview(), nullptr);
    // Nor once the holder is gone.
    dismantleTerminalSurface(*first, pane.surfaces);
    first.reset();
    second->reattach();
    EXPECT_EQ(second->terminalSubview(), nullptr);
    EXPECT_EQ(pane.ledger.spawned(), 1);
}

TEST(TerminalPaneHostTest, HostTakenOutOfItsWindowKeepsNoObserversAndAdoptsNothing)
{
    PaneFixture pane(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    HostWindow window(pane, "console");
    window.showAndActivate();
    TerminalPaneHost *host = window.host;
    // These steps leave the live surface without a holder before the host leaves its window. If
    // the host adopted it afterwards, no other holder would have stood in the way.
    host->releaseSurface();
    pane.runtime->hosts().place(nullptr);
    host->setParent(nullptr);
    TestSupport::processEventsFor(5ms);
    // Activates the window the host used to be in. A host still observing that window would react
    // here and take the surface.
    window.showAndActivate();
    EXPECT_EQ(host->terminalSubview(), nullptr);
    // The window no longer owns the host once its parent is cleared, so the test has to delete it.
    delete host;
}

struct TeardownCase
{
    // Also used as the suffix of the generated test name, so it must be unique in the table and
    // made of letters and digits.
    const char *name;
    TerminalProfile profile;
    bool quitting;
    // The expected outcome, not an input: it selects which half of the test's checks runs.
    bool childSurvives;
};

class PaneTeardownTest : public ::testing::TestWithParam<TeardownCase>
{
};

TEST_P(PaneTeardownTest, ClosingTheWindowEndsOnlyAShellOrAQuittingAppsChild)
{
    PaneFixture pane(GetParam().profile);
    pane.quitting = GetParam().quitting;
    // Two levels, because "has not exited" and "exited without a code" differ. The outer optional
    // stays empty until the signal fires; the inner one is empty when a signal ended the child.
    std::optional<std::optional<int>> exit;
    QObject::connect(pane.runtime.get(), &TerminalRuntime::exited,
                     [&](std::optional<int> code) { exit = code; });
    {
        HostWindow window(pane, "console");
        window.showAndActivate();
        // Give the child time to start its shell or CLI before the window closes.
        TestSupport::processEventsFor(100ms);
        ASSERT_NE(pane.runtime->session(), nullptr);
        ASSERT_TRUE(pane.runtime->session()->isRunning());
        // Called while the window still exists, as it is this call that decides the child's fate
        // from the profile and the quitting flag. The window and host are destroyed at the end of
        // the block.
        dismantleTerminalSurface(*window.host, pane.surfaces);
    }
    if (GetParam().childSurvives) {
        // Leaves time for an unwanted hang-up to take effect before the child is checked for being
        // alive.
        TestSupport::processEventsFor(30ms);
        ASSERT_NE(pane.runtime->session(), nullptr);
        EXPECT_TRUE(pane.runtime->session()->isRunning());
        EXPECT_FALSE(exit.has_value());
        EXPECT_TRUE(pane.mirror.has("detach: "));
        // The next window shows the same running child.
        HostWindow again(pane, "console again");
        again.showAndActivate();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return again.host->terminalSubview(); }));
        EXPECT_EQ(pane.ledger.spawned(), 1);
        // Ends the surviving child by hand, so the ledger check at the end expects one exit in
        // both branches.
        pane.runtime->session()->terminate();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return pane.runtime->isExited(); }));
    } else {
        // A child still starting can miss the hang-up; the grace kill then ends it.
        pane.clock.advance(PtyProcess::terminateGrace);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return pane.runtime->isExited(); }));
        ASSERT_TRUE(exit.has_value());
        EXPECT_FALSE(exit->has_value()); // ended by a signal
        EXPECT_TRUE(pane.mirror.events.last().startsWith("exit: signal "));
        EXPECT_TRUE(pane.mirror.events.last().contains("view-teardown"))
            << pane.mirror.events.join(" / ").toStdString();
    }
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pane.ledger.exited() == 1; }));
}

// The rule as a table: an agent's child survives while the app runs and ends when it quits; a
// shell's child ends with its window even while the app runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaneTeardownTest,
    ::testing::Values(TeardownCase {"AgentPaneKeepsItsChild",
                                    *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                    false, true},
                      TeardownCase {"ShellPaneEndsItsChild", TerminalProfile::Shell, false, false},
                      TeardownCase {"QuittingEndsAnAgentsChild",
                                    *TerminalProfiles::fromRawValue(QStringLiteral("claude")), true,
                                    false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TerminalPaneHostTest, ChildThatCannotStartGivesAnEmptyHostAndALaunchFailure)
{
    if (!TestSupport::descriptorsMayRunOut)
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    PaneFixture pane(*TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                     QStringLiteral("codex"));
    std::optional<std::optional<int>> exit;
    QObject::connect(pane.runtime.get(), &TerminalRuntime::exited,
                     [&](std::optional<int> code) { exit = code; });
    // Running out of descriptors makes the pseudo-terminal unobtainable.
    std::unique_ptr<TerminalPaneHost> host;
    // makeHost does its waiting inside the callback, so the launch is attempted while no
    // descriptor is free. Creating the host first and starving it afterwards would let the child
    // start.
    TestSupport::withoutFreeDescriptors([&] { host.reset(pane.makeHost(nullptr)); });
    EXPECT_TRUE(pane.runtime->isExited());
    // -2 is the code reported for a child that never started. The outer optional being set shows
    // that the exited signal was really sent.
    EXPECT_EQ(exit, std::optional<std::optional<int>>(-2));
    EXPECT_EQ(host->terminalSubview(), nullptr);
    EXPECT_EQ(pane.runtime->exitCode(), -2);
    EXPECT_EQ(pane.ledger.spawned(), 0);
}

TEST(TerminalPaneHostTest, ASurfaceMadeAndDismantledInOneTurnStartsNoChild)
{
    // A shell and an agent differ in what dismantling does to a running child, so both are checked
    // for the case where none has started.
    for (TerminalProfile profile :
         {TerminalProfile::Shell, *TerminalProfiles::fromRawValue(QStringLiteral("claude"))}) {
        PaneFixture pane(profile);
        // Calls makeTerminalSurface directly because makeHost would run the event loop and so
        // start the child this test wants to prevent.
        std::unique_ptr<TerminalPaneHost> host(
            makeTerminalSurface(*pane.runtime, pane.settings, pane.surfaces, nullptr));
        // A second surface while the first is pending starts no second child either.
        std::unique_ptr<TerminalPaneHost> second(
            makeTerminalSurface(*pane.runtime, pane.settings, pane.surfaces, nullptr));
        EXPECT_EQ(second->terminalSubview(), nullptr);
        dismantleTerminalSurface(*host, pane.surfaces);
        dismantleTerminalSurface(*second, pane.surfaces);
        // Gives a start left in the queue its turn to run; without this, a spawn count of 0 would
        // prove nothing.
        TestSupport::processEventsFor(20ms);
        EXPECT_EQ(pane.ledger.spawned(), 0);
        EXPECT_EQ(pane.runtime->session(), nullptr);
        // A pane that never started is not an exited one, so this differs from a failed launch,
        // which does report an exit.
        EXPECT_FALSE(pane.runtime->isExited());
        EXPECT_EQ(pane.runtime->hosts().pendingSurface(), nullptr);
    }
}

TEST(TerminalPaneHostTest, APaneWithoutAFolderStartsInTheHomeFolder)
{
    PaneFixture pane(TerminalProfile::Shell);
    // The constructor filled this in; clearing it gives the launch no folder, so the fallback is
    // used.
    pane.settings.homeFolder.clear();
    // Prints its working folder and exits, which gives the wait below a definite end and leaves
    // the path in the output tail.
    pane.runtime->setExecCommand(QStringLiteral("pwd"));
    std::unique_ptr<TerminalPaneHost> host(pane.makeHost(nullptr));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane.runtime->isExited(); }));
    EXPECT_TRUE(pane.runtime->reading().outputTail().contains(QDir::homePath()));
    // These two checks keep the result meaningful: the home folder is the test's own, and it
    // differs from this process's current folder, so the child did not simply inherit where it was
    // started from.
    EXPECT_EQ(QDir::homePath(), TestSupport::testHome());
    EXPECT_NE(QDir::currentPath(), QDir::homePath());
}

// Two panes of one tab side by side, each drawing its fake CLI's screen.
TEST(TerminalPaneHostTest, DrawsTwoPanesOfATab)
{
    PaneFixture claude(*TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    // The doubled backslashes keep sequences such as \e and \r as plain text in the scenario,
    // which leaves it to the fake CLI to turn them into control characters. The scenario is set
    // before makeHost because the text is printed at start.
    claude.fake.setScenario(
        "claude",
        "start.print = \\e[1;38;5;208m\\u273B Welcome to the fake Claude\\e[0m\\r\\n"
        "\\e[38;2;80;200;120m\\u25CF\\e[0m Read \\e[4msrc/session.cpp\\e[0m "
        "\\e[48;2;200;40;40m 2 errors \\e[0m\\r\\n\\r\\n");
    PaneFixture codex(*TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                      QStringLiteral("codex"));
    codex.fake.setScenario("codex",
                           "start.print = \\e[38;5;39m>_ OpenAI Codex (fake)\\e[0m\\r\\n"
                           "\\e[2mmodel:\\e[0m gpt-5   \\e[2mdirectory:\\e[0m ~/work\\r\\n"
                           "\\e[7m Action Required \\e[0m\\r\\n\\r\\n");
    QWidget window;
    window.setWindowTitle(QStringLiteral("Console"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, &window);
    layout->addWidget(split);
    // Each makeHost waits for its own pane's start, so the two children are launched one after the
    // other, before the window is shown.
    split->addWidget(claude.makeHost(split));
    split->addWidget(codex.makeHost(split));
    window.resize(1200, 420);
    window.show();
    // The two CLIs run independently, so the picture has to wait until both screens have their
    // content.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return claude.screenShows(QString::fromUtf8("❯")) && codex.screenShows("Action Required");
    }));
    // Lets the resize to the final window size and the repaint finish before the window is grabbed
    // and the grids are measured.
    TestSupport::processEventsFor(60ms);
    const QImage image = window.grab().toImage();
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + "/terminal-pane-host-two-panes.png");
    }
    // Each pane's grid follows its half of the window.
    EXPECT_LT(claude.runtime->session()->surface().columns(), 100);
    EXPECT_LT(codex.runtime->session()->surface().columns(), 100);
}

} // namespace

} // namespace terminal_pane_host_test
