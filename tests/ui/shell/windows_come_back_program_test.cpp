// The main window a person closes comes back, on a real X display with a tray: the program
// launched as main() launches it, hosting kept on, the main window closed with Agent Tools still
// open, then brought back by each road the program has (a click or a double click on the tray
// icon, the tray menu's item, Ctrl+D in another window): mapped by the X server again, where it
// was. The tray icon docks in a tray that starts after the program.
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "program_test.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/tray_icon.h"

#include "task_runner.h"
#include "test_environment.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace windows_come_back_program_test {

using namespace std::chrono_literals;

namespace {

enum class Road { TrayClick, TrayDoubleClick, TrayMenu, ControlDInAgentTools };

struct RoadCase
{
    const char *name;
    Road road;
};

void PrintTo(const RoadCase &row, std::ostream *out)
{
    *out << row.name;
}

} // namespace

class WindowsComeBack : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_NO_FATAL_FAILURE(startCloud());
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        if (tray.state() != QProcess::NotRunning) {
            tray.kill();
            tray.waitForFinished();
        }
    }

    void startTray()
    {
        tray.start(TestSupport::buildTreePath(QStringLiteral(TRAY_HOST_PROGRAM)), {});
        ASSERT_TRUE(tray.waitForStarted());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return tray.canReadLine(); }, 10s));
        ASSERT_EQ(tray.readLine().trimmed(), QByteArray("ready"));
    }

    void launch()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram({.launched = true}));
        // "Keep hosting when the window is closed", as the person turns it on in Settings.
        app->context().defaults().setValue(AppPreferences::hostingModeKey, true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), int(TestSupport::programBound.count())));
    }

    // The icon's own widget in the tray, once it has docked there.
    QWidget *trayIcon() const
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (QByteArrayView(widget->metaObject()->className()) == "QSystemTrayIconSys"
                && widget->windowHandle() && widget->windowHandle()->isExposed())
                return widget;
        }
        return nullptr;
    }

    // The tray menu's item of that title, chosen with the pointer as a person chooses it.
    void chooseFromTrayMenu(const QString &title)
    {
        QTest::mouseClick(trayIcon(), Qt::RightButton);
        QMenu &menu = app->tray().menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QAction *item = nullptr;
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                item = action;
        }
        ASSERT_TRUE(item) << title.toStdString();
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
    }

    void closeMainWindow()
    {
        DashboardWindow *dashboard = window();
        dashboard->close();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !dashboard->isVisible(); }));
    }

    // The frame the main window saved as it closed.
    QRect savedFrame() const
    {
        return app->context().defaults().value(QStringLiteral("tw.dashboard.frame")).toRect();
    }

    void take(Road road)
    {
        switch (road) {
        case Road::TrayClick:
            QTest::mouseClick(trayIcon(), Qt::LeftButton);
            break;
        case Road::TrayDoubleClick:
            QTest::mouseDClick(trayIcon(), Qt::LeftButton);
            break;
        case Road::TrayMenu:
            chooseFromTrayMenu(QStringLiteral("Open Dashboard"));
            break;
        case Road::ControlDInAgentTools: {
            QWidget *tools = app->connectToolsIfOpen();
            ASSERT_TRUE(tools);
            tools->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(tools));
            QTest::keyClick(tools, Qt::Key_D, Qt::ControlModifier);
            break;
        }
        }
    }

    QProcess tray;
};

class WindowsComeBackByEveryRoad
    : public WindowsComeBack
    , public testing::WithParamInterface<RoadCase>
{
};

TEST_P(WindowsComeBackByEveryRoad, TheClosedMainWindowIsMappedAgainWhereItWas)
{
    ASSERT_NO_FATAL_FAILURE(startTray());
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return trayIcon() != nullptr; }, 10s));
    ASSERT_NO_FATAL_FAILURE(chooseFromTrayMenu(QStringLiteral("Agent Tools")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return app->connectToolsIfOpen() != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->connectToolsIfOpen()));
    window()->move(window()->pos() + QPoint(40, 30));
    ASSERT_NO_FATAL_FAILURE(closeMainWindow());
    const QRect saved = savedFrame();
    ASSERT_TRUE(saved.isValid());

    ASSERT_NO_FATAL_FAILURE(take(GetParam().road));

    DashboardWindow *dashboard = window();
    ASSERT_TRUE(dashboard);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return dashboard->isVisible(); }, 10s));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dashboard)) << "mapped by the X server";
    EXPECT_EQ(dashboard->geometry(), saved);
    EXPECT_TRUE(app->connectToolsIfOpen() && app->connectToolsIfOpen()->isVisible())
        << "Agent Tools stays open";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, WindowsComeBackByEveryRoad,
    testing::Values(RoadCase {"TrayClick", Road::TrayClick},
                    RoadCase {"TrayDoubleClick", Road::TrayDoubleClick},
                    RoadCase {"TrayMenuOpenDashboard", Road::TrayMenu},
                    RoadCase {"ControlDInAgentTools", Road::ControlDInAgentTools}),
    [](const testing::TestParamInfo<RoadCase> &info) { return std::string(info.param.name); });

TEST_F(WindowsComeBack, TheIconDocksInATrayThatStartsLaterAndBringsTheWindowBack)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    ASSERT_NO_FATAL_FAILURE(startTray());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return trayIcon() != nullptr; }, 10s))
        << "the icon never docked";
    ASSERT_NO_FATAL_FAILURE(closeMainWindow());

    QTest::mouseClick(trayIcon(), Qt::LeftButton);

    ASSERT_TRUE(TestSupport::waitUntil([&] { return window() && window()->isVisible(); }, 10s));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window()));
}

} // namespace windows_come_back_program_test
