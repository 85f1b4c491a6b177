/*
 * Paints a filled, outlined rounded rectangle, resolving both colours against the widget at each
 * paint.
 */
#pragma once

#include "ui/kit/tokens.h"

#include <QPainter>
#include <QWidget>

// A rounded surface with a hairline outline behind a skeleton's lane or card.
class SkeletonSurface final : public QWidget
{
public:
    SkeletonSurface(const DynamicColor &fill, qreal radius, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(fill)
        , m_radius(radius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.setBrush(m_fill.resolve(this));
        // Half a pixel of inset keeps the 1 px pen inside the widget: at width 100 the outline
        // runs from 0.5 to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    DynamicColor m_fill;
    qreal m_radius;
};
