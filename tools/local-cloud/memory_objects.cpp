/*
 * Keeps the objects and revision histories of workspaces in memory, in front of a table of the
 * state file when there is one. A workspace is either a whole list in m_objects or, over a table,
 * rows read on demand with the touched ones in m_held; isWhole decides which path a call takes.
 * Changes are made in place and only marked. unsavedChanges then compares the marked and held
 * objects with what was last written, and changesSaved, called once those changes are stored,
 * takes them as the new baseline and lets go of what the table can give back.
 */
#include "memory_objects.h"

#include "cloud_state.h"
#include "state_file.h"

#include <algorithm>
#include <limits>

namespace LocalCloud {

namespace {

// The key alone decides: an archived_at that is null still counts as archived.
bool isArchived(const QJsonObject &object)
{
    return object.contains(QLatin1String("archived_at"));
}

bool takes(const MemoryObjects::Walk &walk, const QJsonObject &object)
{
    return (!walk.type || object.value(QLatin1String("type")).toString() == *walk.type)
        && (!walk.archivedOnly || isArchived(object));
}

} // namespace

// The reference points into m_held or into the workspace's list. In a list, a later append or
// removal may move the object, so finish with the reference before that.
QJsonObject &MemoryObjects::create(CloudState &state, const QString &workspaceId,
                                   const QString &type, const QString &title,
                                   const QJsonValue &content,
                                   const std::optional<QJsonObject> &metadata,
                                   const QString &createdBy)
{
    const QString now = state.timestamp();
    QJsonObject object {{QStringLiteral("id"), state.newId(QStringLiteral("obj_"))},
                        {QStringLiteral("workspace_id"), workspaceId},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("content"), content},
                        {QStringLiteral("created_at"), now},
                        {QStringLiteral("updated_at"), now}};
    if (metadata)
        object.insert(QStringLiteral("metadata"), *metadata);
    const QString id = object.value(QStringLiteral("id")).toString();
    const qint64 place = nextPlace(workspaceId);
    // A new object has no revisions in the file.
    m_loadedHistories.insert(id);
    addRevision(state, id, createdBy);
    // With no written copy beside it, the held object counts as new, and unsavedChanges writes it
    // whatever it contains.
    if (!isWhole(workspaceId)) {
        Held &held = m_held[id];
        held = Held {workspaceId, place, object, std::nullopt};
        return *held.object;
    }
    QList<QJsonObject> &list = m_objects[workspaceId];
    list.append(object);
    m_index.insert(id, list.size() - 1);
    m_places.insert(id, place);
    mayHaveChanged(workspaceId, id);
    return list.last();
}

// Without a table, memory is the only place an object can be, so each workspace counts as whole,
// even one with no list yet. With a table, only a workspace whose list is in memory does.
bool MemoryObjects::isWhole(const QString &workspaceId) const
{
    return m_table.expired() || m_objects.contains(workspaceId);
}

// Places order the objects of a workspace by creation. The last one is looked up once and then
// counted on: if the file ends at 6 and the list in memory reaches 9, this gives 10, then 11. With
// neither, the first place is 0.
qint64 MemoryObjects::nextPlace(const QString &workspaceId) const
{
    auto last = m_lastPlace.find(workspaceId);
    if (last == m_lastPlace.end()) {
        const std::shared_ptr<MemoryTable> file = table();
        qint64 place = file ? file->lastPlace(workspaceId) : -1;
        // A whole list may hold objects of a file gone since.
        for (const QJsonObject &object : m_objects.value(workspaceId))
            place
                = std::max(place, m_places.value(object.value(QLatin1String("id")).toString(), -1));
        last = m_lastPlace.insert(workspaceId, place);
    }
    return ++*last;
}

// An id without a place gets the next one and keeps it, so an object saved a second time does not
// move in the order.
qint64 MemoryObjects::placeOf(const QString &workspaceId, const QString &id) const
{
    auto place = m_places.find(id);
    if (place == m_places.end())
        place = m_places.insert(id, nextPlace(workspaceId));
    return *place;
}

