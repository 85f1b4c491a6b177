/*
 * Arranges cells in a grid whose column count follows the width, and reports the height that
 * results. Measuring and placing share one pass, arrange, so heightForWidth and setGeometry cannot
 * disagree about rows. The layout owns its items, and hidden ones take no cell.
 */
#include "ui/rooms/lobby/room_grid_layout.h"

#include <QWidget>

#include <algorithm>

RoomGridLayout::Columns RoomGridLayout::columnsFor(int width)
{
    // Adding one spacing to the width pays for the gap the last column lacks. A width of 532 gives
    // 544 / 272 = 2 columns of 260, while 531 gives one, capped at 420. The lower bounds keep a
    // zero width from dividing by zero or yielding an empty column.
    const int count = std::max(1, (width + spacing) / (minimumColumn + spacing));
    const int shared = (width - spacing * (count - 1)) / count;
    return {count, std::clamp(shared, 1, maximumColumn)};
}

RoomGridLayout::RoomGridLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

RoomGridLayout::~RoomGridLayout()
{
    // Deletes the layout items only; the widgets belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void RoomGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *RoomGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *RoomGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int RoomGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// The height follows the width given (heightForWidth); a single column's would make every
// wider grid scroll.
QSize RoomGridLayout::sizeHint() const
{
    return {minimumColumn, minimumRow};
}

QSize RoomGridLayout::minimumSize() const
{
    return {minimumColumn, minimumRow};
}

void RoomGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int RoomGridLayout::arrange(const QRect &rect, bool apply) const
{
    QList<QLayoutItem *> shown;
    // Empty items, such as hidden widgets, are dropped first, so the cells after them close up.
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    const Columns columns = columnsFor(rect.width());
    int y = rect.y();
    for (qsizetype start = 0; start < shown.size(); start += columns.count) {
        const qsizetype end = std::min<qsizetype>(start + columns.count, shown.size());
        int rowHeight = minimumRow;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem *item = shown.at(i);
            // A cell that depends on its width is asked at the real column width, not at its hint.
            const int wanted = item->hasHeightForWidth() ? item->heightForWidth(columns.width)
                                                         : item->sizeHint().height();
            rowHeight = std::max(rowHeight, wanted);
        }
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const int x = rect.x() + int(i - start) * (columns.width + spacing);
                shown.at(i)->setGeometry(QRect(x, y, columns.width, rowHeight));
            }
        }
        // Spacing goes between rows only: five cells in two columns at 152 px give 3 * 152 + 2 *
        // 12 = 480. With nothing shown the height is 0.
        y += rowHeight + (end < shown.size() ? spacing : 0);
    }
    return y - rect.y();
}
