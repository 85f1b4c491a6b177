/*
 * Holds the Rooms area's navigation state, keeps the selection and the recent rooms in the user
 * defaults, and supplies the helpers that filter rooms and add up roll-ups. Setters compare first
 * and signal only a real change, so repeated updates cost listeners nothing. A workspace switch
 * runs through enterWorkspace, which empties the old state, loads the recent rooms, restores the
 * selection and then fetches the list. A generation counter ties that fetch to its workspace, so a
 * late reply is dropped.
 */
#include "rooms/rooms_nav.h"

#include "foundation/agent_id.h"
#include "foundation/user_defaults.h"
#include "rooms/work_packages_service.h"

#include <QPointer>

#include <algorithm>

namespace {

// Only a list of texts reads (the settings file gives a list of one back as a text); anything
// else is an empty list until the next write.
QStringList storedRecentRooms(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::QStringList:
        return stored.toStringList();
    case QMetaType::QString:
        return stored.toString().isEmpty() ? QStringList() : QStringList {stored.toString()};
    case QMetaType::QVariantList: {
        const QVariantList items = stored.toList();
        // toStringList would turn numbers into texts, so the types are checked first and a mixed
        // list is refused whole.
        const bool texts = std::all_of(items.cbegin(), items.cend(), [](const QVariant &item) {
            return item.typeId() == QMetaType::QString;
        });
        return texts ? stored.toStringList() : QStringList();
    }
    default:
        return {};
    }
}

} // namespace

QString RoomSelection::storedForm() const
{
    switch (kind) {
    case Kind::AllRooms:
        return QStringLiteral("all");
    case Kind::Lobby:
        return QStringLiteral("lobby");
    case Kind::Room:
        break;
    }
    return QStringLiteral("room:") + id;
}

std::optional<RoomSelection> RoomSelection::fromStored(const QString &stored)
{
    static const QString roomPrefix = QStringLiteral("room:");
    if (stored == QStringLiteral("all"))
        return allRooms();
    if (stored == QStringLiteral("lobby"))
        return lobby();
    // Only the leading prefix is cut, so an id may contain a colon itself: "room:a:b" gives the id
    // "a:b".
    if (stored.startsWith(roomPrefix) && stored.size() > roomPrefix.size())
        return room(stored.mid(roomPrefix.size()));
    return std::nullopt;
}

bool roomHasAttentionAgent(const WPTaskRollup &rollup, const QSet<QString> &attention)
{
    if (attention.isEmpty())
        return false;
    for (const QString &agent : rollup.agentIDs) {
        // Only the board's ids are made canonical here; the attention set must already hold
        // canonical ones to match.
        if (attention.contains(canonicalAgentID(agent)))
            return true;
    }
    return false;
}

QList<WorkPackageSummaryDTO> liveRooms(const QList<WorkPackageSummaryDTO> &rooms)
{
    QList<WorkPackageSummaryDTO> live;
    std::copy_if(
        rooms.cbegin(), rooms.cend(), std::back_inserter(live),
        [](const WorkPackageSummaryDTO &room) { return !room.archivedAt && !room.parentId; });
    return live;
}

RoomSelection effectiveRoomSelection(const RoomSelection &selection,
                                     const QList<WorkPackageSummaryDTO> &liveRooms, bool listLoaded)
{
    // Before the list has loaded, an empty list says nothing about the room, and falling back then
    // would lose a restored selection.
    if (!listLoaded || !selection.isRoom())
        return selection;
    const bool live
        = std::any_of(liveRooms.cbegin(), liveRooms.cend(),
                      [&](const WorkPackageSummaryDTO &room) { return room.id == selection.id; });
    return live ? selection : RoomSelection::allRooms();
}

WPTaskRollup combinedRollup(const WPTaskRollup &first, const QList<WPTaskRollup> &others)
{
    WPTaskRollup combined = first;
    QStringList agents = first.agentIDs;
    for (const WPTaskRollup &other : others) {
        combined.total += other.total;
        combined.done += other.done;
        combined.active += other.active;
        combined.blocked += other.blocked;
        combined.failed += other.failed;
        combined.unassigned += other.unassigned;
        // Statuses are added key by key; one the first roll-up lacks starts at zero.
        for (auto it = other.byStatus.cbegin(); it != other.byStatus.cend(); ++it)
            combined.byStatus[it.key()] += it.value();
        agents += other.agentIDs;
    }
    // std::unique removes only neighbouring duplicates, so the ids are sorted first: b, a and a
    // become a, b.
    std::sort(agents.begin(), agents.end());
    agents.erase(std::unique(agents.begin(), agents.end()), agents.end());
    combined.agentIDs = agents;
    return combined;
}