std::optional<MemoryObjects::Read> MemoryObjects::read(const QString &workspaceId,
                                                       const QString &id) const
{
    // The cache is keyed by id alone, so a hit from another workspace has to be answered with
    // nothing.
    if (const Read *cached = m_read.object(id))
        return cached->workspaceId == workspaceId ? std::optional(*cached) : std::nullopt;
    const std::shared_ptr<MemoryTable> file = table();
    if (!file)
        return std::nullopt;
    std::optional<std::pair<qint64, QJsonObject>> found = file->at(workspaceId, id);
    if (!found)
        return std::nullopt;
    Read object {workspaceId, found->first, std::move(found->second)};
    // The cache owns what it is given and may evict it on an insert, which is why callers get a
    // copy and not a pointer into it.
    m_read.insert(id, new Read(object));
    return object;
}

// Brings an object into m_held so that it can be changed in place. Null means the id is unknown or
// belongs to another workspace. An entry with no object in it is a removed one, so callers must
// check held->object as well.
MemoryObjects::Held *MemoryObjects::hold(const QString &workspaceId, const QString &id)
{
    const auto held = m_held.find(id);
    if (held != m_held.end())
        return held->second.workspaceId == workspaceId ? &held->second : nullptr;
    std::optional<Read> found = read(workspaceId, id);
    if (!found)
        return nullptr;
    // From here on the held copy is the one that changes, and the cached one would go stale.
    m_read.remove(id);
    Held &made = m_held[id];
    // The row as read is kept twice: one copy to change and one to compare with, so an object that
    // was held but left unchanged is not written again.
    made = Held {workspaceId, found->place, found->object, found->object};
    return &made;
}

// Visits the objects in order of creation, or the reverse, until `visit` returns false. Over a
// table it merges two sources by place: the pages of the file and the objects held in memory.
void MemoryObjects::walk(const QString &workspaceId, const Walk &walk,
                         const std::function<bool(const QJsonObject &object)> &visit) const
{
    if (isWhole(workspaceId)) {
        const auto found = m_objects.constFind(workspaceId);
        if (found == m_objects.cend())
            return;
        const QList<QJsonObject> &list = *found;
        // The object named by the cursor is itself skipped. In a list a, b, c with the cursor at
        // b, the walk visits c, or a when newest comes first. A cursor that is not in the list
        // gives nothing.
        bool pastCursor = !walk.after;
        for (qsizetype n = 0; n < list.size(); ++n) {
            const QJsonObject &object = list.at(walk.newestFirst ? list.size() - 1 - n : n);
            if (!pastCursor) {
                pastCursor = object.value(QLatin1String("id")).toString() == *walk.after;
                continue;
            }
            // The filter comes after the cursor check, so a cursor object that does not match the
            // filter still marks the start.
            if (takes(walk, object) && !visit(object))
                return;
        }
        return;
    }
    const std::shared_ptr<MemoryTable> file = table();
    // Where the walk starts: past the object it names, which must be there.
    qint64 from = walk.newestFirst ? std::numeric_limits<qint64>::max()
                                   : std::numeric_limits<qint64>::min();
    if (walk.after) {
        const auto held = m_held.find(*walk.after);
        if (held != m_held.end()) {
            // A cursor object removed since the last save ends the walk, although the file may
            // still have its row.
            if (held->second.workspaceId != workspaceId || !held->second.object)
                return;
            from = held->second.place;
        } else if (const std::optional<Read> found = read(workspaceId, *walk.after)) {
            from = found->place;
        } else {
            return;
        }
    }
    // Tells whether place a comes before b in the direction of the walk, so that the code below
    // serves both directions.
    const auto before = [&walk](qint64 a, qint64 b) { return walk.newestFirst ? a > b : a < b; };
    // What is held stands for the file's row of its id, at its place.
    std::vector<std::pair<qint64, const QJsonObject *>> held;
    QSet<QString> heldIds;
    for (const auto &[id, object] : m_held) {
        if (object.workspaceId != workspaceId)
            continue;
        // Noted even when the object was removed or lies before the start: its row in the file is
        // out of date and must be skipped too.
        heldIds.insert(id);
        if (object.object && before(from, object.place))
            held.emplace_back(object.place, &*object.object);
    }
    // m_held is not kept in order of place, and the merge below needs it to be.
    std::sort(held.begin(), held.end(),
              [&before](const auto &a, const auto &b) { return before(a.first, b.first); });
    auto next = held.cbegin();
    // Visits the held objects up to and including a place, or all that remain when there is none.
    // With 3 and 7 held and rows at 2, 3, 5 and 8, the held 3 is visited at row 3, whose own
    // object is then skipped, and 7 just before row 8. False means the visitor has stopped.
    const auto heldBefore = [&](const std::optional<qint64> &place) {
        for (; next != held.cend() && (!place || !before(*place, next->first)); ++next) {
            if (takes(walk, *next->second) && !visit(*next->second))
                return false;
        }
        return true;
    };
    // The first page is what a list of one page reads; longer walks read longer pages.
    int pageSize = 64;
    while (file) {
        const QList<std::pair<qint64, QJsonObject>> page = file->page(
            workspaceId, {walk.type, walk.archivedOnly}, from, walk.newestFirst, pageSize);
        for (const auto &[place, object] : page) {
            if (!heldBefore(place))
                return;
            // Moves on for skipped rows too, or a full page of them would be read again without
            // end.
            from = place;
            if (heldIds.contains(object.value(QLatin1String("id")).toString()))
                continue;
            if (takes(walk, object) && !visit(object))
                return;
        }
        // A page that is not full is the last one.
        if (page.size() < pageSize)
            break;
        // The pages grow from 64 to 256 to 1024 rows and stay there.
        pageSize = std::min(pageSize * 4, 1024);
    }
    // What is held past the last row still has to be visited, such as objects created since the
    // last save when walking oldest first.
    heldBefore(std::nullopt);
}

