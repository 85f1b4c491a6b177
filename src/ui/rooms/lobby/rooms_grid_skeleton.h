#pragma once

#include <QString>
#include <QWidget>

class ShimmerClock;

// The room grid's loading placeholder: shimmering cards in the grid's columns, shaped like room
// cards, the shimmer running from the first card to the last. One accessibility element with
// the caller's label.
class RoomsGridSkeleton final : public QWidget
{
    Q_OBJECT
public:
    // Fewer than one card draws one.
    RoomsGridSkeleton(ShimmerClock &clock, int cards, const QString &label,
                      QWidget *parent = nullptr);

    int cards() const { return m_cards; }
    // The shimmer phase of card `index` among `count`: 0 for the first, 0.62 for the last.
    static qreal phase(int index, int count);
    // The widths of card `index`'s title and second text line, and its number of avatars.
    static int titleWidth(int index);
    static int secondLineWidth(int index);
    static int avatarDots(int index);

private:
    QWidget *buildCard(ShimmerClock &clock, int index);

    int m_cards;
};
