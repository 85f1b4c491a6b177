/*
 * Each setter stores a changed value before it signals and stays silent for an equal one, so a
 * listener writing the same value back causes no loop.
 */
#include "ui/rooms/interior/models/room_board_filter.h"

void RoomBoardFilter::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
}

void RoomBoardFilter::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    Q_EMIT expandedChanged();
}

void RoomBoardFilter::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    Q_EMIT focusedChanged();
}
