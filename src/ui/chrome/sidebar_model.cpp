/*
 * Works out what the sidebar shows from the rooms, the router's state and the agents at work. The
 * functions in SidebarRules decide from the values passed to them alone, while SidebarModel reads
 * its stores, hands those values over and sends the person's picks back to the router and the
 * rooms navigation. Changes in the connected stores come out as one signal, changed(), after which
 * a view asks again: listItems() builds the rows from scratch on each call. Recent rooms, listed
 * rooms, visible rooms and the rollup build on one another, so a change to one of these rules
 * shifts the others.
 */
#include "sidebar_model.h"

#include "agents/live_state/agent_working_registry.h"
#include "coordination/ports/room_board_index.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "ui/kit/dashboard_router.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace SidebarRules {

namespace {

// Resolves the scope an agent works in to a room: a scope that is itself a room id stands for that
// room, anything else is taken as a board whose parent is looked up. The parent is not checked
// against roomIds, so the result may be an id that the room list lacks; callers that look up by a
// listed room's id simply never ask for it.
std::optional<QString>
roomOfScope(const QString &scope, const QSet<QString> &roomIds,
            const std::function<std::optional<QString>(const QString &)> &parentByBoard)
{
    if (scope.isEmpty())
        return std::nullopt;
    if (roomIds.contains(scope))
        return scope;
    return parentByBoard(scope);
}

QSet<QString> idsOf(const QList<WorkPackageSummaryDTO> &rooms)
{
    QSet<QString> ids;
    for (const WorkPackageSummaryDTO &room : rooms)
        ids.insert(room.id);
    return ids;
}

// Gives none rather than "0 of 0" for a room without tasks, which lets callers leave the progress
// out. With 2 of 5 tasks done it gives "2 of 5".
std::optional<QString> progressText(const WPTaskRollup &rollup)
{
    if (rollup.total < 1)
        return std::nullopt;
    return QString::number(rollup.done) + QStringLiteral(" of ") + QString::number(rollup.total);
}

} // namespace

// The result follows the order of recentRoomIDs, not that of rooms. Ids without a loaded room are
// skipped and don't count towards recentLength, so a later id takes their place.
QList<WorkPackageSummaryDTO> recentRooms(const QList<WorkPackageSummaryDTO> &rooms,
                                         const QStringList &recentRoomIDs)
{
    QHash<QString, WorkPackageSummaryDTO> byId;
    for (const WorkPackageSummaryDTO &room : rooms) {
        // QHash::insert would replace an earlier entry; the check keeps the first room when an id
        // comes twice.
        if (!byId.contains(room.id))
            byId.insert(room.id, room);
    }
    QList<WorkPackageSummaryDTO> recent;
    for (const QString &id : recentRoomIDs) {
        if (recent.size() >= recentLength)
            break;
        if (const auto found = byId.constFind(id); found != byId.cend())
            recent.append(*found);
    }
    return recent;
}

// Under room focus with a room selected, only that room is listed, and the list is empty while the
// selected room isn't among the rooms. Otherwise the recent rooms are taken out, but only when
// their own section shows: dropping them without it would leave them nowhere in the sidebar.
QList<WorkPackageSummaryDTO> listedRooms(const QList<WorkPackageSummaryDTO> &rooms,
                                         const RoomSelection &selection, bool roomFocus,
                                         const QList<WorkPackageSummaryDTO> &recent,
                                         bool showsRecent)
{
    QList<WorkPackageSummaryDTO> listed;
    if (roomFocus && selection.isRoom()) {
        for (const WorkPackageSummaryDTO &room : rooms) {
            if (room.id == selection.id)
                listed.append(room);
        }
        return listed;
    }
    if (!showsRecent)
        return rooms;
    const QSet<QString> recentIds = idsOf(recent);
    for (const WorkPackageSummaryDTO &room : rooms) {
        if (!recentIds.contains(room.id))
            listed.append(room);
    }
    return listed;
}

