/*
 * Builds a bounded neighbourhood graph around one object from a flat relationship list. The build
 * function hashes every relationship end once, then repeats two steps per level: incidentTo
 * collects the relationships touching the current frontier, and the walk turns them into edges,
 * new nodes and the next frontier. Two id sets steer it: visited holds the objects already placed,
 * seen the relationships already recorded. Frontier and incident lists are parallel, so they must
 * be replaced together.
 */
#include "graph_context.h"

#include <QSet>

#include <algorithm>
#include <bitset>
#include <utility>
#include <vector>

// A kind that is present but empty still goes to the lookup; a lookup that finds nothing gives
// Note. The leading :: is needed because this member hides the free function of the same name.
std::optional<MemoryKind> GraphNode::memoryKind() const
{
    if (!kind && typeSlug.value_or(QString()).isEmpty())
        return std::nullopt;
    return ::memoryKind(kind, typeSlug).value_or(MemoryKind::Note);
}

// The pointer aims into nodes, so it is good only until that list changes or the graph goes away.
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

// Each relationship's two ends hashed once, so each level's pass over the list compares numbers
// and reads an id only where its hash matches.
struct HashedEnds
{
    std::vector<size_t> source;
    std::vector<size_t> target;
};

HashedEnds hashEnds(const QList<RelationshipDTO> &relationships)
{
    // Must be the seed incidentTo uses: with another one, equal ids would hash differently and
    // their relationships would drop out of the graph.
    const size_t seed = QHashSeed::globalSeed();
    HashedEnds ends;
    ends.source.reserve(size_t(relationships.size()));
    ends.target.reserve(size_t(relationships.size()));
    for (const RelationshipDTO &relationship : relationships) {
        ends.source.push_back(qHash(relationship.sourceObjectId, seed));
        ends.target.push_back(qHash(relationship.targetObjectId, seed));
    }
    return ends;
}

// The relationships at each of a level's objects, in input order: those leaving it and those
// reaching it.
struct Incident
{
    QList<QList<const RelationshipDTO *>> outgoing;
    QList<QList<const RelationshipDTO *>> incoming;
};

// One pass over the whole list per level. The walk reads the neighbourhoods of the few objects
// its budget holds, so an index of every object's relationships costs more than the walk itself,
// and more per relationship the longer the list (its table outgrows the caches); a pass reads the
// list in order and keeps a table of only this level's ids.
Incident incidentTo(const QList<QString> &ids, const QList<RelationshipDTO> &relationships,
                    const HashedEnds &ends)
{
    const size_t seed = QHashSeed::globalSeed();
    // Pairs of hash and position in ids, sorted below so that equal hashes sit side by side.
    std::vector<std::pair<size_t, qsizetype>> byHash;
    byHash.reserve(size_t(ids.size()));
    // Most ends are no id of the level: one bit per hash class tells so without a search.
    std::bitset<4096> mayBeOne;
    for (qsizetype at = 0; at < ids.size(); ++at) {
        const size_t hash = qHash(ids.at(at), seed);
        byHash.emplace_back(hash, at);
        mayBeOne.set(hash % mayBeOne.size());
    }
    std::sort(byHash.begin(), byHash.end());
    Incident incident;
    // Every id gets a list, even an empty one, so callers can index by frontier position without a
    // check. The lists hold pointers into relationships, which must stay unchanged while they are
    // in use.
    incident.outgoing.resize(ids.size());
    incident.incoming.resize(ids.size());
    const auto note = [&](size_t hash, const QString &end, const RelationshipDTO *relationship,
                          QList<QList<const RelationshipDTO *>> &lists) {
        // A clear bit proves the end is not in this level; a set bit proves nothing. Hashes 3 and
        // 4099 share bit 3, since 4099 % 4096 is 3, so the search below still has to decide.
        if (!mayBeOne.test(hash % mayBeOne.size()))
            return;
        // Positions start at 0, so the pair (hash, 0) sorts no later than any entry with this hash
        // and the search lands on the first of them.
        auto candidate = std::lower_bound(byHash.cbegin(), byHash.cend(),
                                          std::pair<size_t, qsizetype>(hash, 0));
        // Different ids can share a hash, so each candidate's id is compared in full.
        for (; candidate != byHash.cend() && candidate->first == hash; ++candidate) {
            if (ids.at(candidate->second) == end)
                lists[candidate->second].append(relationship);
        }
    };
    for (qsizetype at = 0; at < relationships.size(); ++at) {
        const RelationshipDTO &relationship = relationships.at(at);
        note(ends.source[size_t(at)], relationship.sourceObjectId, &relationship,
             incident.outgoing);
        note(ends.target[size_t(at)], relationship.targetObjectId, &relationship,
             incident.incoming);
    }
    return incident;
}

