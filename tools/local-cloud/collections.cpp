/*
 * Holds each workspace's collections and the times its sources wrote, and turns both into rows for
 * saving and back again. The lists in `m_collections` and `m_writes` are the record; places by id,
 * name counts, name order, sharing counts and times in order are derived from them. Collection
 * lookups are const yet may rebuild a derived table that a change has dropped. Changes either
 * adjust those tables in step or mark them stale, and also note the row's key in `m_changes`. A
 * caller that edits a collection through a pointer or reference should finish before the next
 * read, since the tables are rebuilt from what the list holds at that moment.
 */
#include "collections.h"

#include "cloud_state.h"
#include "replies.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace LocalCloud {

namespace {

QJsonArray keptMembers(const QList<Collections::Member> &members)
{
    QJsonArray array;
    for (const Collections::Member &member : members)
        array.append(QJsonObject {{QStringLiteral("object_id"), member.objectId},
                                  {QStringLiteral("added_via"), member.addedVia},
                                  {QStringLiteral("added_at"), member.addedAt}});
    return array;
}

// The reverse of `keptMembers`, in the same order. A value that is not an array gives no members,
// and an item that is not an object gives a member with three empty strings, because the Qt
// conversions fall back to empty values.
QList<Collections::Member> restoredMembers(const QJsonValue &value)
{
    QList<Collections::Member> members;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject member = item.toObject();
        members.append({member.value(QStringLiteral("object_id")).toString(),
                        member.value(QStringLiteral("added_via")).toString(),
                        member.value(QStringLiteral("added_at")).toString()});
    }
    return members;
}

} // namespace

void Collections::keep(KeptRows &rows) const
{
    keepUnder({QStringLiteral("collection")}, rows);
}

// The prefix narrows what is written: one segment takes every collection, two take one workspace,
// three take one collection. An empty prefix or another first segment writes nothing, since
// `value(0)` then differs from "collection". `writtenOver` is not put in the row, so it does not
// outlast the run.
void Collections::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    if (prefix.value(0) != QLatin1String("collection"))
        return;
    const auto keepOne = [&](const QString &workspaceId, const Collection &collection) {
        QJsonObject row {{QStringLiteral("id"), collection.id},
                         {QStringLiteral("name"), collection.name},
                         {QStringLiteral("description"), keptText(collection.description)},
                         {QStringLiteral("created_at"), collection.createdAt},
                         {QStringLiteral("updated_at"), collection.updatedAt},
                         {QStringLiteral("members"), keptMembers(collection.members)},
                         {QStringLiteral("activity"), keptObjects(collection.activity)}};
        // The key is left out when there is no change, and `restore` tests for an object there, so
        // "no change" stays distinct from a change that removed nothing.
        if (collection.lastChange)
            row.insert(QStringLiteral("last_change"),
                       QJsonObject {{QStringLiteral("token"), collection.lastChange->token},
                                    {QStringLiteral("removed"),
                                     keptMembers(collection.lastChange->removed)}});
        rows.append(keyOf(workspaceId, collection.id), row);
    };
    // One collection's row is found by its place, not among the workspace's.
    if (prefix.size() > 2) {
        // A collection that no longer exists gives no row at all, rather than an empty one.
        if (const Collection *collection = get(prefix[1], prefix[2]))
            keepOne(prefix[1], *collection);
        return;
    }
    // Workspaces come in hash order, which is not fixed, but the collections of one workspace come
    // in list order. `restore` appends in row order and so depends on that.
    for (auto workspace = m_collections.cbegin(); workspace != m_collections.cend(); ++workspace) {
        if (prefix.size() > 1 && prefix[1] != workspace.key())
            continue;
        for (const Collection &collection : *workspace)
            keepOne(workspace.key(), collection);
    }
}

// Appends to what is already held and does not look for duplicates, so restoring over a filled
// store would list a collection twice; `forgetKept` empties it.
void Collections::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) != QLatin1String("collection"))
            continue;
        const QJsonObject &value = row.object;
        Collection collection;
        collection.id = value.value(QStringLiteral("id")).toString();
        collection.name = value.value(QStringLiteral("name")).toString();
        collection.description = restoredText(value.value(QStringLiteral("description")));
        collection.createdAt = value.value(QStringLiteral("created_at")).toString();
        collection.updatedAt = value.value(QStringLiteral("updated_at")).toString();
        collection.members = restoredMembers(value.value(QStringLiteral("members")));
        collection.activity = restoredObjects(value.value(QStringLiteral("activity")));
        if (value.value(QStringLiteral("last_change")).isObject()) {
            const QJsonObject change = value.value(QStringLiteral("last_change")).toObject();
            collection.lastChange
                = LastChange {change.value(QStringLiteral("token")).toString(),
                              restoredMembers(change.value(QStringLiteral("removed")))};
        }
        m_collections[row.segment(1)].append(collection);
    }
    // Tables made before the restore do not know the new collections. `m_places` can stay, because
    // `placeOf` checks every hint before using it.
    m_namesKnown = false;
    m_byName.clear();
    m_sharing.clear();
}

