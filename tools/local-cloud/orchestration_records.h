#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace LocalCloud {

// The workspace's recorded decisions (as agents record them, or tests seed them) and dispatch
// templates (as the tests seed them), and every template applied. Reach it as
// state.area<OrchestrationRecords>().
struct OrchestrationRecords
{
    static inline const QString keptAs = QStringLiteral("orchestration");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return changes; }
    void forgetKept()
    {
        decisions.forget();
        templates.forget();
        applied.clear();
    }

    struct Application
    {
        QString workspaceId;
        QString templateId;
        QJsonObject body;
    };

    ChangedRows changes;
    // Per workspace, in the server's order. A decision's "room" member names its room.
    KeptRecords decisions {changes, QStringLiteral("decision")};
    KeptRecords templates {changes, QStringLiteral("template")};
    // In order; what the route adds it records.
    QList<Application> applied;
};

} // namespace LocalCloud
