#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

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

// The workspace's work packages (rooms and their child boards) and the edges that link objects
// to a room; task cards live on the TaskBoard alone, other objects in MemoryObjects. Reach it as
// state.area<BoardObjects>(). The edges are indexed by the objects at their ends.
class BoardObjects
{
public:
    static inline const QString keptAs = QStringLiteral("board");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return m_changes; }
    void forgetKept();

    struct NewWorkPackage
    {
        QString objective;
        QString name; // empty: titled by the objective
        std::optional<QJsonArray> acceptanceCriteria; // none: left out of the content
        QString subtitle; // the three below: left out when empty
        QString summary;
        QString band;
        QString parentId; // a child board of that room when given
        // Who made it, as the event log names them: an agent's id, or "manual" for a person
        // (the default) with that person's user id as the actor when known.
        QString source = QStringLiteral("manual");
        QString actorId = QStringLiteral("manual");
    };

    // What a removal took with it, counted as the delete and clear replies report it.
    struct Removed
    {
        qint64 tasks = 0;
        qint64 edges = 0;
        qint64 events = 0;
        qint64 boards = 0;
        bool any() const { return tasks + edges + events + boards > 0; }
    };

    // A new active work package, stored after the workspace's earlier objects; not announced.
    QJsonObject createWorkPackage(CloudState &state, const QString &workspaceId,
                                  const NewWorkPackage &room);
    // The same, announced in the event log as "work_package.created" (as the room screens
    // create rooms; also the tests' hook).
    QJsonObject addWorkPackage(CloudState &state, const QString &workspaceId,
                               const NewWorkPackage &room);
    QJsonObject addWorkPackage(CloudState &state, const QString &workspaceId,
                               const QString &objective)
    {
        return addWorkPackage(state, workspaceId, NewWorkPackage {objective, {}, std::nullopt});
    }

    // The object with that id in the workspace, or null.
    const QJsonObject *object(const QString &workspaceId, const QString &id) const;
    QJsonObject *mutableObject(const QString &workspaceId, const QString &id);
    // The work package with that id, or null.
    const QJsonObject *workPackage(const QString &workspaceId, const QString &id) const;
    // The ids of the work packages whose parent is that room, in creation order.
    QStringList childBoardIds(const QString &workspaceId, const QString &roomId) const;

    // A new edge from the room to an object, announced as "work_package.attached".
    QJsonObject attach(CloudState &state, const QString &workspaceId, const QString &roomId,
                       const QString &targetId, const QString &edgeType,
                       const std::optional<QJsonObject> &metadata = std::nullopt);
    // The tests' hook for an incoming webhook or inbox: a card held back from agents
    // ("ingest_hold") with the sender as its "ingest_source", put into the room.
    QJsonObject fileIngestedCard(CloudState &state, const QString &workspaceId,
                                 const QString &roomId, const QString &title,
                                 const QJsonObject &ingestSource);

    // The room's cards with every edge touching them, its conversation, its other edges and the
    // room itself; counted into `removed`.
    void removeWorkPackage(CloudState &state, const QString &workspaceId, const QString &id,
                           Removed &removed);
    // Only the cards the room contains, with the edges touching them.
    void removeCards(CloudState &state, const QString &workspaceId, const QString &id,
                     Removed &removed);
    // Only the room's conversation (the events whose subject it is).
    void removeConversation(CloudState &state, const QString &workspaceId, const QString &id,
                            Removed &removed);
    // Every edge from or to the objects.
    qint64 removeEdgesTouching(const QString &workspaceId, const QSet<QString> &ids);
    // The edges from, or to, an object, in their order.
    QList<const QJsonObject *> edgesFrom(const QString &workspaceId, const QString &id) const;
    QList<const QJsonObject *> edgesTo(const QString &workspaceId, const QString &id) const;

private:
    ChangedRows m_changes;

public:
    // Per workspace, in creation order (a fixed clock gives equal timestamps, so the order is
    // kept rather than sorted); rooms have "type" "work_package".
    KeptRecords objects {m_changes, QStringLiteral("object")};
    // {"id", "source", "target", "type", "metadata"?, "created_at"}, per workspace.
    KeptRecords edges {m_changes, QStringLiteral("edge")};

private:
    // Each object's edges by their places, per workspace, as of the edges' revision.
    struct EdgeIndex
    {
        QHash<QString, QList<qsizetype>> from;
        QHash<QString, QList<qsizetype>> to;
    };
    const EdgeIndex &edgeIndex(const QString &workspaceId) const;
    void indexEdge(const QString &workspaceId, const QJsonObject &edge, qsizetype place) const;
    mutable QHash<QString, EdgeIndex> m_edgeIndex;
    mutable quint64 m_indexedRevision = ~quint64(0);
};

// Appends a work-package event (topic "work_package") naming the room in its payload as
// "work_package_id"; announced by the person ("manual") unless an actor is given.
void announceWorkPackage(CloudState &state, const QString &workspaceId, const QString &type,
                         const QString &roomId, QJsonObject payload = {},
                         const QString &actorId = QStringLiteral("manual"));

} // namespace LocalCloud