// An unknown workspace gives a shared empty list and is not added to the hash, so reading leaves
// no trace. The reference points into the store: a later change to the workspace's list shows
// through it.
const QList<Collections::Collection> &Collections::listed(const QString &workspaceId) const
{
    static const QList<Collection> none;
    const auto found = m_collections.constFind(workspaceId);
    return found == m_collections.cend() ? none : *found;
}

// Finds a collection's index by a remembered hint, trusted only if that place still holds the id.
// With A, B, C hinted at 0, 1, 2 and A then removed, B's hint 1 lands on C and C's hint 2 is out
// of range; either miss rebuilds the hints as B 0, C 1. An unknown id gives -1, at the cost of a
// walk through the list each time.
qsizetype Collections::placeOf(const QString &workspaceId, const QString &id) const
{
    const QList<Collection> &collections = listed(workspaceId);
    const qsizetype hint = m_places.value(workspaceId).value(id, -1);
    if (hint >= 0 && hint < collections.size() && collections.at(hint).id == id)
        return hint;
    // The list changed under the hints: they are made again.
    QHash<QString, qsizetype> &places = m_places[workspaceId];
    places.clear();
    for (qsizetype i = 0; i < collections.size(); ++i)
        places.insert(collections.at(i).id, i);
    return places.value(id, -1);
}

// Sorts places, not collections, so the list keeps its own order. For "beta", "Alpha", "BETA" the
// result is 1, 0, 2: the two equal names stay in list order because the sort is stable. The places
// are indexes into `listed` and mean nothing once that list has changed.
const QList<qsizetype> &Collections::byName(const QString &workspaceId) const
{
    const auto found = m_byName.constFind(workspaceId);
    if (found != m_byName.cend())
        return *found;
    const QList<Collection> &collections = listed(workspaceId);
    QList<qsizetype> places(collections.size());
    std::iota(places.begin(), places.end(), qsizetype(0));
    std::stable_sort(places.begin(), places.end(), [&collections](qsizetype a, qsizetype b) {
        return collections.at(a).name.compare(collections.at(b).name, Qt::CaseInsensitive) < 0;
    });
    return *m_byName.insert(workspaceId, std::move(places));
}

const Collections::Collection *Collections::get(const QString &workspaceId, const QString &id) const
{
    const qsizetype at = placeOf(workspaceId, id);
    return at < 0 ? nullptr : &listed(workspaceId).at(at);
}

// Anything may be changed through the returned list, ids included, so all that is derived from
// this workspace is dropped and its whole prefix is marked. The name tables go for every workspace
// because one flag covers them all. An unknown workspace gets an empty list here.
QList<Collections::Collection> &Collections::list(const QString &workspaceId)
{
    m_changes.touchUnder({QStringLiteral("collection"), workspaceId});
    m_namesKnown = false;
    m_byName.clear();
    m_sharing.remove(workspaceId);
    return m_collections[workspaceId];
}

// An unknown id returns before anything is marked. The pointer goes into the list's storage, so it
// must not be used after the list grows or shrinks. Make the changes before the next `nameTaken`,
// `byName` or `sharedWith`: each rebuilds once and would not see a later edit through the same
// pointer.
Collections::Collection *Collections::find(const QString &workspaceId, const QString &id)
{
    const qsizetype at = placeOf(workspaceId, id);
    if (at < 0)
        return nullptr;
    m_changes.touch(keyOf(workspaceId, id));
    // Its name and members may change through it.
    m_namesKnown = false;
    m_byName.clear();
    // Only this collection needs indexing again, so the workspace's sharing is kept and the id
    // noted for `sharingOf`. With no sharing made yet there is nothing to note, as the first read
    // indexes everyone.
    if (const auto sharing = m_sharing.find(workspaceId); sharing != m_sharing.end())
        sharing->handedOut.insert(id);
    return &m_collections[workspaceId][at];
}

