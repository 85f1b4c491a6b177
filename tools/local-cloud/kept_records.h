#pragma once

#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace LocalCloud {

// Per-scope lists of JSON records (a workspace's cards, a user's devices), each found by its id
// at once, kept as rows {kind, scope, id} in list order. Every change made through it is
// recorded in the area's ChangedRows, so a save lists the records that changed alone; a list
// handed out to be changed as it is (`operator[]`, as tests seed one) is listed whole at the
// next save. Two records of one id in a list are kept as two rows, and their list is then
// listed whole.
class KeptRecords
{
public:
    KeptRecords(ChangedRows &changes, QString kind, QString idKey = QStringLiteral("id"));
    KeptRecords(const KeptRecords &) = delete;
    KeptRecords &operator=(const KeptRecords &) = delete;

    // A scope's records in their order (none: empty).
    const QList<QJsonObject> &list(const QString &scope) const;
    QList<QJsonObject> value(const QString &scope) const { return list(scope); }
    // The first record of that id, or null; its place in its list, or -1.
    const QJsonObject *find(const QString &scope, const QString &id) const;
    qsizetype indexOf(const QString &scope, const QString &id) const;
    // Goes up at every change, so what a reader derives from the records (an index of its
    // own) is made again only when they changed.
    quint64 revision() const { return m_revision; }
    // The scopes that hold a list.
    QStringList scopes() const { return m_lists.keys(); }

    // Added last in the scope's list; the record as stored (until the list next changes).
    QJsonObject &append(const QString &scope, QJsonObject record);
    // The first record of that id to change, or null.
    QJsonObject *edit(const QString &scope, const QString &id);
    // Each record `matches` keeps, handed to `change` (which says whether it changed it).
    void editEach(const QString &scope, const std::function<bool(QJsonObject &record)> &change);
    // Takes every record of that id out; whether there was one.
    bool remove(const QString &scope, const QString &id);
    // Takes the records that match out; how many went.
    qsizetype removeIf(const QString &scope,
                       const std::function<bool(const QJsonObject &record)> &matches);
    // The list to change as it is: its rows are all compared at the next save.
    QList<QJsonObject> &operator[](const QString &scope);

    // Every row, or those under a key of this kind (false for a key of another kind).
    void keep(KeptRows &rows) const;
    bool keepUnder(const QStringList &prefix, KeptRows &rows) const;
    // A row read back; false when it is of another kind.
    bool restore(const KeptRows::Row &row);
    // Everything goes, unrecorded (before the area is restored from the file again).
    void forget();

    QString idOf(const QJsonObject &record) const;

private:
    QStringList keyOf(const QString &scope, const QString &id) const { return {m_kind, scope, id}; }
    void changed(const QString &scope, const QString &id, bool appended);
    void indexed(const QString &scope) const;

    ChangedRows *m_changes;
    QString m_kind;
    QString m_idKey;
    QHash<QString, QList<QJsonObject>> m_lists;
    // Each id's first place in its list, made again after a list changed as it is.
    mutable QHash<QString, QHash<QString, qsizetype>> m_index;
    mutable QSet<QString> m_stale;
    // Lists that hold two records of one id.
    mutable QSet<QString> m_twins;
    quint64 m_revision = 0;
};

