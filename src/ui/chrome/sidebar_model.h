#pragma once

#include "room_rows.h"

#include "foundation/hook.h"
#include "rooms/rooms_nav.h"
#include "ui/kit/app_destination.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AgentWorkingRegistry;
class DashboardRouter;
class RoomBoardIndex;
class WorkspaceRosterStore;

// The dizuri sidebar's rules as pure functions over values, so tables can check them.
namespace SidebarRules {

inline constexpr int collapsedLength = 5;
inline constexpr int recentLength = 5;
inline constexpr int paletteSize = 6;

// The rooms of the Recent section: the recent ids that still name a room (first room of an id
// wins), most recent first, at most five.
QList<WorkPackageSummaryDTO> recentRooms(const QList<WorkPackageSummaryDTO> &rooms,
                                         const QStringList &recentRoomIDs);
// The rooms the ROOMS list draws from.
QList<WorkPackageSummaryDTO> listedRooms(const QList<WorkPackageSummaryDTO> &rooms,
                                         const RoomSelection &selection, bool roomFocus,
                                         const QList<WorkPackageSummaryDTO> &recent,
                                         bool showsRecent);
struct VisibleRooms
{
    QList<WorkPackageSummaryDTO> rooms;
    int hiddenCount = 0;
};
// The first five (and the selected room further down), or all when expanded.
VisibleRooms visibleRooms(const QList<WorkPackageSummaryDTO> &listed,
                          const RoomSelection &selection, bool showingAll);
// Placeholder rows before any room list arrived; none otherwise.
std::optional<int> roomsSkeletonCount(bool roomFocus, bool hasLoadedAnyWorkspace, bool roomsEmpty,
                                      std::optional<int> cachedCount, bool showingAll);
// `workingScopes`: each working agent's scope (a room or a board id); `parentByBoard` maps a
// board to its room.
QSet<QString>
workingRoomIDs(const QList<WorkPackageSummaryDTO> &rooms,
               const QHash<QString, QString> &workingScopes,
               const std::function<std::optional<QString>(const QString &)> &parentByBoard);
// Display names of the agents working in each room; `displayName` resolves an agent id through
// the roster (none when unknown).
QHash<QString, QStringList>
workingNamesByRoom(const QList<WorkPackageSummaryDTO> &rooms,
                   const QHash<QString, QString> &workingScopes,
                   const std::function<std::optional<QString>(const QString &)> &parentByBoard,
                   const std::function<std::optional<QString>(const QString &)> &displayName);
std::optional<RoomMark> roomMark(const WorkPackageSummaryDTO &room, const WPTaskRollup &rollup,
                                 const QSet<QString> &attention);
RoomRowStatus roomStatus(const WorkPackageSummaryDTO &room, const WPTaskRollup &rollup,
                         std::optional<RoomMark> mark, bool working, const QStringList &names);
QString roomAccessibilityLabel(const WorkPackageSummaryDTO &room, const WPTaskRollup &rollup,
                               std::optional<RoomMark> mark, bool working);
// Rooms that need the person and have no row on screen, in list order.
QList<WorkPackageSummaryDTO>
rollupRooms(const QList<WorkPackageSummaryDTO> &rooms, const QSet<QString> &shownIDs,
            const std::function<bool(const WorkPackageSummaryDTO &)> &needsYou);
// "1 room", "8 rooms"; "All 8 rooms"; "2 more needs you".
QString roomCountText(int count);
QString showAllText(int count);
QString rollupPillText(int count);
QString rollupAccessibilityLabel(int count);
// Journal, Teams (team), Files, Published while hosting is available, Usage.
QList<AppDestination> secondaryDestinations(bool hostingAvailable);

} // namespace SidebarRules

// One entry of the sidebar's rooms list, top to bottom.
struct SidebarListItem
{
    enum class Kind { RecentLabel, Room, RecentDivider, Skeleton, ShowAll };
    Kind kind = Kind::Room;
    WorkPackageSummaryDTO room; // room rows
    RoomCardRowSpec row; // room rows
    QString accessibilityLabel; // room rows
    QString text; // the show-all row
    int skeletonRows = 0;
    bool operator==(const SidebarListItem &) const = default;
};

// The dizuri sidebar's state over the shared stores: the destination and focus of the router,
// the Rooms navigation, the working registry and the roster. Everything is derived again on
// each change; `changed` tells the views. Main thread.
class SidebarModel final : public QObject
{
    Q_OBJECT
public:
    struct Stores
    {
        DashboardRouter &router;
        RoomsNav &roomsNav;
        AgentWorkingRegistry &working;
        WorkspaceRosterStore &roster;
        const RoomBoardIndex &boardIndex;
        Required<QDateTime()> now;
        // The room count last seen for the last workspace (none known).
        Required<std::optional<int>()> cachedRoomCount;
        // Whether publishing is offered (the Published row shows only then).
        Required<bool()> hostingAvailable;
        // Whether a provider of the online agents is near its plan limit (the Usage row warns).
        Required<bool()> planLimitWarning;
    };

    explicit SidebarModel(Stores stores, QObject *parent = nullptr);

    const Stores &stores() const { return m_stores; }
    AppDestination selection() const;
    // The destination the sidebar marks as current: the selection while the window shows it,
    // none while a page of the window's own stands in for it.
    std::optional<AppDestination> highlighted() const;
    bool roomFocus() const;
    bool showingAll() const { return m_showingAll; }
    void setShowingAll(bool showingAll);

    // The person's picks, each told to the router first (`DashboardRouter::announcePick`). Every
    // sidebar row that opens the Lobby or a room: the window's hook, Rooms, the selection.
    void openRooms(const RoomSelection &selection);
    void navigate(AppDestination destination);
    void exitFocus();
    // The new-room button: all rooms, then the create request.
    void requestNewRoom();
    bool isActive(const RoomSelection &selection) const;

    QList<WorkPackageSummaryDTO> recentRooms() const;
    bool showsRecent() const;
    QList<WorkPackageSummaryDTO> listedRooms() const;
    SidebarRules::VisibleRooms visibleRooms() const;
    std::optional<int> roomsSkeletonCount() const;
    QSet<QString> workingRoomIDs() const;
    QHash<QString, QStringList> workingNamesByRoom() const;
    RoomCardRowSpec roomRowModel(const WorkPackageSummaryDTO &room, const QSet<QString> &working,
                                 const QHash<QString, QStringList> &names) const;
    QString roomAccessibilityLabel(const WorkPackageSummaryDTO &room,
                                   const QSet<QString> &working) const;
    // The rooms list's entries: Recent (label, rows, divider), placeholders, rows, show-all.
    QList<SidebarListItem> listItems() const;
    // "ROOMS", or "ROOM" in focus.
    QString headerTitle() const;
    QList<WorkPackageSummaryDTO> rollupRooms() const;
    QList<AppDestination> secondaryDestinations() const;

Q_SIGNALS:
    void changed();

private:
    QHash<QString, QString> workingScopes() const;
    std::optional<QString> parentRoom(const QString &boardId) const;
    std::optional<RoomMark> markOf(const WorkPackageSummaryDTO &room) const;

    Stores m_stores;
    bool m_showingAll = false;
};