// Adjusts the name counts in place instead of dropping them, and leaves sharing alone since the
// members stay the same. It does not check whether the name is taken. The returned pointer is not
// marked as one from `find` is, so a name or members changed through it would go unnoticed by the
// derived tables.
Collections::Collection *Collections::rename(const QString &workspaceId, const QString &id,
                                             const QString &name, const QString &at)
{
    const qsizetype place = placeOf(workspaceId, id);
    if (place < 0)
        return nullptr;
    Collection &collection = m_collections[workspaceId][place];
    // The old name must be counted out before it is overwritten below. With "Notes" and "notes"
    // counted as 2, renaming one to "Work" leaves 1 and 1. A change of case alone goes from 1 to 0
    // and back to 1.
    if (m_namesKnown) {
        QHash<QString, qsizetype> &names = m_names[workspaceId];
        if (--names[collection.name.toCaseFolded()] <= 0)
            names.remove(collection.name.toCaseFolded());
        ++names[name.toCaseFolded()];
    }
    collection.name = name;
    collection.updatedAt = at;
    m_byName.remove(workspaceId);
    m_changes.touch(keyOf(workspaceId, id));
    return &collection;
}

// Counts case-folded names over all workspaces at once, since the flag is not per workspace, then
// answers from the table until `list`, `find`, `restore` or `forgetKept` clears the flag. A
// workspace or name not in the table reads as 0.
bool Collections::nameTaken(const QString &workspaceId, const QString &name) const
{
    if (!m_namesKnown) {
        m_names.clear();
        for (auto workspace = m_collections.cbegin(); workspace != m_collections.cend();
             ++workspace) {
            for (const Collection &collection : *workspace)
                ++m_names[workspace.key()][collection.name.toCaseFolded()];
        }
        m_namesKnown = true;
    }
    return m_names.value(workspaceId).value(name.toCaseFolded()) > 0;
}

// Does not refuse a name already used; `nameTaken` is the check for that. The sharing needs no
// update because the collection starts without members. Add them with `addMember` or through
// `find`, not through the returned reference, or the sharing will miss them. That reference holds
// only until the list next grows or shrinks.
Collections::Collection &Collections::create(CloudState &state, const QString &workspaceId,
                                             const QString &name,
                                             const std::optional<QString> &description)
{
    Collection collection;
    // "col_" and eight hexadecimal digits.
    collection.id = QStringLiteral("col_") + state.newId(QString()).remove(u'-').left(8);
    collection.name = name;
    collection.description = description;
    collection.createdAt = state.timestamp();
    collection.updatedAt = collection.createdAt;
    // The entry's id is built from the collection's: "col_1a2b3c4d" gives "act_col_1a2b3c4d_0".
    collection.activity.append(
        QJsonObject {{QStringLiteral("id"), QStringLiteral("act_") + collection.id + "_0"},
                     {QStringLiteral("kind"), QStringLiteral("created")},
                     {QStringLiteral("at"), collection.createdAt}});
    QList<Collection> &list = m_collections[workspaceId];
    list.append(collection);
    // The new collection is last, so its hint is known without a rebuild.
    m_places[workspaceId].insert(collection.id, list.size() - 1);
    m_byName.remove(workspaceId);
    if (m_namesKnown)
        ++m_names[workspaceId][collection.name.toCaseFolded()];
    m_changes.appended(keyOf(workspaceId, collection.id));
    return list.last();
}

// An object already in the collection is added again, not refused; `hold` counts the repeat.
// `updatedAt` is left as it was.
bool Collections::addMember(CloudState &state, const QString &workspaceId,
                            const QString &collectionId, const QString &objectId,
                            const QString &addedVia)
{
    // Not through find: what the collections share is kept, not made again.
    const qsizetype at = placeOf(workspaceId, collectionId);
    if (at < 0)
        return false;
    m_changes.touch(keyOf(workspaceId, collectionId));
    m_collections[workspaceId][at].members.append(Member {objectId, addedVia, state.timestamp()});
    if (const auto sharing = m_sharing.find(workspaceId); sharing != m_sharing.end()) {
        sharing->hold(collectionId, objectId);
        // `indexed` must list exactly the objects passed to `hold`, repeats included, because
        // `sharingOf` later releases what it finds there.
        sharing->indexed[collectionId].append(objectId);
    }
    return true;
}

// Counts how often a collection holds an object, but only the first time changes what is shared.
// If A and B hold x and C takes it, the pairs C-A and C-B each rise by one, in both directions. A
// second x in C raises only C's own count.
void Collections::Sharing::hold(const QString &collectionId, const QString &objectId)
{
    QHash<QString, int> &held = holders[objectId];
    if (held[collectionId]++ > 0)
        return;
    // An object shared once more between this collection and each other that holds it.
    for (auto other = held.cbegin(); other != held.cend(); ++other) {
        if (other.key() == collectionId)
            continue;
        ++shared[collectionId][other.key()];
        ++shared[other.key()][collectionId];
    }
}

