#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace LocalCloud {

class CloudState;

// Agents' permission requests, per workspace. Reach it as state.area<PermissionRequests>().
class PermissionRequests
{
public:
    static inline const QString keptAs = QStringLiteral("permissions");
    void keep(KeptRows &rows) const
    {
        appendRecordLists(rows, QStringLiteral("request"), requests);
        for (auto it = subjects.cbegin(); it != subjects.cend(); ++it)
            rows.put({QStringLiteral("subject"), it.key()}, {{QStringLiteral("subject"), *it}});
    }
    void restore(const KeptRows &rows)
    {
        for (const KeptRows::Row &row : rows.rows()) {
            if (row.segment(0) == QLatin1String("subject"))
                subjects.insert(row.segment(1),
                                row.object.value(QStringLiteral("subject")).toString());
            else
                restoreRecord(row, QStringLiteral("request"), requests);
        }
    }

    // An agent asks (the test hook for what the agents' runtime does); announces it in the log,
    // about `subjectObjectId` when the agent works in a room or discussion (its decision too).
    QJsonObject create(CloudState &state, const QString &workspaceId, const QString &agentId,
                       const QString &action, const QString &detail, qint64 ttlSeconds = 300,
                       const std::optional<QString> &subjectObjectId = std::nullopt);

    QHash<QString, QList<QJsonObject>> requests;
    // Request id -> the subject its events carry.
    QHash<QString, QString> subjects;
};

} // namespace LocalCloud