QList<QJsonObject> MemoryObjects::listed(const QString &workspaceId) const
{
    QList<QJsonObject> objects;
    walk(workspaceId, {}, [&objects](const QJsonObject &object) {
        objects.append(object);
        return true;
    });
    return objects;
}

// Reads an object without holding it or marking it as changed, unlike find.
std::optional<QJsonObject> MemoryObjects::peek(const QString &workspaceId, const QString &id) const
{
    if (isWhole(workspaceId)) {
        if (const qsizetype at = indexOf(workspaceId, id); at >= 0)
            return m_objects.value(workspaceId).at(at);
        // A list held whole may hold an object whose id was changed where it lies (a test's
        // seed), which no hint names.
        for (const QJsonObject &object : m_objects.value(workspaceId)) {
            if (object.value(QLatin1String("id")).toString() == id)
                return object;
        }
        return std::nullopt;
    }
    // What is held answers before the file, and a removed object answers with nothing, or its old
    // row would show again.
    const auto held = m_held.find(id);
    if (held != m_held.end())
        return held->second.workspaceId == workspaceId ? held->second.object : std::nullopt;
    if (std::optional<Read> found = read(workspaceId, id))
        return std::move(found->object);
    return std::nullopt;
}

// Turns a workspace read on demand into a whole list, with the changes held so far applied. The
// rows as the file has them go into `written`, so the next save still finds the difference.
void MemoryObjects::loadWhole(const QString &workspaceId)
{
    QList<QJsonObject> list;
    QHash<QString, QJsonObject> written;
    if (const std::shared_ptr<MemoryTable> file = table()) {
        qint64 from = std::numeric_limits<qint64>::min();
        for (;;) {
            const QList<std::pair<qint64, QJsonObject>> page
                = file->page(workspaceId, {}, from, false, 1024);
            for (const auto &[place, object] : page) {
                const QString id = object.value(QLatin1String("id")).toString();
                written.insert(id, object);
                m_places.insert(id, place);
                // The next page starts after the last place seen.
                from = place;
                list.append(object);
            }
            if (page.size() < 1024)
                break;
        }
    }
    // What is held stands for the file's rows; a new object goes at its place.
    for (auto it = m_held.begin(); it != m_held.end();) {
        Held &held = it->second;
        if (held.workspaceId != workspaceId) {
            ++it;
            continue;
        }
        const QString id = it->first;
        const auto at = std::find_if(list.begin(), list.end(), [&id](const QJsonObject &object) {
            return object.value(QLatin1String("id")).toString() == id;
        });
        // The object leaves the list but stays in `written`, and that difference is what makes the
        // next save remove its row.
        if (!held.object) {
            if (at != list.end())
                list.erase(at);
        } else if (at != list.end()) {
            *at = *held.object;
        } else {
            m_places.insert(id, held.place);
            // A new object goes before the first one with a higher place: with 0, 1 and 4 in the
            // list, place 3 lands between 1 and 4.
            const auto later = std::find_if(list.begin(), list.end(), [&](const QJsonObject &o) {
                return m_places.value(o.value(QLatin1String("id")).toString()) > held.place;
            });
            list.insert(later, *held.object);
        }
        if (held.written)
            written.insert(id, *held.written);
        // Once its entry is erased, unsavedChanges no longer meets the object through m_held; this
        // mark is what brings it to the comparison.
        mayHaveChanged(workspaceId, id);
        it = m_held.erase(it);
    }
    m_objects.insert(workspaceId, list);
    m_written.objects.insert(workspaceId, written);
    // No index hints were made for this list, so the first lookup that misses has to build them.
    m_unindexed.insert(workspaceId);
}

