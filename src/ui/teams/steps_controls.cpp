/*
 * Paints the small buttons and the popover frame of the Steps views by hand. Colours are kept as
 * tokens and resolved inside paintEvent, so a repaint picks up the current scheme. The sizes
 * reported by sizeHint must leave room for what paintEvent draws.
 */
#include "ui/teams/steps_controls.h"

#include "ui/kit/icons.h"

#include <QPainter>

StepsSymbolButton::StepsSymbolButton(const QString &symbol, int side, const DynamicColor &color,
                                     QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_side(side)
    , m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Runs after m_side is initialised, which sizeHint reads. A side of 16 gives a fixed 20 by 20
    // square, with the 2 px margin that paintEvent leaves around the symbol.
    setFixedSize(sizeHint());
}

QSize StepsSymbolButton::sizeHint() const
{
    return {m_side + 4, m_side + 4};
}

void StepsSymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(!isEnabled() ? 0.35 : isDown() ? 0.7 : 1.0);
    paintKitIcon(painter, QRectF(2, 2, m_side, m_side), m_symbol, m_color.resolve(this));
}

StepsTextButton::StepsTextButton(const QString &text, const QString &symbol, const TypeToken &type,
                                 const DynamicColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(color)
{
    setText(text);
    setAccessibleName(text);
    setFont(kitFont(type));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize StepsTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With a font height of 16 this reserves 20 px, while paintEvent draws a 12 px symbol and
    // starts the text at 16, so the text keeps a few spare pixels.
    const int symbol = m_symbol.isEmpty() ? 0 : metrics.height() + 4;
    return {symbol + metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
}

void StepsTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(!isEnabled() ? 0.35 : isDown() ? 0.7 : 1.0);
    const QColor color = m_color.resolve(this);
    const QFontMetrics metrics(font());
    int x = 0;
    if (!m_symbol.isEmpty()) {
        const int side = metrics.height() - 4;
        paintKitIcon(painter, QRectF(0, (height() - side) / 2.0, side, side), m_symbol, color);
        x = side + 4;
    }
    painter.setPen(color);
    painter.drawText(rect().adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

StepsPopover::StepsPopover(const DynamicColor &fill, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_fill(fill)
{ }

void StepsPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_fill.resolve(this));
    painter.setPen(Tokens::hairline.resolve(this));
    // The half-pixel inset centres the one-pixel pen on the outermost pixels; without it part of
    // the outline would fall outside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
