#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWindow;
class UserDefaults;

// A background hosting start: "--hosting-launch" on the command line and hosting mode on.
bool isHostingStart(const QStringList &arguments, const UserDefaults &defaults);

// Writes "[TW] " + message + a line feed to standard error in one write; failures are ignored.
void logToStandardError(const QString &message);

// Seconds since the kernel started this process (its start-up log reads from there); none when
// the process table cannot be read.
std::optional<double> secondsSinceProcessStart();

// Whether any of the windows can be the application's main window: a shown, ordinary window or
// dialog. Tool windows (palettes), popups and tooltips never count.
bool hasMainCapableWindow(const QList<QWindow *> &windows);

// What the launch check does once the application has settled, 250 ms after start.
enum class LaunchCheckAction {
    Nothing, // a main window is already up
    RunBootstrap, // a hosting start: connect the services, show no window
    OpenDashboard, // an ordinary start without a window
};
LaunchCheckAction launchCheckAction(bool hostingStart, bool hasMainWindow);
