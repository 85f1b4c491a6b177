#pragma once

#include "rooms/board/room_board_lanes.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The cards of the open room's board that just reached "done", as the board shows them, and
// what the room learned of the done lane to tell the next ones: the board that lane belongs to
// and the cards seen done there. Main thread.
class RoomRecentCompletions final : public QObject
{
    Q_OBJECT
public:
    const std::optional<QString> &scopeID() const { return m_scopeID; }
    void setScopeID(std::optional<QString> id) { m_scopeID = std::move(id); }
    // None until that board was first looked at.
    const std::optional<QSet<QString>> &seenDoneIDs() const { return m_seenDoneIDs; }
    void setSeenDoneIDs(std::optional<QSet<QString>> ids) { m_seenDoneIDs = std::move(ids); }
    const QList<RoomTaskCompletion> &recent() const { return m_recent; }
    void setRecent(QList<RoomTaskCompletion> completions);

Q_SIGNALS:
    void recentChanged();

private:
    std::optional<QString> m_scopeID;
    std::optional<QSet<QString>> m_seenDoneIDs;
    QList<RoomTaskCompletion> m_recent;
};