// Reads the revisions of an object once, until a save lets them go. It replaces the revisions in
// memory, so it must run before one is added. Without a table nothing is noted as loaded, and a
// later table is still read.
void MemoryObjects::loadHistory(const QString &objectId)
{
    if (m_loadedHistories.contains(objectId))
        return;
    const std::shared_ptr<MemoryTable> file = table();
    if (!file)
        return;
    m_loadedHistories.insert(objectId);
    const QJsonArray revisions = file->revisions(objectId);
    if (revisions.isEmpty())
        return;
    m_history[objectId].revisions = revisions;
    // The count tells the next save which revisions the file already has.
    m_written.revisions.insert(objectId, revisions.size());
}

// Hands out the list itself. What the caller does to it can't be seen, so the whole list is marked
// for comparison, and being handed out keeps it in memory after a save.
QList<QJsonObject> &MemoryObjects::objects(const QString &workspaceId)
{
    if (!isWhole(workspaceId))
        loadWhole(workspaceId);
    if (m_keeping)
        m_changedLists.insert(workspaceId);
    m_handedOut.insert(workspaceId);
    return m_objects[workspaceId];
}

// The caller may change revisions already saved, so the history is marked to be written from its
// first revision, not just from the new ones. An id without a history gets an empty one.
MemoryObjects::History &MemoryObjects::history(const QString &objectId)
{
    loadHistory(objectId);
    if (m_keeping) {
        m_changedHistories.insert(objectId);
        m_wholeHistories.insert(objectId);
    }
    return m_history[objectId];
}

// Nothing is marked before startKeeping, which marks every list and history there is at that
// point.
void MemoryObjects::mayHaveChanged(const QString &workspaceId, const QString &objectId)
{
    if (m_keeping)
        m_changedObjects.insert(objectId, workspaceId);
}

// Goes by the address of the object, so it must be given the stored object. A copy is found in no
// list and falls back to its own workspace_id.
QString MemoryObjects::workspaceOf(const QJsonObject &object) const
{
    // The list it lies in, whatever it says of itself (the tests seed objects without one).
    const auto held = m_held.find(object.value(QLatin1String("id")).toString());
    if (held != m_held.end() && held->second.object && &*held->second.object == &object)
        return held->second.workspaceId;
    // std::less orders pointers into unrelated arrays, which the built-in operator does not
    // promise.
    const std::less<const QJsonObject *> before;
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it) {
        const QJsonObject *first = it->constData();
        if (!it->isEmpty() && !before(&object, first) && before(&object, first + it->size()))
            return it.key();
    }
    return object.value(QStringLiteral("workspace_id")).toString();
}

