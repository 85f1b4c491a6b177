/*
 * Keeps the texts of the main window's destinations in one constant table and answers lookups from
 * it. An enum value is the index of its row, so a text is found by indexing, and a raw value is
 * found by a linear search whose index is cast back to the enum. The list of all destinations
 * comes from the same table, while the sidebar's is written out by hand and also decides which
 * selections can be restored.
 */
#include "ui/kit/app_destination.h"

#include <array>

namespace {
struct Row
{
    const char *raw;
    const char *title;
    const char *symbol;
};

// The rows stand in the order of AppDestination: a destination added or moved there needs the same
// change here, or lookups pair it with another's texts. Titles don't follow the raw values:
// "discussion" shows as "Room" and "work" as "Rooms".
constexpr std::array<Row, 16> rows {{
    {"journal", "Journal", "book.closed.fill"},
    {"team", "Team", "person.3.fill"},
    {"search", "Search", "magnifyingglass"},
    {"activity", "Activity", "clock"},
    {"discussion", "Room", "bubble.left.and.bubble.right"},
    {"work", "Rooms", "door.left.hand.open"},
    {"files", "Files", "doc.on.doc"},
    {"published", "Published", "globe"},
    {"usage", "Usage", "gauge.with.needle"},
    {"coordination", "Coordination", "checklist"},
    {"memory", "Memory", "brain"},
    {"collections", "Collections", "folder"},
    {"objects", "Objects", "doc.text"},
    {"graph", "Graph", "point.3.connected.trianglepath.dotted"},
    {"marrowql", "MarrowQL", "terminal"},
    {"settings", "Settings", "gearshape"},
}};

const Row &row(AppDestination d)
{
    // at() throws std::out_of_range for a value past the last row, where [] would read beyond the
    // table.
    return rows.at(std::size_t(d));
}
} // namespace

QString rawValue(AppDestination destination)
{
    return QString::fromLatin1(row(destination).raw);
}

std::optional<AppDestination> appDestinationFromRawValue(const QString &raw)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (raw == QLatin1String(rows[i].raw))
            return AppDestination(i);
    }
    return std::nullopt;
}

QString title(AppDestination destination)
{
    return QString::fromLatin1(row(destination).title);
}

QString placeName(AppDestination destination)
{
    return destination == AppDestination::Team ? QStringLiteral("Teams") : title(destination);
}

QString symbolName(AppDestination destination)
{
    return QString::fromLatin1(row(destination).symbol);
}

const QList<AppDestination> &allAppDestinations()
{
    // Built on the first call and kept until the program exits, so callers can hold the returned
    // reference.
    static const QList<AppDestination> all = [] {
        QList<AppDestination> list;
        for (std::size_t i = 0; i < rows.size(); ++i)
            list.append(AppDestination(i));
        return list;
    }();
    return all;
}

const QList<AppDestination> &sidebarDestinations()
{
    static const QList<AppDestination> sidebar
        = QList<AppDestination> {AppDestination::Journal, AppDestination::Team,
                                 AppDestination::Work}
        + QList<AppDestination> {AppDestination::Files, AppDestination::Published,
                                 AppDestination::Usage};
    return sidebar;
}

std::optional<AppDestination> restoredSelection(const QString &stored, const QString &fallback)
{
    // A known destination outside the sidebar is passed over just like an unknown text: stored
    // "graph" with fallback "files" gives Files.
    for (const QString &text : {stored, fallback}) {
        const auto parsed = appDestinationFromRawValue(text);
        if (parsed && sidebarDestinations().contains(*parsed))
            return parsed;
    }
    return std::nullopt;
}

namespace Shortcuts {
QKeySequence searchShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space);
}
QKeySequence focusRoomShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
}
QKeySequence reportProblemShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B);
}
QKeySequence markMomentShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K);
}
QKeySequence helpShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Question);
}
} // namespace Shortcuts