// Cuts the list to its first collapsedLength rooms unless all are shown, yet keeps the selected
// room in view. If collapsedLength were 6, with 10 rooms listed and the one at index 8 selected,
// the result would hold 7 rooms and a hiddenCount of 3.
VisibleRooms visibleRooms(const QList<WorkPackageSummaryDTO> &listed,
                          const RoomSelection &selection, bool showingAll)
{
    std::optional<qsizetype> selected;
    if (selection.isRoom()) {
        for (qsizetype i = 0; i < listed.size(); ++i) {
            if (listed.at(i).id == selection.id) {
                selected = i;
                break;
            }
        }
    }
    if (showingAll || listed.size() <= collapsedLength)
        return {listed, 0};
    VisibleRooms visible {listed.mid(0, collapsedLength), 0};
    // Only a selection past the cut is appended; one within the first collapsedLength rooms is
    // there already and would show twice.
    if (selected && *selected >= collapsedLength)
        visible.rooms.append(listed.at(*selected));
    // Counted after the append, so the selected room isn't reported as hidden. When it was the
    // only room past the cut, the count is 0.
    visible.hiddenCount = int(listed.size() - visible.rooms.size());
    return visible;
}

// Placeholders show only outside room focus, before any workspace has loaded and while there are
// no rooms; none means no placeholders at all.
std::optional<int> roomsSkeletonCount(bool roomFocus, bool hasLoadedAnyWorkspace, bool roomsEmpty,
                                      std::optional<int> cachedCount, bool showingAll)
{
    if (roomFocus || hasLoadedAnyWorkspace || !roomsEmpty)
        return std::nullopt;
    // A cached count of 0 still gives 1 placeholder, 40 gives 24, and no cached count gives 2. The
    // collapsed limit then applies as it does to real rooms, so the placeholders don't outgrow the
    // list that replaces them.
    int count = cachedCount ? std::clamp(*cachedCount, 1, 24) : 2;
    if (!showingAll)
        count = std::min(count, collapsedLength);
    return count;
}

QSet<QString>
workingRoomIDs(const QList<WorkPackageSummaryDTO> &rooms,
               const QHash<QString, QString> &workingScopes,
               const std::function<std::optional<QString>(const QString &)> &parentByBoard)
{
    const QSet<QString> roomIds = idsOf(rooms);
    QSet<QString> working;
    // Iterating a QHash this way walks its values, here the scopes; the agent ids that are its
    // keys play no part. Several agents in one room collapse into one entry of the set.
    for (const QString &scope : workingScopes) {
        if (const auto room = roomOfScope(scope, roomIds, parentByBoard))
            working.insert(*room);
    }
    return working;
}

// Groups the agents' display names under the room each one works in. An agent without a usable
// name is left out, so a room can count as working in workingRoomIDs() and still have no entry
// here; its caption is then made from an empty list.
QHash<QString, QStringList>
workingNamesByRoom(const QList<WorkPackageSummaryDTO> &rooms,
                   const QHash<QString, QString> &workingScopes,
                   const std::function<std::optional<QString>(const QString &)> &parentByBoard,
                   const std::function<std::optional<QString>(const QString &)> &displayName)
{
    const QSet<QString> roomIds = idsOf(rooms);
    QHash<QString, QStringList> names;
    for (auto it = workingScopes.cbegin(); it != workingScopes.cend(); ++it) {
        const auto room = roomOfScope(it.value(), roomIds, parentByBoard);
        if (!room)
            continue;
        const std::optional<QString> name = displayName(it.key());
        if (!name || name->trimmed().isEmpty())
            continue;
        names[*room].append(name->trimmed());
    }
    return names;
}

// A room carries one mark at most, and an agent wanting attention outranks the Blocked status: a
// blocked room with such an agent is marked NeedsYou.
std::optional<RoomMark> roomMark(const WorkPackageSummaryDTO &room, const WPTaskRollup &rollup,
                                 const QSet<QString> &attention)
{
    if (roomHasAttentionAgent(rollup, attention))
        return RoomMark::NeedsYou;
    if (room.status == WPStatus::Blocked)
        return RoomMark::Blocked;
    return std::nullopt;
}

// The first case that fits wins: the mark, then work under way, then a finished status, then
// progress. A shipped room someone still works in therefore reads as working. With 2 of 5 tasks
// done, a room reads "Ada is working · 2 of 5" while Ada works there and "2 of 5 done" when nobody
// does.
RoomRowStatus roomStatus(const WorkPackageSummaryDTO &room, const WPTaskRollup &rollup,
                         std::optional<RoomMark> mark, bool working, const QStringList &names)
{
    using Tone = RoomRowStatus::Tone;
    const std::optional<QString> progress = progressText(rollup);
    if (mark == RoomMark::NeedsYou)
        return {QStringLiteral("Needs you"), Tone::Attention};
    if (mark == RoomMark::Blocked)
        return {QStringLiteral("Blocked"), Tone::Attention};
    if (working) {
        QString text = roomWorkingCaption(names);
        if (progress)
            text += QStringLiteral(" · ") + *progress;
        return {text, Tone::Normal};
    }
    if (room.status == WPStatus::Shipped)
        return {QStringLiteral("Shipped"), Tone::Quiet};
    if (room.status == WPStatus::Abandoned)
        return {QStringLiteral("Abandoned"), Tone::Quiet};
    if (progress)
        return {*progress + QStringLiteral(" done"), Tone::Quiet};
    return {QStringLiteral("No cards yet"), Tone::Quiet};
}

