#pragma once

#include "coordination/board/work_package_records.h"
#include "coordination/board/work_package_summary.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

// The index of the workspace's rooms, their sub-boards and their cards, for the whole run: the
// rooms model rebuilds the room maps from every room list it receives and records the cards of
// every detail it loads; delivery, dispatch, supervision, discussion and navigation read it.
// Main thread; a lookup before the first rebuild finds nothing. Header-only, so its readers
// below the rooms (and their tests' doubles) need no rooms library.
class RoomBoardIndex
{
public:
    // The card map is emptied before a recording would take it past this many entries.
    static constexpr qsizetype cardLimit = 2000;

    virtual ~RoomBoardIndex() = default;

    // The room a sub-board belongs to; none for an empty id or a room without a parent. The id
    // is not trimmed.
    virtual std::optional<QString> parentBoard(const QString &boardId) const
    {
        if (boardId.isEmpty())
            return std::nullopt;
        const auto found = m_parentByBoard.constFind(boardId);
        return found == m_parentByBoard.cend() ? std::nullopt : std::optional(*found);
    }
    // The room a card lies in (its id trimmed): its board's parent room, else its board.
    virtual std::optional<QString> roomForTask(const QString &cardId) const
    {
        const auto found = m_parentByTask.constFind(cardId.trimmed());
        if (found == m_parentByTask.cend())
            return std::nullopt;
        return parentBoard(*found).value_or(*found);
    }
    // The sub-boards recorded for the room (compared exactly), sorted.
    virtual QStringList knownChildBoardIDs(const QString &roomId) const
    {
        QStringList children;
        for (auto it = m_parentByBoard.cbegin(); it != m_parentByBoard.cend(); ++it) {
            if (it.value() == roomId)
                children.append(it.key());
        }
        std::sort(children.begin(), children.end());
        return children;
    }
    virtual std::optional<QString> titleById(const QString &roomId) const
    {
        const auto found = m_titleById.constFind(roomId);
        return found == m_titleById.cend() ? std::nullopt : std::optional(*found);
    }
    // The room's status from the room list (the id compared exactly).
    virtual std::optional<WPStatus> status(const QString &roomId) const
    {
        const auto found = m_statusById.constFind(roomId);
        return found == m_statusById.cend() ? std::nullopt : std::optional(*found);
    }
    virtual bool isArchived(const QString &roomId) const { return m_archivedIds.contains(roomId); }
    // Whether a room list has been indexed once; until then nothing is known.
    virtual bool hasLoaded() const { return m_hasLoaded; }
    // Whether the last list was the whole list (a room missing from it is gone).
    virtual bool listComplete() const { return m_listComplete; }
    // Whether the board is closed (shipped or abandoned) or archived, or is a sub-board of such
    // a room (one level); false before the first rebuild and for an empty id.
    virtual bool isClosed(const QString &boardId) const
    {
        if (!hasLoaded() || boardId.isEmpty())
            return false;
        const auto closed = [this](const QString &room) {
            const std::optional<WPStatus> word = status(room);
            return isArchived(room) || (word && ::isClosed(*word));
        };
        if (closed(boardId))
            return true;
        const std::optional<QString> parent = parentBoard(boardId);
        return parent && closed(*parent);
    }

    // Records that the cards lie on that board (trimmed; a blank board records nothing).
    virtual void recordTasks(const QList<QString> &cardIds, const QString &boardId)
    {
        const QString board = boardId.trimmed();
        if (board.isEmpty())
            return;
        // The test counts the given ids, not how many are new.
        if (!m_parentByTask.isEmpty() && m_parentByTask.size() + cardIds.size() > cardLimit)
            m_parentByTask.clear();
        for (const QString &card : cardIds) {
            if (!card.isEmpty())
                m_parentByTask.insert(card, board);
        }
    }
    // Replaces the room maps from the server's room list; an empty list also forgets the cards.
    virtual void rebuild(const QList<WorkPackageSummaryDTO> &rooms)
    {
        m_parentByBoard.clear();
        m_statusById.clear();
        m_titleById.clear();
        m_archivedIds.clear();
        for (const WorkPackageSummaryDTO &room : rooms) {
            if (!room.id.isEmpty() && room.parentId && !room.parentId->isEmpty())
                m_parentByBoard.insert(room.id, *room.parentId);
            if (!room.id.isEmpty())
                m_statusById.insert(room.id, room.status);
            if (const QString title = room.displayTitle().trimmed(); !title.isEmpty())
                m_titleById.insert(room.id, title);
            if (!room.id.isEmpty() && room.archivedAt)
                m_archivedIds.insert(room.id);
        }
        m_hasLoaded = true;
        // The rooms list is read to its end, however many pages it takes.
        m_listComplete = true;
        if (rooms.isEmpty())
            m_parentByTask.clear();
    }

    // The card ids of a detail's links mapped to the board (trimmed): every "contains" link
    // whose target carries a task state and has an id. Empty for a blank board.
    static QHash<QString, QString> taskBoardMap(const QList<WorkPackageLinkDTO> &links,
                                                const QString &boardId)
    {
        QHash<QString, QString> map;
        const QString board = boardId.trimmed();
        if (board.isEmpty())
            return map;
        for (const WorkPackageLinkDTO &link : links) {
            if (link.edgeType == QLatin1String("contains") && link.target.task
                && !link.target.id.isEmpty())
                map.insert(link.target.id, board);
        }
        return map;
    }
    // The unarchived rooms whose parent is the room, by created_at as text (ties keep their
    // order); empty for an empty id.
    static QList<WorkPackageSummaryDTO> childBoards(const QString &roomId,
                                                    const QList<WorkPackageSummaryDTO> &rooms)
    {
        QList<WorkPackageSummaryDTO> children;
        if (roomId.isEmpty())
            return children;
        for (const WorkPackageSummaryDTO &room : rooms) {
            if (room.parentId == roomId && !room.archivedAt)
                children.append(room);
        }
        std::stable_sort(children.begin(), children.end(),
                         [](const WorkPackageSummaryDTO &a, const WorkPackageSummaryDTO &b) {
                             return a.createdAt < b.createdAt;
                         });
        return children;
    }
    // The ids of the unarchived rooms whose parent is the room, itself left out, in list order.
    static QStringList childBoardIDs(const QString &roomId,
                                     const QList<WorkPackageSummaryDTO> &rooms)
    {
        QStringList ids;
        if (roomId.isEmpty())
            return ids;
        for (const WorkPackageSummaryDTO &room : rooms) {
            if (room.parentId == roomId && !room.archivedAt && room.id != roomId)
                ids.append(room.id);
        }
        return ids;
    }

private:
    QHash<QString, QString> m_parentByBoard;
    QHash<QString, WPStatus> m_statusById;
    QHash<QString, QString> m_titleById;
    QSet<QString> m_archivedIds;
    bool m_hasLoaded = false;
    bool m_listComplete = false;
    QHash<QString, QString> m_parentByTask;
};
