#pragma once

#include "kept_rows.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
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
//
// Kept in the state file object by object: a row per object, a row per revision and a row per
// history that the tests seeded. It records which objects may have changed (those made,
// written, removed or handed out to be changed) and at a save compares only those with what was
// last written, so a save costs what changed, however large the memory is.
class MemoryObjects
{
public:
    static inline const QString keptAs = QStringLiteral("memory");
    // From now on every change is recorded for the next save (what is held already counts as
    // changed).
    void startKeeping();
    void restore(const KeptRows &rows);
    KeptChanges unsavedChanges() const;
    void changesSaved();
    // Drops every object and history, and what changed: the memory is then restored from the
    // file.
    void forgetKept();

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
    // A workspace's objects to read.
    const QList<QJsonObject> &listed(const QString &workspaceId) const;
    // A workspace's objects to change as they are (tests seed them): all of them are compared
    // at the next save.
    QList<QJsonObject> &objects(const QString &workspaceId);
    // The object to read or change (it is compared at the next save).
    QJsonObject *find(const QString &workspaceId, const QString &id);
    // A write: updated_at becomes the server's now and a revision by `by` is added.
    void touch(CloudState &state, QJsonObject &object,
               const QString &by = QStringLiteral("system"));
    // Gone from the lists and from every lookup; false when nothing had the id.
    bool remove(const QString &workspaceId, const QString &id);
    // The object's history to change (tests seed it).
    History &history(const QString &objectId);

    // What GET ".../objects/{id}" answers for a stored object: the record and its kind (its
    // metadata's "kind" when it has none of its own), the revisions, the provenance (the
    // metadata's "source"), the metadata's "verification" and what the tests seeded.
    QJsonObject detail(const QJsonObject &object);
    // Goes up whenever an object may have changed (made, handed out, written, removed, read
    // back), so what a reader derives from the objects is made again only when they changed.
    quint64 revision() const { return m_revision; }

private:
    void addRevision(CloudState &state, const QString &objectId, const QString &by);
    void mayHaveChanged(const QString &workspaceId, const QString &objectId);
    QString workspaceOf(const QJsonObject &object) const;
    // Where the object is in its workspace's list, or -1.
    qsizetype indexOf(const QString &workspaceId, const QString &id) const;
    // The history row of what the tests seeded; empty when there is none.
    static QJsonObject historyRow(const History &history);

    QHash<QString, QList<QJsonObject>> m_objects;
    QHash<QString, History> m_history;
    quint64 m_revision = 0;
    // Each object's place in its list as last seen, checked at each use; the workspaces that
    // lost an object since, and those whose lists were handed out as they are (a test's seed,
    // which may change them while it holds them), where an id without its hint is looked for.
    mutable QHash<QString, qsizetype> m_index;
    mutable QSet<QString> m_unindexed;
    QSet<QString> m_handedOut;

    // What a save compares: objects by id (with their workspace), whole workspaces, histories.
    bool m_keeping = false;
    QHash<QString, QString> m_changedObjects;
    QSet<QString> m_changedLists;
    QSet<QString> m_changedHistories;
    // Histories handed out to be changed as they are: their revisions are written again whole.
    QSet<QString> m_wholeHistories;
    // What the file holds: each object's row by workspace and id, the revisions written of each
    // object, and each seeded history's row.
    struct Written
    {
        QHash<QString, QHash<QString, QJsonObject>> objects;
        QHash<QString, qsizetype> revisions;
        QHash<QString, QJsonObject> histories;
    };
    Written m_written;
    // What the last comparison found to write, taken as written once the save is.
    mutable Written m_pending;
    mutable QHash<QString, QStringList> m_pendingGone; // objects removed, by workspace
};

} // namespace LocalCloud
