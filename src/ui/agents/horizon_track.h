#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// A work-horizon bar's capsules: the track across `track` in the hairline colour, and over it
// from its leading edge the filled part `filledWidth` wide in `tint` (nothing when 0 or less).
void paintHorizonTrack(QPainter &painter, const QRectF &track, qreal filledWidth,
                       const QColor &tint, const QWidget *widget);
