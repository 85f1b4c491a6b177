#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ShimmerClock;

// The board's loading placeholder: the four lanes of the lane table with shimmering headers and
// cards in the shape of a room board, the shimmer running across lanes and rows as a wave. One
// accessibility element with the caller's label.
class RoomBoardSkeleton final : public QWidget
{
    Q_OBJECT
public:
    // `cardsPerLane` and `titleLines` are taken cyclically; empty cards mean one per lane, and
    // entries below 1 count as 1.
    RoomBoardSkeleton(ShimmerClock &clock, const QList<int> &cardsPerLane,
                      const QList<int> &titleLines, const QString &label,
                      QWidget *parent = nullptr);

    // The shimmer phase of the block at lane `lane`, row `row` (0 the header, k + 1 card k).
    static qreal phase(int lane, int row, int lanes, const QList<int> &cardsPerLane);
    // The title block's width for a lane title: 6.5 per character, held to 48-96.
    static qreal titleWidth(const QString &title);
};
