#pragma once

#include "foundation/memory_kind.h"
#include "memory/memory_records.h"
#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Which room a workspace file belongs to, and what counts as something the team produced: the
// one rule the Files page, the Journal and a room's files footer read (the footer adds the files
// it files under the room to the room's own "produced" links). Pure values; no input or output.
namespace ProducedRule {

// A room as a file names it.
struct Room
{
    QString id;
    QString name; // the room's title where one was sent, else its id
    friend bool operator==(const Room &, const Room &) = default;
};

// Object id -> the room of the first "produced" relationship that targets it, named by the
// relationship's source title (its source id without one).
QHash<QString, Room> producedIndex(const QList<RelationshipDTO> &relationships);

// The room a file names itself in its metadata, where the writer sent it in with one: the
// helper's "room_id", the server's "work_package_id" or the tools' "workPackageId"; the first
// that holds a non-blank text, trimmed. None when the file names no room.
std::optional<QString> carriedRoom(const MemoryObjectDTO &file);

// The ids of the objects a message attached ("object_id" of each of its payload's
// "attachments"), in its order; none for a message that attached nothing.
QStringList attachedObjectIds(const TallowinKit::CoordinationEvent &event);
// Object id -> the room of the first message that attached it: the message's subject, named by
// the room's name the message carries ("discussion_name"), else by its id.
QHash<QString, Room> attachedIndex(const QList<TallowinKit::CoordinationEvent> &events);

// The room a file belongs to: the room that says it produced it, else the room whose message
// attached it (a file a person sent in a room), else the room the file names itself (named by
// what the relationships call that room, else by its id). None: unfiled.
std::optional<Room> roomOf(const MemoryObjectDTO &file, const QHash<QString, Room> &produced,
                           const QHash<QString, Room> &attached,
                           const QList<RelationshipDTO> &relationships);

// Whether a file is the snapshot a bug report uploaded: a JSON file named as the report names
// its snapshot ("bug-" with the UTC date and time as "yyyyMMdd-HHmmss", then ".json").
bool isBugReportSnapshot(const QString &filename, const QString &mime);

// The files the workspace's bug reports name as their snapshots ("content.artifact.object_id"
// of each "bug_report" object).
QSet<QString> bugReportSnapshots(const QList<MemoryObjectDTO> &objects);

// The kinds of what the team makes: artifacts, plans, research notes and notes.
bool isProducedKind(MemoryKind kind);

// Whether an object counts as something the team produced: not archived, of a type that names
// an artifact, plan, research note or note, and no bug report (neither the report, the snapshot
// it names among `snapshots`, nor a file named as a snapshot).
bool countsAsProduced(const MemoryObjectDTO &object, const QSet<QString> &snapshots = {});

} // namespace ProducedRule
