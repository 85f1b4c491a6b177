/*
 * Measures and paints the items of the memory list, both section headers and rows. The spacing
 * between items is part of each item's own height: sizeHint adds the gaps from gapAbove and
 * gapBelow, and contentRect takes the same gaps off again before paint draws. A change to one side
 * therefore has to be made on the other. What is drawn comes from the model's roles, including the
 * selected state.
 */
#include "memory_list_delegate.h"

#include "ui/kit/icons.h"
#include "ui/kit/memory_kind_badge.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/memory/models/memory_list_model.h"

#include <QPainter>
#include <QPainterPath>

namespace {

using ItemKind = MemoryListModel::ItemKind;

ItemKind kindOf(const QModelIndex &index)
{
    return ItemKind(index.data(MemoryListModel::ItemKindRole).toInt());
}

bool isHeader(const QModelIndex &index)
{
    const ItemKind kind = kindOf(index);
    return kind == ItemKind::FactsHeader || kind == ItemKind::GroupHeader;
}

// The space above an item: the list's margin for the first, a section's gap before a header,
// the rows' gap before a row.
int gapAbove(const QModelIndex &index)
{
    if (index.row() == 0)
        return MemoryListDelegate::margin;
    return isHeader(index) ? MemoryListDelegate::sectionGap : MemoryListDelegate::rowGap;
}

// Zero except for the last item, because the space between two items belongs to the lower one. A
// list of a single row is 16 + 44 + 16 = 76 px high.
int gapBelow(const QModelIndex &index)
{
    return index.row() == index.model()->rowCount() - 1 ? MemoryListDelegate::margin : 0;
}

// A group header draws its label and its count on one line in two fonts, so the taller font
// decides.
int headerHeight()
{
    return std::max(QFontMetrics(kitFont(Tokens::typeBadge)).height(),
                    QFontMetrics(kitFont(Tokens::typeCaption)).height());
}

} // namespace

QRect MemoryListDelegate::contentRect(const QRect &itemRect, const QModelIndex &index)
{
    return itemRect.adjusted(margin, gapAbove(index), -margin, -gapBelow(index));
}

QSize MemoryListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int content = isHeader(index) ? headerHeight() : rowHeight;
    // Width 0 makes no demand, as the drawing adapts to the rectangle it is given. A row that is
    // neither first nor last asks for 8 + 44 + 0 = 52 px.
    return {0, gapAbove(index) + content + gapBelow(index)};
}

void MemoryListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const ColorScheme scheme = schemeOf(option.widget);
    const QRect rect = contentRect(option.rect, index);
    const MemoryKind memoryKind = MemoryKind(index.data(MemoryListModel::MemoryKindRole).toInt());
    const QColor tertiary = Tokens::inkTertiary.resolve(scheme);
    // The pen, brush, font and antialiasing set below must not carry over to the next item painted
    // with the same painter, hence the matching restore at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont badgeFont = kitFont(Tokens::typeBadge);
    const QFont captionFont = kitFont(Tokens::typeCaption);

    switch (kindOf(index)) {
    case ItemKind::FactsHeader:
        painter->setFont(badgeFont);
        painter->setPen(tertiary);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data().toString().toUpper());
        break;
    case ItemKind::GroupHeader: {
        paintKitIcon(*painter, QRectF(rect.left(), rect.center().y() - 5, 10, 10),
                     memoryKindSymbol(memoryKind), memoryKindTint(memoryKind).resolve(scheme));
        // Past the 10 px icon and a 4 px gap. With the content starting at 16 the label starts at
        // 30, and a label 60 px wide puts the count at 98.
        int x = rect.left() + 10 + 4;
        const QString label = index.data().toString();
        painter->setFont(badgeFont);
        painter->setPen(tertiary);
        const int labelWidth = QFontMetrics(badgeFont).horizontalAdvance(label);
        painter->drawText(QRect(x, rect.top(), labelWidth, rect.height()), Qt::AlignVCenter, label);
        x += labelWidth + 8;
        painter->setFont(captionFont);
        painter->drawText(
            QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter,
            QStringLiteral("(%1)").arg(index.data(MemoryListModel::CountRole).toInt()));
        break;
    }
    case ItemKind::Fact:
    case ItemKind::Object: {
        // The wash is filled first so that the icon, the text and the dot lie on top of it.
        if (index.data(MemoryListModel::SelectedRole).toBool()) {
            QPainterPath wash;
            wash.addRoundedRect(QRectF(rect), 8, 8);
            painter->fillPath(wash, withAlpha(Tokens::accent.resolve(scheme), 0.12));
        }
        const QRect inner = rect.adjusted(12, 0, -12, 0);
        paintKitIcon(*painter, QRectF(inner.left(), inner.center().y() - 5, 10, 10),
                     memoryKindSymbol(memoryKind), memoryKindTint(memoryKind).resolve(scheme));
        // In an item 400 px wide, rect spans 16 to 383 and inner 28 to 371, so the text starts at
        // 46. With a trust dot, right drops to 363 and the text gets 363 - 8 - 46 = 309 px;
        // without one it gets 317. In a very narrow item the width stops at 0 instead of going
        // negative.
        const int left = inner.left() + 10 + 8;
        int right = inner.right();
        const QVariant trust = index.data(MemoryListModel::TrustStatusRole);
        // An invalid variant means that the item has no trust status, which differs from a status
        // whose number is 0.
        if (trust.isValid()) {
            const QColor dot = statusColor(TWStatus(trust.toInt())).resolve(scheme);
            painter->setPen(Qt::NoPen);
            painter->setBrush(dot);
            painter->drawEllipse(QRectF(right - 8, inner.center().y() - 4, 8, 8));
            right -= 8;
        }
        // At least 8 px of space before the dot.
        const int width = std::max(0, right - 8 - left);
        const QFont titleFont = kitFont(Tokens::typeBody);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics captionMetrics(captionFont);
        const QVariant subtitle = index.data(MemoryListModel::SubtitleRole);
        const int block
            = titleMetrics.height() + (subtitle.isValid() ? 1 + captionMetrics.height() : 0);
        // Centres the text as one block: with a title line of 18 px and a caption of 15 the block
        // is 18 + 1 + 15 = 34, which leaves 5 px above it in a 44 px row. Without a subtitle the
        // title alone is centred.
        int y = inner.top() + (inner.height() - block) / 2;
        painter->setFont(titleFont);
        painter->setPen(Tokens::ink.resolve(scheme));
        painter->drawText(QRect(left, y, width, titleMetrics.height()), Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
        if (subtitle.isValid()) {
            y += titleMetrics.height() + 1;
            painter->setFont(captionFont);
            painter->setPen(tertiary);
            painter->drawText(
                QRect(left, y, width, captionMetrics.height()), Qt::AlignVCenter,
                captionMetrics.elidedText(subtitle.toString(), Qt::ElideRight, width));
        }
        break;
    }
    }
    painter->restore();
}
