#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace LocalCloud {

class CloudState;

// The workspace's relationships between memory objects, per workspace in creation order, stored
// as the API returns them (without titles). Reach it as state.area<Relationships>().
class Relationships
{
public:
    static inline const QString keptAs = QStringLiteral("relationships");
    void keep(KeptRows &rows) const
    {
        appendRecordLists(rows, QStringLiteral("relationship"), m_rows);
    }
    void restore(const KeptRows &rows)
    {
        for (const KeptRows::Row &row : rows.rows())
            restoreRecord(row, QStringLiteral("relationship"), m_rows);
    }

    // A new relationship, unchecked, as POST ".../relationships" makes it (also the tests' hook).
    QJsonObject add(CloudState &state, const QString &workspaceId, const QString &sourceObjectId,
                    const QString &targetObjectId, const QString &type,
                    const std::optional<QString> &metadataJson = std::nullopt);
    const QList<QJsonObject> &list(const QString &workspaceId) { return m_rows[workspaceId]; }

private:
    QHash<QString, QList<QJsonObject>> m_rows;
};

// Every relationship of a workspace as the server lists it: those made as relationships, then
// the edges attached to its work packages, which the server keeps as relationships too (an edge
// that repeats one of the first, same ends and type, is listed once).
QList<QJsonObject> workspaceRelationships(CloudState &state, const QString &workspaceId);

} // namespace LocalCloud
