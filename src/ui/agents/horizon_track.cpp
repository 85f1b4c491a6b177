/*
 * Draws a bar in two layers, the whole track and then the filled part, both with a corner radius
 * of half the track's height so that the ends are round.
 */
#include "ui/agents/horizon_track.h"

#include "ui/kit/tokens.h"

#include <QPainter>

void paintHorizonTrack(QPainter &painter, const QRectF &track, qreal filledWidth,
                       const QColor &tint, const QWidget *widget)
{
    const qreal radius = track.height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::hairline.resolve(widget));
    painter.drawRoundedRect(track, radius, radius);
    if (filledWidth <= 0)
        return;
    painter.setBrush(tint);
    // The width is used as given; keeping it within the track is up to the caller.
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(filledWidth, track.height())), radius,
                            radius);
}
