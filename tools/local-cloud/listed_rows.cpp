/*
 * Lays unsaved changes over a list whose order the file keeps. A changed record is held in one of
 * three states: a new value at its old place, gone, or added last, in which case its id also
 * stands once in the scope's `added`. Reads take the file's rows, put the held state over them and
 * then go on with the added ones. The methods that change records keep `byId` and `added` in step,
 * and addUnsavedChanges() turns them into writes and removals whose order makes the file's list
 * come out the same.
 */
#include "listed_rows.h"

#include "state_file.h"

#include <algorithm>
#include <limits>

namespace LocalCloud {

ListedRows::ListedRows(QString area, QString kind)
    : m_area(std::move(area))
    , m_kind(std::move(kind))
{ }

// Null means unchanged since the last save, so the file must be asked; a record without a value
// means gone. The pointer is into m_held and holds until that is next changed.
const ListedRows::Held *ListedRows::held(const QString &scope, const QString &id) const
{
    const auto found = m_held.constFind(scope);
    if (found == m_held.cend())
        return nullptr;
    const auto record = found->byId.constFind(id);
    return record == found->byId.cend() ? nullptr : &*record;
}

std::optional<QJsonObject> ListedRows::find(const QString &scope, const QString &id) const
{
    if (const Held *record = held(scope, id))
        return record->value;
    const std::shared_ptr<KeptTable> kept = file();
    if (!kept)
        return std::nullopt;
    std::optional<KeptRows::Row> row = kept->row(m_area, keyOf(scope, id));
    if (!row)
        return std::nullopt;
    return row->object;
}

QList<ListedRows::Record> ListedRows::page(const QString &scope, qsizetype offset, qsizetype limit,
                                           bool *more) const
{
    // Past any list, and short of an overflow below.
    offset = std::clamp<qsizetype>(offset, 0, qsizetype(1) << 40);
    limit = std::clamp<qsizetype>(limit, 0, std::numeric_limits<int>::max());
    const auto heldScope = m_held.constFind(scope);
    const Scope *changed = heldScope == m_held.cend() ? nullptr : &*heldScope;
    // The file's rows not listed at their place: gone, or added again last.
    qsizetype skipped = 0;
    // A record changed in place still takes up its row's place and is not counted, nor is one
    // newly added, which has no row yet.
    if (changed) {
        for (const Held &record : changed->byId)
            skipped += (!record.value && !record.added) || record.replaces ? 1 : 0;
    }
    // The file's rows from the page on, and one more to say whether others follow; with rows
    // not listed, from the list's start (they are few: what changed since the last save).
    QList<Record> fromFile;
    qsizetype before = 0; // listed rows before the first of `fromFile`
    bool fileEnded = true;
    if (const std::shared_ptr<KeptTable> kept = file()) {
        // Places in the file and in the list differ once rows are skipped, so the count starts at
        // 0. With rows a, b, c, d and b removed, offset 1 and limit 2 ask for 1 + 2 + 1 + 1 = 5
        // rows; 4 come, a, c, d are kept, and the page is c, d.
        const qsizetype start = skipped ? 0 : offset;
        const qsizetype wanted = (skipped ? offset : 0) + limit + 1 + skipped;
        qsizetype read = 0;
        kept->inList(m_area, m_kind, scope, start, wanted, [&](KeptRows::Row row) {
            ++read;
            QString id = row.segment(2);
            const Held *record = changed ? held(scope, id) : nullptr;
            if (!record)
                fromFile.append({std::move(id), std::move(row.object)});
            else if (record->value && !record->added)
                fromFile.append({std::move(id), *record->value});
        });
        fileEnded = read < wanted;
        // An offset past the file's end must be cut to the file's row count to find the place
        // among the added records: with 3 rows, 2 added and offset 4, `before` becomes 3 and the
        // page starts at the second added one.
        before = start;
        // Past the file's last row: the rows added since the save follow all it holds.
        if (fileEnded && read == 0 && start > 0)
            before = std::min(start, kept->countInList(m_area, m_kind, scope));
    }
    QList<Record> page;
    const qsizetype from = offset - before;
    // All the rows asked for came and at most `skipped` of them were dropped, so the page is full
    // and at least one more record follows it.
    if (!fileEnded) {
        page = fromFile.mid(from, limit);
        if (more)
            *more = true;
        return page;
    }
    const qsizetype added = changed ? changed->added.size() : 0;
    for (qsizetype at = from; at < fromFile.size() + added && page.size() < limit; ++at) {
        if (at < fromFile.size()) {
            page.append(fromFile.at(at));
            continue;
        }
        // `changed` is not null here, as `added` would be 0 otherwise, and an id in the added list
        // has a value.
        const QString &id = changed->added.at(at - fromFile.size());
        page.append({id, *changed->byId.value(id).value});
    }
    if (more)
        *more = from + page.size() < fromFile.size() + added;
    return page;
}

QStringList ListedRows::ids(const QString &scope) const
{
    QStringList ids;
    for (const Record &record : page(scope, 0, std::numeric_limits<int>::max()))
        ids.append(record.id);
    return ids;
}

QList<ListedRows::Record> ListedRows::withMember(const QString &scope, const QString &member,
                                                 const QString &value) const
{
    QList<Record> found;
    if (const std::shared_ptr<KeptTable> kept = file()) {
        kept->withMember(m_area, m_kind, scope, member, value, [&](KeptRows::Row row) {
            QString id = row.segment(2);
            // A held record is left to the loops below, since its saved value may match where the
            // present one no longer does.
            if (!held(scope, id))
                found.append({std::move(id), std::move(row.object)});
        });
    }
    const auto changed = m_held.constFind(scope);
    if (changed == m_held.cend())
        return found;
    // A removed record, or one without the member, gives a null value and does not match; nor does
    // a number, so 5 is not found by "5".
    const auto matches = [&](const Held &record) {
        const QJsonValue its = record.value ? record.value->value(member) : QJsonValue();
        return its.isString() && its.toString() == value;
    };
    for (auto record = changed->byId.cbegin(); record != changed->byId.cend(); ++record) {
        if (!record->added && matches(*record))
            found.append({record.key(), *record->value});
    }
    for (const QString &id : changed->added) {
        const Held &record = changed->byId[id];
        if (matches(record))
            found.append({id, *record.value});
    }
    return found;
}

void ListedRows::append(const QString &scope, const QString &id, QJsonObject value)
{
    Scope &changed = m_held[scope];
    const auto record = changed.byId.find(id);
    bool replaces = false;
    // A held record that is not `added` has a row in the file, because replace() and remove()
    // check for one before they hold it. With a and b in the file, appending a lists b, a and sets
    // `replaces`; appending a again must keep it set, or the old row would not be removed first.
    if (record != changed.byId.end()) {
        // Listed last again: what the file holds of it goes first.
        replaces = !record->added || record->replaces;
        if (record->added)
            changed.added.removeOne(id);
    } else if (const std::shared_ptr<KeptTable> kept = file()) {
        replaces = kept->row(m_area, keyOf(scope, id)).has_value();
    }
    changed.byId.insert(id, {std::move(value), true, replaces});
    changed.added.append(id);
}

bool ListedRows::replace(const QString &scope, const QString &id, QJsonObject value)
{
    const auto changed = m_held.find(scope);
    if (changed != m_held.end()) {
        if (const auto record = changed->byId.find(id); record != changed->byId.end()) {
            if (!record->value)
                return false;
            // The other two fields stay, so a record added since the save keeps its place among
            // the added ones.
            record->value = std::move(value);
            return true;
        }
    }
    const std::shared_ptr<KeptTable> kept = file();
    if (!kept || !kept->row(m_area, keyOf(scope, id)))
        return false;
    // Not marked as added: the row in the file gives the record its place, and page() puts this
    // value there.
    m_held[scope].byId.insert(id, {std::move(value), false, false});
    return true;
}

bool ListedRows::remove(const QString &scope, const QString &id)
{
    const auto changed = m_held.find(scope);
    if (changed != m_held.end()) {
        if (const auto record = changed->byId.find(id); record != changed->byId.end()) {
            if (!record->value)
                return false;
            // The id leaves `added` before its record does, as page() and the save read the value
            // of every id listed there.
            if (record->added)
                changed->added.removeOne(id);
            // One the file holds goes from it; one only added since the save was never there.
            if (record->added && !record->replaces)
                changed->byId.erase(record);
            else
                *record = {std::nullopt, false, false};
            return true;
        }
    }
    const std::shared_ptr<KeptTable> kept = file();
    if (!kept || !kept->row(m_area, keyOf(scope, id)))
        return false;
    m_held[scope].byId.insert(id, {std::nullopt, false, false});
    return true;
}

void ListedRows::keptIn(StateFile &file)
{
    m_file = file.kept();
}

void ListedRows::leavingFile()
{
    const std::shared_ptr<KeptTable> kept = file();
    if (!kept)
        return;
    // Every record, as added in list order: the file made anew holds none of them.
    QHash<QString, Scope> whole;
    kept->under(m_area, {m_kind}, -1, [&](KeptRows::Row row) {
        const QString scope = row.segment(1);
        const QString id = row.segment(2);
        const Held *record = held(scope, id);
        // Removed records end here, and added ones wait for the loop below, which puts them last.
        // With a, b, c in the file, b removed, a added again and d new, the result is c, a, d.
        if (record && (!record->value || record->added))
            return;
        Scope &listed = whole[scope];
        listed.byId.insert(id, {record ? *record->value : std::move(row.object), true, false});
        listed.added.append(id);
    });
    for (auto changed = m_held.cbegin(); changed != m_held.cend(); ++changed) {
        for (const QString &id : changed->added) {
            Scope &listed = whole[changed.key()];
            listed.byId.insert(id, {changed->byId.value(id).value, true, false});
            listed.added.append(id);
        }
    }
    // Replaced only now, because the walk over the file looks up its records in the old m_held.
    m_held = std::move(whole);
    m_file.reset();
}

void ListedRows::addUnsavedChanges(KeptChanges &changes) const
{
    for (auto changed = m_held.cbegin(); changed != m_held.cend(); ++changed) {
        for (auto record = changed->byId.cbegin(); record != changed->byId.cend(); ++record) {
            // Records keeping their place, or going, can be passed on in the hash's order; the
            // added ones need their own, so they wait for the second loop.
            if (record->added)
                continue;
            const QStringList key = keyOf(changed.key(), record.key());
            if (record->value)
                changes.write({key, *record->value, {}, false, false});
            else
                changes.remove(key);
        }
        // In their order, each after every row the file holds.
        for (const QString &id : changed->added) {
            const Held &record = changed->byId[id];
            const QStringList key = keyOf(changed.key(), id);
            // The removal must come before the write of the same key, so that the record loses its
            // old place and is listed last.
            if (record.replaces)
                changes.remove(key);
            changes.write({key, *record.value, {}, false, false});
        }
    }
}

} // namespace LocalCloud
