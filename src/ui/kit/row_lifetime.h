#pragma once

#include <QObject>
#include <QPoint>
#include <Qt>

class QAction;
class QDrag;
class QMenu;
class QWidget;

// The rows a view rebuilds on a refresh (a lane's cards, the feed's messages, a list's entries)
// may be in use when a refresh drops them: a drag started from a row runs a nested event loop
// (`QDrag::exec`), so does a menu's `exec`, a popup menu outlives the event that opened it, and an
// editor's key press may be what made the refresh. `deleteLater` alone does not cover the nested
// loops: Qt deletes the row inside the next turn of whichever loop runs, with the drag or the menu
// still on the stack. So every such use holds its row while it runs, and a view drops rows only
// through `retire`: the row leaves sight and its layout at once, and is deleted from the event
// loop once nothing in it is in use any more (right away when nothing is).
namespace RowLifetime {

// Holds `used` (a row, or a widget inside one) in use for as long as it lives.
class Use final
{
public:
    explicit Use(QWidget *used);
    ~Use();
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

private:
    QWidget *m_used;
    QObject m_guard; // drops `m_used` when it goes first
};

// The drag's `exec`, with its source (the widget it was made with) held until it returns.
Qt::DropAction runDrag(QDrag &drag, Qt::DropActions actions);
// The menu's `exec` at `at`, with `row` held until it returns.
QAction *runMenu(QMenu &menu, const QPoint &at, QWidget *row);
// Holds `row` each time `menu` shows, until it hides: for a menu a button pops up.
void holdWhileShown(QMenu *menu, QWidget *row);
// Pops `menu` up at `at`, with `row` held until it hides.
void popupMenu(QMenu *menu, const QPoint &at, QWidget *row);

// Drops a row: out of its parent's layout and hidden at once (a focus inside it is cleared, not
// passed on to a neighbour), deleted from the event loop once nothing in it is in use. A null or
// already retired row is left as it is.
void retire(QWidget *row);
// Whether `widget`, or a widget inside it, is in use.
bool inUse(const QWidget *widget);
// Whether `widget` was retired (and waits for its uses to end, or for the event loop).
bool isRetired(const QWidget *widget);

} // namespace RowLifetime