RoomsNav::RoomsNav(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{ }

void RoomsNav::setWorkspace(const std::optional<QString> &workspaceID)
{
    // Setting the same workspace again leaves the generation alone, so a fetch under way for it
    // still counts.
    if (workspaceID != m_workspaceID)
        ++m_workspaceGeneration;
    m_workspaceID = workspaceID;
    QStringList recent;
    if (workspaceID) {
        const QVariant stored = m_defaults.value(recentKeyPrefix + *workspaceID);
        recent = storedRecentRooms(m_defaults.value(recentKeyPrefix + *workspaceID));
    }
    // The list runs from newest to oldest, so trimming the end drops the oldest rooms.
    while (recent.size() > recentLimit)
        recent.removeLast();
    if (recent == m_recentRoomIDs)
        return;
    m_recentRoomIDs = std::move(recent);
    Q_EMIT changed();
}

void RoomsNav::restoreSelection()
{
    if (!m_defaults.contains(selectionKey))
        return;
    const std::optional<RoomSelection> stored
        = RoomSelection::fromStored(m_defaults.stringValue(selectionKey));
    if (!stored || *stored == m_selection)
        return;
    // This also moves a restored room to the front of the recent ids, which works only once
    // setWorkspace has run: without a workspace nothing is recorded.
    setSelection(*stored);
}

QCoro::Task<> RoomsNav::loadRoomsIfNeeded(APIClient *api, std::optional<QString> workspaceID)
{
    if (!api || !workspaceID || !m_rooms.isEmpty())
        co_return;
    // The navigation may be destroyed while the request is out, so it is checked before any member
    // is touched after the wait.
    QPointer<RoomsNav> self(this);
    // The id alone would miss a switch away and back: from A to B to A the id matches again, but
    // the generation is two higher.
    const quint64 generation = m_workspaceGeneration;
    const std::optional<QString> askedFor = m_workspaceID;
    APIWorkPackagesService service(*api, *workspaceID);
    const APIResult<QList<WorkPackageSummaryDTO>> listed = co_await service.list();
    if (!self || !listed)
        co_return;
    // A list asked for before a workspace switch belongs to the workspace left.
    if (generation != m_workspaceGeneration || askedFor != m_workspaceID)
        co_return;
    setHasLoadedAnyWorkspace(true);
    // The rooms model may have filled the rooms during the wait; its list is then kept.
    if (m_rooms.isEmpty())
        setRooms(liveRooms(listed.value()));
}

QCoro::Task<> RoomsNav::enterWorkspace(APIClient *api, std::optional<QString> workspaceID)
{
    // The rooms must be emptied before the fetch below, which does nothing while there are any.
    setRooms({});
    setRollups({});
    setAttentionAgentIDs({});
    archiveRequested.reset();
    clearRequested.reset();
    createRequested = false;
    // When a room was selected, this writes "all" over the kept selection, so restoreSelection
    // cannot bring back a room of the workspace left. At launch all rooms is already selected,
    // nothing is written, and the kept room survives to be restored.
    setSelection(RoomSelection::allRooms());
    setWorkspace(workspaceID);
    restoreSelection();
    co_await loadRoomsIfNeeded(api, std::move(workspaceID));
}

void RoomsNav::setRooms(QList<WorkPackageSummaryDTO> rooms)
{
    if (rooms == m_rooms)
        return;
    m_rooms = std::move(rooms);
    Q_EMIT changed();
}

void RoomsNav::setHasLoadedAnyWorkspace(bool loaded)
{
    if (loaded == m_hasLoadedAnyWorkspace)
        return;
    m_hasLoadedAnyWorkspace = loaded;
    Q_EMIT changed();
}

void RoomsNav::setSelection(const RoomSelection &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_defaults.setValue(selectionKey, selection.storedForm());
    // Recorded before the signal, so listeners see the new selection and the new order together;
    // recordRecent sends no signal itself.
    if (selection.isRoom())
        recordRecent(selection.id);
    Q_EMIT changed();
}

void RoomsNav::recordRecent(const QString &roomId)
{
    if (!m_workspaceID)
        return;
    // The room goes first and its earlier place is skipped, so opening c in a, b, c gives c, a, b.
    // A ninth room pushes out the last.
    QStringList recent {roomId};
    for (const QString &id : std::as_const(m_recentRoomIDs)) {
        if (id != roomId)
            recent << id;
    }
    while (recent.size() > recentLimit)
        recent.removeLast();
    m_recentRoomIDs = recent;
    m_defaults.setValue(recentKeyPrefix + *m_workspaceID, recent);
}

// Changes the list in memory only; the kept one is written by recordRecent.
void RoomsNav::setRecentRoomIDs(QStringList ids)
{
    while (ids.size() > recentLimit)
        ids.removeLast();
    if (ids == m_recentRoomIDs)
        return;
    m_recentRoomIDs = std::move(ids);
    Q_EMIT changed();
}

void RoomsNav::setAttentionAgentIDs(QSet<QString> ids)
{
    if (ids == m_attentionAgentIDs)
        return;
    m_attentionAgentIDs = std::move(ids);
    Q_EMIT changed();
}

WPTaskRollup RoomsNav::rollup(const WorkPackageSummaryDTO &room) const
{
    if (const auto found = m_rollups.constFind(room.id); found != m_rollups.cend())
        return *found;
    return room.tasks.value_or(WPTaskRollup {});
}

void RoomsNav::recordRollup(const QString &roomId, const WPTaskRollup &rollup)
{
    // value gives an empty roll-up for an unknown room, so contains is needed too: a first empty
    // roll-up must be stored, as it then overrides the counts the room carries.
    if (m_rollups.value(roomId) == rollup && m_rollups.contains(roomId))
        return;
    m_rollups.insert(roomId, rollup);
    Q_EMIT changed();
}

void RoomsNav::setRollups(QHash<QString, WPTaskRollup> rollups)
{
    if (rollups == m_rollups)
        return;
    m_rollups = std::move(rollups);
    Q_EMIT changed();
}

void RoomsNav::raiseFeedEpoch()
{
    // Listeners of changed are not told; the epoch has its own signal, sent at every call.
    ++m_feedEpoch;
    Q_EMIT feedEpochChanged();
}
