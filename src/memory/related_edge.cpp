/*
 * Turns a list of relationships into edges seen from one chosen object, and sums them up for a
 * selection. `edges` does the filtering and orienting; `SelectedItemContext::make` calls it
 * without a limit, takes the count from the full result and keeps the first few. The direction
 * settled in `edges` later decides the wording in `trustDescription`. Nothing is shared between
 * calls, and the equality operators compare their texts through `canonicallyEqual`.
 */
#include "related_edge.h"

QList<RelatedEdge> RelatedEdge::edges(const std::optional<QString> &objectId,
                                      const QList<RelationshipDTO> &relationships, qint64 limit)
{
    QList<RelatedEdge> edges;
    if (!objectId)
        return edges;
    for (const RelationshipDTO &relationship : relationships) {
        // Tested before the append, so a limit of zero or less gives an empty list, and the scan
        // ends once enough edges are found.
        if (qint64(edges.size()) >= limit)
            break;
        // The source end is tested first, which is why a relationship from the object to itself
        // gives one outgoing edge and not two.
        const bool outgoing = relationship.sourceObjectId == *objectId;
        if (!outgoing && relationship.targetObjectId != *objectId)
            continue;
        RelatedEdge edge;
        edge.edgeId = relationship.id;
        edge.relationType = relationship.type;
        edge.direction = outgoing ? Direction::Outgoing : Direction::Incoming;
        edge.objectId = outgoing ? relationship.targetObjectId : relationship.sourceObjectId;
        // The far end as a person reads it: never its id, a deleted one as deleted.
        edge.title = RelationshipDTO::endTitle(outgoing ? relationship.targetTitle
                                                        : relationship.sourceTitle);
        edges.append(std::move(edge));
    }
    return edges;
}

QString RelatedEdge::trustDescription() const
{
    // Matched by fragment on a lower-case copy, conflicts first. With the title "Plan B", an
    // incoming "SUPERSEDES" contains "supersed" and reads "Superseded by Plan B"; the same type
    // outgoing reads "Supersedes Plan B".
    const QString type = relationType.toLower();
    if (type.contains(QLatin1String("contradict")) || type.contains(QLatin1String("conflict")))
        return QStringLiteral("Conflicts with ") + title;
    if (type.contains(QLatin1String("supersed")) || type.contains(QLatin1String("deprecat")))
        return (direction == Direction::Incoming ? QStringLiteral("Superseded by ")
                                                 : QStringLiteral("Supersedes "))
            + title;
    return QStringLiteral("Related to ") + title;
}

bool operator==(const RelatedEdge &a, const RelatedEdge &b)
{
    return canonicallyEqual(a.edgeId, b.edgeId) && canonicallyEqual(a.objectId, b.objectId)
        && canonicallyEqual(a.title, b.title) && canonicallyEqual(a.relationType, b.relationType)
        && a.direction == b.direction;
}

std::optional<SelectedItemContext>
SelectedItemContext::make(const std::optional<QString> &objectId,
                          const std::optional<QString> &title,
                          const QList<RelationshipDTO> &relationships)
{
    if (!objectId)
        return std::nullopt;
    const QList<RelatedEdge> all = RelatedEdge::edges(objectId, relationships);
    SelectedItemContext context;
    context.objectId = *objectId;
    // The id stands in for a title that is absent; a title that is present but empty stays empty.
    context.title = title.value_or(*objectId);
    // Counted before the cut below: with 14 related edges the count is 14 while `edges` holds 10.
    context.connectedCount = all.size();
    context.edges = all.mid(0, shownEdges);
    return context;
}

bool operator==(const SelectedItemContext &a, const SelectedItemContext &b)
{
    return canonicallyEqual(a.objectId, b.objectId) && canonicallyEqual(a.title, b.title)
        && a.connectedCount == b.connectedCount && a.edges == b.edges;
}
