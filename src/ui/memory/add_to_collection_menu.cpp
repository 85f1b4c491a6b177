/*
 * Fills a menu with the collections a set of objects can be added to, and adds them to the one
 * chosen. The constructor shows a loading note and requests the list; the answer replaces it with
 * one item per collection, or with a note when there are none or the request failed. Choosing an
 * item sends the request from add, whose outcome is written to a label outside the menu, since the
 * menu may be gone by then.
 */
#include "add_to_collection_menu.h"

#include "memory/collections/collections_load.h"
#include "memory/collections/collections_service.h"

#include <QCoroTask>
#include <QLabel>

AddToCollectionMenu::AddToCollectionMenu(CollectionsService &service, QStringList objectIds,
                                         CollectionMemberSource addedVia, QWidget *owner,
                                         QLabel *note, QWidget *parent)
    : QMenu(title, parent)
    , m_service(service)
    , m_objectIds(std::move(objectIds))
    , m_addedVia(addedVia)
    , m_owner(owner)
    , m_note(note)
{
    setObjectName(QStringLiteral("collections.addMenu"));
    showNote(QStringLiteral("Loading collections…"));
    // The menu is the context of the answer, so one that arrives after the menu is destroyed is
    // dropped.
    QCoro::connect(m_service.listCollections(std::nullopt, std::nullopt), this,
                   [this](const APIResult<CollectionsPage<CollectionSummaryDTO>> &listed) {
                       if (listed)
                           showCollections(listed->items);
                       else
                           showNote(CollectionsLoadError::fromError(listed.error()).title());
                   });
}

QString AddToCollectionMenu::addedText(const QString &collectionName)
{
    return QStringLiteral("Added to “") + collectionName + QStringLiteral("”.");
}

// Finds an item by the object name showCollections gave it; null while the list is loading or when
// no such collection is listed.
QAction *AddToCollectionMenu::itemFor(const QString &collectionId) const
{
    return findChild<QAction *>(QStringLiteral("collections.add.") + collectionId);
}

// Replaces all items with one disabled line, which can be read but not chosen.
void AddToCollectionMenu::showNote(const QString &text)
{
    clear();
    QAction *note = addAction(text);
    note->setEnabled(false);
}

void AddToCollectionMenu::showCollections(const QList<CollectionSummaryDTO> &collections)
{
    if (collections.isEmpty()) {
        showNote(QStringLiteral("No collections yet — make one under Collections"));
        return;
    }
    clear();
    for (const CollectionSummaryDTO &collection : collections) {
        // A name from the server is plain text; "&" would otherwise mark a shortcut.
        QString label = collection.name;
        // "R&D" becomes "R&&D", which the menu draws as "R&D". Only the copy in label is changed,
        // so the confirmation text still uses the real name.
        QAction *item = addAction(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("collections.add.") + collection.id);
        // The collection is captured by value because the list belongs to the reply and does not
        // last until a click.
        connect(item, &QAction::triggered, this, [this, collection] { add(collection); });
    }
}

// Does nothing once the owner is gone. Otherwise the owner, not the menu, is the context of the
// answer, so it still arrives after the menu closes and is deleted.
void AddToCollectionMenu::add(const CollectionSummaryDTO &collection)
{
    if (!m_owner)
        return;
    const QString name = collection.name;
    // The lambda takes copies of the name and the note and no `this`, as the menu may no longer
    // exist when it runs; the note is tested for the same reason.
    QCoro::connect(m_service.addObjects(collection.id, m_objectIds, m_addedVia), m_owner.data(),
                   [name, note = m_note](const APIResult<void> &added) {
                       if (!note)
                           return;
                       note->setText(added
                                         ? addedText(name)
                                         : CollectionsLoadError::fromError(added.error()).title());
                       note->show();
                   });
}
