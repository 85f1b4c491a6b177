#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace TestSupport {

// The relative luminance of an sRGB colour on screen, as WCAG 2 defines it.
inline double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

// The contrast ratio of two colours, 1 to 21: text wants 4.5, a control's edge or a focus mark 3.
inline double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// A colour laid over `ground` at its alpha, as the screen shows it.
inline QColor over(const QColor &color, const QColor &ground)
{
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + ground.redF() * (1 - a)),
                            float(color.greenF() * a + ground.greenF() * (1 - a)),
                            float(color.blueF() * a + ground.blueF() * (1 - a)));
}

// How well what is drawn in `area` of `picture` reads against `ground`: the contrast of its most
// distinct pixel (a glyph's fully covered one).
inline double legibility(const QImage &picture, const QRect &area, const QColor &ground)
{
    double best = 1;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(picture.pixelColor(x, y), ground));
    return best;
}

// How many pixels of `area` changed from `before` to `after` by at least `ratio` of contrast
// (pictures of one size and device pixel ratio 1).
inline int pixelsChanged(const QImage &before, const QImage &after, const QRegion &area,
                         double ratio)
{
    int changed = 0;
    for (const QRect &rect : area) {
        const QRect inside = rect.intersected(before.rect()).intersected(after.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (contrast(before.pixelColor(x, y), after.pixelColor(x, y)) >= ratio)
                    ++changed;
    }
    return changed;
}

} // namespace TestSupport
