#pragma once

#include "kept_rows.h"
#include "memory_table.h"

#include <QCache>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace LocalCloud {

class CloudState;
class StateFile;

// The workspace memory: its objects (notes, teams, step sets, artifacts, one per fact) in
// creation order, with the server's ids and times, and what each one's detail record adds: a
// revision per write, the provenance history and the tools that contributed (the last two only
// as the tests seed them). The list filters by "type", "author" (the metadata's "source"), a
// "collection_id"'s members and every "tag" (the metadata's "tags") before its limit; an object
// deleted by PATCH {"deleted": true} is neither listed nor found. Reach it as
// state.area<MemoryObjects>().
//
// Kept in the state file's tables of objects and revisions (`MemoryTable`), read an object or a
// page at a time, and a row of the "memory" area per history the tests seeded. What it holds in
// memory is what may have changed since the last save (those made, written, removed or handed
// out to be changed), compared at the save with what was read, the revisions of those objects,
// and the objects last read (at most `cachedObjects`). Without a file, and for a workspace whose
// list was handed out whole (`objects`), it holds the workspace's whole list instead.
class MemoryObjects
{
public:
    static inline const QString keptAs = QStringLiteral("memory");
    // From now on every change is recorded for the next save (what is held already counts as
    // changed).
    void startKeeping();
    // The file's tables are read from now on; before the file goes, everything they hold is
    // taken into memory.
    void keptIn(StateFile &file);
    void leavingFile();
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
    // What a walk of a workspace's objects hands out: of one type, only the archived ones,
    // newest first, and past an object (an id not there: nothing).
    struct Walk
    {
        std::optional<QString> type;
        bool archivedOnly = false;
        bool newestFirst = false;
        std::optional<QString> after;
    };
    // Hands each of a workspace's objects that `walk` takes to `visit`, in creation order (or
    // newest first), until `visit` returns false. Read from the file a page at a time.
    void walk(const QString &workspaceId, const Walk &walk,
              const std::function<bool(const QJsonObject &object)> &visit) const;
    // Every object of a workspace, read whole (what a whole-memory reader and the tests take).
    QList<QJsonObject> listed(const QString &workspaceId) const;
    // A workspace's objects to change as they are (tests seed them): they are held in memory
    // from now on, and all of them are compared at the next save.
    QList<QJsonObject> &objects(const QString &workspaceId);
    // The object to read or change (it is compared at the next save; what is held of it is
    // valid until then).
    QJsonObject *find(const QString &workspaceId, const QString &id);
    // The object as it stands, to read.
    std::optional<QJsonObject> peek(const QString &workspaceId, const QString &id) const;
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

    // The objects last read from the file that stay in memory.
    static constexpr int cachedObjects = 4096;

private:
    void addRevision(CloudState &state, const QString &objectId, const QString &by);
    std::shared_ptr<MemoryTable> table() const { return m_table.lock(); }
    // Whether the workspace's whole list is in memory (always, without a file).
    bool isWhole(const QString &workspaceId) const;
    // Reads the workspace's whole list from the file, with what is held of it.
    void loadWhole(const QString &workspaceId);
    // The place the next object of the workspace takes, and an object's place.
    qint64 nextPlace(const QString &workspaceId) const;
    qint64 placeOf(const QString &workspaceId, const QString &id) const;
    // The object's revisions, read from the file when they are not held yet.
    void loadHistory(const QString &objectId);
    // An object of the file's, as last read.
    struct Read
    {
        QString workspaceId;
        qint64 place = 0;
        QJsonObject object;
    };
    std::optional<Read> read(const QString &workspaceId, const QString &id) const;
    // An object of the file's that may have change since the last save, and what the file holds
    // of it; its object is none when it was removed.
    struct Held
    {
        QString workspaceId;
        qint64 place = 0;
        std::optional<QJsonObject> object;
        std::optional<QJsonObject> written;
    };
    // What is held of the object, read from the file when nothing is (none: there is none).
    Held *hold(const QString &workspaceId, const QString &id);
    void mayHaveChanged(const QString &workspaceId, const QString &objectId);
    QString workspaceOf(const QJsonObject &object) const;
    // Where the object is in its workspace's list, or -1.
    qsizetype indexOf(const QString &workspaceId, const QString &id) const;
    // The history row of what the tests seeded; empty when there is none.
    static QJsonObject historyRow(const History &history);

    QHash<QString, QList<QJsonObject>> m_objects;
    QHash<QString, History> m_history;
    std::weak_ptr<MemoryTable> m_table;
    // By id: a map, so what `find` hands out stays where it is as others are held.
    std::map<QString, Held> m_held;
    mutable QCache<QString, Read> m_read {cachedObjects};
    // The histories whose revisions were read from the file (or are new), dropped at a save.
    QSet<QString> m_loadedHistories;
    // Each whole-listed object's place, and each workspace's last place.
    mutable QHash<QString, qint64> m_places;
    mutable QHash<QString, qint64> m_lastPlace;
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
