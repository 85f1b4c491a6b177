#pragma once

#include "rooms/board/room_board_lanes.h"

#include <QString>

#include <optional>

// What a room's board asks of the screen that shows it (the room's interior): select a card,
// delete, move or add one, open a card's file, file a defect. The board offers only what its
// owner does (`offers`): without a move there is no "Move to", without an add no add-card
// control. The default offers nothing. Main thread.
class RoomBoardOwner
{
public:
    enum class Action { Select, Delete, Move, Add, OpenFile, FileDefect };

    RoomBoardOwner() = default;
    RoomBoardOwner(const RoomBoardOwner &) = delete;
    RoomBoardOwner &operator=(const RoomBoardOwner &) = delete;
    virtual ~RoomBoardOwner() = default;

    virtual bool offers(Action action) const
    {
        Q_UNUSED(action)
        return false;
    }
    virtual void selectTask(const QString &id, const QString &title)
    {
        Q_UNUSED(id)
        Q_UNUSED(title)
    }
    // The person confirmed the delete.
    virtual void deleteTask(const QString &id, const QString &title)
    {
        Q_UNUSED(id)
        Q_UNUSED(title)
    }
    // `agentID`: who takes a card moved into In Progress, none for any other move.
    virtual void moveTask(const QString &id, const QString &from, const QString &to,
                          const std::optional<QString> &agentID)
    {
        Q_UNUSED(id)
        Q_UNUSED(from)
        Q_UNUSED(to)
        Q_UNUSED(agentID)
    }
    virtual void addTask(const QString &title) { Q_UNUSED(title) }
    virtual void openFile(const QString &fileObjectID) { Q_UNUSED(fileObjectID) }
    virtual void fileDefect(const RoomBoardTask &card) { Q_UNUSED(card) }

    // The owner that offers nothing, for a board shown before its room's screen takes it.
    static RoomBoardOwner &none()
    {
        static RoomBoardOwner nobody;
        return nobody;
    }
};
