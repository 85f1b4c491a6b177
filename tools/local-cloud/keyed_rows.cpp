/*
 * Lays the unsaved records in memory over the rows of a file. A lookup asks m_held first, where an
 * entry without a value means the record is gone, and reads the file when there is no entry; a
 * page merges the two by id. Changes go into m_held and leave it through unsavedChanges(), after
 * which changesSaved() empties it. The file takes part once startKeeping() and keptIn() have both
 * been called.
 */
#include "keyed_rows.h"

#include "state_file.h"

namespace LocalCloud {

KeyedRows::KeyedRows(QString area, QString kind)
    : m_area(std::move(area))
    , m_kind(std::move(kind))
{ }

std::optional<QJsonObject> KeyedRows::find(const QString &scope, const QString &id) const
{
    // An entry answers even without a value: it marks a removed record, and going on to the file
    // would bring its saved row back.
    if (const auto held = m_held.constFind(scope); held != m_held.cend()) {
        if (const auto record = held->constFind(id); record != held->cend())
            return *record;
    }
    const std::shared_ptr<KeptTable> kept = file();
    if (!kept)
        return std::nullopt;
    std::optional<KeptRows::Row> row = kept->row(m_area, {m_kind, scope, id});
    if (!row)
        return std::nullopt;
    return row->object;
}

QList<KeyedRows::Record> KeyedRows::page(const QString &scope, const QString &prefix,
                                         const QString &after, qsizetype limit) const
{
    // The later of the two bounds is the start: prefix "b" after "a5" starts at "b", prefix "a"
    // after "a5" starts at "a5", which wanted() then drops.
    const QString from = after.isEmpty() || after < prefix ? prefix : after;
    const auto wanted = [&](const QString &id) {
        return id.startsWith(prefix) && (after.isEmpty() || id > after);
    };
    static const QMap<QString, std::optional<QJsonObject>> none;
    const auto held = m_held.constFind(scope);
    const QMap<QString, std::optional<QJsonObject>> &changed = held == m_held.cend() ? none : *held;
    // What changed since the last save stands for what the file holds of it: the file's page
    // is read long enough to fill the page past the records that changed, and past `after`
    // itself.
    QList<Record> fromFile;
    if (const std::shared_ptr<KeptTable> kept = file()) {
        // With limit 2 and 3 changed records, 6 rows are asked for: at most 3 are dropped as
        // changed and 1 as `after`, which leaves the 2 needed.
        kept->inKeyOrder(m_area, m_kind, scope, from, limit + changed.size() + 1,
                         [&](KeptRows::Row row) {
                             const QString id = row.segment(2);
                             if (wanted(id) && !changed.contains(id))
                                 fromFile.append({id, std::move(row.object)});
                         });
    }
    QList<Record> page;
    auto next = fromFile.cbegin();
    // This merge needs the file's rows in the order QString compares in. Ids sharing a prefix
    // stand together there, so the first one without it ends the walk.
    for (auto record = changed.lowerBound(from);
         record != changed.cend() && page.size() < limit && record.key().startsWith(prefix);
         ++record) {
        if (!wanted(record.key()) || !*record)
            continue;
        for (; next != fromFile.cend() && next->id < record.key() && page.size() < limit; ++next)
            page.append(*next);
        if (page.size() < limit)
            page.append({record.key(), **record});
    }
    for (; next != fromFile.cend() && page.size() < limit; ++next)
        page.append(*next);
    return page;
}

void KeyedRows::put(const QString &scope, const QString &id, QJsonObject value)
{
    m_held[scope].insert(id, std::move(value));
}

bool KeyedRows::remove(const QString &scope, const QString &id)
{
    if (!find(scope, id))
        return false;
    // With a file, the removal is held as an entry without a value, so that the saved row stays
    // hidden until the next save removes it.
    if (file())
        m_held[scope].insert(id, std::nullopt);
    else
        m_held[scope].remove(id);
    return true;
}

void KeyedRows::keptIn(StateFile &file)
{
    m_file = file.kept();
}

void KeyedRows::leavingFile()
{
    const std::shared_ptr<KeptTable> kept = file();
    if (!kept)
        return;
    QList<KeptRows::Row> rows;
    kept->under(m_area, {m_kind}, -1, [&](KeptRows::Row row) { rows.append(std::move(row)); });
    // What memory has wins over the file, removals included. They are therefore dropped after this
    // loop: dropped before it, their saved rows would come back.
    for (KeptRows::Row &row : rows) {
        auto &scope = m_held[row.segment(1)];
        if (!scope.contains(row.segment(2)))
            scope.insert(row.segment(2), std::move(row.object));
    }
    // What went stays gone: the new file never held it.
    for (auto &scope : m_held)
        scope.removeIf([](const auto &record) { return !record.value(); });
    m_file.reset();
}

KeptChanges KeyedRows::unsavedChanges() const
{
    KeptChanges changes;
    for (auto scope = m_held.cbegin(); scope != m_held.cend(); ++scope) {
        for (auto record = scope->cbegin(); record != scope->cend(); ++record) {
            const QStringList key {m_kind, scope.key(), record.key()};
            if (*record)
                changes.write({key, **record, {}, false, false});
            else
                changes.remove(key);
        }
    }
    return changes;
}

void KeyedRows::changesSaved()
{
    m_held.clear();
}

// Saved records are read from the file again afterwards; without a file, m_held is all there is
// and this empties the whole set.
void KeyedRows::forgetKept()
{
    m_held.clear();
}

} // namespace LocalCloud
