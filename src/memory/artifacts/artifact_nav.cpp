/*
 * Turns memory objects and their relationships into the grouped file list of the navigation.
 * buildGroups() picks the objects that count as produced files, gives each to a room through
 * ProducedRule, and orders files and rooms. The other functions take such a list and narrow it by
 * text or room, choose the section to open, or count what fits under the cap. They keep no state
 * and return new values, so they can be chained in the order a view needs.
 */
#include "artifact_nav.h"

#include "memory/artifacts/object_artifact.h"
#include "memory/artifacts/produced_rule.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace ArtifactNav {

namespace {

// Compares stamps as text, which is time order only while they share one format and time zone. A
// group without files gives an empty string and so sorts after dated ones.
QString newestStamp(const Group &group)
{
    QString newest;
    for (const File &file : group.files)
        newest = std::max(newest, file.createdAt);
    return newest;
}

} // namespace

QString Group::id() const
{
    return roomID.value_or(unfiledID);
}

QList<Group> buildGroups(const QList<MemoryObjectDTO> &objects,
                         const QList<RelationshipDTO> &relationships,
                         const std::optional<QString> &selectedArtifactID,
                         const QHash<QString, ProducedRule::Room> &attached)
{
    const QHash<QString, ProducedRule::Room> produced = ProducedRule::producedIndex(relationships);

    // Taken from the relationships first, so the selected file's room is pinned even when its
    // object is not in `objects`. The loop below replaces it with the room the file is really
    // grouped under.
    std::optional<QString> pinned;
    if (selectedArtifactID && produced.contains(*selectedArtifactID))
        pinned = produced.value(*selectedArtifactID).id;
    // A QHash has no dependable order, so the order in which rooms first appear is kept here.
    QStringList roomOrder;
    QHash<QString, Group> rooms;
    QList<File> unfiled;
    for (const MemoryObjectDTO &object : objects) {
        const std::optional<ArtifactRef> ref
            = ObjectArtifact::fromObject(object.id, object.title, object.type, object.content);
        if (!ref || !ProducedRule::countsAsProduced(object))
            continue;
        File file {*ref, object.createdAt, object.source()};
        const std::optional<ProducedRule::Room> room
            = ProducedRule::roomOf(object, produced, attached, relationships);
        if (!room) {
            unfiled.append(std::move(file));
            continue;
        }
        if (object.id == selectedArtifactID)
            pinned = room->id;
        // Must come before the lookup below, because operator[] inserts the room and it would then
        // count as already seen.
        if (!rooms.contains(room->id))
            roomOrder.append(room->id);
        Group &group = rooms[room->id];
        group.roomID = room->id;
        // The last file in object order names the room.
        group.roomName = room->name;
        group.files.append(std::move(file));
    }

    QList<Group> result;
    for (const QString &roomID : std::as_const(roomOrder)) {
        Group room = rooms.take(roomID);
        room.files = sortedFiles(std::move(room.files));
        result.append(std::move(room));
    }
    // Stable, so rooms equal in pin, stamp and name keep the order in which they first appeared.
    std::stable_sort(result.begin(), result.end(), [&pinned](const Group &a, const Group &b) {
        return groupPrecedes(a, b, pinned);
    });
    // Added after the sort, so even the newest unfiled file cannot lift this group above a room.
    if (!unfiled.isEmpty())
        result.append(Group {std::nullopt, unfiledName, sortedFiles(std::move(unfiled))});
    return result;
}

QList<File> sortedFiles(QList<File> files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const File &a, const File &b) { return a.createdAt > b.createdAt; });
    return files;
}

bool groupPrecedes(const Group &a, const Group &b, const std::optional<QString> &pinnedRoomID)
{
    // Without the test for a set pin, an unfiled group's unset room would equal an unset pin and
    // count as pinned.
    const bool aPinned = pinnedRoomID && a.roomID == pinnedRoomID;
    const bool bPinned = pinnedRoomID && b.roomID == pinnedRoomID;
    if (aPinned != bPinned)
        return aPinned;
    const QString aNewest = newestStamp(a);
    const QString bNewest = newestStamp(b);
    if (aNewest != bNewest)
        return aNewest > bNewest;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a.roomName, b.roomName) < 0;
}

// Only file names are searched, not room names. A blank query returns the groups untouched,
// including empty ones.
QList<Group> filtered(const QList<Group> &groups, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return groups;
    QList<Group> result;
    for (const Group &group : groups) {
        // Keeps the room's id, so a section that was expanded is still recognised after filtering.
        Group kept {group.roomID, group.roomName, {}};
        for (const File &file : group.files)
            if (file.ref.filename.contains(trimmed, Qt::CaseInsensitive))
                kept.files.append(file);
        if (!kept.files.isEmpty())
            result.append(std::move(kept));
    }
    return result;
}

QList<Group> groups(const QList<Group> &groups, const std::optional<QString> &inRoom)
{
    // Needed before the loop: an unset id would equal the unfiled group's unset room and return
    // that group alone.
    if (!inRoom)
        return groups;
    QList<Group> result;
    for (const Group &group : groups)
        if (group.roomID == inRoom)
            result.append(group);
    return result;
}

// Holds at most one id. A selected file that is not in `groups`, perhaps filtered out, falls back
// to the first group; no groups give an empty set.
QSet<QString> initialExpansion(const QList<Group> &groups, const std::optional<QString> &selectedID)
{
    if (selectedID) {
        for (const Group &group : groups)
            for (const File &file : group.files)
                if (file.ref.objectId == *selectedID)
                    return {group.id()};
    }
    if (!groups.isEmpty())
        return {groups.first().id()};
    return {};
}

QString subtitle(const ArtifactRef &ref)
{
    const QString label = ObjectArtifact::typeLabel(ref);
    // A size of zero or less adds nothing, so the row shows the type label alone.
    if (ref.sizeBytes < 1)
        return label;
    return label + QStringLiteral(" · ") + formatByteCount(ref.sizeBytes);
}

CappedGroups capped(const QList<Group> &groups)
{
    CappedGroups result;
    int shownFiles = 0;
    for (const Group &group : groups) {
        // The count is tested before a group is added, so the last one shown may pass the cap.
        // Groups of 300, 200 and 50 files give two shown groups (500 files) and 50 hidden files.
        // The total never falls, so the shown groups are the first ones in the list.
        if (shownFiles < rowCap || result.shownGroups == 0) {
            ++result.shownGroups;
            shownFiles += int(group.files.size());
        } else {
            result.hiddenFiles += int(group.files.size());
        }
    }
    return result;
}

} // namespace ArtifactNav
