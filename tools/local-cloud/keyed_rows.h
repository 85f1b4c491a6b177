#pragma once

#include "kept_rows.h"
#include "kept_table.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace LocalCloud {

class StateFile;

// Records of one kind per scope, each under its id, listed in their ids' order (as text), kept
// as rows {kind, scope, id} of an area whose rows the state file's start does not read: a record
// is read from the file when it is asked for, by its id or a page at a time in id order
// (`KeptTable::inKeyOrder`), and what memory holds is what changed since the last save (every
// record, when there is no file). An area kept by its changes holds one and passes its keeping
// on (state_keeping.h: `KeptByChanges`, `ReadsItsFile`).
class KeyedRows
{
public:
    KeyedRows(QString area, QString kind);

    struct Record
    {
        QString id;
        QJsonObject value;
    };
    std::optional<QJsonObject> find(const QString &scope, const QString &id) const;
    // Those whose id starts with `prefix` and comes after `after` (none: from the first), the
    // first `limit` of them.
    QList<Record> page(const QString &scope, const QString &prefix, const QString &after,
                       qsizetype limit) const;
    void put(const QString &scope, const QString &id, QJsonObject value);
    bool remove(const QString &scope, const QString &id);

    void startKeeping() { m_keeping = true; }
    void keptIn(StateFile &file);
    // The file goes: what it holds is held here until the one made anew has it.
    void leavingFile();
    KeptChanges unsavedChanges() const;
    void changesSaved();
    // What changed since the last save goes (the file still holds what was saved).
    void forgetKept();

private:
    std::shared_ptr<KeptTable> file() const { return m_keeping ? m_file.lock() : nullptr; }

    QString m_area;
    QString m_kind;
    bool m_keeping = false;
    std::weak_ptr<KeptTable> m_file;
    // Per scope, by id: with a file, the records changed since the last save (none: gone);
    // without one, every record.
    QHash<QString, QMap<QString, std::optional<QJsonObject>>> m_held;
};

} // namespace LocalCloud
