/*
 * Decides which room a file is filed under and whether an object counts as something produced.
 * producedIndex and attachedIndex turn whole lists into lookups by object id, and roomOf consults
 * them in that order before it falls back to the file's own metadata. In both indexes the first
 * entry for an object wins, so the order of the input lists matters. bugReportSnapshots gathers
 * the ids that countsAsProduced takes as a set to leave out.
 */
#include "produced_rule.h"

#include "memory/artifacts/object_artifact.h"

#include <QRegularExpression>

namespace ProducedRule {

namespace {

const QString producedType = QStringLiteral("produced");
const QString bugReportType = QStringLiteral("bug_report");

// What the relationships call a room: the first title sent with it on either end.
std::optional<QString> titleOf(const QString &roomID, const QList<RelationshipDTO> &relationships)
{
    for (const RelationshipDTO &relationship : relationships) {
        // A blank title does not end the search: a room sent with "  " in one relationship and
        // "Launch" in a later one is called "Launch".
        if (relationship.sourceObjectId == roomID && relationship.sourceTitle
            && !relationship.sourceTitle->trimmed().isEmpty())
            return relationship.sourceTitle;
        if (relationship.targetObjectId == roomID && relationship.targetTitle
            && !relationship.targetTitle->trimmed().isEmpty())
            return relationship.targetTitle;
    }
    return std::nullopt;
}

} // namespace

QHash<QString, Room> producedIndex(const QList<RelationshipDTO> &relationships)
{
    QHash<QString, Room> produced;
    for (const RelationshipDTO &relationship : relationships) {
        // The contains test keeps the first claim, because QHash::insert would replace it. If r1
        // and then r2 produced the same file, it stays with r1.
        if (relationship.type != producedType || produced.contains(relationship.targetObjectId))
            continue;
        produced.insert(relationship.targetObjectId,
                        {relationship.sourceObjectId,
                         relationship.sourceTitle.value_or(relationship.sourceObjectId)});
    }
    return produced;
}

std::optional<QString> carriedRoom(const MemoryObjectDTO &file)
{
    // The keys are in order of priority, and a blank value passes to the next: "room_id" of " "
    // with "work_package_id" of "wp1" gives "wp1".
    for (const char *key : {"room_id", "work_package_id", "workPackageId"}) {
        const std::optional<QString> room = stringMember(file.metadata, QLatin1String(key));
        if (room && !room->trimmed().isEmpty())
            return room->trimmed();
    }
    return std::nullopt;
}

QStringList attachedObjectIds(const TallowinKit::CoordinationEvent &event)
{
    if (!event.payload || !event.payload->isObject())
        return {};
    using Value = TallowinKit::JSONValue;
    const std::optional<Value> list = (*event.payload)[QStringLiteral("attachments")];
    const std::optional<QList<Value>> elements = list ? list->arrayValue() : std::nullopt;
    QStringList ids;
    for (const Value &element : elements.value_or(QList<Value>())) {
        // An element of the wrong shape is skipped by itself, so the message's other attachments
        // still count.
        if (!element.isObject())
            continue;
        const std::optional<Value> id = element[QStringLiteral("object_id")];
        if (const std::optional<QString> text = id ? id->stringValue() : std::nullopt;
            text && !text->isEmpty())
            ids << *text;
    }
    return ids;
}

QHash<QString, Room> attachedIndex(const QList<TallowinKit::CoordinationEvent> &events)
{
    QHash<QString, Room> rooms;
    for (const TallowinKit::CoordinationEvent &event : events) {
        // The subject is the room's id, so a message without one cannot file anything.
        if (!event.subject_object_id || event.subject_object_id->isEmpty())
            continue;
        const std::optional<TallowinKit::JSONValue> name
            = event.payload && event.payload->isObject()
            ? (*event.payload)[QStringLiteral("discussion_name")]
            : std::nullopt;
        const std::optional<QString> named = name ? name->stringValue() : std::nullopt;
        const Room room {*event.subject_object_id,
                         named && !named->trimmed().isEmpty() ? named->trimmed()
                                                              : *event.subject_object_id};
        for (const QString &id : attachedObjectIds(event))
            if (!rooms.contains(id))
                rooms.insert(id, room);
    }
    return rooms;
}

std::optional<Room> roomOf(const MemoryObjectDTO &file, const QHash<QString, Room> &produced,
                           const QHash<QString, Room> &attached,
                           const QList<RelationshipDTO> &relationships)
{
    // Both lookups come before the metadata is read, so a file's own claim never overrides a
    // relationship or a message.
    if (const auto claimed = produced.constFind(file.id); claimed != produced.cend())
        return *claimed;
    if (const auto sent = attached.constFind(file.id); sent != attached.cend())
        return *sent;
    const std::optional<QString> carried = carriedRoom(file);
    if (!carried)
        return std::nullopt;
    // The relationships are scanned for a title only on this last path; a room "r9" with no title
    // anywhere is named "r9".
    return Room {*carried, titleOf(*carried, relationships).value_or(*carried)};
}

bool isBugReportSnapshot(const QString &filename, const QString &mime)
{
    // The pattern is anchored and counts digits without checking the date:
    // "bug-20240131-093000.json" matches, "my-bug-20240131-093000.json" does not.
    static const QRegularExpression snapshotName(QStringLiteral("^bug-\\d{8}-\\d{6}\\.json$"));
    // The prefix test lets a type with parameters through, such as "application/json;
    // charset=utf-8".
    return mime.trimmed().toLower().startsWith(QLatin1String("application/json"))
        && snapshotName.match(filename).hasMatch();
}

QSet<QString> bugReportSnapshots(const QList<MemoryObjectDTO> &objects)
{
    QSet<QString> snapshots;
    for (const MemoryObjectDTO &object : objects) {
        if (object.type != bugReportType || !object.content)
            continue;
        const std::optional<JSONValue> artifact = (*object.content)[QStringLiteral("artifact")];
        if (!artifact)
            continue;
        const std::optional<QString> id = stringMember(*artifact, QStringLiteral("object_id"));
        if (id && !id->isEmpty())
            snapshots.insert(*id);
    }
    return snapshots;
}

bool isProducedKind(MemoryKind kind)
{
    return kind == MemoryKind::Artifact || kind == MemoryKind::Plan
        || kind == MemoryKind::ResearchNote || kind == MemoryKind::Note;
}

bool countsAsProduced(const MemoryObjectDTO &object, const QSet<QString> &snapshots)
{
    if (object.archivedAt || object.type == bugReportType || snapshots.contains(object.id))
        return false;
    // A type that maps to no known kind is not counted.
    const std::optional<MemoryKind> kind = memoryKind(std::nullopt, object.type);
    if (!kind || !isProducedKind(*kind))
        return false;
    // This catches a snapshot by its name and type when no report in the given set names it. Plans
    // and notes have no file facts, as fromObject gives none for other types, so they pass.
    const std::optional<ArtifactRef> file
        = ObjectArtifact::fromObject(object.id, object.title, object.type, object.content);
    return !file || !isBugReportSnapshot(file->filename, file->mime);
}

} // namespace ProducedRule
