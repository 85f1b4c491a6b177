// Quitting the running program with an agent's console on screen, by each road a quit comes:
// the person's Ctrl+Q, a termination signal and a newer copy taking over. The program's event
// loop is the process's: it has to end, with code 0, however the windows feel about closing.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/quit_sequence.h"
#include "app/single_instance.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "fake_cli_folder.h"
#include "program_test.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QLocalSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace quit_test {

using namespace std::chrono_literals;

enum class Road { CtrlQ, Signal, NewerCopy };

struct RoadCase
{
    const char *name;
    Road road;
};

class QuitWithAConsoleShown
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<RoadCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Ahead}));
        instance = std::make_unique<SingleInstance>(socket);
        ASSERT_NO_FATAL_FAILURE(startProgram({.instance = instance.get(), .launched = true}));
    }

    void TearDown() override
    {
        if (app)
            app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        ProgramTest::TearDown();
        instance.reset();
    }

    // The agent's console, shown, with its CLI running in it.
    AgentConsoleWindow *showConsole(const QString &agentId)
    {
        TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
        request.agentID = agentId;
        request.startHidden = true;
        AgentConsoleWindow *window = app->agentWindows().openWindow(request);
        EXPECT_NE(window, nullptr);
        app->agentWindows().toggle(agentId);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                TerminalRuntime *pane = app->context().terminals().registry.runtime(agentId);
                return pane && pane->session() && pane->session()->isRunning();
            },
            30s));
        return window;
    }

    void ask(Road road)
    {
        switch (road) {
        case Road::CtrlQ: {
            // The person brings the dashboard forward and presses the shortcut there.
            DashboardWindow *dashboard = app->dashboardIfOpen();
            dashboard->raise();
            dashboard->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dashboard));
            QTest::keyClick(dashboard, Qt::Key_Q, Qt::ControlModifier);
            return;
        }
        case Road::Signal:
            ::raise(SIGTERM);
            return;
        case Road::NewerCopy: {
            // What a newer copy sends before it takes the socket over.
            auto *peer = new QLocalSocket(app.get());
            peer->connectToServer(socket);
            peer->write("{\"command\":\"quit\"}\n");
            return;
        }
        }
    }

    const QString socket = TestSupport::testHome() + QStringLiteral("/instance.sock");
    TestSupport::FakeCliFolder cli;
    std::unique_ptr<SingleInstance> instance;
};

TEST_P(QuitWithAConsoleShown, EndsTheProgramWithCodeZero)
{
    AgentConsoleWindow *console = showConsole(QStringLiteral("claude"));
    ASSERT_TRUE(console && console->isVisible());
    // The event loop the program's main() runs; it ends by the quit or, failing that, here.
    QTimer::singleShot(0, app.get(), [this] { ask(GetParam().road); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20s);
    EXPECT_EQ(app->exec(), 0) << "the program was still running after 20 s";
    EXPECT_TRUE(app->delegate().quitSequence().isQuitting());
    EXPECT_TRUE(app->context().terminals().registry.liveAgentIDs().isEmpty()
                || TestSupport::waitUntil(
                    [&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(Roads, QuitWithAConsoleShown,
                         testing::Values(RoadCase {"CtrlQ", Road::CtrlQ},
                                         RoadCase {"TerminationSignal", Road::Signal},
                                         RoadCase {"NewerCopy", Road::NewerCopy}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace quit_test
