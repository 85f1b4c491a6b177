#pragma once

#include <QWidget>

class ShimmerClock;

// The placeholder of a loading conversation: a column of grey chat bubbles at the bottom, most
// from others with an avatar circle, some of the person's own on the other side.
class TranscriptSkeleton final : public QWidget
{
    Q_OBJECT
public:
    TranscriptSkeleton(int bubbles, const QString &label, ShimmerClock &shimmer,
                       QWidget *parent = nullptr);
};
