/*
 * Keeps lists of JSON records per scope, with an index from id to place that is built when first
 * needed. Changes made here raise m_revision and are noted in the area's ChangedRows, while
 * restore and forget raise the revision alone. Code that may upset the places marks the scope in
 * m_stale, and the next lookup rebuilds its index. A scope in m_twins holds two records of one id,
 * which a key cannot tell apart, so it is noted and listed whole.
 */
#include "kept_records.h"

namespace LocalCloud {

KeptRecords::KeptRecords(ChangedRows &changes, QString kind, QString idKey)
    : m_changes(&changes)
    , m_kind(std::move(kind))
    , m_idKey(std::move(idKey))
{ }

// A numeric 7 gives "7", and a record without the field gives an empty id.
QString KeptRecords::idOf(const QJsonObject &record) const
{
    // As appendRecordLists names the rows (a number stays a number's text).
    return record.value(m_idKey).toVariant().toString();
}

const QList<QJsonObject> &KeptRecords::list(const QString &scope) const
{
    // Shared by all scopes without a list, so the reference returned stays valid and a mere read
    // creates no entry.
    static const QList<QJsonObject> none;
    const auto found = m_lists.constFind(scope);
    return found == m_lists.cend() ? none : *found;
}

void KeptRecords::indexed(const QString &scope) const
{
    // The stale mark is taken off first, whatever the index holds. An index that was marked, or
    // was never made, is built anew below.
    if (!m_stale.remove(scope) && m_index.contains(scope))
        return;
    QHash<QString, qsizetype> &index = m_index[scope];
    index.clear();
    // Worked out again with the index, so a list whose duplicates are gone is noted row by row
    // again.
    m_twins.remove(scope);
    const QList<QJsonObject> &records = list(scope);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString id = idOf(records.at(i));
        // The first record of an id keeps its place in the index, so find and edit reach that one;
        // a later one only marks the scope.
        if (index.contains(id))
            m_twins.insert(scope);
        else
            index.insert(id, i);
    }
}

qsizetype KeptRecords::indexOf(const QString &scope, const QString &id) const
{
    indexed(scope);
    const auto index = m_index.constFind(scope);
    return index == m_index.cend() ? -1 : index->value(id, -1);
}

const QJsonObject *KeptRecords::find(const QString &scope, const QString &id) const
{
    const qsizetype at = indexOf(scope, id);
    return at < 0 ? nullptr : &list(scope).at(at);
}

void KeptRecords::changed(const QString &scope, const QString &id, bool appended)
{
    ++m_revision;
    // m_twins is right only while the index is, so it is brought up to date before it decides how
    // the change is noted.
    indexed(scope);
    if (m_twins.contains(scope))
        m_changes->touchUnder({m_kind, scope});
    else if (appended)
        m_changes->appended(keyOf(scope, id));
    else
        m_changes->touch(keyOf(scope, id));
}

QJsonObject &KeptRecords::append(const QString &scope, QJsonObject record)
{
    // The index must be current before the record goes in: the new place is the size of the list
    // before the append, 3 for a fourth record.
    indexed(scope);
    const QString id = idOf(record);
    QList<QJsonObject> &records = m_lists[scope];
    QHash<QString, qsizetype> &index = m_index[scope];
    if (index.contains(id))
        m_twins.insert(scope);
    else
        index.insert(id, records.size());
    records.append(std::move(record));
    changed(scope, id, true);
    return records.last();
}

QJsonObject *KeptRecords::edit(const QString &scope, const QString &id)
{
    const qsizetype at = indexOf(scope, id);
    if (at < 0)
        return nullptr;
    // Noted before the caller touches the record, so a call counts as a change even when nothing
    // is altered.
    changed(scope, id, false);
    return &m_lists[scope][at];
}

void KeptRecords::editEach(const QString &scope,
                           const std::function<bool(QJsonObject &record)> &change)
{
    const auto found = m_lists.find(scope);
    if (found == m_lists.end())
        return;
    for (QJsonObject &record : *found) {
        // Read before the change, which may rewrite the id: the row to note is the one under the
        // old id.
        const QString id = idOf(record);
        if (change(record))
            changed(scope, id, false);
    }
    // A change may have given a record another id.
    m_stale.insert(scope);
}

bool KeptRecords::remove(const QString &scope, const QString &id)
{
    // Goes over the whole list and not the index, which knows only the first record of an id.
    return removeIf(scope, [&](const QJsonObject &record) { return idOf(record) == id; }) > 0;
}

qsizetype KeptRecords::removeIf(const QString &scope,
                                const std::function<bool(const QJsonObject &record)> &matches)
{
    const auto found = m_lists.find(scope);
    if (found == m_lists.end())
        return 0;
    QStringList gone;
    const qsizetype removed = found->removeIf([&](const QJsonObject &record) {
        if (!matches(record))
            return false;
        // The ids are collected while the records still exist, as the rows to note are named after
        // the removal.
        gone.append(idOf(record));
        return true;
    });
    if (removed == 0)
        return 0;
    const bool twins = m_twins.contains(scope);
    ++m_revision;
    m_stale.insert(scope);
    for (const QString &id : std::as_const(gone)) {
        if (twins)
            m_changes->touchUnder({m_kind, scope});
        else
            m_changes->touch(keyOf(scope, id));
    }
    return removed;
}

// The list is noted and marked stale when handed out, not when it is changed. A reference held
// past the next lookup or save must be fetched again before more changes, or they go unnoticed.
QList<QJsonObject> &KeptRecords::operator[](const QString &scope)
{
    ++m_revision;
    m_changes->touchUnder({m_kind, scope});
    m_stale.insert(scope);
    return m_lists[scope];
}

void KeptRecords::keep(KeptRows &rows) const
{
    for (auto list = m_lists.cbegin(); list != m_lists.cend(); ++list) {
        // Rows follow the order of the list, which restore relies on, since it appends them as
        // they come.
        for (const QJsonObject &record : *list)
            rows.append(keyOf(list.key(), idOf(record)), record);
    }
}

// A prefix of one segment asks for all scopes, of two for one scope, of three for one record. True
// means only that the kind is this one: a record that is gone adds no row.
bool KeptRecords::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    if (prefix.value(0) != m_kind)
        return false;
    if (prefix.size() == 1) {
        keep(rows);
    } else if (prefix.size() == 2 || m_twins.contains(prefix[1])) {
        for (const QJsonObject &record : list(prefix[1]))
            rows.append(keyOf(prefix[1], idOf(record)), record);
    } else if (const QJsonObject *record = find(prefix[1], prefix[2])) {
        rows.append(keyOf(prefix[1], prefix[2]), *record);
    }
    return true;
}

bool KeptRecords::restore(const KeptRows::Row &row)
{
    if (row.segment(0) != m_kind)
        return false;
    const QString scope = row.segment(1);
    m_lists[scope].append(row.object);
    // The row came from the file, so nothing is noted as changed; only the index has to be made
    // again.
    m_stale.insert(scope);
    ++m_revision;
    return true;
}

void KeptRecords::forget()
{
    // Raised and not set back to zero, so a reader that compares revisions sees that its own index
    // is out of date.
    ++m_revision;
    m_lists.clear();
    m_index.clear();
    m_stale.clear();
    m_twins.clear();
}

} // namespace LocalCloud
