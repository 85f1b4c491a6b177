#pragma once

#include "kept_rows.h"
#include "state_keeping.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace LocalCloud {

class CloudState;

// The workspace's collections: named, ordered groups of memory objects, each with its activity
// and its one undoable change (the latest removal), kept a row each. Reach it as
// state.area<Collections>().
class Collections
{
public:
    static inline const QString keptAs = QStringLiteral("collections");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return m_changes; }
    void forgetKept()
    {
        m_collections.clear();
        m_namesKnown = false;
        m_byName.clear();
        m_sharing.clear();
    }

    struct Member
    {
        QString objectId;
        QString addedVia; // "search", "objects", "import", "api", "manual"
        QString addedAt;
    };
    struct LastChange
    {
        QString token;
        QList<Member> removed; // in member order
    };
    struct Collection
    {
        QString id;
        QString name;
        std::optional<QString> description;
        QString createdAt;
        QString updatedAt;
        QList<Member> members;
        QList<QJsonObject> activity; // as the API lists it
        std::optional<LastChange> lastChange;
        // Members put over the summary and related rows the routes answer with, as given: the
        // tests' hook for a collection no route writes (a badly typed one); of its run only.
        QJsonObject writtenOver = {};
    };

    // A workspace's collections, and one of them, to read.
    const QList<Collection> &listed(const QString &workspaceId) const;
    const Collection *get(const QString &workspaceId, const QString &id) const;
    // The places in `listed` by name (compared without case, equal names in list order), made
    // again only after a name may have changed, so a page of the list costs its page.
    const QList<qsizetype> &byName(const QString &workspaceId) const;
    // The same to change (compared at the next save): every collection, or one.
    QList<Collection> &list(const QString &workspaceId);
    Collection *find(const QString &workspaceId, const QString &id);
    // A name already used, compared without case (found at once).
    bool nameTaken(const QString &workspaceId, const QString &name) const;
    // The collection renamed (recorded for the next save), or null.
    Collection *rename(const QString &workspaceId, const QString &id, const QString &name,
                       const QString &at);
    // A new collection with its "created" entry.
    Collection &create(CloudState &state, const QString &workspaceId, const QString &name,
                       const std::optional<QString> &description);
    // A member added at the end, with how it came; false for an unknown collection.
    bool addMember(CloudState &state, const QString &workspaceId, const QString &collectionId,
                   const QString &objectId, const QString &addedVia = QStringLiteral("search"));
    // The collection's member ids in order (empty for an unknown one).
    QStringList memberIds(const QString &workspaceId, const QString &collectionId);
    // The other collections that share members with one, each with how many objects they share
    // (none for an unknown collection): kept as members are added, so the related list costs
    // the collections it ranks, not the members of the workspace.
    const QHash<QString, qint64> &sharedWith(const QString &workspaceId,
                                             const QString &collectionId) const;

private:
    QStringList keyOf(const QString &workspaceId, const QString &id) const
    {
        return {QStringLiteral("collection"), workspaceId, id};
    }

    qsizetype placeOf(const QString &workspaceId, const QString &id) const;

    // A workspace's objects held by its collections (collection id -> times held), what each
    // collection shares with each other, by id, and the members each was indexed with.
    struct Sharing
    {
        QHash<QString, QHash<QString, int>> holders;
        QHash<QString, QHash<QString, qint64>> shared;
        QHash<QString, QStringList> indexed;
        // Collections handed out to be changed as they are since they were indexed.
        QSet<QString> handedOut;
        // `objectId` held by `collectionId` once more; once less.
        void hold(const QString &collectionId, const QString &objectId);
        void release(const QString &collectionId, const QString &objectId);
    };
    // The workspace's sharing with each collection handed out indexed again by its members now.
    Sharing &sharingOf(const QString &workspaceId) const;

    ChangedRows m_changes;
    QHash<QString, QList<Collection>> m_collections;
    // Each collection's place by id as last seen, checked at each use; how many of each
    // workspace's collections have each name (case folded), known until a collection is handed
    // out to be changed as it is.
    mutable QHash<QString, QHash<QString, qsizetype>> m_places;
    mutable QHash<QString, QHash<QString, qsizetype>> m_names;
    mutable bool m_namesKnown = false;
    mutable QHash<QString, QList<qsizetype>> m_byName;
    // Per workspace, made on the first read of what collections share and kept as members are
    // added; a collection handed out to be changed as it is is indexed again at the next read,
    // and the whole made again after the list was.
    mutable QHash<QString, Sharing> m_sharing;
};

// What the workspace's sources wrote: per provider, the time of every write. A write signed
// with a tool's workspace key counts for "<client>-mcp", any other for its metadata "source".
// Reach it as state.area<SourceActivity>().
class SourceActivity
{
public:
    static inline const QString keptAs = QStringLiteral("source-activity");
    // The writes, a row each ({"write", workspace, provider, n}); rows a test put in their
    // place are of its run only.
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return m_changes; }
    void forgetKept()
    {
        m_writes.clear();
        m_byTime.clear();
    }

    void recordWrite(const QString &workspaceId, const QString &provider, const QDateTime &at);
    // One row per provider in first-write order; or the rows a test put in their place.
    QJsonArray rows(CloudState &state, const QString &workspaceId) const;
    // The tests' hook: these rows are answered instead, as given (so "last_write_at" may be
    // null, empty or unreadable).
    void replaceRows(const QString &workspaceId, const QJsonArray &rows)
    {
        m_replaced.insert(workspaceId, rows);
    }

private:
    ChangedRows m_changes;
    // Per workspace, each provider's writes in first-write order.
    QHash<QString, QList<std::pair<QString, QList<QDateTime>>>> m_writes;
    // The same writes of each provider in time order, so a read finds the newest and counts
    // the last day's by search, not by a walk of every write; those of no valid time apart.
    struct ByTime
    {
        QList<QDateTime> ordered;
        qsizetype invalid = 0;
    };
    QHash<QString, QHash<QString, ByTime>> m_byTime;
    void noteTime(const QString &workspaceId, const QString &provider, const QDateTime &at);
    QHash<QString, QJsonArray> m_replaced;
};

} // namespace LocalCloud
