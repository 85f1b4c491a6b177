#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace LocalCloud {

// Workspace facts, per workspace and ordered by key (the listing order). Reach it as
// state.area<Facts>(). The route records each fact it writes; a workspace's facts handed out as
// they are (`rows[id]`, as tests seed them) are listed whole at the next save.
struct Facts
{
    static inline const QString keptAs = QStringLiteral("facts");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return changes; }
    void forgetKept() { rows.forget(); }
    // Writes the fact of that key.
    void put(const QString &workspaceId, const QString &key, const QJsonObject &fact)
    {
        rows.held(workspaceId).insert(key, fact);
        changes.touch({QStringLiteral("fact"), workspaceId, key});
    }

    ChangedRows changes;
    KeptScopes<QMap<QString, QJsonObject>> rows {changes, {QStringLiteral("fact")}};
};

} // namespace LocalCloud
