#pragma once

#include "rooms/room_layout_state.h"

#include <QWidget>

class QToolButton;

// The room toolbar's two pane buttons, chat then board: each shows or hides its pane, never
// both hidden, and the board's explains when the width hides it. It edits the layout it is
// given and tells each edit; the room keeps the layout when it changes.
class RoomPaneToggles final : public QWidget
{
    Q_OBJECT
public:
    explicit RoomPaneToggles(QWidget *parent = nullptr);

    void setFit(const RoomLayoutState::Fit &fit);
    void setLayoutState(const RoomLayoutState &layout);
    const RoomLayoutState &layoutState() const { return m_layout; }

    // A pane button's action on a layout: a hidden pane shows; a shown one hides only while its
    // own flag is on and another pane shows.
    static RoomLayoutState toggle(RoomLayoutState layout, RoomPane pane, bool shown);
    // What a pane's button says (help text) for a fit and layout.
    static QString helpText(RoomPane pane, const RoomLayoutState::Fit &fit,
                            const RoomLayoutState &layout);

Q_SIGNALS:
    void layoutStateChanged(const RoomLayoutState &layout);

private:
    QToolButton *button(RoomPane pane) const;
    void refresh();

    RoomLayoutState m_layout;
    RoomLayoutState::Fit m_fit;
    QToolButton *m_chat = nullptr;
    QToolButton *m_board = nullptr;
};
