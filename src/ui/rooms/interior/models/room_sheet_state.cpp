/*
 * Keeps four independent requests for a sheet and works out the one to show on demand, so no
 * "current sheet" has to be kept in step with them. Setters that feed it ignore a value equal to
 * the stored one and signal after storing, so a listener can call activeSheet() from the signal.
 */
#include "ui/rooms/interior/models/room_sheet_state.h"

QString TeamChangeRequest::identity() const
{
    return teamID.value_or(QStringLiteral("__unbind"));
}

QString BoardSheet::id() const
{
    switch (kind) {
    case Kind::FileDefect:
        return QStringLiteral("defect-") + card.taskObjectId();
    case Kind::ChangeTeam:
        return QStringLiteral("changeTeam-") + request.identity();
    case Kind::TeamPrompt:
        return QStringLiteral("team");
    case Kind::ClearBoard:
        return QStringLiteral("clear");
    }
    return {};
}

void RoomSheetState::setShowTeamPrompt(bool show)
{
    if (m_showTeamPrompt == show)
        return;
    m_showTeamPrompt = show;
    Q_EMIT activeSheetChanged();
}

// Emits nothing: the prompted room plays no part in activeSheet(), and dismissSheet() leaves it as
// it is.
void RoomSheetState::setPromptedRoomID(std::optional<QString> id)
{
    m_promptedRoomID = std::move(id);
}

void RoomSheetState::setClearingBoard(bool clearing)
{
    if (m_clearingBoard == clearing)
        return;
    m_clearingBoard = clearing;
    Q_EMIT clearingBoardChanged();
    Q_EMIT activeSheetChanged();
}

void RoomSheetState::setFilingDefect(std::optional<RoomBoardTask> card)
{
    if (m_filingDefect == card)
        return;
    m_filingDefect = std::move(card);
    Q_EMIT activeSheetChanged();
}

void RoomSheetState::setPendingTeamChange(std::optional<TeamChangeRequest> request)
{
    if (m_pendingTeamChange == request)
        return;
    m_pendingTeamChange = std::move(request);
    Q_EMIT activeSheetChanged();
}

// A lower request waits rather than being lost: with a defect filing and the clear-board flag both
// set this gives ClearBoard, and FileDefect once setClearingBoard(false) has run.
std::optional<BoardSheet> RoomSheetState::activeSheet() const
{
    if (m_showTeamPrompt)
        return BoardSheet {BoardSheet::Kind::TeamPrompt, {}, {}};
    if (m_clearingBoard)
        return BoardSheet {BoardSheet::Kind::ClearBoard, {}, {}};
    if (m_filingDefect)
        return BoardSheet {BoardSheet::Kind::FileDefect, *m_filingDefect, {}};
    if (m_pendingTeamChange)
        return BoardSheet {BoardSheet::Kind::ChangeTeam, {}, *m_pendingTeamChange};
    return std::nullopt;
}

void RoomSheetState::dismissSheet()
{
    // Both flags must be read before the resets, or neither signal would go out. The signals
    // follow the last reset, so a listener to either finds no active sheet.
    const bool any = m_showTeamPrompt || m_clearingBoard || m_filingDefect || m_pendingTeamChange;
    const bool clearing = m_clearingBoard;
    m_showTeamPrompt = false;
    m_clearingBoard = false;
    m_filingDefect.reset();
    m_pendingTeamChange.reset();
    if (clearing)
        Q_EMIT clearingBoardChanged();
    if (any)
        Q_EMIT activeSheetChanged();
}
