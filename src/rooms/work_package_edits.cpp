// The rooms model's edits: purging sub-boards, clearing, cards added and deleted, archiving and
// the brief's name and subtitle. Each holds `busy` while it runs.
#include "rooms/work_packages_view_model.h"

#include "coordination/ports/room_board_index.h"
#include "discussion/transcript_cache.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/ports/child_board_purge_confirming.h"
#include "rooms/rooms_nav.h"

#include <QPointer>

namespace {

// The result points into the list passed in, so it holds only until that list changes; null when
// no room has the id. Callers finish with it before they suspend.
const WorkPackageSummaryDTO *summaryWithId(const QList<WorkPackageSummaryDTO> &rooms,
                                           const QString &id)
{
    const auto found
        = std::find_if(rooms.cbegin(), rooms.cend(),
                       [&id](const WorkPackageSummaryDTO &room) { return room.id == id; });
    return found == rooms.cend() ? nullptr : &*found;
}

} // namespace

// The shared ending of addTask and deleteTask: the open board is read again first, then the rooms
// list. The caller has set busy and leaves it to this method to clear it after a success.
QCoro::Task<> WorkPackagesViewModel::rereadAfterCardChange()
{
    // The model can be destroyed while a call is awaited. The pointer then reads null, and no
    // member may be touched, so every await followed by member access has this check.
    QPointer<WorkPackagesViewModel> self(this);
    QCoro::Task<> refreshing = refreshCurrentBoard();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    QCoro::Task<> loading = load();
    co_await std::move(loading);
    if (self)
        setBusy(false);
}

// Collects a room's child boards, asks whether to delete them, deletes them one by one and loads
// the list again. An empty id, a room already asked about or one without child boards ends it
// before anything is shown. Busy is set only after a yes, so it is not held while the question is
// open.
QCoro::Task<> WorkPackagesViewModel::purgeChildBoards(QString roomId)
{
    if (roomId.isEmpty() || m_purgedRooms.contains(roomId))
        co_return;
    const QStringList ids = RoomBoardIndex::childBoardIDs(roomId, m_summaries);
    if (ids.isEmpty())
        co_return;
    // Asked once per run, whatever the answer.
    m_purgedRooms.insert(roomId);
    QList<ChildBoardPurgeConfirming::Board> boards;
    for (const QString &id : ids) {
        const WorkPackageSummaryDTO *board = summaryWithId(m_summaries, id);
        boards.append({id, board ? board->displayTitle() : id,
                       board && board->tasks ? board->tasks->total : 0});
    }
    const WorkPackageSummaryDTO *room = summaryWithId(m_summaries, roomId);
    const QString roomTitle = room ? room->displayTitle() : roomId;
    QPointer<WorkPackagesViewModel> self(this);
    QCoro::Task<bool> asking = m_shared.purgeConfirmation.current().confirmPurge(roomTitle, boards);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    setBusy(true);
    for (const QString &id : ids) {
        QCoro::Task<APIResult<WorkPackageDeleteResultDTO>> deleting = m_service->deleteRoom(id);
        const APIResult<WorkPackageDeleteResultDTO> deleted = co_await std::move(deleting);
        if (!self)
            co_return;
        // A failure is recorded and the loop goes on: if the second of three boards fails, the
        // third is still tried.
        if (!deleted)
            setError(errorText(deleted.error()));
    }
    if (m_selectedBoardID && ids.contains(*m_selectedBoardID))
        dropBoardSelection();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
    if (self)
        setBusy(false);
}

