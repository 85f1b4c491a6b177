/*
 * Builds a loading placeholder of fake room cards from shimmer bars, dots and a divider. The
 * constructor lays the cards out in a RoomGridLayout, and buildCard asks the static helpers for
 * the card's shimmer phase, text widths and avatar count. Those values depend on the index alone,
 * or on index and count for the phase, so the same card looks the same on a rebuild. The shapes
 * share the caller's ShimmerClock, which is passed on by reference.
 */
#include "ui/rooms/lobby/rooms_grid_skeleton.h"

#include "ui/kit/layouts.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/lobby/room_grid_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 6> titleWidths {148, 112, 176, 96, 132, 160};
constexpr std::array<int, 6> secondLineWidths {180, 132, 208, 116, 164, 144};
constexpr std::array<int, 6> dots {3, 2, 4, 1, 3, 2};

// Wraps any index into 0..5, so cards beyond the sixth repeat the tables. C++ keeps the sign of a
// remainder, hence the second step: -1 gives -1, then 5. The 6 must stay equal to the tables'
// length.
int cyclicIndex(int index)
{
    return ((index % 6) + 6) % 6;
}

} // namespace

qreal RoomsGridSkeleton::phase(int index, int count)
{
    if (count <= 1 || index <= 0)
        return 0;
    // The early return keeps the divisor above zero. Of 6 cards, index 2 gives 0.62 * 2 / 5 =
    // 0.248, and an index past the end stays at 0.62.
    return 0.62 * std::min(index, count - 1) / (count - 1);
}

int RoomsGridSkeleton::titleWidth(int index)
{
    return titleWidths.at(cyclicIndex(index));
}

int RoomsGridSkeleton::secondLineWidth(int index)
{
    return secondLineWidths.at(cyclicIndex(index));
}

int RoomsGridSkeleton::avatarDots(int index)
{
    return dots.at(cyclicIndex(index));
}

RoomsGridSkeleton::RoomsGridSkeleton(ShimmerClock &clock, int cards, const QString &label,
                                     QWidget *parent)
    : QWidget(parent)
    , m_cards(std::max(cards, 1))
{
    setObjectName(QStringLiteral("rooms.gridSkeleton"));
    setAccessibleName(label);
    auto *grid = new RoomGridLayout(this);
    for (int i = 0; i < m_cards; ++i)
        grid->addWidget(buildCard(clock, i));
}

QWidget *RoomsGridSkeleton::buildCard(ShimmerClock &clock, int index)
{
    const qreal p = phase(index, m_cards);
    auto *card = new TWInsetSurface(Tokens::card, 12, this);
    card->setMinimumHeight(RoomGridLayout::minimumRow);
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 5, 0, 0);
    dotColumn->addWidget(new TWSkeleton(clock, 4, 8, 8, p));
    dotColumn->addStretch(1);
    header->addLayout(dotColumn);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    lines->addWidget(new TWSkeleton(clock, 8, titleWidth(index), 15, p), 0, Qt::AlignLeft);
    lines->addWidget(new TWSkeleton(clock, 8, std::nullopt, 11, p));
    lines->addWidget(new TWSkeleton(clock, 8, secondLineWidth(index), 11, p), 0, Qt::AlignLeft);
    header->addLayout(lines, 1);
    stack->addLayout(header);

    // The avatar dots overlap by 6 px, as the avatar stack's do.
    auto *avatars = new QWidget(card);
    const int dotCount = avatarDots(index);
    // The first dot takes 24 px and each further one adds 18, so three dots need 60. No layout
    // places them, so this size must agree with the geometry set below.
    avatars->setFixedSize(24 + (dotCount - 1) * 18, 24);
    for (int i = 0; i < dotCount; ++i)
        (new TWSkeleton(clock, 12, 24, 24, p, avatars))->setGeometry(i * 18, 0, 24, 24);
    stack->addWidget(avatars, 0, Qt::AlignLeft);
    stack->addStretch(1);

    auto *divider = new TWInsetSurface(Tokens::hairline, 0);
    divider->setFixedHeight(1);
    stack->addWidget(divider);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(new TWSkeleton(clock, 8, 32, 10, p));
    footer->addWidget(new TWSkeleton(clock, 2.5, std::nullopt, 5, p), 1);
    footer->addWidget(new TWSkeleton(clock, 8, 28, 10, p));
    stack->addLayout(footer);
    return card;
}