// A mark ends the label, leaving out progress and work. An unmarked room with 2 of 5 tasks done
// and someone at work ends in ", 2 of 5 tasks done, work in progress".
QString roomAccessibilityLabel(const WorkPackageSummaryDTO &room, const WPTaskRollup &rollup,
                               std::optional<RoomMark> mark, bool working)
{
    QString label = QStringLiteral("Room ") + room.displayTitle();
    if (mark == RoomMark::NeedsYou)
        return label + QStringLiteral(", needs you");
    if (mark == RoomMark::Blocked)
        return label + QStringLiteral(", blocked");
    if (rollup.total >= 1)
        label += QStringLiteral(", %1 of %2 tasks done").arg(rollup.done).arg(rollup.total);
    if (working)
        label += QStringLiteral(", work in progress");
    return label;
}

// Picks the rooms that need the person but have no row in view, in the order of rooms. The cheap
// id check comes first, so needsYou is asked only about rooms that aren't shown.
QList<WorkPackageSummaryDTO>
rollupRooms(const QList<WorkPackageSummaryDTO> &rooms, const QSet<QString> &shownIDs,
            const std::function<bool(const WorkPackageSummaryDTO &)> &needsYou)
{
    QList<WorkPackageSummaryDTO> rollup;
    for (const WorkPackageSummaryDTO &room : rooms) {
        if (!shownIDs.contains(room.id) && needsYou(room))
            rollup.append(room);
    }
    return rollup;
}

QString roomCountText(int count)
{
    return count == 1 ? QStringLiteral("1 room") : QStringLiteral("%1 rooms").arg(count);
}

QString showAllText(int count)
{
    return QStringLiteral("All ") + roomCountText(count);
}

QString rollupPillText(int count)
{
    return QStringLiteral("%1 more needs you").arg(count);
}

QString rollupAccessibilityLabel(int count)
{
    return count == 1 ? QStringLiteral("1 more room needs you")
                      : QStringLiteral("%1 more rooms need you").arg(count);
}

// Published takes its place between Files and Usage only while hosting is available; the other
// entries keep their order either way.
QList<AppDestination> secondaryDestinations(bool hostingAvailable)
{
    QList<AppDestination> destinations {AppDestination::Journal, AppDestination::Team,
                                        AppDestination::Files};
    if (hostingAvailable)
        destinations.append(AppDestination::Published);
    destinations.append(AppDestination::Usage);
    return destinations;
}

} // namespace SidebarRules

// The connections go through m_stores because the parameter has been moved from by then. Values
// without a connection here, such as cachedRoomCount() and hostingAvailable(), are read when a
// method needs them.
SidebarModel::SidebarModel(Stores stores, QObject *parent)
    : QObject(parent)
    , m_stores(std::move(stores))
{
    connect(&m_stores.router, &DashboardRouter::selectionChanged, this, &SidebarModel::changed);
    connect(&m_stores.router, &DashboardRouter::roomFocusChanged, this, &SidebarModel::changed);
    connect(&m_stores.router, &DashboardRouter::showsSelectionChanged, this,
            &SidebarModel::changed);
    connect(&m_stores.roomsNav, &RoomsNav::changed, this, &SidebarModel::changed);
    connect(&m_stores.working, &AgentWorkingRegistry::changed, this, &SidebarModel::changed);
    connect(&m_stores.roster, &WorkspaceRosterStore::agentsChanged, this, &SidebarModel::changed);
}

AppDestination SidebarModel::selection() const
{
    return m_stores.router.selection();
}

// None while the router shows no selection, although selection() still returns a destination then.
// Use this one for drawing and selection() for where the person is.
std::optional<AppDestination> SidebarModel::highlighted() const
{
    if (!m_stores.router.showsSelection())
        return std::nullopt;
    return selection();
}

bool SidebarModel::roomFocus() const
{
    return m_stores.router.roomFocus();
}

