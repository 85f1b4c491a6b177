#include "ui/onboarding/onboarding_controls.h"

#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"

#include <QPainter>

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
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

QPushButton *makeAccentButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(literalButtonText(text), parent);
    const QColor accent = Tokens::accent.resolve(ColorScheme::Light);
    button->setStyleSheet(kitButtonStyle(accent, Qt::white, accent));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}