// Gives the position of an id in a whole list, or -1. A hint counts only if the id is really found
// there. After a is removed from a, b, c, the hint 2 for c is past the end; the list is scanned
// again and c gets 1.
qsizetype MemoryObjects::indexOf(const QString &workspaceId, const QString &id) const
{
    static const QList<QJsonObject> none;
    const auto whole = m_objects.constFind(workspaceId);
    const QList<QJsonObject> &list = whole == m_objects.cend() ? none : *whole;
    const auto hint = m_index.constFind(id);
    if (hint != m_index.cend() && *hint < list.size()
        && list.at(*hint).value(QStringLiteral("id")).toString() == id)
        return *hint;
    // Every object made has its hint, so an id without a right one is in the list only when the
    // list changed under the hints: an object removed since they were made, or a list handed out
    // as it is (which may change while it is held). They are made again then, and only then.
    if (!m_unindexed.contains(workspaceId) && !m_handedOut.contains(workspaceId))
        return -1;
    m_unindexed.remove(workspaceId);
    qsizetype found = -1;
    // The loop goes on after a match, so that all hints of the list are renewed. With a duplicate
    // id, the last one is found.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString listedId = list.at(i).value(QStringLiteral("id")).toString();
        m_index.insert(listedId, i);
        if (listedId == id)
            found = i;
    }
    // A hint of an id not found here stays: it may be another workspace's.
    return found;
}

// Gives the stored object to be changed in place, or null. In a whole list it is marked
// beforehand, as the change itself goes unnoticed; a held object is compared at each save anyway.
QJsonObject *MemoryObjects::find(const QString &workspaceId, const QString &id)
{
    if (!isWhole(workspaceId)) {
        Held *held = hold(workspaceId, id);
        return held && held->object ? &*held->object : nullptr;
    }
    const qsizetype at = indexOf(workspaceId, id);
    if (at < 0)
        return nullptr;
    mayHaveChanged(workspaceId, id);
    return &m_objects[workspaceId][at];
}

// Needs the object as stored, such as from find or create: a copy would get the new time while the
// stored object keeps the old one.
void MemoryObjects::touch(CloudState &state, QJsonObject &object, const QString &by)
{
    object.insert(QStringLiteral("updated_at"), state.timestamp());
    const QString id = object.value(QStringLiteral("id")).toString();
    const QString workspaceId = workspaceOf(object);
    // An object held as read stands for the file's row, and is compared at the next save.
    if (isWhole(workspaceId))
        mayHaveChanged(workspaceId, id);
    addRevision(state, id, by);
}

bool MemoryObjects::remove(const QString &workspaceId, const QString &id)
{
    if (!isWhole(workspaceId)) {
        Held *held = hold(workspaceId, id);
        if (!held || !held->object)
            return false;
        // Its revisions go with it: what the file holds of them is counted first.
        loadHistory(id);
        // The entry stays, now empty: it hides the file's row from reads and becomes a removal at
        // the next save.
        held->object.reset();
        // With the history gone, its count falls to 0 against the count saved, so a save removes
        // each revision the file has.
        m_history.remove(id);
        if (m_keeping)
            m_changedHistories.insert(id);
        return true;
    }
    // The number of saved revisions must be known before the history is dropped, or the next save
    // would not know which rows to remove.
    loadHistory(id);
    const auto removed = m_objects[workspaceId].removeIf(
        [&id](const QJsonObject &object) { return object.value(QStringLiteral("id")) == id; });
    m_history.remove(id);
    m_index.remove(id);
    // The objects after the gap have moved down, so their hints are wrong.
    if (removed > 0)
        m_unindexed.insert(workspaceId);
    mayHaveChanged(workspaceId, id);
    if (m_keeping)
        m_changedHistories.insert(id);
    return removed > 0;
}