// Undoes one `hold`. The shared counts fall only when the collection's last hold on the object
// goes, so releasing one of two repeats changes no pair. An object or collection that is not held
// is ignored.
void Collections::Sharing::release(const QString &collectionId, const QString &objectId)
{
    const auto found = holders.find(objectId);
    if (found == holders.end())
        return;
    QHash<QString, int> &held = *found;
    const auto times = held.find(collectionId);
    if (times == held.end() || --*times > 0)
        return;
    // Taken out before the loop, so the loop meets only other collections and needs no test for
    // itself.
    held.erase(times);
    for (auto other = held.cbegin(); other != held.cend(); ++other) {
        for (const auto &[from, to] :
             {std::pair(collectionId, other.key()), std::pair(other.key(), collectionId)}) {
            QHash<QString, qint64> &counts = shared[from];
            // A pair that falls to zero is removed, so `sharedWith` lists only collections that
            // really share something.
            if (--counts[to] <= 0)
                counts.remove(to);
        }
    }
    if (held.isEmpty())
        holders.erase(found);
}

// Brings the sharing up to date before it is read, and makes it from the whole list if there is
// none.
Collections::Sharing &Collections::sharingOf(const QString &workspaceId) const
{
    auto sharing = m_sharing.find(workspaceId);
    if (sharing != m_sharing.end()) {
        // Emptied as it is taken, so each collection handed out is indexed again once, not at
        // every later read.
        const QSet<QString> handedOut = std::exchange(sharing->handedOut, {});
        for (const QString &id : handedOut) {
            const Collection *collection = get(workspaceId, id);
            // Its id changed as it was handed out: the whole is made again.
            if (!collection) {
                m_sharing.erase(sharing);
                // The entry is gone by now, so this second call goes straight to the full build
                // and does not recurse further.
                return sharingOf(workspaceId);
            }
            // Releases what was indexed, not what the members are now. If x and y were indexed and
            // the members are now y and z, x and y are released, then y and z held; releasing by
            // the present members would leave x counted for good. A collection never indexed has
            // nothing to release.
            for (const QString &objectId : sharing->indexed.take(id))
                sharing->release(id, objectId);
            QStringList &indexed = sharing->indexed[id];
            for (const Member &member : collection->members) {
                sharing->hold(id, member.objectId);
                indexed.append(member.objectId);
            }
        }
        return *sharing;
    }
    Sharing made;
    for (const Collection &collection : listed(workspaceId)) {
        QStringList &indexed = made.indexed[collection.id];
        for (const Member &member : collection.members) {
            made.hold(collection.id, member.objectId);
            indexed.append(member.objectId);
        }
    }
    return *m_sharing.insert(workspaceId, std::move(made));
}

// The reference points into the sharing table, so copy it if it must outlast a change to a
// collection or another read of sharing.
const QHash<QString, qint64> &Collections::sharedWith(const QString &workspaceId,
                                                      const QString &collectionId) const
{
    static const QHash<QString, qint64> none;
    const Sharing &sharing = sharingOf(workspaceId);
    const auto found = sharing.shared.constFind(collectionId);
    return found == sharing.shared.cend() ? none : *found;
}

// Reads through `get`, so nothing is marked as changed. An object added twice is listed twice.
QStringList Collections::memberIds(const QString &workspaceId, const QString &collectionId)
{
    QStringList ids;
    if (const Collection *collection = get(workspaceId, collectionId)) {
        for (const Member &member : collection->members)
            ids.append(member.objectId);
    }
    return ids;
}

// Each write's row key ends in its number within its provider, counted from 1, so the third write
// of a provider ends in "3". `written` still being 0 after the loop means the provider is new.
void SourceActivity::recordWrite(const QString &workspaceId, const QString &provider,
                                 const QDateTime &at)
{
    auto &providers = m_writes[workspaceId];
    qsizetype written = 0;
    for (auto &[name, writes] : providers) {
        if (name == provider) {
            writes.append(at);
            written = writes.size();
            break;
        }
    }
    if (written == 0) {
        providers.append({provider, {at}});
        written = 1;
    }
    // Both records must take every write: `rows` gets its total from one and its newest time and
    // last-day count from the other.
    noteTime(workspaceId, provider, at);
    m_changes.appended({QStringLiteral("write"), workspaceId, provider, QString::number(written)});
}

