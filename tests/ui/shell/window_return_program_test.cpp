// Every road that means "show me" brings the main window back whatever its state, in the
// running program: a notification's Open (clicked on the desktop's notification service), the
// tray icon, and a link into the workspace, each with the window minimised and with it closed to
// the tray. (The tray clicked on a real X display is in windows_come_back_program_test.)
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/status/deep_link_route.h"
#include "foundation/settings/app_preferences.h"
#include "program_test.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/tray_icon.h"

#include "fake_notification_service.h"
#include "screenshots.h"
#include "task_runner.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace window_return_program_test {

namespace {

enum class Road { NotificationOpen, TrayIcon, Link };
enum class State { Minimised, ClosedToTray };

struct ReturnCase
{
    const char *name;
    Road road;
    State state;
};

void PrintTo(const ReturnCase &row, std::ostream *out)
{
    *out << row.name;
}

class WindowReturn
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<ReturnCase>
{
protected:
    FakeNotificationService notifications {3};
};

} // namespace

TEST_P(WindowReturn, BringsTheMainWindowBack)
{
    ASSERT_TRUE(notifications.isRegistered());
    ASSERT_NO_FATAL_FAILURE(startCloud());
    ASSERT_NO_FATAL_FAILURE(startProgram({.notificationService = notifications.service()}));
    app->context().defaults().setValue(AppPreferences::hostingModeKey, true);
    DashboardWindow *dashboard = window();
    ASSERT_TRUE(dashboard);
    if (GetParam().state == State::Minimised) {
        dashboard->showMinimized();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return dashboard->isMinimized(); }));
    } else {
        dashboard->close();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !dashboard->isVisible(); }));
    }

    switch (GetParam().road) {
    case Road::NotificationOpen: {
        const uint id = notifications.nextId();
        app->context().shell().notifications.scheduler->schedule(
            {QStringLiteral("Critic asks to run a command"), QStringLiteral("Open to decide."),
             QUrl(), NotifReason::ApprovalNeeded});
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return notifications.notified().size() == int(id); }, TestSupport::programBound));
        notifications.click(id);
        break;
    }
    case Road::TrayIcon:
        Q_EMIT app->tray().activated();
        break;
    case Road::Link:
        app->context().notificationHub().post(ShellNotification::deepLinkRoute,
                                              ShellNotification::deepLinkPayload(DeepLinkRoute {
                                                  .target = DeepLinkRoute::Target::Workspace,
                                                  .workspaceId = ws,
                                                  .destination = QStringLiteral("work")}));
        break;
    }

    // With the bound a loaded machine holds: the sanitized build on two busy processors took
    // more than ten seconds to bring the window back by a notification.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return window() && window()->isVisible() && !window()->isMinimized(); },
        TestSupport::programBound))
        << "the window is not back";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return QApplication::activeWindow() == window(); },
                                       TestSupport::programBound))
        << "and it is the active one";
    TestSupport::saveShot(window()->grab(), QStringLiteral("window-back-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, WindowReturn,
    testing::Values(
        ReturnCase {"NotificationOpenMinimised", Road::NotificationOpen, State::Minimised},
        ReturnCase {"NotificationOpenClosedToTheTray", Road::NotificationOpen, State::ClosedToTray},
        ReturnCase {"TrayIconMinimised", Road::TrayIcon, State::Minimised},
        ReturnCase {"TrayIconClosedToTheTray", Road::TrayIcon, State::ClosedToTray},
        ReturnCase {"LinkMinimised", Road::Link, State::Minimised},
        ReturnCase {"LinkClosedToTheTray", Road::Link, State::ClosedToTray}),
    [](const testing::TestParamInfo<ReturnCase> &info) { return std::string(info.param.name); });

} // namespace window_return_program_test