// An unchanged value emits nothing, which spares the views a rebuild.
void SidebarModel::setShowingAll(bool showingAll)
{
    if (showingAll == m_showingAll)
        return;
    m_showingAll = showingAll;
    Q_EMIT changed();
}

void SidebarModel::openRooms(const RoomSelection &selection)
{
    m_stores.router.announcePick();
    m_stores.router.select(AppDestination::Work);
    m_stores.roomsNav.setSelection(selection);
}

void SidebarModel::navigate(AppDestination destination)
{
    m_stores.router.announcePick();
    m_stores.router.navigate(destination);
}

void SidebarModel::exitFocus()
{
    m_stores.router.setRoomFocus(false);
}

void SidebarModel::requestNewRoom()
{
    openRooms(RoomSelection::allRooms());
    // The flag is set before the announcement, so whoever reacts to that finds the request already
    // in place.
    m_stores.roomsNav.createRequested = true;
    m_stores.roomsNav.announceRequest();
}

bool SidebarModel::isActive(const RoomSelection &selection) const
{
    // Comparing an empty optional with a value gives false, so no room is active while the router
    // hides its selection or another destination is highlighted.
    return highlighted() == AppDestination::Work && m_stores.roomsNav.selection() == selection;
}

QList<WorkPackageSummaryDTO> SidebarModel::recentRooms() const
{
    return SidebarRules::recentRooms(m_stores.roomsNav.rooms(), m_stores.roomsNav.recentRoomIDs());
}

// Both listItems() and listedRooms() rely on this answer: the first adds the recent section by it,
// the second removes the same rooms from the main list. They must agree, or a room would show
// twice or not at all.
bool SidebarModel::showsRecent() const
{
    return !roomFocus() && !recentRooms().isEmpty();
}

QList<WorkPackageSummaryDTO> SidebarModel::listedRooms() const
{
    return SidebarRules::listedRooms(m_stores.roomsNav.rooms(), m_stores.roomsNav.selection(),
                                     roomFocus(), recentRooms(), showsRecent());
}

SidebarRules::VisibleRooms SidebarModel::visibleRooms() const
{
    return SidebarRules::visibleRooms(listedRooms(), m_stores.roomsNav.selection(), m_showingAll);
}

std::optional<int> SidebarModel::roomsSkeletonCount() const
{
    return SidebarRules::roomsSkeletonCount(roomFocus(), m_stores.roomsNav.hasLoadedAnyWorkspace(),
                                            m_stores.roomsNav.rooms().isEmpty(),
                                            m_stores.cachedRoomCount(), m_showingAll);
}

// Maps agents to the scopes they work in. The registry is asked with the canonical id, while the
// key stays the id it listed, which workingNamesByRoom() later passes to the roster.
QHash<QString, QString> SidebarModel::workingScopes() const
{
    // Read once, so that the list of agents and their scopes are judged at the same moment.
    const QDateTime now = m_stores.now();
    QHash<QString, QString> scopes;
    for (const QString &agent : m_stores.working.workingAgentIDs(now)) {
        const std::optional<QString> scope = m_stores.working.scope(canonicalAgentID(agent), now);
        if (scope && !scope->isEmpty())
            scopes.insert(agent, *scope);
    }
    return scopes;
}

std::optional<QString> SidebarModel::parentRoom(const QString &boardId) const
{
    return m_stores.boardIndex.parentBoard(boardId);
}

QSet<QString> SidebarModel::workingRoomIDs() const
{
    return SidebarRules::workingRoomIDs(m_stores.roomsNav.rooms(), workingScopes(),
                                        [this](const QString &board) { return parentRoom(board); });
}

QHash<QString, QStringList> SidebarModel::workingNamesByRoom() const
{
    const QList<DiscussionAgent> agents = m_stores.roster.agents();
    return SidebarRules::workingNamesByRoom(
        m_stores.roomsNav.rooms(), workingScopes(),
        [this](const QString &board) { return parentRoom(board); },
        [&agents](const QString &agent) {
            // The lambda borrows the local agents list, which is fine because the rule calls it
            // before returning; it must not be stored.
            return WorkspaceRosterStore::displayName(agent, agents);
        });
}

std::optional<RoomMark> SidebarModel::markOf(const WorkPackageSummaryDTO &room) const
{
    return SidebarRules::roomMark(room, m_stores.roomsNav.rollup(room),
                                  m_stores.roomsNav.attentionAgentIDs());
}

