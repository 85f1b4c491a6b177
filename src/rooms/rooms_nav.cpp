#include "rooms/rooms_nav.h"

#include "foundation/agent_id.h"

bool roomHasAttentionAgent(const WPTaskRollup &rollup, const QSet<QString> &attention)
{
    if (attention.isEmpty())
        return false;
    for (const QString &agent : rollup.agentIDs) {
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

RoomsNav::RoomsNav(QObject *parent)
    : QObject(parent)
{ }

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
    if (selection.isRoom() && !selection.id.isEmpty()) {
        m_recentRoomIDs.removeAll(selection.id);
        m_recentRoomIDs.prepend(selection.id);
        while (m_recentRoomIDs.size() > recentLimit)
            m_recentRoomIDs.removeLast();
    }
    Q_EMIT changed();
}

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
    if (m_rollups.value(roomId) == rollup && m_rollups.contains(roomId))
        return;
    m_rollups.insert(roomId, rollup);
    Q_EMIT changed();
}

void RoomsNav::raiseFeedEpoch()
{
    ++m_feedEpoch;
    Q_EMIT feedEpochChanged();
}
