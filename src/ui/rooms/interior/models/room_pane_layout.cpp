/*
 * Holds one room's layout and focus, writing a changed layout to the defaults before signalling
 * it; focus is not stored.
 */
#include "ui/rooms/interior/models/room_pane_layout.h"

RoomPaneLayout::RoomPaneLayout(UserDefaults &defaults, QString roomID, bool focused)
    : m_defaults(defaults)
    , m_roomID(std::move(roomID))
    , m_focused(focused)
{ }

void RoomPaneLayout::setState(const RoomLayoutState &layout)
{
    if (m_state == layout)
        return;
    m_state = layout;
    commit();
    Q_EMIT changed();
}

void RoomPaneLayout::load()
{
    // Replaces the state without writing it back, and signals even when the layout read is the
    // same.
    m_state = RoomLayoutState::load(m_roomID, m_defaults);
    Q_EMIT changed();
}

void RoomPaneLayout::commit()
{
    m_state.store(m_roomID, m_defaults);
}

void RoomPaneLayout::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    Q_EMIT focusedChanged();
}