// Keeps `ordered` ascending, with a time equal to others put after them. With 10:00 and 10:05
// held, 10:03 goes in at place 1. Invalid times are only counted, as they have no place in the
// order.
void SourceActivity::noteTime(const QString &workspaceId, const QString &provider,
                              const QDateTime &at)
{
    ByTime &times = m_byTime[workspaceId][provider];
    if (!at.isValid()) {
        ++times.invalid;
        return;
    }
    // Writes come in time order: the place is the end but for a clock set back.
    times.ordered.insert(std::upper_bound(times.ordered.cbegin(), times.ordered.cend(), at)
                             - times.ordered.cbegin(),
                         at);
}

void SourceActivity::keep(KeptRows &rows) const
{
    keepUnder({QStringLiteral("write")}, rows);
}

void SourceActivity::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    if (prefix.value(0) != QLatin1String("write"))
        return;
    for (auto workspace = m_writes.cbegin(); workspace != m_writes.cend(); ++workspace) {
        if (prefix.size() > 1 && prefix[1] != workspace.key())
            continue;
        for (const auto &[provider, writes] : *workspace) {
            if (prefix.size() > 2 && prefix[2] != provider)
                continue;
            // The bindings are captured by initialisers because C++17 does not let a lambda
            // capture a structured binding directly.
            const auto keepWrite = [&, &provider = provider, &writes = writes](qsizetype n) {
                rows.append(
                    {QStringLiteral("write"), workspace.key(), provider, QString::number(n)},
                    {{QStringLiteral("at"), keptTime(writes.at(n - 1))}});
            };
            if (prefix.size() > 3) {
                // Text that is not a number converts to 0, which the range test rejects along with
                // numbers past the last write.
                const qsizetype n = prefix[3].toLongLong();
                if (n >= 1 && n <= writes.size())
                    keepWrite(n);
                continue;
            }
            for (qsizetype n = 1; n <= writes.size(); ++n)
                keepWrite(n);
        }
    }
}

void SourceActivity::restore(const KeptRows &rows)
{
    // One row a write, in the order they were written; a provider first written first.
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) != QLatin1String("write"))
            continue;
        // The number in the key is not read: a write's place comes from the order of the rows.
        // They must arrive in write order for `keepUnder` to give each write its old number again.
        auto &providers = m_writes[row.segment(1)];
        const QString provider = row.segment(2);
        const QDateTime at = restoredTime(row.object.value(QStringLiteral("at")));
        const auto found
            = std::find_if(providers.begin(), providers.end(),
                           [&](const auto &writes) { return writes.first == provider; });
        if (found == providers.end())
            providers.append({provider, {at}});
        else
            found->second.append(at);
        noteTime(row.segment(1), provider, at);
    }
}

QJsonArray SourceActivity::rows(CloudState &state, const QString &workspaceId) const
{
    if (const auto replaced = m_replaced.constFind(workspaceId); replaced != m_replaced.cend())
        return *replaced;
    const QDateTime now = state.now();
    // 86399 seconds ago counts and 86400 does not. A time ahead of now gives a negative difference
    // and counts too.
    const auto isRecent = [&now](const QDateTime &at) { return at.secsTo(now) < 24 * 3600; };
    const QHash<QString, ByTime> byTime = m_byTime.value(workspaceId);
    QJsonArray rows;
    for (const auto &[provider, writes] : m_writes.value(workspaceId)) {
        QDateTime newest;
        qsizetype recent = 0;
        if (const ByTime times = byTime.value(provider);
            times.invalid == 0 && !times.ordered.isEmpty()) {
            newest = times.ordered.constLast();
            // Older times come first, so the recent ones are a tail found by binary search. With
            // writes 30, 20 and 2 hours old, the first recent place is 1 and the count is 3 - 1 =
            // 2.
            recent = times.ordered.cend()
                - std::partition_point(times.ordered.cbegin(), times.ordered.cend(),
                                       [&](const QDateTime &at) { return !isRecent(at); });
        } else {
            // Walks every write when some time is invalid. There is at least one to point at,
            // because a provider is only ever added together with its first write.
            newest = *std::max_element(writes.cbegin(), writes.cend());
            recent = std::count_if(writes.cbegin(), writes.cend(), isRecent);
        }
        rows.append(QJsonObject {{QStringLiteral("provider"), provider},
                                 {QStringLiteral("status"), QStringLiteral("active")},
                                 {QStringLiteral("last_write_at"), wireTimestamp(newest)},
                                 {QStringLiteral("items_count_24h"), qint64(recent)},
                                 {QStringLiteral("items_count_total"), qint64(writes.size())},
                                 {QStringLiteral("updated_at"), wireTimestamp(newest)}});
    }
    return rows;
}

} // namespace LocalCloud
