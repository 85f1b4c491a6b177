#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace LocalCloud {

class CloudState;

// The workspace memory: its objects (notes, teams, step sets, artifacts, one per fact) in
// creation order, with the server's ids and times, and what each one's detail record adds: a
// revision per write, the provenance history and the tools that contributed (the last two only
// as the tests seed them). The list filters by "type", "author" (the metadata's "source"), a
// "collection_id"'s members and every "tag" (the metadata's "tags") before its limit; an object
// deleted by PATCH {"deleted": true} is neither listed nor found. Reach it as
// state.area<MemoryObjects>().
class MemoryObjects
{
public:
    static inline const QString keptAs = QStringLiteral("memory");
    void keep(KeptRows &rows) const;
    void restore(const KeptRows &rows);

    struct History
    {
        QJsonArray revisions; // {id, revision_number, created_at, created_by}, oldest first
        std::optional<QJsonArray> provenance; // the detail's "provenance_history"
        std::optional<QJsonArray> contributingTools;

        // Arrays sharing their data compare at once.
        bool operator==(const History &other) const = default;
    };

    // The first revision is written by `createdBy`.
    QJsonObject &create(CloudState &state, const QString &workspaceId, const QString &type,
                        const QString &title, const QJsonValue &content,
                        const std::optional<QJsonObject> &metadata = std::nullopt,
                        const QString &createdBy = QStringLiteral("system"));
    QList<QJsonObject> &objects(const QString &workspaceId) { return m_objects[workspaceId]; }
    QJsonObject *find(const QString &workspaceId, const QString &id);
    // A write: updated_at becomes the server's now and a revision by `by` is added.
    void touch(CloudState &state, QJsonObject &object,
               const QString &by = QStringLiteral("system"));
    // Gone from the lists and from every lookup; false when nothing had the id.
    bool remove(const QString &workspaceId, const QString &id);
    History &history(const QString &objectId) { return m_history[objectId]; }

    // What GET ".../objects/{id}" answers for a stored object: the record and its kind (its
    // metadata's "kind" when it has none of its own), the revisions, the provenance (the
    // metadata's "source"), the metadata's "verification" and what the tests seeded.
    QJsonObject detail(const QJsonObject &object);

private:
    void addRevision(CloudState &state, const QString &objectId, const QString &by);

    QHash<QString, QList<QJsonObject>> m_objects;
    QHash<QString, History> m_history;
    // Each history's row as last made, and what it was made from: a JSON value put into another
    // is copied whole, so a row is made again only when its history changed.
    mutable QHash<QString, std::pair<History, QJsonObject>> m_historyRows;
};

} // namespace LocalCloud
