#include "ui/usage/context_fuel_gauge.h"

#include "usage/token_counts.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ContextFuelGauge::ContextFuelGauge(std::optional<ContextFill> fill, int height, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void ContextFuelGauge::setFill(const std::optional<ContextFill> &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

qreal ContextFuelGauge::fillWidth(const ContextFill &fill, qreal width)
{
    double ratio = fill.window < 1 ? 0 : double(fill.used) / double(fill.window);
    if (std::isnan(ratio) || ratio < 0)
        ratio = 0;
    return std::max(2.0, width * std::min(ratio, 1.0));
}

const DynamicColor &ContextFuelGauge::fillColor(const ContextFill &fill)
{
    const int used = contextPercentUsed(fill);
    return used < 55 ? Tokens::success : (used < 70 ? Tokens::warning : Tokens::danger);
}

void ContextFuelGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    p.setBrush(Tokens::hairline.resolve(this));
    p.drawRoundedRect(track, radius, radius);
    if (!m_fill)
        return;
    p.setBrush(fillColor(*m_fill).resolve(this));
    p.drawRoundedRect(
        QRectF(track.left(), track.top(), fillWidth(*m_fill, track.width()), track.height()),
        radius, radius);
}