// Entries by key, kept as rows {kind, key}: reading is as a QHash's, and every change made
// through it is recorded in the area's ChangedRows. The area makes each entry's row (`keep`).
template<typename Value> class KeptMap
{
public:
    using Entries = QHash<QString, Value>;

    KeptMap(ChangedRows &changes, QString kind)
        : m_changes(&changes)
        , m_kind(std::move(kind))
    { }
    KeptMap(const KeptMap &) = delete;
    KeptMap &operator=(const KeptMap &) = delete;

    const Entries &all() const { return m_entries; }
    Value value(const QString &key, const Value &fallback = Value()) const
    {
        return m_entries.value(key, fallback);
    }
    bool contains(const QString &key) const { return m_entries.contains(key); }
    typename Entries::const_iterator constFind(const QString &key) const
    {
        return m_entries.constFind(key);
    }
    typename Entries::const_iterator cbegin() const { return m_entries.cbegin(); }
    typename Entries::const_iterator cend() const { return m_entries.cend(); }
    typename Entries::const_iterator constEnd() const { return m_entries.cend(); }
    typename Entries::const_iterator begin() const { return m_entries.cbegin(); }
    typename Entries::const_iterator end() const { return m_entries.cend(); }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    void insert(const QString &key, Value value)
    {
        m_entries.insert(key, std::move(value));
        touch(key);
    }
    bool remove(const QString &key)
    {
        touch(key);
        return m_entries.remove(key);
    }
    // The entry to change (made when missing), as a QHash's.
    Value &operator[](const QString &key)
    {
        touch(key);
        return m_entries[key];
    }
    // The entry to change, or null.
    Value *edit(const QString &key)
    {
        const auto found = m_entries.find(key);
        if (found == m_entries.end())
            return nullptr;
        touch(key);
        return &found.value();
    }
    void touch(const QString &key) { m_changes->touch({m_kind, key}); }

    // The rows of every entry, or of the one `prefix` names; `row` makes an entry's value.
    template<typename Row> void keepUnder(const QStringList &prefix, KeptRows &rows, Row row) const
    {
        if (prefix.value(0) == m_kind)
            keepEntries(rows, m_kind, m_entries, prefix, row);
    }
    // An entry read back (not a change), and everything gone unrecorded.
    void restored(const QString &key, Value value) { m_entries.insert(key, std::move(value)); }
    void forget() { m_entries.clear(); }

private:
    ChangedRows *m_changes;
    QString m_kind;
    Entries m_entries;
};

// Per-scope state (a workspace's roster) of an area that records its changes row by row: read as
// it is, changed row by row by the area (`held`, with its own records of what changed), or
// handed out to be changed as it is (`operator[]`, as tests seed it), when every row of the scope
// under each of the area's kinds, {kind, scope, ...}, is listed at the next save.
template<typename Scope> class KeptScopes
{
public:
    KeptScopes(ChangedRows &changes, QStringList kinds)
        : m_changes(&changes)
        , m_kinds(std::move(kinds))
    { }
    KeptScopes(const KeptScopes &) = delete;
    KeptScopes &operator=(const KeptScopes &) = delete;

    // The scope as it is (empty: none).
    const Scope &of(const QString &scope) const
    {
        static const Scope none;
        const auto found = m_scopes.constFind(scope);
        return found == m_scopes.cend() ? none : *found;
    }
    Scope value(const QString &scope) const { return of(scope); }
    const QHash<QString, Scope> &all() const { return m_scopes; }
    bool isEmpty() const { return m_scopes.isEmpty(); }
    typename QHash<QString, Scope>::const_iterator cbegin() const { return m_scopes.cbegin(); }
    typename QHash<QString, Scope>::const_iterator cend() const { return m_scopes.cend(); }

    // The scope to change row by row: the caller records each row it changes.
    Scope &held(const QString &scope) { return m_scopes[scope]; }
    // The scope to change as it is: all its rows are listed at the next save.
    Scope &operator[](const QString &scope)
    {
        touchScope(scope);
        ++m_revisions[scope];
        return m_scopes[scope];
    }
    // Goes up each time the scope is handed out as it is, so what a reader derives from it (an
    // index) is made again then.
    quint64 revision(const QString &scope) const { return m_revisions.value(scope); }
    void touchScope(const QString &scope)
    {
        for (const QString &kind : std::as_const(m_kinds))
            m_changes->touchUnder({kind, scope});
    }
    // Everything goes, unrecorded (before the area is restored from the file again).
    void forget()
    {
        m_scopes.clear();
        for (quint64 &revision : m_revisions)
            ++revision;
    }

private:
    ChangedRows *m_changes;
    QStringList m_kinds;
    QHash<QString, Scope> m_scopes;
    QHash<QString, quint64> m_revisions;
};

} // namespace LocalCloud
