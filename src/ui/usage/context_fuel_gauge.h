#pragma once

#include "agents/ports/agent_usage.h"
#include "ui/kit/tokens.h"

#include <QWidget>

#include <optional>

// The small bar that draws a context fill: a capsule track over the whole width in the hairline
// colour and, over it from the leading edge, the share in use (never narrower than 2), green
// below 55 %, amber to 69 %, red from 70 %. Without a fill only the track shows.
class ContextFuelGauge final : public QWidget
{
    Q_OBJECT
public:
    ContextFuelGauge(std::optional<ContextFill> fill, int height, QWidget *parent = nullptr);

    const std::optional<ContextFill> &fill() const { return m_fill; }
    void setFill(const std::optional<ContextFill> &fill);

    // How wide the fill is in a bar `width` wide.
    static qreal fillWidth(const ContextFill &fill, qreal width);
    static const DynamicColor &fillColor(const ContextFill &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ContextFill> m_fill;
};
