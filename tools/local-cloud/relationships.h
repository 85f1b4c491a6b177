#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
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
    void keep(KeptRows &rows) const { m_rows.keep(rows); }
    void keepUnder(const QStringList &prefix, KeptRows &rows) const
    {
        m_rows.keepUnder(prefix, rows);
    }
    void restore(const KeptRows &rows)
    {
        for (const KeptRows::Row &row : rows.rows())
            m_rows.restore(row);
    }
    ChangedRows &changedRows() { return m_changes; }
    void forgetKept() { m_rows.forget(); }

    // A new relationship, unchecked, as POST ".../relationships" makes it (also the tests' hook).
    QJsonObject add(CloudState &state, const QString &workspaceId, const QString &sourceObjectId,
                    const QString &targetObjectId, const QString &type,
                    const std::optional<QString> &metadataJson = std::nullopt);
    const QList<QJsonObject> &list(const QString &workspaceId) const
    {
        return m_rows.list(workspaceId);
    }
    // Whether one of the workspace's relationships has these ends and type (found at once: the
    // keys are made again only after the relationships changed).
    bool holds(const QString &workspaceId, const QString &source, const QString &target,
               const QString &type) const;
    // The workspace's relationships from one object, in creation order (found at once, as by
    // `holds`): a room's detail lists them without walking the workspace's others.
    QList<QJsonObject> from(const QString &workspaceId, const QString &source) const;

private:
    ChangedRows m_changes;
    KeptRecords m_rows {m_changes, QStringLiteral("relationship")};
    // What a workspace's relationships are found by, made again after they changed.
    struct Ends
    {
        quint64 revision = 0;
        bool made = false;
        QSet<QString> keys;
        QHash<QString, QList<qsizetype>> bySource; // places in the list
    };
    const Ends &endsOf(const QString &workspaceId) const;
    mutable QHash<QString, Ends> m_ends;
};

// Every relationship of a workspace as the server lists it: those made as relationships, then
// the edges attached to its work packages, which the server keeps as relationships too (an edge
// that repeats one of the first, same ends and type, is listed once).
QList<QJsonObject> workspaceRelationships(CloudState &state, const QString &workspaceId);
// The same a row at a time, to page through: how many places there are, and the row at one
// (none for an edge that repeats a relationship).
qsizetype relationshipPlaces(CloudState &state, const QString &workspaceId);
std::optional<QJsonObject> relationshipAt(CloudState &state, const QString &workspaceId,
                                          qsizetype place);

} // namespace LocalCloud
