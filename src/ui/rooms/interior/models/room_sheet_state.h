#pragma once

#include "rooms/board/room_board_lanes.h"

#include <QObject>
#include <QString>

#include <optional>

// A request to change the open room's team; without a team id, to remove it.
struct TeamChangeRequest
{
    std::optional<QString> teamID;

    // The team id, or "__unbind".
    QString identity() const;
    bool operator==(const TeamChangeRequest &) const = default;
};

// The one sheet the open room shows.
struct BoardSheet
{
    enum class Kind { FileDefect, ChangeTeam, TeamPrompt, ClearBoard };
    Kind kind = Kind::TeamPrompt;
    RoomBoardTask card; // fileDefect
    TeamChangeRequest request; // changeTeam

    // "defect-<card>", "changeTeam-<request>", "team" or "clear".
    QString id() const;
    bool operator==(const BoardSheet &) const = default;
};

// What asks the open room for a sheet: the team prompt (and the room it was last asked for), the
// clear-board confirmation, a card's defect filing and a team change. Several may be set at once;
// the room shows one of them, in that order. Main thread.
class RoomSheetState final : public QObject
{
    Q_OBJECT
public:
    bool showTeamPrompt() const { return m_showTeamPrompt; }
    void setShowTeamPrompt(bool show);
    // The room the team prompt was last put up for, so it asks each room once.
    const std::optional<QString> &promptedRoomID() const { return m_promptedRoomID; }
    void setPromptedRoomID(std::optional<QString> id);
    bool clearingBoard() const { return m_clearingBoard; }
    void setClearingBoard(bool clearing);
    const std::optional<RoomBoardTask> &filingDefect() const { return m_filingDefect; }
    void setFilingDefect(std::optional<RoomBoardTask> card);
    const std::optional<TeamChangeRequest> &pendingTeamChange() const
    {
        return m_pendingTeamChange;
    }
    void setPendingTeamChange(std::optional<TeamChangeRequest> request);

    // The sheet: the first of team prompt, clear board, defect filing, team change that is set.
    std::optional<BoardSheet> activeSheet() const;
    // The sheet went: every field that opens one is cleared.
    void dismissSheet();

Q_SIGNALS:
    void clearingBoardChanged();
    void activeSheetChanged();

private:
    bool m_showTeamPrompt = false;
    std::optional<QString> m_promptedRoomID;
    bool m_clearingBoard = false;
    std::optional<RoomBoardTask> m_filingDefect;
    std::optional<TeamChangeRequest> m_pendingTeamChange;
};