QCoro::Task<> WorkPackagesViewModel::clear(QString id, bool board)
{
    if (id.isEmpty())
        co_return;
    QPointer<WorkPackagesViewModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<WorkPackageClearResultDTO>> clearing
        = m_service->clear(id, board ? WorkPackageClearScope::Board : WorkPackageClearScope::Room);
    const APIResult<WorkPackageClearResultDTO> cleared = co_await std::move(clearing);
    if (!self)
        co_return;
    if (!cleared) {
        // NotFound is taken to mean that the server lacks the action, so it gets its own wording.
        setError(cleared.error().kind() == APIError::Kind::NotFound ? QStringLiteral(
                     "Couldn't clear this \u2014 the live API does not have that action yet.")
                                                                    : errorText(cleared.error()));
        setBusy(false);
        co_return;
    }
    setError(std::nullopt);
    QStringList scopes {id};
    // Clearing a room touches its child boards' transcripts too: room "r" with boards "b1" and
    // "b2" gives the scopes r, b1, b2. A board stands alone.
    if (!board) {
        for (const WorkPackageSummaryDTO &child : RoomBoardIndex::childBoards(id, m_summaries))
            scopes.append(child.id);
    }
    // The cached transcripts go before the epoch is raised, so whatever reacts to the new epoch
    // finds them already invalidated.
    m_shared.transcripts.invalidateObjects(m_workspaceId, scopes);
    m_shared.nav.raiseFeedEpoch();
    QCoro::Task<> loading = load();
    co_await std::move(loading);
    if (!self)
        co_return;
    // A cleared board leaves the selection alone and only reopens it, the board if one is
    // selected, else the room. A cleared room drops the board selection first and then selects the
    // room again.
    if (board) {
        if (m_selectedBoardID) {
            QCoro::Task<> opening = openBoard(m_selectedBoardID);
            co_await std::move(opening);
        } else if (m_selectedID) {
            QCoro::Task<> selecting = select(*m_selectedID);
            co_await std::move(selecting);
        }
    } else {
        dropBoardSelection();
        if (m_selectedID) {
            QCoro::Task<> selecting = select(*m_selectedID);
            co_await std::move(selecting);
        }
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> WorkPackagesViewModel::addTask(QString title, QString summary,
                                             std::optional<QString> dueDate)
{
    // An open board takes the card ahead of its room. With neither selected, or a blank title,
    // nothing is sent.
    const std::optional<QString> target = m_selectedBoardID ? m_selectedBoardID : m_selectedID;
    const QString cardTitle = title.trimmed();
    if (!target || cardTitle.isEmpty())
        co_return;
    // A blank summary falls back to the trimmed title: "  Fix  " without a summary sends "Fix" for
    // both.
    QString cardSummary = summary.trimmed();
    if (cardSummary.isEmpty())
        cardSummary = cardTitle;
    QPointer<WorkPackagesViewModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<void>> adding
        = m_service->addTask(*target, cardTitle, cardSummary, dueDate);
    const APIResult<void> added = co_await std::move(adding);
    if (!self)
        co_return;
    if (!added) {
        setError(errorText(added.error()));
        setBusy(false);
        co_return;
    }
    setError(std::nullopt);
    QCoro::Task<> rereading = rereadAfterCardChange();
    co_await std::move(rereading);
}

// True means that the deletion call succeeded, however the rereading after it goes. False covers
// no selection, a failed call and a model destroyed meanwhile.
QCoro::Task<bool> WorkPackagesViewModel::deleteTask(QString cardId)
{
    if (!m_selectedBoardID && !m_selectedID)
        co_return false;
    QPointer<WorkPackagesViewModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<void>> deleting = m_service->deleteObject(cardId);
    const APIResult<void> deleted = co_await std::move(deleting);
    if (!self)
        co_return false;
    if (!deleted) {
        setError(errorText(deleted.error()));
        setBusy(false);
        co_return false;
    }
    setError(std::nullopt);
    // The card's links leave the shown detail before the rereading, so the card need not wait for
    // it to disappear. A list that got no shorter held no such link, and nothing is stored.
    if (const std::optional<WorkPackageDetailDTO> shown = shownDetail()) {
        WorkPackageDetailDTO kept = *shown;
        kept.links = linksRemovingTarget(shown->links, cardId);
        if (kept.links.size() < shown->links.size())
            storeShownDetail(kept);
    }
    QCoro::Task<> rereading = rereadAfterCardChange();
    co_await std::move(rereading);
    co_return true;
}

QCoro::Task<> WorkPackagesViewModel::archive(QString roomId)
{
    if (roomId.isEmpty())
        co_return;
    QPointer<WorkPackagesViewModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<void>> archiving = m_service->setArchived({roomId}, true);
    const APIResult<void> archived = co_await std::move(archiving);
    if (!self)
        co_return;
    if (!archived) {
        setError(errorText(archived.error()));
        setBusy(false);
        co_return;
    }
    setError(std::nullopt);
    QCoro::Task<> loading = load();
    co_await std::move(loading);
    if (!self)
        co_return;
    // Compared only after the awaits, as the selection may have moved to another room by then.
    if (m_selectedID == roomId) {
        setSelectedID(std::nullopt);
        setDetail(std::nullopt);
    }
    dropBoardSelection();
    setBusy(false);
}

QCoro::Task<> WorkPackagesViewModel::rename(QString roomId, QString name)
{
    const QString trimmed = name.trimmed();
    if (roomId.isEmpty() || trimmed.isEmpty())
        co_return;
    QCoro::Task<> updating = updateBrief(roomId, trimmed, std::nullopt);
    co_await std::move(updating);
}

// Unlike in rename, a blank text is passed on: it is a present value, so it replaces the old
// subtitle instead of keeping it.
QCoro::Task<> WorkPackagesViewModel::setSubtitle(QString roomId, QString subtitle)
{
    if (roomId.isEmpty())
        co_return;
    QCoro::Task<> updating = updateBrief(roomId, std::nullopt, subtitle);
    co_await std::move(updating);
}

// An absent argument means that the member stays. The update sends all four members of the brief,
// so the current ones are read first; without that, a new subtitle would send the name, summary
// and band as null. Renaming to "Atlas" a room with subtitle "Beta" sends "Atlas" and "Beta".
QCoro::Task<> WorkPackagesViewModel::updateBrief(QString roomId, std::optional<QString> name,
                                                 std::optional<QString> subtitle)
{
    QPointer<WorkPackagesViewModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<WorkPackageDetailDTO>> reading = m_service->detail(roomId);
    const APIResult<WorkPackageDetailDTO> current = co_await std::move(reading);
    if (!self)
        co_return;
    if (!current) {
        setError(errorText(current.error()));
        setBusy(false);
        co_return;
    }
    // The other members of the brief go back as they are.
    const WorkPackageContent brief = WorkPackageContent::fromObject(current.value().workPackage);
    WorkPackageBrief update {name ? name : brief.name, subtitle ? subtitle : brief.subtitle,
                             brief.summary, brief.band};
    QCoro::Task<APIResult<WorkPackageDetailDTO>> updating = m_service->update(roomId, update);
    const APIResult<WorkPackageDetailDTO> updated = co_await std::move(updating);
    if (!self)
        co_return;
    if (!updated) {
        setError(errorText(updated.error()));
        setBusy(false);
        co_return;
    }
    // Another room may have been selected during the two calls, and its detail must not be
    // replaced by this one.
    if (m_selectedID == roomId)
        storeDetail(updated.value(), false);
    setError(std::nullopt);
    QCoro::Task<> loading = load();
    co_await std::move(loading);
    if (self)
        setBusy(false);
}
