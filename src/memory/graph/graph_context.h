#pragma once

#include "foundation/memory_kind.h"
#include "memory/memory_records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The bounded graph around one root object: the records every part of the graph screen reads,
// and the walk that builds them from the workspace's flat relationship list. Plain values.

// How far one walk goes: levels of expansion, and nodes at most (the root included; below 1
// acts as 1).
struct GraphBudget
{
    int maxDepth = 2;
    int maxNodes = 24;
    bool operator==(const GraphBudget &) const = default;
};

enum class GraphConfidence { Asserted, Inferred, LowConfidence, MissingTarget };

// One object of the graph.
struct GraphNode
{
    QString id;
    QString label; // the title (RelationshipDTO::endTitle): never the id
    std::optional<QString> typeSlug;
    std::optional<QString> kind;
    int depth = 0; // the level at which the walk first reached it
    bool isRoot = false;
    bool isPlaceholder = false; // removed or inaccessible

    // None without a kind and with no (or an empty) type; else the kind it names, or a note.
    std::optional<MemoryKind> memoryKind() const;
    bool operator==(const GraphNode &) const = default;
};

// One relationship of the graph, with the side from which the walk reached it.
struct GraphEdge
{
    enum class Direction { Outgoing, Incoming };

    QString id;
    QString sourceId;
    QString targetId;
    QString relationType; // as the workspace stores it
    Direction direction = Direction::Outgoing;
    GraphConfidence confidence = GraphConfidence::Asserted;
    bool operator==(const GraphEdge &) const = default;
};

// The result of one walk. `nodes` starts with the root and keeps discovery order (depths never
// decrease); `edges` keep discovery order too.
struct GraphContext
{
    QString rootId;
    QList<GraphNode> nodes;
    QList<GraphEdge> edges;
    bool truncatedByBudget = false; // a relationship to a new object was left out for room
    bool truncatedByDepth = false; // the last level still reaches objects outside the graph
    int unresolvedCount = 0; // edges whose far end is missing, counted per edge
    int rootDegree = 0; // input relationships from the root plus those to it

    static GraphContext empty() { return {}; }
    // The first node with that id (a linear search); none when absent.
    const GraphNode *node(const QString &id) const;
    bool operator==(const GraphContext &) const = default;
};

namespace GraphContextBuilder {

// Display facts of one object, keyed by its id.
struct NodeInfo
{
    std::optional<QString> title; // shown trimmed
    std::optional<QString> typeSlug;
    std::optional<QString> kind;
    std::optional<double> confidence; // of the connection that reaches it; none: certain
    bool isMissing = false;
    bool operator==(const NodeInfo &) const = default;
};

// The breadth-first walk from `rootId` over `relationships` in their given order (outgoing before
// incoming for each object), bounded by depth and nodes. Each level takes one pass over the list
// (each end's id hashed once for all of them), so the time grows with the list's length times
// the few levels a budget allows; the input order alone decides the order of the result. Pure;
// never fails.
GraphContext build(const QString &rootId, const QList<RelationshipDTO> &relationships,
                   const QHash<QString, NodeInfo> &info, int maxDepth, int maxNodes);

} // namespace GraphContextBuilder
