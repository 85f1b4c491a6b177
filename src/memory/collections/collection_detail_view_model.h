#pragma once

#include "memory/collections/collections_load.h"
#include "memory/collections/collections_service.h"

#include <QCoroTask>
#include <QObject>

// One collection's screen model: its four panels (overview, recent activity, members, related
// collections), each loaded on its own, the rename, the removal of members and the offer to
// undo the last removal. Panels load together in load(); a single-panel reload keeps what the
// panel shows until its answer arrives. Overlapping operations each write their own outcome
// when their answer arrives. Main thread.
class CollectionDetailViewModel final : public QObject
{
    Q_OBJECT
public:
    using Overview = Loadable<CollectionDetailDTO>;
    using Activity = Loadable<QList<CollectionActivityDTO>>;
    using Members = Loadable<QList<CollectionMemberDTO>>;
    using Related = Loadable<QList<RelatedCollectionDTO>>;

    // The offer to undo a removal: the service's token and the sentence beside "Undo".
    struct PendingUndo
    {
        QString token;
        QString message;
        bool operator==(const PendingUndo &) const = default;
    };

    CollectionDetailViewModel(QString collectionId, CollectionsService &service,
                              QObject *parent = nullptr);

    const QString &collectionId() const { return m_collectionId; }
    CollectionsService &service() const { return m_service; }
    const Overview &overview() const { return m_overview; }
    const Activity &activity() const { return m_activity; }
    const Members &objects() const { return m_objects; }
    const Related &related() const { return m_related; }
    const std::optional<PendingUndo> &pendingUndo() const { return m_pendingUndo; }

    // All four panels to `loading`, then all four loaded at once; returns when all are done.
    QCoro::Task<> load();
    QCoro::Task<> loadOverview();
    QCoro::Task<> loadActivity();
    QCoro::Task<> loadObjects();
    QCoro::Task<> loadRelated();
    // The name trimmed of white space and line breaks; a blank one sends nothing. The answer
    // replaces the overview; a failure shows in its place.
    QCoro::Task<> rename(QString name);
    // Removes the members (none: nothing happens), reloads members and overview, then offers
    // undo when the service returned a token; a failure shows in the members panel.
    QCoro::Task<> remove(QStringList objectIds);
    // Undoes the offered removal and withdraws the offer, whatever the outcome; only a success
    // reloads.
    QCoro::Task<> undo();

    // "Removed 2 objects from this collection. They’re still in your workspace."
    static QString removedMessage(qint64 removed);

Q_SIGNALS:
    void overviewChanged();
    void activityChanged();
    void objectsChanged();
    void relatedChanged();
    void pendingUndoChanged();

private:
    void setOverview(Overview value);
    void setActivity(Activity value);
    void setObjects(Members value);
    void setRelated(Related value);
    void setPendingUndo(std::optional<PendingUndo> value);

    const QString m_collectionId;
    CollectionsService &m_service;
    Overview m_overview;
    Activity m_activity;
    Members m_objects;
    Related m_related;
    std::optional<PendingUndo> m_pendingUndo;
};
