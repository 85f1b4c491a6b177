/*
 * Turns a built graph into coordinates: nodes are placed on rings, edges then look up their ends
 * among the placed nodes, and a transform maps those layout points to a map of a given size.
 * Placing nodes must come first, since placeEdges takes its result.
 */
#include "graph_layout.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>

QList<GraphPlacedNode> radialLayout(const GraphContext &graph)
{
    constexpr double pi = 3.141592653589793;
    // A sorted map: the few distinct depths in ascending order, each group in discovery order.
    QMap<int, QList<const GraphNode *>> byDepth;
    for (const GraphNode &node : graph.nodes)
        byDepth[node.depth].append(&node);
    QList<GraphPlacedNode> placed;
    placed.reserve(graph.nodes.size());
    for (auto group = byDepth.cbegin(); group != byDepth.cend(); ++group) {
        const int depth = group.key();
        const QList<const GraphNode *> &nodes = group.value();
        const double radius = depth == 1 ? GraphLayout::innerRadius : GraphLayout::outerRadius;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (depth == 0) {
                placed.append({*nodes.at(i), GraphLayout::centre});
                continue;
            }
            // The quarter turn taken off puts the first node at the top, as y grows downwards.
            // Four nodes at depth 1 land on (300, 130), (470, 300), (300, 470) and (130, 300).
            const double angle = double(i) / double(nodes.size()) * 2 * pi - pi / 2;
            placed.append({*nodes.at(i),
                           QPointF(GraphLayout::centre.x() + radius * std::cos(angle),
                                   GraphLayout::centre.y() + radius * std::sin(angle))});
        }
    }
    return placed;
}

QList<GraphPlacedEdge> placeEdges(const GraphContext &graph, const QList<GraphPlacedNode> &nodes)
{
    QHash<QString, QPointF> positions;
    positions.reserve(nodes.size());
    for (const GraphPlacedNode &node : nodes)
        positions.insert(node.node.id, node.position);
    QList<GraphPlacedEdge> placed;
    placed.reserve(graph.edges.size());
    for (const GraphEdge &edge : graph.edges) {
        const auto from = positions.constFind(edge.sourceId);
        const auto to = positions.constFind(edge.targetId);
        if (from != positions.cend() && to != positions.cend())
            placed.append({edge, *from, *to});
    }
    return placed;
}

double GraphMapTransform::fit() const
{
    // A 1500 × 750 map gives min(2, 1) = 1. The floor of 0.1 keeps the scale positive for an empty
    // or invalid size, given a positive zoom.
    return std::max(std::min(size.width() / 750, size.height() / 750), 0.1);
}

QPointF GraphMapTransform::map(const QPointF &layoutPoint) const
{
    // Pan is added after scaling, so it is in map units and zoom does not stretch it. On a 750 ×
    // 750 map with zoom 2 and no pan, (470, 300) maps to (375 + 170 * 2, 375) = (715, 375).
    const double s = scale();
    return {size.width() / 2 + pan.width() + (layoutPoint.x() - GraphLayout::centre.x()) * s,
            size.height() / 2 + pan.height() + (layoutPoint.y() - GraphLayout::centre.y()) * s};
}
