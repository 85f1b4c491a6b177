#pragma once

#include "kept_rows.h"
#include "kept_table.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace LocalCloud {

class StateFile;

// Records of one kind per scope in the order they were added (a list), each under its id, kept
// as rows {kind, scope, id} of an area whose rows the state file's start does not read: a record
// is read from the file when it is asked for, by its id, a page at a time by its place in the
// list (`KeptTable::inList`) or by a member of its value the area's indexes name
// (`KeptTable::withMember`), and what memory holds is what changed since the last save (every
// record, when there is no file). A record added goes after every other of its list; one changed
// keeps its place. An area kept by its changes holds one and passes its keeping on
// (state_keeping.h: `KeptByChanges`, `ReadsItsFile`).
class ListedRows
{
public:
    ListedRows(QString area, QString kind);

    struct Record
    {
        QString id;
        QJsonObject value;
    };
    std::optional<QJsonObject> find(const QString &scope, const QString &id) const;
    // Up to `limit` records from the `offset`th on, in list order; `more`: whether others follow.
    QList<Record> page(const QString &scope, qsizetype offset, qsizetype limit,
                       bool *more = nullptr) const;
    // Every record's id, in list order.
    QStringList ids(const QString &scope) const;
    // The records whose value's `member` (one the area's indexes name) is the text `value`:
    // those the file holds in list order, then those changed since the last save.
    QList<Record> withMember(const QString &scope, const QString &member,
                             const QString &value) const;
    // Added last in the scope's list.
    void append(const QString &scope, const QString &id, QJsonObject value);
    // The record of that id changed where it is; false when there is none.
    bool replace(const QString &scope, const QString &id, QJsonObject value);
    bool remove(const QString &scope, const QString &id);

    void startKeeping() { m_keeping = true; }
    void keptIn(StateFile &file);
    // The file goes: what it holds is held here until the one made anew has it.
    void leavingFile();
    // What changed since the last save, added to `changes`.
    void addUnsavedChanges(KeptChanges &changes) const;
    void changesSaved() { m_held.clear(); }
    // What changed since the last save goes (the file still holds what was saved).
    void forgetKept() { m_held.clear(); }

private:
    std::shared_ptr<KeptTable> file() const { return m_keeping ? m_file.lock() : nullptr; }
    QStringList keyOf(const QString &scope, const QString &id) const { return {m_kind, scope, id}; }

    // A record changed since the last save.
    struct Held
    {
        std::optional<QJsonObject> value; // none: gone
        bool added = false; // after every record the file holds, in `Scope::added`'s order
        bool replaces = false; // added again under an id the file holds, which goes first
    };
    struct Scope
    {
        QHash<QString, Held> byId;
        QStringList added;
    };
    // The held record of that id, or null.
    const Held *held(const QString &scope, const QString &id) const;

    QString m_area;
    QString m_kind;
    bool m_keeping = false;
    std::weak_ptr<KeptTable> m_file;
    QHash<QString, Scope> m_held;
};

} // namespace LocalCloud
