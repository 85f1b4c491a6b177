#include "agents/terminal/terminal_session.h"

#include "fake_cli_folder.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/wait.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_session_test {

using TestSupport::FakeCliFolder;
using TestSupport::waitUntil;

namespace {

PtyLaunch launchOf(const QString &program, const QStringList &args = {})
{
    PtyLaunch launch;
    launch.program = program;
    launch.arguments = args;
    launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
    launch.environment << QStringLiteral("TERM=xterm-256color");
    launch.workingDirectory = TestSupport::testHome();
    return launch;
}

// The rows are joined with newlines, so a needle matches only within one row: text that wraps onto
// a second row is not found.
bool screenShows(const TerminalSession &session, const QString &needle)
{
    return session.visibleRows().join(QLatin1Char('\n')).contains(needle);
}

struct PersonaCase
{
    const char *persona;
    const char *prompt; // what the screen shows once the CLI waits for input
};

class SessionPersonaTest : public ::testing::TestWithParam<PersonaCase>
{
};

TEST_P(SessionPersonaTest, StartsShowsItsPromptAndEchoesTyping)
{
    FakeCliFolder fake;
    const QString persona = QString::fromLatin1(GetParam().persona);
    DescriptorWatch watch;
    // Declared after the watch, so the session is destroyed first, while the watch it was given
    // still exists.
    TerminalSession session {QSize(80, 24), watch};
    ASSERT_TRUE(session.start(launchOf(fake.programPath(persona))));
    ASSERT_TRUE(waitUntil([&] {
        return screenShows(session, QString::fromUtf8(GetParam().prompt));
    })) << session.visibleRows().join('\n').toStdString();
    session.sendText(QStringLiteral("hello there"));
    EXPECT_TRUE(waitUntil([&] { return screenShows(session, QStringLiteral("hello there")); }));
    session.terminate();
    EXPECT_TRUE(waitUntil([&] { return !session.isRunning(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Personas, SessionPersonaTest,
    ::testing::Values(PersonaCase {"claude", "❯"}, PersonaCase {"codex", "›"},
                      PersonaCase {"cursor-agent", "→ Add a follow-up"}, PersonaCase {"agy", ">"},
                      PersonaCase {"ollama", ">>>"}),
    [](const auto &info) {
        // GoogleTest allows only letters, digits and underscores in these names, so cursor-agent
        // becomes cursoragent.
        return QString::fromLatin1(info.param.persona).remove('-').toStdString();
    });

TEST(TerminalSessionTest, AnswersTheCursorQueryAtStart)
{
    FakeCliFolder fake;
    DescriptorWatch watch;
    TerminalSession session {QSize(80, 24), watch};
    ASSERT_TRUE(session.start(launchOf(fake.programPath("codex"))));
    ASSERT_TRUE(waitUntil([&] { return fake.hasEvent("codex", "cursor-report"); }));
    // Cursor reports count from one, so 1;1 is the top left cell.
    EXPECT_TRUE(fake.hasEvent("codex", "cursor-report \x1b[1;1R"));
    session.terminate();
}

TEST(TerminalSessionTest, ReportsAnExitAtStartWithItsStatus)
{
    FakeCliFolder fake;
    // The doubled backslashes leave the text \r\n for the scenario to carry, while each plain \n
    // ends a scenario line.
    fake.setScenario("claude", "start.print = claude: command not found\\r\\n\nstart.exit = 127\n");
    DescriptorWatch watch;
    TerminalSession session {QSize(80, 24), watch};
    QList<int> statuses;
    // Connected before the start, so that even an immediate exit is recorded.
    QObject::connect(&session, &TerminalSession::processEnded, [&](int s) { statuses << s; });
    ASSERT_TRUE(session.start(launchOf(fake.programPath("claude"))));
    ASSERT_TRUE(waitUntil([&] { return !statuses.isEmpty(); }));
    // The signal carries the raw wait status, where an exit code of 127 is not the plain number
    // 127, so the macro extracts it.
    EXPECT_EQ(WEXITSTATUS(statuses.front()), 127);
    EXPECT_TRUE(screenShows(session, "command not found"));
}

TEST(TerminalSessionTest, HeldResizeWaitsForTheGateThenReachesTheChild)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(80, 24), watch};
    bool mayResize = false;
    session.setResizeGate([&] { return mayResize; });
    // The trap is set before ready is printed, so a resize made after that text shows cannot
    // arrive too early. The shell runs the trap once the current sleep ends, hence the short
    // sleeps.
    ASSERT_TRUE(session.start(launchOf("/bin/sh",
                                       {"-c",
                                        "trap 'stty size; exit 0' WINCH; "
                                        "echo ready; while :; do sleep 0.02; done"})));
    ASSERT_TRUE(waitUntil([&] { return screenShows(session, "ready"); }));
    session.requestResize(QSize(100, 30));
    EXPECT_EQ(session.surface().columns(), 80);
    mayResize = true;
    session.applyPendingResize();
    EXPECT_EQ(session.surface().columns(), 100);
    // QSize takes the width first, but stty prints rows before columns: 100 by 30 reads 30 100.
    EXPECT_TRUE(waitUntil([&] { return screenShows(session, "30 100"); }));
}

TEST(TerminalSessionTest, InitialGridComesFromTheFrameAndFont)
{
    const QSize grid
        = TerminalSession::gridFor(TerminalSession::initialFrame, TerminalSession::terminalFont());
    EXPECT_GT(grid.width(), 40);
    EXPECT_GT(grid.height(), 10);
}

} // namespace

} // namespace terminal_session_test
