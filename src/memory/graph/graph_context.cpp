#include "graph_context.h"

#include <QSet>

std::optional<MemoryKind> GraphNode::memoryKind() const
{
    if (!kind && typeSlug.value_or(QString()).isEmpty())
        return std::nullopt;
    return ::memoryKind(kind, typeSlug).value_or(MemoryKind::Note);
}

const GraphNode *GraphContext::node(const QString &id) const
{
    for (const GraphNode &candidate : nodes) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

namespace GraphContextBuilder {

namespace {

using Index = QHash<QString, QList<const RelationshipDTO *>>;

GraphNode makeNode(const QString &id, const NodeInfo *info, int depth)
{
    GraphNode node;
    node.id = id;
    const QString title = info && info->title ? info->title->trimmed() : QString();
    node.label = title.isEmpty() ? id : title;
    if (info) {
        node.typeSlug = info->typeSlug;
        node.kind = info->kind;
        node.isPlaceholder = info->isMissing;
    }
    node.depth = depth;
    node.isRoot = depth == 0;
    return node;
}

GraphConfidence classify(const NodeInfo *far)
{
    if (!far)
        return GraphConfidence::Asserted;
    if (far->isMissing)
        return GraphConfidence::MissingTarget;
    if (!far->confidence)
        return GraphConfidence::Asserted;
    // A NaN fails both tests and counts as certain.
    if (*far->confidence < 0.5)
        return GraphConfidence::LowConfidence;
    if (*far->confidence < 1.0)
        return GraphConfidence::Inferred;
    return GraphConfidence::Asserted;
}

bool hasUnexploredNeighbour(const QList<QString> &frontier, const Index &bySource,
                            const Index &byTarget, const QSet<QString> &visited)
{
    for (const QString &id : frontier) {
        for (const RelationshipDTO *relationship : bySource.value(id)) {
            if (!visited.contains(relationship->targetObjectId))
                return true;
        }
        for (const RelationshipDTO *relationship : byTarget.value(id)) {
            if (!visited.contains(relationship->sourceObjectId))
                return true;
        }
    }
    return false;
}

} // namespace

GraphContext build(const QString &rootId, const QList<RelationshipDTO> &relationships,
                   const QHash<QString, NodeInfo> &info, int maxDepth, int maxNodes)
{
    if (rootId.isEmpty())
        return GraphContext::empty();
    Index bySource;
    Index byTarget;
    for (const RelationshipDTO &relationship : relationships) {
        bySource[relationship.sourceObjectId].append(&relationship);
        byTarget[relationship.targetObjectId].append(&relationship);
    }
    const auto infoOf = [&info](const QString &id) -> const NodeInfo * {
        const auto found = info.constFind(id);
        return found == info.cend() ? nullptr : &*found;
    };

    GraphContext graph;
    graph.rootId = rootId;
    graph.rootDegree = int(bySource.value(rootId).size() + byTarget.value(rootId).size());
    graph.nodes.append(makeNode(rootId, infoOf(rootId), 0));
    QSet<QString> visited {rootId};
    QSet<QString> seen;
    QList<QString> frontier {rootId};
    const qsizetype nodeLimit = std::max(maxNodes, 1);
    if (maxDepth < 1) {
        graph.truncatedByDepth = hasUnexploredNeighbour(frontier, bySource, byTarget, visited);
        return graph;
    }
    for (int level = 1;; ++level) {
        QList<QString> next;
        for (const QString &id : std::as_const(frontier)) {
            const auto walk = [&](const QList<const RelationshipDTO *> &incident,
                                  GraphEdge::Direction direction) {
                for (const RelationshipDTO *relationship : incident) {
                    if (seen.contains(relationship->id))
                        continue;
                    const QString &far = direction == GraphEdge::Direction::Outgoing
                        ? relationship->targetObjectId
                        : relationship->sourceObjectId;
                    const bool isNew = !visited.contains(far);
                    if (isNew && graph.nodes.size() >= nodeLimit) {
                        graph.truncatedByBudget = true;
                        continue;
                    }
                    seen.insert(relationship->id);
                    const NodeInfo *farInfo = infoOf(far);
                    const GraphConfidence confidence = classify(farInfo);
                    if (farInfo && farInfo->isMissing)
                        ++graph.unresolvedCount;
                    if (isNew) {
                        graph.nodes.append(makeNode(far, farInfo, level));
                        visited.insert(far);
                        next.append(far);
                    }
                    graph.edges.append(GraphEdge {relationship->id, relationship->sourceObjectId,
                                                  relationship->targetObjectId, relationship->type,
                                                  direction, confidence});
                }
            };
            walk(bySource.value(id), GraphEdge::Direction::Outgoing);
            walk(byTarget.value(id), GraphEdge::Direction::Incoming);
        }
        if (next.isEmpty()) {
            graph.truncatedByDepth = false;
            break;
        }
        if (level >= maxDepth) {
            graph.truncatedByDepth = hasUnexploredNeighbour(next, bySource, byTarget, visited);
            break;
        }
        frontier = std::move(next);
    }
    return graph;
}

} // namespace GraphContextBuilder