// Builds the answer for one object as a copy: the stored object is not changed, though its
// revisions may be read from the file on the way.
QJsonObject MemoryObjects::detail(const QJsonObject &object)
{
    QJsonObject shown = object;
    const QJsonObject metadata = object.value(QStringLiteral("metadata")).toObject();
    const QJsonValue kind = metadata.value(QStringLiteral("kind"));
    // A kind of the object's own wins over the one in its metadata.
    if (!shown.contains(QStringLiteral("kind")) && kind.isString())
        shown.insert(QStringLiteral("kind"), kind);
    loadHistory(object.value(QStringLiteral("id")).toString());
    const History &written = m_history[object.value(QStringLiteral("id")).toString()];
    shown.insert(QStringLiteral("revisions"), written.revisions);
    QJsonObject provenance;
    if (metadata.value(QStringLiteral("source")).isString())
        provenance.insert(QStringLiteral("source"), metadata.value(QStringLiteral("source")));
    if (metadata.value(QStringLiteral("confidence")).isDouble())
        provenance.insert(QStringLiteral("confidence"),
                          metadata.value(QStringLiteral("confidence")));
    // Present even when empty, while the history fields and the verification below are left out
    // when there is nothing to show.
    shown.insert(QStringLiteral("provenance"), provenance);
    if (written.provenance)
        shown.insert(QStringLiteral("provenance_history"), *written.provenance);
    if (written.contributingTools)
        shown.insert(QStringLiteral("contributing_tools"), *written.contributingTools);
    const QJsonValue verification = metadata.value(QStringLiteral("verification"));
    if (verification.isObject()
        && verification.toObject().value(QStringLiteral("status")).isString())
        shown.insert(QStringLiteral("verification"), verification);
    return shown;
}

// Forgets what was written before and marks everything in memory, so that the next unsavedChanges
// gives the full content and not a difference.
void MemoryObjects::startKeeping()
{
    m_keeping = true;
    m_written = {};
    for (auto &[id, held] : m_held)
        held.written.reset();
    for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it)
        m_changedLists.insert(it.key());
    for (auto it = m_history.cbegin(); it != m_history.cend(); ++it)
        m_changedHistories.insert(it.key());
}

// The cached rows and last places came from the earlier table and may not fit this one.
void MemoryObjects::keptIn(StateFile &file)
{
    m_read.clear();
    m_lastPlace.clear();
    m_table = file.memory();
}

// Must be called while the table can still be read. Afterwards each workspace is whole.
void MemoryObjects::leavingFile()
{
    const std::shared_ptr<MemoryTable> file = table();
    if (!file)
        return;
    // The file is gone: what it held is held here until the one made anew has it.
    QSet<QString> workspaces;
    for (const QString &workspaceId : file->workspaces())
        workspaces.insert(workspaceId);
    for (const auto &[id, held] : m_held)
        workspaces.insert(held.workspaceId);
    for (const QString &workspaceId : workspaces) {
        // A list already in memory may have unsaved changes, which loading it again from the file
        // would overwrite.
        if (!m_objects.contains(workspaceId))
            loadWhole(workspaceId);
    }
    for (const QList<QJsonObject> &list : std::as_const(m_objects)) {
        for (const QJsonObject &object : list)
            loadHistory(object.value(QLatin1String("id")).toString());
    }
    // Comes after the histories are loaded, since loadHistory reads nothing without a table.
    m_table.reset();
    m_read.clear();
}

void MemoryObjects::restore(const KeptRows &rows)
{
    // The objects and their revisions are in the file's tables; its rows are what the tests
    // seeded of their histories.
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) != QLatin1String("history"))
            continue;
        const QString id = row.segment(1);
        History &history = m_history[id];
        if (row.object.contains(QStringLiteral("provenance")))
            history.provenance = row.object.value(QStringLiteral("provenance")).toArray();
        if (row.object.contains(QStringLiteral("contributing_tools")))
            history.contributingTools
                = row.object.value(QStringLiteral("contributing_tools")).toArray();
        // Noted as already written, so the next save leaves the row alone unless the history
        // changes.
        m_written.histories.insert(id, row.object);
    }
}

