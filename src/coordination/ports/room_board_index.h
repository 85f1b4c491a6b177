#pragma once

#include "coordination/board/work_package_summary.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The index of the workspace's rooms, their sub-boards and their cards. Until the room board is
// built this default knows no room: every lookup is empty and a rebuild keeps nothing.
class RoomBoardIndex
{
public:
    virtual ~RoomBoardIndex() = default;

    // The parent room of a sub-board; none for a blank id or a room without a parent.
    virtual std::optional<QString> parentBoard(const QString &boardId) const
    {
        Q_UNUSED(boardId)
        return std::nullopt;
    }
    // The room a card lies in: its board's parent room when it has one, else its board.
    virtual std::optional<QString> roomOfCard(const QString &cardId) const
    {
        Q_UNUSED(cardId)
        return std::nullopt;
    }
    virtual std::optional<QString> titleById(const QString &roomId) const
    {
        Q_UNUSED(roomId)
        return std::nullopt;
    }
    // Whether the room list gave this room a status (the id compared exactly).
    virtual bool hasStatus(const QString &roomId) const
    {
        Q_UNUSED(roomId)
        return false;
    }
    // Whether the room list has been read once; until then nothing below is known.
    virtual bool isLoaded() const { return false; }
    // The room's status word from the room list (compared exactly).
    virtual std::optional<QString> status(const QString &roomId) const
    {
        Q_UNUSED(roomId)
        return std::nullopt;
    }
    virtual bool isArchived(const QString &roomId) const
    {
        Q_UNUSED(roomId)
        return false;
    }
    // Whether the room is closed (shipped or abandoned) or archived, or is a board of such a
    // room; false until the index has loaded and for a blank id.
    virtual bool isTerminal(const QString &roomId) const
    {
        const QString id = roomId.trimmed();
        if (!isLoaded() || id.isEmpty())
            return false;
        const auto closed = [this](const QString &room) {
            const std::optional<QString> word = status(room);
            return isArchived(room) || word == QLatin1String("shipped")
                || word == QLatin1String("abandoned");
        };
        if (closed(id))
            return true;
        const std::optional<QString> parent = parentBoard(id);
        return parent && closed(*parent);
    }
    // Whether the last read listed every room (a room missing from it is gone).
    virtual bool isListComplete() const { return false; }
    // Records the cards as the cards of that board.
    virtual void recordTasks(const QSet<QString> &cardIds, const QString &boardId)
    {
        Q_UNUSED(cardIds)
        Q_UNUSED(boardId)
    }
    // Rebuilds the room maps from the server's room list.
    virtual void rebuild(const QList<WorkPackageSummaryDTO> &rooms) { Q_UNUSED(rooms) }
};
