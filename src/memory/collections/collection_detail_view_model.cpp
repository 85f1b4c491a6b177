/*
 * Drives one collection's page: it asks the service for each panel and stores the answer as a
 * Loadable that the getters expose. The panel loaders share one shape: wait, check that the model
 * still exists, convert the result with outcome() and store it through a setter that signals
 * changes. rename() writes the overview straight from its reply, while remove() and undo() run the
 * members and overview loaders again after a success.
 */
#include "collection_detail_view_model.h"

#include <QPointer>

namespace {

// Turns a service result into a panel's state. `take` bridges the two types: a page goes through
// itemsOf to become a list, and a result already in the panel's shape goes through itself().
template<typename Value, typename Result>
Loadable<Value> outcome(const APIResult<Result> &result, Value (*take)(const Result &))
{
    if (!result)
        return Loadable<Value>::failed(CollectionsLoadError::fromError(result.error()));
    return Loadable<Value>::loaded(take(result.value()));
}

// Any next cursor on the page is dropped, so a panel shows what one service call returned.
template<typename T> QList<T> itemsOf(const CollectionsPage<T> &page)
{
    return page.items;
}

template<typename T> T itself(const T &value)
{
    return value;
}

} // namespace

// The service is kept by reference and must outlive the model. Nothing is requested until load()
// or another operation is called.
CollectionDetailViewModel::CollectionDetailViewModel(QString collectionId,
                                                     CollectionsService &service, QObject *parent)
    : QObject(parent)
    , m_collectionId(std::move(collectionId))
    , m_service(service)
{ }

// An equal value changes nothing and emits nothing. Otherwise the member is assigned before the
// signal, so a slot that calls the getter sees the new value.
#define SETTER(name, Type, member, signal)                                                         \
    void CollectionDetailViewModel::name(Type value)                                               \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = std::move(value);                                                                 \
        Q_EMIT signal();                                                                           \
    }
SETTER(setOverview, Overview, m_overview, overviewChanged)
SETTER(setActivity, Activity, m_activity, activityChanged)
SETTER(setObjects, Members, m_objects, objectsChanged)
SETTER(setRelated, Related, m_related, relatedChanged)
SETTER(setPendingUndo, std::optional<PendingUndo>, m_pendingUndo, pendingUndoChanged)
#undef SETTER

QCoro::Task<> CollectionDetailViewModel::load()
{
    // All four are set before any request starts. A task begins running when called and might
    // finish at once; setting "loading" after that would wipe out its answer.
    setOverview(Overview::loading());
    setActivity(Activity::loading());
    setObjects(Members::loading());
    setRelated(Related::loading());
    // Started at once, so the four requests are in flight together.
    QCoro::Task<> overview = loadOverview();
    QCoro::Task<> activity = loadActivity();
    QCoro::Task<> objects = loadObjects();
    QCoro::Task<> related = loadRelated();
    // The order of these waits does not matter, as the tasks are already running. Only local tasks
    // are touched from here on, so the model may go away meanwhile.
    co_await overview;
    co_await activity;
    co_await objects;
    co_await related;
}

QCoro::Task<> CollectionDetailViewModel::loadOverview()
{
    // Turns null if the model is destroyed during the wait; the answer is then dropped.
    QPointer<CollectionDetailViewModel> self(this);
    const APIResult<CollectionDetailDTO> detail = co_await m_service.getCollection(m_collectionId);
    if (self)
        setOverview(outcome<CollectionDetailDTO>(detail, &itself<CollectionDetailDTO>));
}

QCoro::Task<> CollectionDetailViewModel::loadActivity()
{
    QPointer<CollectionDetailViewModel> self(this);
    // No cursor: the panel starts at the head of the list.
    const auto page = co_await m_service.listActivity(m_collectionId, std::nullopt);
    if (self)
        setActivity(outcome<QList<CollectionActivityDTO>>(page, &itemsOf<CollectionActivityDTO>));
}

QCoro::Task<> CollectionDetailViewModel::loadObjects()
{
    QPointer<CollectionDetailViewModel> self(this);
    const auto page = co_await m_service.listObjects(m_collectionId, std::nullopt);
    if (self)
        setObjects(outcome<QList<CollectionMemberDTO>>(page, &itemsOf<CollectionMemberDTO>));
}

QCoro::Task<> CollectionDetailViewModel::loadRelated()
{
    QPointer<CollectionDetailViewModel> self(this);
    const auto related = co_await m_service.listRelated(m_collectionId);
    if (self)
        setRelated(
            outcome<QList<RelatedCollectionDTO>>(related, &itself<QList<RelatedCollectionDTO>>));
}

QCoro::Task<> CollectionDetailViewModel::rename(QString name)
{
    // "  Ideas\n" is sent as "Ideas", and a name of spaces alone ends up empty and stops here.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QPointer<CollectionDetailViewModel> self(this);
    const APIResult<CollectionDetailDTO> detail
        = co_await m_service.renameCollection(m_collectionId, trimmed);
    if (self)
        setOverview(outcome<CollectionDetailDTO>(detail, &itself<CollectionDetailDTO>));
}

QCoro::Task<> CollectionDetailViewModel::remove(QStringList objectIds)
{
    if (objectIds.isEmpty())
        co_return;
    QPointer<CollectionDetailViewModel> self(this);
    const APIResult<CollectionRemoveResultDTO> result
        = co_await m_service.removeObjects(m_collectionId, objectIds);
    if (!self)
        co_return;
    if (!result) {
        // The members give way to the error; the overview and an undo offer already showing stay
        // as they are.
        setObjects(Members::failed(CollectionsLoadError::fromError(result.error())));
        co_return;
    }
    // Members first, then the overview, one after the other. loadObjects guards itself, but the
    // next step uses this model again, so its existence has to be checked after each wait.
    co_await loadObjects();
    if (!self)
        co_return;
    co_await loadOverview();
    if (!self)
        co_return;
    // Offered last, once both reloads have answered, even if one of them failed. The result is a
    // local of this coroutine, so it is still readable here. Without a token the offer is left
    // untouched.
    if (result->undoToken)
        setPendingUndo(PendingUndo {*result->undoToken, removedMessage(result->removed)});
}

QCoro::Task<> CollectionDetailViewModel::undo()
{
    if (!m_pendingUndo)
        co_return;
    QPointer<CollectionDetailViewModel> self(this);
    const APIResult<void> undone
        = co_await m_service.undoRemoveObjects(m_collectionId, m_pendingUndo->token);
    if (!self)
        co_return;
    // Cleared before the outcome is looked at, so a failed undo cannot be tried again from here
    // with the same token.
    setPendingUndo(std::nullopt);
    if (!undone)
        co_return;
    // Same order and same checks as after a removal; activity and related collections are not
    // reloaded.
    co_await loadObjects();
    if (!self)
        co_return;
    co_await loadOverview();
}

// Only exactly 1 takes the singular: 1 gives "1 object", while 0 and 2 give "0 objects" and "2
// objects".
QString CollectionDetailViewModel::removedMessage(qint64 removed)
{
    return QStringLiteral(
               "Removed %1 %2 from this collection. They\u2019re still in your workspace.")
        .arg(removed)
        .arg(removed == 1 ? QStringLiteral("object") : QStringLiteral("objects"));
}
