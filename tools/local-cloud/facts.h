#pragma once

#include "kept_rows.h"
#include "keyed_rows.h"
#include "state_keeping.h"

#include <QJsonObject>
#include <QString>

namespace LocalCloud {

// Workspace facts, per workspace and ordered by key (the listing order), kept as rows {"fact",
// workspace, key} that are read from the state file when asked for (`KeyedRows`). Reach it as
// state.area<Facts>().
struct Facts
{
    static inline const QString keptAs = QStringLiteral("facts");
    void startKeeping() { rows.startKeeping(); }
    void keptIn(StateFile &file) { rows.keptIn(file); }
    void leavingFile() { rows.leavingFile(); }
    // Nothing is taken from rows read whole: a fact is read when asked for.
    void restore(const KeptRows &) { }
    KeptChanges unsavedChanges() const { return rows.unsavedChanges(); }
    void changesSaved() { rows.changesSaved(); }
    void forgetKept() { rows.forgetKept(); }

    std::optional<QJsonObject> find(const QString &workspaceId, const QString &key) const
    {
        return rows.find(workspaceId, key);
    }
    // Writes the fact of that key.
    void put(const QString &workspaceId, const QString &key, const QJsonObject &fact)
    {
        rows.put(workspaceId, key, fact);
    }

    KeyedRows rows {keptAs, QStringLiteral("fact")};
};

} // namespace LocalCloud
