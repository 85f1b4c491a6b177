#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"
#include "app/shell_notifications.h"
#include "foundation/user_defaults.h"
#include "ui/shell/shell_commands.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "terminal_view_input.h"
#include "test_environment.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_shortcuts_test {

using namespace std::chrono_literals;

namespace {

using namespace TerminalViewInput;

struct ShortcutCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // What the program in the pane gets, and the menu commands run.
    QByteArray received;
    int newConsoles;
    int dashboards;
};

class ConsoleShortcutTest : public ::testing::TestWithParam<ShortcutCase>
{
};

// A pane focused in an agent's console window, with the main window's menu bar elsewhere: a
// menu command on a key the program does not keep runs from the console; the program's own keys
// (Ctrl+T, Ctrl+D) still reach it.
TEST_P(ConsoleShortcutTest, AMenuKeyThePaneDoesNotKeepWorksFromTheConsole)
{
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath(QStringLiteral("defaults.conf"))};
    ShellNotificationHub hub;
    int newConsoles = 0;
    int dashboards = 0;
    QMainWindow main;
    ShellCommands::Actions actions {.openDashboard = [&] { ++dashboards; },
                                    .openHelp = [] {},
                                    .newConsole = [&] { ++newConsoles; },
                                    .openLobby = [] {},
                                    .openConnectTools = [] {},
                                    .quit = [] {},
                                    .updatesConfigured = [] { return false; },
                                    .checkForUpdates = [] {}};
    new ShellCommands(main.menuBar(), hub, std::move(actions));

    AgentConsoleWindow console(QStringLiteral("agent-1"), defaults);
    auto *view = new TerminalView(&console);
    console.layout()->addWidget(view);
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    view->setSession(&session);
    console.resize(600, 300);
    console.show();
    console.activateWindow();
    QApplication::setActiveWindow(&console);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return console.isActiveWindow(); }));
    view->setFocus();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return view->hasFocus(); }));
    RecordingChild child(session, "");

    QTest::keyClick(view, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(child.receivedBefore(*view, 'z'), GetParam().received);
    EXPECT_EQ(newConsoles, GetParam().newConsoles);
    EXPECT_EQ(dashboards, GetParam().dashboards);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleShortcutTest,
    ::testing::Values(
        ShortcutCase {"NewConsole", Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, "", 1, 0},
        ShortcutCase {"ControlTIsTheProgramsKey", Qt::Key_T, Qt::ControlModifier, "\x14", 0, 0},
        ShortcutCase {"ControlDIsTheProgramsKey", Qt::Key_D, Qt::ControlModifier, "\x04", 0, 0},
        // No command has it: the program gets it as xterm sends it.
        ShortcutCase {"ControlShiftLetterNoCommandHas", Qt::Key_Y,
                      Qt::ControlModifier | Qt::ShiftModifier, "\x19", 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_view_shortcuts_test
