#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

// Every top-level screen of the main window, in declaration order.
enum class AppDestination {
    Journal,
    Team,
    Search,
    Activity,
    Discussion,
    Work,
    Files,
    Published,
    Usage,
    Coordination,
    Memory,
    Collections,
    Objects,
    Graph,
    Marrowql,
    Settings,
};

QString rawValue(AppDestination destination);
// Exact, case-sensitive match of a raw value.
std::optional<AppDestination> appDestinationFromRawValue(const QString &raw);
QString title(AppDestination destination);
// The name the sidebar gives the destination, which every text that sends the person there uses:
// "Teams" for the team destination, else its title.
QString placeName(AppDestination destination);
QString symbolName(AppDestination destination);
const QList<AppDestination> &allAppDestinations();
// journal, team, work, files, published, usage.
const QList<AppDestination> &sidebarDestinations();
// The first of `stored` and `fallback` that names a sidebar destination, else nothing.
std::optional<AppDestination> restoredSelection(const QString &stored, const QString &fallback);

// The shortcuts the application's menu commands share.
namespace Shortcuts {
QKeySequence searchShortcut(); // Ctrl+Shift+Space
QKeySequence focusRoomShortcut(); // Ctrl+Shift+F
QKeySequence reportProblemShortcut(); // Ctrl+Shift+B
QKeySequence markMomentShortcut(); // Ctrl+Shift+K
QKeySequence helpShortcut(); // Ctrl+?
} // namespace Shortcuts
