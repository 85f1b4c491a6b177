/*
 * Implements a plain-text label that resolves its colour again when the palette changes and can
 * cut its text to one line, and a helper for literal tooltips. The colour is written into the
 * label's own palette, so applyColor both answers palette changes and causes them.
 */
#include "ui/kit/kit_text.h"

#include <QEvent>
#include <QPainter>

TWText::TWText(const QString &text, const TypeToken &type, const DynamicColor &color,
               QWidget *parent)
    : QLabel(parent)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(kitFont(type));
    // Inside a button a label would take the button's text role and lose its own colour.
    setForegroundRole(QPalette::WindowText);
    applyColor();
}

void TWText::setColor(const DynamicColor &color)
{
    m_color = color;
    applyColor();
}

void TWText::setWeight(QFont::Weight weight)
{
    QFont f = font();
    f.setWeight(weight);
    setFont(f);
}

void TWText::setTracking(qreal pixels)
{
    QFont f = font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, pixels);
    setFont(f);
}

void TWText::setElided(bool elided, Qt::TextElideMode mode)
{
    m_elided = elided;
    m_elideMode = mode;
    // Wrapping goes off whichever way the mode is set, so a label leaving elided mode stays
    // unwrapped until setWordWrap is called.
    setWordWrap(false);
    updateGeometry();
    update();
}

QString TWText::shownText() const
{
    if (!m_elided)
        return text();
    return fontMetrics().elidedText(text(), m_elideMode, contentsRect().width());
}

QSize TWText::minimumSizeHint() const
{
    if (!m_elided)
        return QLabel::minimumSizeHint();
    // A zero minimum width lets a layout squeeze the label below its text, which is what makes
    // eliding happen.
    return {0, QLabel::minimumSizeHint().height()};
}

void TWText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColor();
}

void TWText::paintEvent(QPaintEvent *event)
{
    if (!m_elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void TWText::applyColor()
{
    // setPalette below sends a PaletteChange before it returns, which comes back here through
    // changeEvent; the flag ends that circle.
    if (m_applying)
        return;
    m_applying = true;
    const QColor c = m_color.resolve(schemeOf(this));
    if (palette().color(QPalette::WindowText) != c) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        setPalette(p);
    }
    m_applying = false;
}

QString plainToolTip(const QString &text)
{
    // Wrapped in markup, an empty text would no longer be empty, and an empty tooltip is how a
    // widget shows none.
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}
