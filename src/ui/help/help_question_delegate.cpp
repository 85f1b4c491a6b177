#include "help_question_delegate.h"

#include "ui/kit/tokens.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 6;

QFont rowFont()
{
    return kitFont(Tokens::typeCallout);
}

QFont headingFont()
{
    return kitFont(Tokens::typeCaption, QFont::DemiBold);
}

// The list's width, less the padding: an item's own rect is not laid out yet when it is
// measured.
int textWidth(const QStyleOptionViewItem &option)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return std::max(1, width - 2 * horizontalPadding);
}
} // namespace

QStringList HelpQuestionDelegate::linesFor(const QString &text, const QFont &font, int width)
{
    QStringList lines;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()).simplified(),
                                            Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize HelpQuestionDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const bool heading = index.data(HeadingRole).toBool();
    const QFont font = heading ? headingFont() : rowFont();
    const int lines = heading
        ? 1
        : std::max<qsizetype>(1, linesFor(index.data().toString(), font, textWidth(option)).size());
    const int top = heading ? 14 : verticalPadding;
    return {textWidth(option) + 2 * horizontalPadding, top + verticalPadding + lines * QFontMetrics(font).lineSpacing()};
}

void HelpQuestionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const auto *view = option.widget;
    painter->save();
    const bool heading = index.data(HeadingRole).toBool();
    if (heading) {
        painter->setFont(headingFont());
        painter->setPen(Tokens::inkTertiary.resolve(view));
        const QRect text = option.rect.adjusted(horizontalPadding, 14, -horizontalPadding,
                                                -verticalPadding);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(Tokens::accent.resolve(view), 0.18));
        painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 6, 6);
    }
    const QFont font = rowFont();
    painter->setFont(font);
    painter->setPen(Tokens::ink.resolve(view));
    const int lineHeight = QFontMetrics(font).lineSpacing();
    int y = option.rect.top() + verticalPadding;
    for (const QString &line : linesFor(index.data().toString(), font, textWidth(option))) {
        painter->drawText(QRect(option.rect.left() + horizontalPadding, y, textWidth(option),
                                lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    painter->restore();
}
