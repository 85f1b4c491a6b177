/*
 * Draws widgets through Fusion and takes over the edges of text fields and check boxes, with
 * colours from the tokens. drawPrimitive sorts each element into one of three paths: passed on
 * unchanged, drawn by Fusion and then outlined again, or outlined here alone.
 */
#include "ui/kit/kit_style.h"

#include "ui/kit/tokens.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace {

// A text area a person types in, whose frame is drawn as a panel.
bool isTextArea(const QWidget *widget)
{
    // A null widget fails both casts and so counts as no text area.
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

} // namespace

KitStyle::KitStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                             QPainter *painter, const QWidget *widget) const
{
    // Many framed widgets draw PE_Frame, so the widget's type decides whether it is a field's
    // edge.
    const bool fieldEdge
        = element == PE_FrameLineEdit || (element == PE_Frame && isTextArea(widget));
    const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
    if (!fieldEdge && !box) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const ColorScheme scheme = schemeOf(widget);
    if (box) {
        // Fusion's box, its edge redrawn in the field-edge colour: Fusion's own edge, the
        // window darkened, all but vanishes in the dark scheme.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        QColor edge = Tokens::fieldEdge.resolve(scheme);
        if (!(option->state & State_Enabled))
            edge = withAlpha(edge, 0.5);
        painter->save();
        painter->setPen(QPen(edge, 1));
        // Without a brush the outline leaves Fusion's fill and tick showing.
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -1.5, -1.5));
        painter->restore();
        return;
    }
    // Fusion is not called on this path, so its own frame does not lie under the new one.
    const bool focused = option->state & State_HasFocus;
    QColor edge = focused ? Tokens::accent.resolve(scheme) : Tokens::fieldEdge.resolve(scheme);
    if (!(option->state & State_Enabled))
        edge = withAlpha(edge, 0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px pen on whole pixels: in a field 100 wide the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 100.
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter->restore();
}
