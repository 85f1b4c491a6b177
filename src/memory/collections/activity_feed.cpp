/*
 * Merges a workspace's objects, relationships and source writes into one list of feed rows.
 * buildEntries takes each kind in turn, giving a row its id, age label, target and sort key along
 * with a copy of its record, then sorts the whole list and cuts it. It keeps no state and takes
 * the current time as an argument, so equal input gives an equal list.
 */
#include "activity_feed.h"

#include "agents/adapters/agent_client_texts.h"

#include <QTimeZone>

#include <algorithm>

namespace ActivityFeed {

namespace {

// A text that does not read gets the year 1 key, which the newest-first order puts at the end.
QDateTime sortKeyOf(const QString &timestamp)
{
    return AgentClientText::parseFlexibleDate(timestamp).value_or(distantPast());
}

// "—" for an empty or unreadable time.
QString timeLabelOf(const QString &timestamp, const QDateTime &now)
{
    const std::optional<QDateTime> date = AgentClientText::parseFlexibleDate(timestamp);
    return date ? AgentClientText::relativeAgeText(*date, now) : QStringLiteral("\u2014");
}

} // namespace

QDateTime distantPast()
{
    // Fixed to UTC, so the key is the same instant whatever the machine's time zone.
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QList<ActivityEntry> buildEntries(const QList<MemoryObjectDTO> &objects,
                                  const QList<RelationshipDTO> &relationships,
                                  const QList<WorkspaceSourceActivityDTO> &sources, int maxEntries,
                                  const QDateTime &now)
{
    QList<ActivityEntry> entries;
    for (const MemoryObjectDTO &object : objects) {
        // Equal texts, not equal instants: the same moment written two ways is an update.
        const bool created = object.createdAt == object.updatedAt;
        // The text picked here feeds the id, the label and the sort key, so the three tell of the
        // same write.
        const QString &at = created ? object.createdAt : object.updatedAt;
        // The time is part of the id: an object "o1" updated again gets a new id, so its row
        // counts as another one.
        entries.append(
            ActivityEntry {QStringLiteral("object-") + object.id + u'-' + at,
                           created ? ActivityKind::ObjectCreated : ActivityKind::ObjectUpdated,
                           timeLabelOf(at, now),
                           ActivityTarget::object(object.id),
                           sortKeyOf(at),
                           object,
                           {},
                           {}});
    }
    for (const RelationshipDTO &relationship : relationships) {
        // No time in this id, since a relationship is listed by its creation alone.
        entries.append(ActivityEntry {
            QStringLiteral("rel-") + relationship.id,
            ActivityKind::RelationshipLinked,
            timeLabelOf(relationship.createdAt, now),
            ActivityTarget::relationship(relationship.id, relationship.targetObjectId),
            sortKeyOf(relationship.createdAt),
            {},
            relationship,
            {}});
    }
    for (const WorkspaceSourceActivityDTO &source : sources) {
        // A source that never wrote has no time to place it by and gets no row.
        if (!source.lastWriteAt)
            continue;
        const QString &at = *source.lastWriteAt;
        entries.append(ActivityEntry {QStringLiteral("source-") + source.provider + u'-' + at,
                                      ActivityKind::SourceImport,
                                      AgentClientText::relativeAgeText(
                                          source.lastWriteAt, QStringLiteral("No writes yet"), now),
                                      ActivityTarget::source(source.provider),
                                      sortKeyOf(at),
                                      {},
                                      {},
                                      source});
    }
    std::sort(entries.begin(), entries.end(), [](const ActivityEntry &a, const ActivityEntry &b) {
        // Keys compare as instants, so one moment written with two offsets is a tie. std::sort
        // does not keep the order of equal items; the id settles it.
        if (a.sortKey != b.sortKey)
            return a.sortKey > b.sortKey;
        return a.id < b.id;
    });
    // Cut only after sorting, so the oldest rows go: 5 entries with a limit of 3 keep the 3
    // newest. A negative limit counts as 0.
    if (entries.size() > std::max(maxEntries, 0))
        entries.resize(std::max(maxEntries, 0));
    return entries;
}

} // namespace ActivityFeed
