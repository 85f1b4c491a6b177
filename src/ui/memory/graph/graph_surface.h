#pragma once

#include "ui/kit/tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

// A plain surface of the graph screens: a token colour in a rounded rectangle, resolved when it
// is painted so it follows the scheme.
class GraphSurface final : public QWidget
{
public:
    GraphSurface(const DynamicColor &color, qreal radius, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_color(color)
        , m_radius(radius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(shape, m_color.resolve(this));
    }

private:
    DynamicColor m_color;
    qreal m_radius;
};
