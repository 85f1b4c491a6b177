#pragma once

#include "rooms/room_layout_state.h"

#include <QObject>
#include <QString>

class UserDefaults;

// How the open room lays out its conversation and board: the layout kept for the room in the
// defaults (read when the room appears, kept as the person changes it), and whether the room is
// focused, which narrows a lone conversation to the focused width. Main thread.
class RoomPaneLayout final : public QObject
{
    Q_OBJECT
public:
    RoomPaneLayout(UserDefaults &defaults, QString roomID, bool focused);

    const RoomLayoutState &state() const { return m_state; }
    // A new layout is kept at once.
    void setState(const RoomLayoutState &layout);
    // Reads the room's kept layout.
    void load();
    // Keeps the layout for the room.
    void commit();
    bool focused() const { return m_focused; }
    void setFocused(bool focused);

Q_SIGNALS:
    void changed();
    void focusedChanged();

private:
    UserDefaults &m_defaults;
    QString m_roomID;
    RoomLayoutState m_state;
    bool m_focused = false;
};
