/*
 * Builds the screen's wording from a finished graph and never changes that graph. labelWithType
 * supplies the text for a node and nameOf the text for an edge's end. The longer texts stack on
 * these: connectionSummary joins edgeSentence with confidenceText, and accessibilityText puts that
 * summary behind the label. Nothing here keeps state, so the functions can be called in any order.
 */
#include "graph_texts.h"

#include "memory/memory_words.h"

#include <QMap>

namespace GraphTexts {

namespace {

const QString emDash = QStringLiteral(" \u2014 ");

// The label, and " — " with the type label when the node has a type.
QString labelWithType(const GraphNode &node)
{
    // A missing slug and an empty one both count as no type, so no dash is left hanging after the
    // label.
    const QString type = node.typeSlug.value_or(QString());
    return type.isEmpty() ? node.label : node.label + emDash + MemoryWords::kind(type, node.kind);
}

// An edge can name an id the graph has no node for. The fixed deleted text then stands in, so a
// raw id never reaches the screen.
QString nameOf(const GraphContext &graph, const QString &id)
{
    const GraphNode *node = graph.node(id);
    return node ? node->label : RelationshipDTO::deletedEnd;
}

} // namespace

QString headerTitle(const GraphContext &graph, const QString &rootId,
                    const std::optional<QString> &rootTitle)
{
    if (const GraphNode *root = graph.node(rootId))
        return labelWithType(*root);
    // simplified() trims the ends and collapses inner whitespace, so a title made only of blanks
    // counts as unknown.
    const QString known = rootTitle.value_or(QString()).simplified();
    return known.isEmpty() ? QStringLiteral("This object") : known;
}

QString connectionCountText(const GraphContext &graph)
{
    // The root is not its own connection, hence the minus one. A graph without nodes would give
    // -1, which max raises to 0.
    const qsizetype shown = std::max<qsizetype>(graph.nodes.size() - 1, 0);
    // Tested before the singular: 2 nodes with a rootDegree of 4 read "Showing 1 of 4
    // connections", not "1 connection".
    if (shown < graph.rootDegree)
        return QStringLiteral("Showing %1 of %2 connections").arg(shown).arg(graph.rootDegree);
    if (shown == 1)
        return QStringLiteral("1 connection");
    return QStringLiteral("%1 connections").arg(shown);
}

QStringList notes(const GraphContext &graph)
{
    QStringList lines;
    if (graph.truncatedByBudget)
        lines << QStringLiteral("Some connections are hidden to keep this graph readable.");
    if (graph.truncatedByDepth)
        lines << QStringLiteral("There are further connections beyond what's shown here.");
    if (graph.unresolvedCount >= 1)
        lines << QStringLiteral("%1 connection(s) point to removed or inaccessible items.")
                     .arg(graph.unresolvedCount);
    return lines;
}

QString confidenceText(GraphConfidence confidence)
{
    switch (confidence) {
    case GraphConfidence::Inferred:
        return QStringLiteral("Inferred connection");
    case GraphConfidence::LowConfidence:
        return QStringLiteral("Low-confidence connection");
    case GraphConfidence::MissingTarget:
        return QStringLiteral("Connected to a removed or inaccessible item");
    // An asserted edge leaves the switch for the final return. Without a default label, compilers
    // can warn when a new confidence is not handled here.
    case GraphConfidence::Asserted:
        break;
    }
    return QStringLiteral("Direct connection");
}

QList<GraphEdge> touchingEdges(const GraphContext &graph, const QString &nodeId)
{
    QList<GraphEdge> touching;
    for (const GraphEdge &edge : graph.edges) {
        // One test covers both ends, so an edge from a node to itself is listed once.
        if (edge.sourceId == nodeId || edge.targetId == nodeId)
            touching.append(edge);
    }
    return touching;
}

QString edgeSentence(const GraphContext &graph, const GraphEdge &edge)
{
    const QString source = nameOf(graph, edge.sourceId);
    const QString target = nameOf(graph, edge.targetId);
    const QString words = MemoryWords::linkVerb(edge.relationType);
    if (edge.direction == GraphEdge::Direction::Incoming)
        return target + u' ' + words + u' ' + source;
    return source + u' ' + words + u' ' + target;
}

QString detailsLabel(const GraphNode &node)
{
    return QStringLiteral("Details for ") + labelWithType(node);
}

QList<DepthSection> sections(const GraphContext &graph)
{
    // QMap iterates by ascending key, so sections run outward from the root whatever the order of
    // graph.nodes. Within a depth the nodes keep their graph order, and a depth without nodes gets
    // no section.
    QMap<int, QList<GraphNode>> byDepth;
    for (const GraphNode &node : graph.nodes)
        byDepth[node.depth].append(node);
    QList<DepthSection> list;
    for (auto group = byDepth.cbegin(); group != byDepth.cend(); ++group) {
        const int depth = group.key();
        // Depths of 2 and more share a title but stay separate: nodes at depths 0, 1, 2 and 3 give
        // four sections, the last two titled alike and told apart by depth.
        const QString title = depth == 0 ? QStringLiteral("Centered on")
            : depth == 1                 ? QStringLiteral("Directly connected")
                                         : QStringLiteral("Further connections");
        list.append({depth, title, group.value()});
    }
    return list;
}

std::optional<QString> connectionSummary(const GraphContext &graph, const GraphNode &node)
{
    // Tested before the edges, since edges usually touch the root too and would otherwise describe
    // it by one of its neighbours.
    if (node.isRoot)
        return QStringLiteral("Center of this graph");
    for (const GraphEdge &edge : graph.edges) {
        if (edge.sourceId != node.id && edge.targetId != node.id)
            continue;
        const QString sentence = edgeSentence(graph, edge);
        if (edge.confidence == GraphConfidence::Asserted)
            return sentence;
        return sentence + QStringLiteral(" \u00B7 ") + confidenceText(edge.confidence);
    }
    return std::nullopt;
}

QString accessibilityText(const GraphContext &graph, const GraphNode &node)
{
    QString text = labelWithType(node);
    // A node that no edge touches keeps its bare label, without a trailing separator.
    if (const std::optional<QString> summary = connectionSummary(graph, node))
        text += QStringLiteral(". ") + *summary;
    return text;
}

QString listAccessibleName(const GraphContext &graph, const QString &rootId)
{
    return QStringLiteral("Graph as a list, centered on ") + nameOf(graph, rootId);
}

} // namespace GraphTexts
