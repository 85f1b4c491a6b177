/*
 * Draws the onboarding screens' text buttons and leaded paragraphs and builds their accent button.
 * The two painted widgets keep a colour token and resolve it at each paint. In each of them the
 * size reported to the layout and the painting use the same measures, so a change to padding, line
 * breaking or leading has to be made on both sides.
 */
#include "ui/onboarding/onboarding_controls.h"

#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

PlainTextButton::PlainTextButton(const QString &text, const TypeToken &type,
                                 const DynamicColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setText(literalButtonText(text));
    setFont(kitFont(type));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// The extra 20 and 12 are twice the 10 and 6 that paintEvent() takes off each side. Text 80 wide
// and 16 high asks for 100 by 28.
QSize PlainTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 12};
}

void PlainTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor color = m_color.resolve(this);
    if (isDown())
        color = withAlpha(color, 0.6);
    p.setPen(color);
    p.setFont(font());
    p.drawText(rect().adjusted(10, 6, -10, -6), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Tokens::accentRing(), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-wide pen reaches 1 to each side of its path, so the inset of 1 keeps the ring
        // inside the widget instead of clipping it at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

QPushButton *makeAccentButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(literalButtonText(text), parent);
    // Darkened under its white label to 4.5:1, as the kit's filled buttons are.
    const QColor fill = fillUnderWhite(Tokens::accent.resolve(ColorScheme::Light));
    button->setStyleSheet(kitButtonStyle(fill, Qt::white, fill));
    button->setCursor(Qt::PointingHandCursor);
    // In a dialog an auto-default button could be pressed by Enter while the focus is elsewhere.
    button->setAutoDefault(false);
    return button;
}

LeadedText::LeadedText(const QString &text, const TypeToken &type, const DynamicColor &color,
                       qreal leading, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_leading(leading)
{
    setFont(kitFont(type));
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Returns the start and length of each wrapped line as positions in m_text. heightForWidth() and
// paintEvent() both break lines here, so the measured and the painted line counts agree at the
// same width.
QList<std::pair<int, int>> LeadedText::lines(int width) const
{
    QList<std::pair<int, int>> result;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        result.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return result;
}

int LeadedText::heightForWidth(int width) const
{
    const qsizetype count = std::max<qsizetype>(1, lines(width).size());
    const QFontMetricsF metrics(font());
    // Leading goes between lines only: three lines of height 16 with a leading of 4 need 3 * 16 +
    // 2 * 4 = 56. Rounding up keeps the last line from being cut.
    return int(std::ceil(count * metrics.height() + (count - 1) * m_leading));
}

QSize LeadedText::sizeHint() const
{
    // The extra pixel covers rounding, so a short text does not wrap at its own width. An advance
    // of 200 gives 201, and one of 900 is capped at 480 and wraps.
    const int width = std::min(480, int(QFontMetrics(font()).horizontalAdvance(m_text)) + 1);
    return {width, heightForWidth(width)};
}

QSize LeadedText::minimumSizeHint() const
{
    return {40, QFontMetrics(font()).height()};
}

void LeadedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.resolve(this));
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const auto &[start, length] : lines(width())) {
        // This form of drawText takes the baseline, hence the ascent. Trimming drops the space
        // left at a wrap.
        p.drawText(QPointF(0, y + metrics.ascent()), m_text.mid(start, length).trimmed());
        y += metrics.height() + m_leading;
    }
}
