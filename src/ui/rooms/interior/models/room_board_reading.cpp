/*
 * Answers questions about the open room's board by looking them up in the rooms model at the
 * moment of the call, so two calls can differ when the model changed in between. A selected child
 * board takes precedence over the room: links, columns and loaded turn to the child's detail first
 * and do not fall back to the room's while it is absent. They also compare the detail's id with
 * the wanted board's, so a detail of another board reads as not loaded. Counts come from
 * RoomTaskCounts, and the two completion checks are built on them.
 */
#include "ui/rooms/interior/models/room_board_reading.h"

#include "coordination/ports/room_board_index.h"
#include "rooms/board/room_produced_files.h"
#include "rooms/room_task_counts.h"
#include "rooms/rooms_nav.h"
#include "rooms/work_packages_view_model.h"
#include "ui/rooms/interior/models/room_summary.h"

#include <QSet>

RoomBoardReading::RoomBoardReading(const WorkPackagesViewModel &model, QString roomID)
    : m_model(model)
    , m_roomID(std::move(roomID))
{ }

bool RoomBoardReading::roomDetailLoaded() const
{
    // The selection and the detail can name different rooms. With "r2" selected and a detail whose
    // id is "r1", this is false for a reading of either room.
    return m_model.selectedID() == m_roomID && m_model.detail()
        && m_model.detail()->workPackage.id == m_roomID;
}

QList<WorkPackageLinkDTO> RoomBoardReading::links() const
{
    if (const std::optional<QString> &board = m_model.selectedBoardID()) {
        if (m_model.boardDetail() && m_model.boardDetail()->workPackage.id == *board)
            return m_model.boardDetail()->links;
        // A child board is selected but its detail is absent or another board's. The room's own
        // links are not given instead, or its cards would appear under the child's selection.
        return {};
    }
    return roomDetailLoaded() ? m_model.detail()->links : QList<WorkPackageLinkDTO>();
}

QList<RoomBoardColumn> RoomBoardReading::columns() const
{
    // Read off the shown detail itself, which keeps the index of its links.
    if (const std::optional<QString> &board = m_model.selectedBoardID()) {
        if (m_model.boardDetail() && m_model.boardDetail()->workPackage.id == *board)
            return roomBoardTasks(*m_model.boardDetail());
        return {};
    }
    return roomDetailLoaded() ? roomBoardTasks(*m_model.detail()) : QList<RoomBoardColumn>();
}

bool RoomBoardReading::loaded() const
{
    if (const std::optional<QString> &board = m_model.selectedBoardID())
        return m_model.boardDetail() && m_model.boardDetail()->workPackage.id == *board;
    return roomDetailLoaded();
}

QString RoomBoardReading::scopeID() const
{
    // The model's selection comes before m_roomID, so while the model has another room selected
    // this answers that room's id.
    if (m_model.selectedBoardID())
        return *m_model.selectedBoardID();
    if (m_model.selectedID())
        return *m_model.selectedID();
    return m_roomID;
}

QString RoomBoardReading::stepsScopeID() const
{
    // Leaves out the model's room selection, unlike scopeID, so without a child board the steps
    // stay with this reading's own room. An empty id becomes generalScope.
    const QString scope = m_model.selectedBoardID().value_or(m_roomID);
    return scope.isEmpty() ? generalScope : scope;
}

WPTaskRollup RoomBoardReading::rollup() const
{
    return RoomTaskCounts::room(m_model, m_roomID, m_roomID);
}

QList<WorkPackageLinkDTO> RoomBoardReading::allLinks() const
{
    QList<WorkPackageLinkDTO> all
        = m_model.detail() ? m_model.detail()->links : QList<WorkPackageLinkDTO>();
    // Without a child board links() would give the room's links again, so going on from here would
    // list them twice.
    if (!m_model.selectedBoardID())
        return all;
    // The room's produced files are gathered first, so the child's repeats can be told apart. If
    // the room produced f1 and the child f1 and f2, the result holds the room's f1 and the child's
    // f2.
    QSet<QString> produced;
    for (const WorkPackageLinkDTO &link : all) {
        if (link.edgeType == QLatin1String("produced"))
            produced.insert(link.target.id);
    }
    for (const WorkPackageLinkDTO &link : links()) {
        // Only "produced" links are dropped as repeats. A child's link of another kind is kept
        // even when its target is in the set.
        if (!produced.isEmpty() && link.edgeType == QLatin1String("produced")
            && produced.contains(link.target.id))
            continue;
        all.append(link);
    }
    return all;
}

bool RoomBoardReading::doneWithoutFiles() const
{
    const WPTaskRollup counts = rollup();
    // An empty board is not a finished one: without the check on the total, 0 done of 0 would pass
    // as all done.
    if (counts.total <= 0 || counts.done != counts.total)
        return false;
    // Before the room's links are read its files are not known: not "nothing produced".
    return roomDetailLoaded() && roomProducedFiles(allLinks()).isEmpty();
}

QStringList RoomBoardReading::childBoardIDs() const
{
    QStringList ids;
    for (const WorkPackageSummaryDTO &child :
         RoomBoardIndex::childBoards(m_roomID, m_model.summaries())) {
        if (child.id != m_roomID)
            ids.append(child.id);
    }
    return ids;
}

std::optional<WorkPackageSummaryDTO> RoomBoardReading::selectedBoardSummary() const
{
    const std::optional<QString> &board = m_model.selectedBoardID();
    if (!board)
        return std::nullopt;
    for (const WorkPackageSummaryDTO &child :
         RoomBoardIndex::childBoards(m_roomID, m_model.summaries())) {
        // The search covers this room's child boards only, so a selected id that is not among them
        // gives none and title() falls back to the room's title.
        if (child.id == *board)
            return child;
    }
    return std::nullopt;
}

QString RoomBoardReading::title() const
{
    if (const std::optional<WorkPackageSummaryDTO> board = selectedBoardSummary())
        return board->displayTitle();
    return roomSummary(m_model, m_roomID).title;
}

WPTaskRollup RoomBoardReading::progress() const
{
    return RoomTaskCounts::board(m_model, m_model.selectedBoardID().value_or(m_roomID), m_roomID);
}

bool RoomBoardReading::complete() const
{
    const WPTaskRollup counts = progress();
    // 3 done of 3 is complete; 2 of 3 and 0 of 0 are not.
    return counts.total > 0 && counts.done == counts.total;
}

QStringList RoomBoardReading::cardIDs() const
{
    QStringList ids;
    for (const WorkPackageLinkDTO &link : links()) {
        // A link whose target carries no task is not a card. A card linked more than once keeps
        // its first place: links to t1, t2, t1 give t1, t2.
        if (link.target.task && !ids.contains(link.target.id))
            ids.append(link.target.id);
    }
    return ids;
}
