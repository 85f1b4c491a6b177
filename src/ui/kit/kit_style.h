#pragma once

#include <QProxyStyle>

// The application's widget style: Fusion, but for the edge of a text field (a line edit, an
// editable text area, a spin box) and of a check box, which it draws in the kit's field-edge
// colour, 3:1 from the field's fill and from the window around it in both schemes, and a text
// field's in the accent while it has the focus. Fusion darkens the window's colour for that edge,
// and in the dark scheme the result is all but the window's own colour.
class KitStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
