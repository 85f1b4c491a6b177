#pragma once

#include "memory/memory_records.h"
#include "memory/workspace_source_activity.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The activity feed's rows: what was written to the workspace's memory, newest first.

enum class ActivityKind { ObjectCreated, ObjectUpdated, RelationshipLinked, SourceImport };

// What opening a row leads to.
struct ActivityTarget
{
    enum class Case { Object, Relationship, Source };
    Case kind = Case::Object;
    QString id; // the object's id; the relationship's id; the source's provider
    QString objectId; // the relationship's target object (relationships only)

    static ActivityTarget object(QString id) { return {Case::Object, std::move(id), {}}; }
    static ActivityTarget relationship(QString edgeId, QString objectId)
    {
        return {Case::Relationship, std::move(edgeId), std::move(objectId)};
    }
    static ActivityTarget source(QString provider)
    {
        return {Case::Source, std::move(provider), {}};
    }
    bool operator==(const ActivityTarget &) const = default;
};

// One row of the feed. Its words are the screen's (it names objects, writers and links the
// way every memory screen does); the entry carries the record it tells of, one of the three by
// its kind.
struct ActivityEntry
{
    QString id; // unique within one load
    ActivityKind kind = ActivityKind::ObjectCreated;
    QString timeLabel; // the write's age, "—" or "No writes yet"
    ActivityTarget target;
    QDateTime sortKey; // the write's time; distantPast() when it does not read
    std::optional<MemoryObjectDTO> object; // ObjectCreated, ObjectUpdated
    std::optional<RelationshipDTO> relationship; // RelationshipLinked
    std::optional<WorkspaceSourceActivityDTO> source; // SourceImport
    bool operator==(const ActivityEntry &) const = default;
};

namespace ActivityFeed {

// Earlier than any real write.
QDateTime distantPast();

// One entry per object (created when its two timestamp texts are equal), per relationship and
// per source that ever wrote, in that order; then newest first (ties by id, unreadable times
// last), at most `maxEntries`.
QList<ActivityEntry> buildEntries(const QList<MemoryObjectDTO> &objects,
                                  const QList<RelationshipDTO> &relationships,
                                  const QList<WorkspaceSourceActivityDTO> &sources, int maxEntries,
                                  const QDateTime &now);

} // namespace ActivityFeed
