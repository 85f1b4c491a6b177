/*
 * Forwards each collections operation to an APICollectionsService built for the workspace selected
 * at that moment. forSelected asks m_workspaceId anew on every call, so a changed selection takes
 * effect with the next call and this object need not be rebuilt. When nothing is selected, the
 * operation ends with noWorkspace before any service is built.
 */
#include "workspace_scoped_collections_service.h"

namespace {

// Shared by all ten operations, so a missing selection reaches callers as an ordinary failed
// result.
const APIError noWorkspace = APIError::unauthorized(QStringLiteral("no-workspace"));

} // namespace

std::optional<APICollectionsService> WorkspaceScopedCollectionsService::forSelected() const
{
    const std::optional<QString> id = m_workspaceId();
    // An unset id and an empty one both count as no selection, so a service is not built with an
    // empty id.
    if (!id || id->isEmpty())
        return std::nullopt;
    return APICollectionsService(m_api, *id);
}

// Each call builds its service first; the one built is dropped when the call ends, so a call
// under way finishes against the workspace it started with.
#define FORWARD(call)                                                                              \
    std::optional<APICollectionsService> service = forSelected();                                  \
    if (!service)                                                                                  \
        co_return noWorkspace;                                                                     \
    co_return co_await service->call;

// Parameters are taken by value and so live in the coroutine frame until the call ends; references
// could dangle once the caller's expression is over.
QCoro::Task<APIResult<CollectionsPage<CollectionSummaryDTO>>>
WorkspaceScopedCollectionsService::listCollections(std::optional<QString> query,
                                                   std::optional<QString> cursor) {
    // The macro declares a local and ends with its own semicolon, so it has to be the whole body
    // of the function. That local keeps the built service alive while the inner call is awaited.
    FORWARD(listCollections(std::move(query), std::move(cursor)))}

QCoro::Task<APIResult<CollectionDetailDTO>> WorkspaceScopedCollectionsService::getCollection(
    QString collectionId) {FORWARD(getCollection(std::move(collectionId)))}

QCoro::Task<APIResult<CollectionsPage<CollectionActivityDTO>>> WorkspaceScopedCollectionsService::
    listActivity(QString collectionId, std::optional<QString> cursor) {
        // The parentheses of the inner call keep its comma from splitting the macro argument. A
        // comma between template angle brackets would not be protected that way.
        FORWARD(listActivity(std::move(collectionId), std::move(cursor)))}

QCoro::Task<APIResult<CollectionsPage<CollectionMemberDTO>>> WorkspaceScopedCollectionsService::
    listObjects(QString collectionId, std::optional<QString> cursor) {
        FORWARD(listObjects(std::move(collectionId), std::move(cursor)))}

QCoro::Task<APIResult<QList<RelatedCollectionDTO>>> WorkspaceScopedCollectionsService::listRelated(
    QString collectionId) {FORWARD(listRelated(std::move(collectionId)))}

QCoro::Task<APIResult<CollectionDetailDTO>> WorkspaceScopedCollectionsService::createCollection(
    QString name, std::optional<QString> description) {
    FORWARD(createCollection(std::move(name), std::move(description)))}

QCoro::Task<APIResult<CollectionDetailDTO>> WorkspaceScopedCollectionsService::renameCollection(
    QString collectionId,
    QString name) {FORWARD(renameCollection(std::move(collectionId), std::move(name)))}

QCoro::Task<APIResult<void>> WorkspaceScopedCollectionsService::addObjects(
    QString collectionId, QStringList objectIds, CollectionMemberSource addedVia) {
    // The id and the list are moved into the inner call and must not be read after it; the
    // enumerator is simply copied.
    FORWARD(addObjects(std::move(collectionId), std::move(objectIds), addedVia))}

QCoro::Task<APIResult<CollectionRemoveResultDTO>> WorkspaceScopedCollectionsService::removeObjects(
    QString collectionId,
    QStringList objectIds) {FORWARD(removeObjects(std::move(collectionId), std::move(objectIds)))}

QCoro::Task<APIResult<void>> WorkspaceScopedCollectionsService::undoRemoveObjects(
    QString collectionId, QString undoToken)
{
    // The selection is read again here, so the token goes to the workspace selected at the time of
    // the undo, whichever one the removal ran against.
    FORWARD(undoRemoveObjects(std::move(collectionId), std::move(undoToken)))
}

#undef FORWARD
