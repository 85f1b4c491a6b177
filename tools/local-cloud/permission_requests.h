#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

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
        requests.keep(rows);
        keepUnder({QStringLiteral("subject")}, rows);
    }
    void keepUnder(const QStringList &prefix, KeptRows &rows) const
    {
        if (requests.keepUnder(prefix, rows) || prefix.value(0) != QLatin1String("subject"))
            return;
        keepEntries(rows, QStringLiteral("subject"), subjects, prefix, [](const QString &subject) {
            return QJsonObject {{"subject", subject}};
        });
    }
    void restore(const KeptRows &rows)
    {
        for (const KeptRows::Row &row : rows.rows()) {
            if (row.segment(0) == QLatin1String("subject"))
                subjects.insert(row.segment(1),
                                row.object.value(QStringLiteral("subject")).toString());
            else
                requests.restore(row);
        }
    }
    ChangedRows &changedRows() { return m_changes; }
    void forgetKept()
    {
        requests.forget();
        subjects.clear();
    }

    // An agent asks (the test hook for what the agents' runtime does); announces it in the log,
    // about `subjectObjectId` when the agent works in a room or discussion (its decision too).
    QJsonObject create(CloudState &state, const QString &workspaceId, const QString &agentId,
                       const QString &action, const QString &detail, qint64 ttlSeconds = 300,
                       const std::optional<QString> &subjectObjectId = std::nullopt);

private:
    ChangedRows m_changes;

public:
    KeptRecords requests {m_changes, QStringLiteral("request")};
    // Request id -> the subject its events carry (written only by `create`).
    QHash<QString, QString> subjects;
};

} // namespace LocalCloud
