// The application's windows: launch check, "Console" windows keyed by request, the tray icon.
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/launch_utilities.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/help_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/tray_icon.h"

#include <QDir>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::unique_ptr<TallowinApp> makeApp(const QStringList &arguments = {QStringLiteral("tallowin")})
{
    AppContext::Environment environment {
        ApplicationInfo(QString(), [](const QString &) { return std::optional<QString>(); }),
        TestSupport::testHome() + QStringLiteral("/defaults.conf")};
    return std::make_unique<TallowinApp>(AppContext::makeDefault(std::move(environment)), nullptr,
                                         arguments);
}

TEST(TallowinAppTest, AnOrdinaryStartOpensTheDashboardOnceAndBootstraps)
{
    auto app = makeApp();
    int bootstraps = 0;
    QObject::connect(app.get(), &TallowinApp::bootstrapFinished, [&] { ++bootstraps; });
    app->launch();
    EXPECT_EQ(app->dashboardIfOpen(), nullptr) << "the check waits 250 ms";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return app->dashboardIfOpen() && bootstraps == 1; }));
    DashboardWindow *dashboard = app->dashboardIfOpen();
    EXPECT_EQ(dashboard->windowTitle(), QStringLiteral("Tallowin"));
    EXPECT_EQ(dashboard->size(), DashboardWindow::defaultSize);

    // Closing and reopening runs the bootstrap again.
    dashboard->close();
    app->openDashboard();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return bootstraps == 2; }));
    EXPECT_EQ(app->dashboardIfOpen(), dashboard);
}

TEST(TallowinAppTest, AHostingStartWithoutATrayStillShowsTheDashboard)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
    auto app = makeApp({QStringLiteral("tallowin"), QStringLiteral("--hosting-launch")});
    app->context().defaults().setValue(hostingModeKey, true);
    app->launch();
    EXPECT_EQ(app->delegate().activationPolicy(), AppShellDelegate::ActivationPolicy::Accessory);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return app->dashboardIfOpen() != nullptr; }));
}

TEST(TallowinAppTest, TheOpenDashboardNotificationBringsItForward)
{
    auto app = makeApp();
    app->context().notificationHub().post(ShellNotification::openDashboard);
    ASSERT_NE(app->dashboardIfOpen(), nullptr);
    EXPECT_TRUE(app->dashboardIfOpen()->isVisible());
}

struct ConsoleCase
{
    const char *name;
    std::optional<QString> agentID;
    bool opensWindow;
};

class ConsoleGroup : public testing::TestWithParam<ConsoleCase>
{
};

TEST_P(ConsoleGroup, OpensOneWindowPerRequest)
{
    auto app = makeApp();
    TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
    request.agentID = GetParam().agentID;
    ConsoleWindow *window = app->openConsole(request);
    ASSERT_EQ(window != nullptr, GetParam().opensWindow);
    if (!window)
        return;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Console"));
    EXPECT_EQ(window->request(), request);
    EXPECT_EQ(app->openConsole(request), window) << "the same request comes forward";
    QPointer<ConsoleWindow> closed = window;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    ConsoleWindow *reopened = app->openConsole(request);
    ASSERT_NE(reopened, nullptr) << "a closed request opens a new window";
    EXPECT_TRUE(reopened->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleGroup,
    testing::Values(ConsoleCase {"FreeTerminal", std::nullopt, true},
                    ConsoleCase {"EmptyAgentIsAFreeTerminal", QString(), true},
                    ConsoleCase {"AgentConsoleIsTheHosts", QStringLiteral("claude"), false}),
    [](const testing::TestParamInfo<ConsoleCase> &info) { return std::string(info.param.name); });

TEST(TallowinAppTest, ConsoleWithoutARequestGetsAFreshOne)
{
    auto app = makeApp();
    ConsoleWindow *first = app->openConsole();
    ConsoleWindow *second = app->openConsole();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->request().cwd || first->request().agentID || first->request().kind);
    EXPECT_FALSE(first->request().id.isEmpty());
    HelpWindow *help = app->openHelp();
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tallowin Help"));
    EXPECT_EQ(help->size(), HelpWindow::defaultSize);
    EXPECT_FALSE(help->initialSlug());
    help->close();
}

TEST(TrayIconTest, WarnsWhileAnAgentNeedsThePerson)
{
    TrayIcon tray;
    QStringList labels;
    for (int count : {0, 1, 3, 0}) {
        tray.setPendingCount(count);
        labels << tray.accessibleLabel();
    }
    EXPECT_EQ(
        labels,
        QStringList({QStringLiteral("Tallowin"), QStringLiteral("Tallowin — an agent needs you"),
                     QStringLiteral("Tallowin — an agent needs you"), QStringLiteral("Tallowin")}));
}

// With TALLOWIN_SCREENSHOT_DIR set, saves pictures of the dashboard and the tray menu there.
TEST(ShellScreenshots, DashboardAndTrayMenu)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    auto app = makeApp();
    app->openDashboard();
    DashboardWindow *dashboard = app->dashboardIfOpen();
    dashboard->setStatusText(QStringLiteral("Signed in as dev-user · workspace Tallowin Dev"));
    TestSupport::processEventsFor(100ms);
    EXPECT_TRUE(dashboard->grab().save(QDir(dir).filePath(QStringLiteral("dashboard.png"))));
    QMenu &menu = app->tray().menu();
    menu.popup(QPoint(0, 0));
    TestSupport::processEventsFor(100ms);
    EXPECT_TRUE(menu.grab().save(QDir(dir).filePath(QStringLiteral("tray-menu.png"))));
    menu.hide();
}

} // namespace