// Works out what a save has to write and remove. The marks stay and the outcome is only kept as
// pending, so after a failed save the same changes can be asked for again.
KeptChanges MemoryObjects::unsavedChanges() const
{
    KeptChanges changes;
    m_pending = {};
    m_pendingGone.clear();
    // Compares one object of a whole list with what was last written; null for `now` means it is
    // gone. An equal object, or a missing one that was not written, gives no change.
    const auto compare = [&](const QString &workspaceId, const QString &id,
                             const QJsonObject *now) {
        static const QHash<QString, QJsonObject> none;
        const auto list = m_written.objects.constFind(workspaceId);
        const QHash<QString, QJsonObject> &written
            = list == m_written.objects.cend() ? none : *list;
        const auto was = written.constFind(id);
        const QStringList key {QStringLiteral("object"), workspaceId, id};
        if (now) {
            if (was != written.cend() && *was == *now)
                return;
            changes.write(KeptRows::Row {key, *now, {}, false, true}, placeOf(workspaceId, id));
            m_pending.objects[workspaceId].insert(id, *now);
        } else if (was != written.cend()) {
            changes.remove(key);
            m_pendingGone[workspaceId].append(id);
        }
    };
    // Held objects carry their own baseline. One created and removed between two saves has neither
    // an object nor a written copy, so nothing is saved for it.
    for (const auto &[id, held] : m_held) {
        const QStringList key {QStringLiteral("object"), held.workspaceId, id};
        if (held.object) {
            if (!held.written || *held.written != *held.object)
                changes.write(KeptRows::Row {key, *held.object, {}, false, true}, held.place);
        } else if (held.written) {
            changes.remove(key);
        }
    }
    for (const QString &workspaceId : m_changedLists) {
        QSet<QString> held;
        for (const QJsonObject &object : m_objects.value(workspaceId)) {
            const QString id = object.value(QStringLiteral("id")).toString();
            held.insert(id);
            compare(workspaceId, id, &object);
        }
        // The list shows what is new or changed; what was removed shows only from the written
        // side.
        const QHash<QString, QJsonObject> written = m_written.objects.value(workspaceId);
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            if (!held.contains(it.key()))
                compare(workspaceId, it.key(), nullptr);
        }
    }
    for (auto it = m_changedObjects.cbegin(); it != m_changedObjects.cend(); ++it) {
        // Already compared with its whole list, and would be reported twice.
        if (m_changedLists.contains(it.value()))
            continue;
        const qsizetype at = indexOf(it.value(), it.key());
        compare(it.value(), it.key(), at < 0 ? nullptr : &m_objects.constFind(it.value())->at(at));
    }
    for (const QString &id : m_changedHistories) {
        const auto history = m_history.constFind(id);
        const QJsonArray revisions
            = history == m_history.cend() ? QJsonArray() : history->revisions;
        // Revisions are only ever added, but for a history changed as it is.
        const qsizetype written
            = m_wholeHistories.contains(id) ? 0 : m_written.revisions.value(id, 0);
        // The true count of saved revisions, needed for removals even where `written` was set to 0
        // to write all again.
        const qsizetype before = m_written.revisions.value(id, 0);
        // With 2 saved and 3 in memory, only number 3 is written; for a history handed out, 1 to 3
        // are. With 3 saved and 1 left, the second loop removes 2 and 3.
        for (qsizetype n = written; n < revisions.size(); ++n)
            changes.write(KeptRows::Row {{QStringLiteral("revision"), id, QString::number(n + 1)},
                                         revisions.at(n).toObject(),
                                         {},
                                         false,
                                         true});
        for (qsizetype n = revisions.size(); n < before; ++n)
            changes.remove({QStringLiteral("revision"), id, QString::number(n + 1)});
        m_pending.revisions.insert(id, revisions.size());
        const QJsonObject row = history == m_history.cend() ? QJsonObject() : historyRow(*history);
        const auto was = m_written.histories.constFind(id);
        if (row.isEmpty() && was != m_written.histories.cend())
            changes.remove({QStringLiteral("history"), id});
        else if (!row.isEmpty() && (was == m_written.histories.cend() || *was != row))
            changes.write(KeptRows::Row {{QStringLiteral("history"), id}, row, {}, false, false});
        m_pending.histories.insert(id, row);
    }
    return changes;
}

