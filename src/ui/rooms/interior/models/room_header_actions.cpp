/*
 * Carries out the header's entries: the room's id goes to the clipboard and the error is cleared
 * on the model directly, while archive and clear only leave the room's id on the navigation and
 * announce it.
 */
#include "ui/rooms/interior/models/room_header_actions.h"

#include "rooms/rooms_nav.h"
#include "rooms/work_packages_view_model.h"
#include "ui/rooms/interior/models/room_summary.h"

#include <QClipboard>
#include <QGuiApplication>

RoomHeaderActions::RoomHeaderActions(WorkPackagesViewModel &model, RoomsNav &nav, QString roomID)
    : m_model(model)
    , m_nav(nav)
    , m_roomID(std::move(roomID))
{ }

void RoomHeaderActions::copyRoomID()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_roomID);
    }
}

void RoomHeaderActions::requestArchive()
{
    if (const std::optional<WorkPackageSummaryDTO> summary
        = roomSummary(m_model, m_roomID).summary) {
        // The id is stored before the announcement, so whoever answers it finds the request in
        // place.
        m_nav.archiveRequested = summary->id;
        m_nav.announceRequest();
    }
}

void RoomHeaderActions::requestClearConversation()
{
    if (const std::optional<WorkPackageSummaryDTO> summary
        = roomSummary(m_model, m_roomID).summary) {
        m_nav.clearRequested = summary->id;
        m_nav.announceRequest();
    }
}

void RoomHeaderActions::dismissError()
{
    m_model.setError(std::nullopt);
}