GraphNode makeNode(const QString &id, const NodeInfo *info, int depth)
{
    GraphNode node;
    node.id = id;
    // Never the id: an end nothing names any more reads as deleted.
    node.label = RelationshipDTO::endTitle(info ? info->title : std::nullopt);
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

// For each relationship only the far end is tested, the target of an outgoing one and the source
// of an incoming one; the near end is the level's own object.
bool hasUnexploredNeighbour(const Incident &incident, const QSet<QString> &visited)
{
    for (const QList<const RelationshipDTO *> &outgoing : incident.outgoing) {
        for (const RelationshipDTO *relationship : outgoing) {
            if (!visited.contains(relationship->targetObjectId))
                return true;
        }
    }
    for (const QList<const RelationshipDTO *> &incoming : incident.incoming) {
        for (const RelationshipDTO *relationship : incoming) {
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
    const HashedEnds ends = hashEnds(relationships);
    const auto infoOf = [&info](const QString &id) -> const NodeInfo * {
        const auto found = info.constFind(id);
        return found == info.cend() ? nullptr : &*found;
    };

    GraphContext graph;
    graph.rootId = rootId;
    QList<QString> frontier {rootId};
    Incident around = incidentTo(frontier, relationships, ends);
    // A relationship from the root to itself is in both lists and so counts twice here, though the
    // walk records it as one edge.
    graph.rootDegree = int(around.outgoing.first().size() + around.incoming.first().size());
    graph.nodes.append(makeNode(rootId, infoOf(rootId), 0));
    QSet<QString> visited {rootId};
    QSet<QString> seen;
    const qsizetype nodeLimit = std::max(maxNodes, 1);
    // With no level to expand, the graph is the root alone, and a single neighbour is enough to
    // mark it truncated.
    if (maxDepth < 1) {
        graph.truncatedByDepth = hasUnexploredNeighbour(around, visited);
        return graph;
    }
    for (int level = 1;; ++level) {
        QList<QString> next;
        for (qsizetype at = 0; at < frontier.size(); ++at) {
            const auto walk = [&](const QList<const RelationshipDTO *> &incident,
                                  GraphEdge::Direction direction) {
                for (const RelationshipDTO *relationship : incident) {
                    // A relationship between two placed objects turns up again from its other end;
                    // this keeps it to one edge, with the direction in which it was first met.
                    if (seen.contains(relationship->id))
                        continue;
                    const QString &far = direction == GraphEdge::Direction::Outgoing
                        ? relationship->targetObjectId
                        : relationship->sourceObjectId;
                    const bool isNew = !visited.contains(far);
                    // Only new objects need room; edges between placed ones are still added when
                    // the budget is full. With a limit of 3 and a root pointing to A, B, C and D,
                    // A and B are placed, C and D are left out, and a link from A to B still
                    // becomes an edge at the next level.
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
            walk(around.outgoing.at(at), GraphEdge::Direction::Outgoing);
            walk(around.incoming.at(at), GraphEdge::Direction::Incoming);
        }
        // Nothing new was placed, so depth was not what stopped the walk; objects left out for
        // room are reported by the budget flag alone.
        if (next.isEmpty()) {
            graph.truncatedByDepth = false;
            break;
        }
        around = incidentTo(next, relationships, ends);
        // Checked after the incident pass, because the depth flag needs the last level's
        // neighbours. A depth of 2 thus takes up to three passes: root, level 1 and level 2. An
        // object dropped for room also counts as outside here, so both flags can be set.
        if (level >= maxDepth) {
            graph.truncatedByDepth = hasUnexploredNeighbour(around, visited);
            break;
        }
        // The incident lists were already built from next, so they match the new frontier position
        // by position.
        frontier = std::move(next);
    }
    return graph;
}

} // namespace GraphContextBuilder
