#pragma once

#include "memory/collections/collection_records.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>

class CollectionsService;
class QLabel;

// The "Add to Collection" submenu that Search and Objects offer on an object: the workspace's
// collections, asked for each time the menu is made ("Loading collections…" until they come),
// one item each; choosing one adds the objects to it, saying where they were added from. The
// add runs with `owner` as its context (the menu closes first) and its outcome, "Added to
// “<name>”." or why not, shows in the screen's `note`. Main thread.
class AddToCollectionMenu final : public QMenu
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Add to Collection");

    AddToCollectionMenu(CollectionsService &service, QStringList objectIds,
                        CollectionMemberSource addedVia, QWidget *owner, QLabel *note,
                        QWidget *parent);

    static QString addedText(const QString &collectionName);
    // The item of a collection, by its id; none until the list came.
    QAction *itemFor(const QString &collectionId) const;

private:
    void showCollections(const QList<CollectionSummaryDTO> &collections);
    void showNote(const QString &text);
    void add(const CollectionSummaryDTO &collection);

    CollectionsService &m_service;
    const QStringList m_objectIds;
    const CollectionMemberSource m_addedVia;
    QPointer<QWidget> m_owner;
    QPointer<QLabel> m_note;
};
