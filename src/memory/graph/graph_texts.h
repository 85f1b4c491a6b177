#pragma once

#include "memory/graph/graph_context.h"

#include <QList>
#include <QString>

#include <optional>

// What the graph screen, its why-connected panel and its depth list say about a graph: pure
// functions of the graph, tested by tables.
namespace GraphTexts {

// The header's title: the root node's label, with " — " and its type label when it has a type;
// without a root node, the title known for the root, else "This object" (never an id).
QString headerTitle(const GraphContext &graph, const QString &rootId,
                    const std::optional<QString> &rootTitle);
// "Showing 23 of 30 connections", "1 connection" or "30 connections" (shown = nodes - 1).
QString connectionCountText(const GraphContext &graph);

// The notes under the header, in order; empty when nothing is hidden or unresolved (then the
// screen shows no notes box).
QStringList notes(const GraphContext &graph);

// "Inferred connection", "Low-confidence connection", "Connected to a removed or inaccessible
// item", or "Direct connection" for an asserted one.
QString confidenceText(GraphConfidence confidence);
// The edges that touch a node, in edge order.
QList<GraphEdge> touchingEdges(const GraphContext &graph, const QString &nodeId);
// The sentence of an edge, naming first the end the walk reached it from: "A derived from B".
QString edgeSentence(const GraphContext &graph, const GraphEdge &edge);
// The panel's accessible name: "Details for " and the label, with " — " and the type label.
QString detailsLabel(const GraphNode &node);

// One section of the depth list.
struct DepthSection
{
    int depth = 0;
    QString title; // "Centered on", "Directly connected", "Further connections"
    QList<GraphNode> nodes;
    bool operator==(const DepthSection &) const = default;
};
QList<DepthSection> sections(const GraphContext &graph);
// "Center of this graph" for the root; else the sentence of the first edge touching the node,
// with " · " and the confidence text unless asserted; none without such an edge.
std::optional<QString> connectionSummary(const GraphContext &graph, const GraphNode &node);
// The row's accessible text: the label (with " — " and the type label), then the summary.
QString accessibilityText(const GraphContext &graph, const GraphNode &node);
// "Graph as a list, centered on " and the root's label, else "a deleted object".
QString listAccessibleName(const GraphContext &graph, const QString &rootId);

} // namespace GraphTexts
