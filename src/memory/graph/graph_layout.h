#pragma once

#include "memory/graph/graph_context.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

// Where the map draws a graph: the radial layout in a fixed 600 × 600 layout space (the root at
// the centre, depth 1 on a ring of 170, every deeper level on a ring of 270, each ring starting
// straight up and going clockwise), the edges between those positions, and the transform from
// layout space to a map of some size. Pure functions of their inputs.

struct GraphPlacedNode
{
    GraphNode node;
    QPointF position;
    bool operator==(const GraphPlacedNode &) const = default;
};

struct GraphPlacedEdge
{
    GraphEdge edge;
    QPointF from; // the source's position, whatever the direction
    QPointF to;
    bool operator==(const GraphPlacedEdge &) const = default;
};

namespace GraphLayout {

inline constexpr QPointF centre {300, 300};
inline constexpr double innerRadius = 170;
inline constexpr double outerRadius = 270;

} // namespace GraphLayout

// One placed node per node, ordered by depth and, within a depth, by discovery order; each depth
// spread over its whole ring by itself.
QList<GraphPlacedNode> radialLayout(const GraphContext &graph);
// The graph's edges whose two ends are placed, in edge order.
QList<GraphPlacedEdge> placeEdges(const GraphContext &graph, const QList<GraphPlacedNode> &nodes);

// Layout space to a map of `size`: fit = max(min(w / 750, h / 750), 0.1), scaled by `zoom`,
// centred and moved by `pan`.
struct GraphMapTransform
{
    QSizeF size;
    double zoom = 1;
    QSizeF pan {0, 0}; // QSizeF() would be (-1, -1)

    double fit() const;
    double scale() const { return fit() * zoom; }
    QPointF map(const QPointF &layoutPoint) const;
};