// The caller passes in working and names so that they are computed once for a whole list instead
// of once per row.
RoomCardRowSpec SidebarModel::roomRowModel(const WorkPackageSummaryDTO &room,
                                           const QSet<QString> &working,
                                           const QHash<QString, QStringList> &names) const
{
    const QString title = room.displayTitle();
    const std::optional<RoomMark> mark = markOf(room);
    // A room with an empty id never counts as working; roomAccessibilityLabel() applies the same
    // test, so the drawn row and its spoken label agree.
    const bool isWorking = !room.id.isEmpty() && working.contains(room.id);
    RoomCardRowSpec spec;
    spec.name = title;
    spec.letters = roomMonogramLetters(title);
    spec.paletteIndex = roomPaletteIndex(room.id, SidebarRules::paletteSize);
    spec.status = SidebarRules::roomStatus(room, m_stores.roomsNav.rollup(room), mark, isWorking,
                                           names.value(room.id));
    spec.mark = mark;
    spec.working = isWorking;
    spec.dimmed = room.status == WPStatus::Abandoned;
    spec.active = isActive(RoomSelection::room(room.id));
    return spec;
}

QString SidebarModel::roomAccessibilityLabel(const WorkPackageSummaryDTO &room,
                                             const QSet<QString> &working) const
{
    return SidebarRules::roomAccessibilityLabel(room, m_stores.roomsNav.rollup(room), markOf(room),
                                                !room.id.isEmpty() && working.contains(room.id));
}

// Rows come in display order: the recent section between its label and divider, the placeholders,
// the visible rooms, then the toggle. Under room focus only room rows remain.
QList<SidebarListItem> SidebarModel::listItems() const
{
    const QSet<QString> working = workingRoomIDs();
    const QHash<QString, QStringList> names = workingNamesByRoom();
    const auto roomItem = [&](const WorkPackageSummaryDTO &room) {
        SidebarListItem item;
        item.kind = SidebarListItem::Kind::Room;
        item.room = room;
        item.row = roomRowModel(room, working, names);
        item.accessibilityLabel = roomAccessibilityLabel(room, working);
        return item;
    };
    QList<SidebarListItem> items;
    if (showsRecent()) {
        items.append({SidebarListItem::Kind::RecentLabel, {}, {}, {}, QStringLiteral("Recent"), 0});
        for (const WorkPackageSummaryDTO &room : recentRooms())
            items.append(roomItem(room));
        items.append({SidebarListItem::Kind::RecentDivider, {}, {}, {}, {}, 0});
    }
    // Placeholders need an empty room list, so they never stand beside room rows. The last field
    // carries how many to draw and is 0 for the other kinds built here.
    if (const std::optional<int> skeleton = roomsSkeletonCount())
        items.append({SidebarListItem::Kind::Skeleton, {}, {}, {}, {}, *skeleton});
    const SidebarRules::VisibleRooms visible = visibleRooms();
    for (const WorkPackageSummaryDTO &room : visible.rooms)
        items.append(roomItem(room));
    // The toggle also stays while all rooms are shown, when nothing is hidden, since it is then
    // the way back to the short list. Its count covers all rooms, including those in the recent
    // section: with 12 rooms it reads "All 12 rooms".
    if (!roomFocus() && (visible.hiddenCount >= 1 || m_showingAll)) {
        const QString text = m_showingAll
            ? QStringLiteral("Show less")
            : SidebarRules::showAllText(int(m_stores.roomsNav.rooms().size()));
        items.append({SidebarListItem::Kind::ShowAll, {}, {}, {}, text, 0});
    }
    return items;
}

QString SidebarModel::headerTitle() const
{
    return roomFocus() ? QStringLiteral("ROOM") : QStringLiteral("ROOMS");
}

// Rooms in the main list and in the recent section both count as shown; leaving out the latter
// would report a room already in view as one more that needs the person.
QList<WorkPackageSummaryDTO> SidebarModel::rollupRooms() const
{
    QSet<QString> shown;
    for (const WorkPackageSummaryDTO &room : visibleRooms().rooms)
        shown.insert(room.id);
    if (showsRecent()) {
        for (const WorkPackageSummaryDTO &room : recentRooms())
            shown.insert(room.id);
    }
    return SidebarRules::rollupRooms(
        m_stores.roomsNav.rooms(), shown,
        [this](const WorkPackageSummaryDTO &room) { return markOf(room) == RoomMark::NeedsYou; });
}

QList<AppDestination> SidebarModel::secondaryDestinations() const
{
    return SidebarRules::secondaryDestinations(m_stores.hostingAvailable());
}
