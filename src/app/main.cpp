// The desktop program.
#include "application_info.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tallowin"));
    // Closing the dashboard leaves the program running in the tray; the menu's Quit ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    const ApplicationInfo info = ApplicationInfo::forRunningProgram();
    QCoreApplication::setApplicationVersion(info.version());

    QMainWindow dashboard;
    dashboard.setWindowTitle(QStringLiteral("Dizuri"));
    dashboard.resize(1080, 720);

    QSystemTrayIcon tray(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    // The tray icon takes no ownership of its menu, so the menu lives here until the event loop
    // has ended.
    QMenu trayMenu;
    trayMenu.addAction(QStringLiteral("Open Dashboard"), &dashboard, [&dashboard] {
        // Showing a window that is already visible does not bring it forward, so it is raised too.
        dashboard.show();
        dashboard.raise();
    });
    trayMenu.addSeparator();
    trayMenu.addAction(QStringLiteral("Quit"), &app, &QCoreApplication::quit);
    tray.setContextMenu(&trayMenu);
    tray.show();
    dashboard.show();
    return app.exec();
}