// To be called only once the changes from the last unsavedChanges are stored, with no object
// changed in between: such a change would lose its mark and not be saved.
void MemoryObjects::changesSaved()
{
    for (auto list = m_pending.objects.cbegin(); list != m_pending.objects.cend(); ++list) {
        QHash<QString, QJsonObject> &written = m_written.objects[list.key()];
        for (auto it = list->cbegin(); it != list->cend(); ++it)
            written.insert(it.key(), it.value());
    }
    for (auto gone = m_pendingGone.cbegin(); gone != m_pendingGone.cend(); ++gone) {
        QHash<QString, QJsonObject> &written = m_written.objects[gone.key()];
        for (const QString &id : *gone)
            written.remove(id);
    }
    for (auto it = m_pending.revisions.cbegin(); it != m_pending.revisions.cend(); ++it) {
        if (it.value() == 0)
            m_written.revisions.remove(it.key());
        else
            m_written.revisions.insert(it.key(), it.value());
    }
    for (auto it = m_pending.histories.cbegin(); it != m_pending.histories.cend(); ++it) {
        if (it->isEmpty())
            m_written.histories.remove(it.key());
        else
            m_written.histories.insert(it.key(), it.value());
    }
    m_pending = {};
    m_pendingGone.clear();
    m_changedObjects.clear();
    m_changedLists.clear();
    m_changedHistories.clear();
    m_wholeHistories.clear();
    // Without a table, memory is the only copy, so nothing is let go.
    if (m_table.expired())
        return;
    // The file holds them now: memory holds what was last read of them.
    for (auto &[id, held] : m_held) {
        // A removed object has nothing to cache, and its entry simply goes.
        if (held.object)
            m_read.insert(id, new Read {held.workspaceId, held.place, std::move(*held.object)});
    }
    m_held.clear();
    // A whole list made before the file was there is in the file now too, and read from it from
    // now on; one handed out whole stays, as its holder may change it still.
    for (auto list = m_objects.begin(); list != m_objects.end();) {
        if (m_handedOut.contains(list.key())) {
            ++list;
            continue;
        }
        for (const QJsonObject &object : std::as_const(*list)) {
            const QString id = object.value(QLatin1String("id")).toString();
            // The place and the hint belonged to the list; from now on the place comes with the
            // row.
            m_places.remove(id);
            m_index.remove(id);
        }
        m_written.objects.remove(list.key());
        m_unindexed.remove(list.key());
        list = m_objects.erase(list);
    }
    for (const QString &id : std::as_const(m_loadedHistories)) {
        const auto history = m_history.find(id);
        m_written.revisions.remove(id);
        if (history == m_history.end())
            continue;
        history->revisions = {};
        // The file gives the revisions back on demand, but loadHistory does not read these two
        // fields, so a history that has them must stay.
        if (!history->provenance && !history->contributingTools)
            m_history.erase(history);
    }
    m_loadedHistories.clear();
}

// Drops unsaved changes along with the rest. The table and the keeping of changes stay as they
// are.
void MemoryObjects::forgetKept()
{
    m_objects.clear();
    m_history.clear();
    m_held.clear();
    m_read.clear();
    m_loadedHistories.clear();
    m_places.clear();
    m_lastPlace.clear();
    m_index.clear();
    m_unindexed.clear();
    m_handedOut.clear();
    m_written = {};
    m_pending = {};
    m_pendingGone.clear();
    m_changedObjects.clear();
    m_changedLists.clear();
    m_changedHistories.clear();
    m_wholeHistories.clear();
}

// Revisions are left out, as they have rows of their own. An empty result means that the history
// needs no row.
QJsonObject MemoryObjects::historyRow(const History &history)
{
    QJsonObject row;
    if (history.provenance)
        row.insert(QStringLiteral("provenance"), *history.provenance);
    if (history.contributingTools)
        row.insert(QStringLiteral("contributing_tools"), *history.contributingTools);
    return row;
}

void MemoryObjects::addRevision(CloudState &state, const QString &objectId, const QString &by)
{
    // Must come before the append: the number is the count plus one, so with 2 revisions in the
    // file the new one is 3. Counted without them, it would be 1 and take the key of a saved row.
    loadHistory(objectId);
    if (m_keeping)
        m_changedHistories.insert(objectId);
    QJsonArray &revisions = m_history[objectId].revisions;
    revisions.append(QJsonObject {{QStringLiteral("id"), state.newId(QStringLiteral("rev_"))},
                                  {QStringLiteral("revision_number"), revisions.size() + 1},
                                  {QStringLiteral("created_at"), state.timestamp()},
                                  {QStringLiteral("created_by"), by}});
}

} // namespace LocalCloud
