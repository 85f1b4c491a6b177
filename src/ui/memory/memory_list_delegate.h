#pragma once

#include <QStyledItemDelegate>

// Paints the memory home's flat list (MemoryListModel): section labels and kind headers with
// their counts, 24 px between sections; fact and object rows of at least 44 px, 8 px apart, with
// the kind's symbol, the title over its second line, the trust dot, and the selected wash; 16 px
// around the whole list.
class MemoryListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int margin = 16;
    static constexpr int sectionGap = 24;
    static constexpr int rowGap = 8;
    static constexpr int rowHeight = 44;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The part of an item's rectangle it draws in (without the gaps and margins around it).
    static QRect contentRect(const QRect &itemRect, const QModelIndex &index);
};
