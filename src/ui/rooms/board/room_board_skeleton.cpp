/*
 * Builds a still imitation of the board once, in the constructor, from the lane table and two
 * lists of counts; the movement comes from the shimmer blocks, which share one clock. Each block
 * gets a phase from phase(), growing with lane and row, so the shimmer crosses the board
 * diagonally. Card and title line counts go through cyclic(), so short lists still fill the lanes.
 */
#include "ui/rooms/board/room_board_skeleton.h"

#include "rooms/board/room_board_lanes.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// With {3, 1}, index 2 wraps to 3. An empty list or an entry below 1 gives 1, so a lane has at
// least one card and a card at least one title line.
int cyclic(const QList<int> &values, int index)
{
    return values.isEmpty() ? 1 : std::max(1, values.at(index % values.size()));
}

} // namespace

// The distance from the top left block as a share of the longest distance, scaled to 0-0.62. With
// four lanes and {3, 2, 1, 2}, the deepest lane has 3 cards and the total is 3 + 3 = 6; lane 1,
// row 2 lies 3 steps in and gets 0.62 * 3 / 6 = 0.31.
qreal RoomBoardSkeleton::phase(int lane, int row, int lanes, const QList<int> &cardsPerLane)
{
    int deepest = cardsPerLane.isEmpty()
        ? 1
        : *std::max_element(cardsPerLane.cbegin(), cardsPerLane.cend());
    // For {0} the rows add nothing: the one card cyclic() still draws shares its header's phase.
    if (deepest < 1)
        deepest = 0;
    const int across = std::max(lanes - 1, 0);
    const int steps = std::min(std::max(row, 0), deepest) + std::min(std::max(lane, 0), across);
    const int total = across + deepest;
    // Also keeps a single lane without depth from dividing by zero.
    if (total < 1 || steps < 1)
        return 0;
    return 0.62 * std::min(total, steps) / total;
}

qreal RoomBoardSkeleton::titleWidth(const QString &title)
{
    // Five characters give 32.5, raised to 48; eleven give 71.5; fifteen give 97.5, cut to 96.
    return std::clamp(6.5 * title.size(), 48.0, 96.0);
}

RoomBoardSkeleton::RoomBoardSkeleton(ShimmerClock &clock, const QList<int> &cardsPerLane,
                                     const QList<int> &titleLines, const QString &label,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("board.skeleton"));
    setAccessibleName(label);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // A blank line of text holds the height of a callout line above the lanes.
    auto *blank = new TWText(QStringLiteral(" "), Tokens::typeCallout, Tokens::inkTertiary);
    blank->setContentsMargins(28, 20, 28, 8);
    stack->addWidget(blank);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    const QList<TallowinKit::BoardLane::Lane> &lanes = TallowinKit::BoardLane::coreLanes();
    const int laneCount = int(lanes.size());
    for (int l = 0; l < laneCount; ++l) {
        auto *lane = new TWInsetSurface(Tokens::surface, 12);
        // Equals RoomBoardLaneView::laneWidth but is written out, so a change there has to be
        // repeated here.
        lane->setFixedWidth(260);
        auto *column = new QVBoxLayout(lane);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *header = new QHBoxLayout;
        header->setContentsMargins(12, 8, 12, 8);
        header->setSpacing(8);
        const qreal headerPhase = phase(l, 0, laneCount, cardsPerLane);
        header->addWidget(new TWSkeleton(clock, 4, 8, 8, headerPhase));
        header->addWidget(new TWSkeleton(clock, 8, titleWidth(lanes.at(l).title), 11, headerPhase));
        header->addWidget(new TWSkeleton(clock, 7, 20, 14, headerPhase));
        header->addStretch(1);
        column->addLayout(header);
        auto *divider = new TWInsetSurface(Tokens::hairline, 0);
        divider->setFixedHeight(1);
        column->addWidget(divider);
        auto *cards = new QVBoxLayout;
        cards->setContentsMargins(8, 8, 8, 8);
        cards->setSpacing(8);
        const int count = cyclic(cardsPerLane, l);
        for (int k = 0; k < count; ++k) {
            const qreal cardPhase = phase(l, k + 1, laneCount, cardsPerLane);
            auto *card = new TWInsetSurface(Tokens::card, 8);
            auto *content = new QVBoxLayout(card);
            content->setContentsMargins(12, 12, 12, 12);
            content->setSpacing(8);
            auto *lines = new QVBoxLayout;
            lines->setSpacing(4);
            // Offset by the lane, so neighbouring lanes differ: {2, 1} gives lane 0 titles of 2, 1
            // lines and lane 1 titles of 1, 2.
            const int lineCount = cyclic(titleLines, l + k);
            for (int i = 0; i < lineCount; ++i) {
                // The last line is short, like the end of a wrapped title; a one-line title is
                // just this short line.
                if (i == lineCount - 1)
                    lines->addWidget(new TWSkeleton(clock, 8, 96, 11, cardPhase), 0, Qt::AlignLeft);
                else
                    lines->addWidget(new TWSkeleton(clock, 8, std::nullopt, 11, cardPhase));
            }
            content->addLayout(lines);
            auto *footer = new QHBoxLayout;
            footer->setSpacing(4);
            footer->addWidget(new TWSkeleton(clock, 9, 18, 18, cardPhase));
            footer->addWidget(new TWSkeleton(clock, 8, 64, 10, cardPhase));
            footer->addStretch(1);
            content->addLayout(footer);
            cards->addWidget(card);
        }
        column->addLayout(cards);
        column->addStretch(1);
        row->addWidget(lane);
    }
    row->addStretch(1);
    // Lanes were created without a parent; adding their layout here makes them children of this
    // widget.
    stack->addLayout(row, 1);
}
