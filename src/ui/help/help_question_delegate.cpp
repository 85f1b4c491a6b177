/*
 * Measures and paints the rows of the help list without calling the base delegate's drawing.
 * sizeHint() and paint() take their fonts, text width and line breaks from the same helpers, which
 * keeps the painted lines inside the measured height. Headings take one line with extra room
 * above, while questions go through linesFor().
 */
#include "help_question_delegate.h"

#include "ui/kit/tokens.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int questionInset = 12;
constexpr int questionPadding = 6;

QFont questionFont()
{
    return kitFont(Tokens::typeCallout);
}

QFont sectionFont()
{
    return kitFont(Tokens::typeCaption, QFont::DemiBold);
}

// The list's width, less the padding: an item's own rect is not laid out yet when it is
// measured.
int questionTextWidth(const QStyleOptionViewItem &option)
{
    // Without an item view in the option the cast gives null and the item's own rect is used. A
    // viewport 200 wide leaves 176 for text, and the result is never below 1.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return std::max(1, width - 2 * questionInset);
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
        // The last allowed line takes all the remaining text, not just its own share, so
        // elidedText() can show that something was cut. A question needing three lines keeps its
        // first, then has the other two joined and shortened to the width. Text that fits is left
        // whole.
        if (lines.size() == maxLines - 1) {
            lines.append(
                metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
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
    const QFont font = heading ? sectionFont() : questionFont();
    // An empty question still counts as one line, so its row keeps a height.
    const int lines = heading
        ? 1
        : std::max<qsizetype>(
            1, linesFor(index.data().toString(), font, questionTextWidth(option)).size());
    const int top = heading ? 14 : questionPadding;
    // With a line spacing of 16, a two-line question is 6 + 6 + 32 = 44 high and a heading 14 + 6
    // + 16 = 36. Adding the insets back gives the full viewport width.
    return {questionTextWidth(option) + 2 * questionInset,
            top + questionPadding + lines * QFontMetrics(font).lineSpacing()};
}

void HelpQuestionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const auto *view = option.widget;
    painter->save();
    const bool heading = index.data(HeadingRole).toBool();
    if (heading) {
        painter->setFont(sectionFont());
        painter->setPen(Tokens::inkTertiary.resolve(view));
        const QRect text
            = option.rect.adjusted(questionInset, 14, -questionInset, -questionPadding);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        // This early return needs its own restore() to balance the save() above.
        painter->restore();
        return;
    }
    const bool selected = option.state & QStyle::State_Selected;
    // The selection has to be drawn here, before the text, since the base class paints nothing for
    // these rows.
    if (selected) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(Tokens::accent.resolve(view), 0.18));
        painter->drawRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 6, 6);
    }
    const QFont font = questionFont();
    painter->setFont(font);
    painter->setPen(Tokens::ink.resolve(view));
    const int lineHeight = QFontMetrics(font).lineSpacing();
    int y = option.rect.top() + questionPadding;
    for (const QString &line : linesFor(index.data().toString(), font, questionTextWidth(option))) {
        painter->drawText(
            QRect(option.rect.left() + questionInset, y, questionTextWidth(option), lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    painter->restore();
}
