#pragma once

#include "agents/ports/agent_usage.h"

#include <QString>

#include <algorithm>
#include <cmath>

// Compact token counts: "0" below 1, the number up to 999, else thousands, millions or billions
// with one decimal below 10 ("1.2K") and whole from 10 ("25K").
inline QString formatTokenCount(qint64 value)
{
    if (value < 1)
        return QStringLiteral("0");
    if (value <= 999)
        return QString::number(value);
    const int power = std::min(3, int(std::floor(std::log(double(value)) / std::log(1000.0))));
    const double quotient = double(value) / std::pow(1000.0, power);
    const QChar suffix = QStringLiteral("KMB").at(power - 1);
    if (quotient >= 10)
        return QString::number(qint64(std::round(quotient))) + suffix;
    return QString::number(quotient, 'f', 1) + suffix;
}

// The share of the context window in use, 0 to 100, halves away from zero; 0 without a window.
inline int contextPercentUsed(const ContextFill &fill)
{
    if (fill.window <= 0)
        return 0;
    const double ratio = std::clamp(double(fill.used) / double(fill.window), 0.0, 1.0);
    return int(std::round(ratio * 100));
}

// The share left; 100 without a window.
inline int contextPercentLeft(const ContextFill &fill)
{
    if (fill.window <= 0)
        return 100;
    const double ratio = std::clamp(double(fill.used) / double(fill.window), 0.0, 1.0);
    return int(std::round((1 - ratio) * 100));
}
