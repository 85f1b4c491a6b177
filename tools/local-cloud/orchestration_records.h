#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace LocalCloud {

// The workspace's recorded decisions and dispatch templates, as the tests seed them (the
// server makes them elsewhere), and every template applied. Reach it as
// state.area<OrchestrationRecords>().
struct OrchestrationRecords
{
    static inline const QString keptAs = QStringLiteral("orchestration");
    void keep(KeptRows &rows) const;
    void restore(const KeptRows &rows);

    struct Application
    {
        QString workspaceId;
        QString templateId;
        QJsonObject body;
    };

    // Per workspace, in the server's order. A decision's "room" member names its room.
    QHash<QString, QList<QJsonObject>> decisions;
    QHash<QString, QList<QJsonObject>> templates;
    QList<Application> applied;
};

} // namespace LocalCloud
