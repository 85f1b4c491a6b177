/*
 * Loads a workspace's objects page by page, derives the visible rows from them, keeps a selection
 * and saves new objects. m_objects holds what was loaded; rebuildRows() turns it into m_rows with
 * the current filters and then refreshes the selection, so it must run after either input changes.
 * load() replaces the objects, loadMore() appends to them, and saveManual() posts one and then
 * runs load(). Since the object may be destroyed while a request runs, load() and saveManual()
 * check after each wait that it still exists before touching members.
 */
#include "objects_view_model.h"

#include "api/api_client.h"
#include "foundation/next_page_load.h"
#include "memory/relationship_service.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonObject>
#include <QPointer>

ObjectsViewModel::ObjectsViewModel(APIClient &api, QString workspaceId, int pageSize,
                                   const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_pageSize(pageSize)
    , m_clock(clock)
{ }

ObjectsViewModel::~ObjectsViewModel() = default;

void ObjectsViewModel::setIncrementalError(std::optional<QString> text)
{
    if (m_incrementalError == text)
        return;
    m_incrementalError = std::move(text);
    Q_EMIT incrementalErrorChanged();
}

void ObjectsViewModel::setFilters(const ObjectFilters &filters)
{
    if (m_filters == filters)
        return;
    m_filters = filters;
    Q_EMIT filtersChanged();
    // Narrows the objects already loaded and sends no request. A change that the server has to
    // answer, such as another author, needs a load() from the caller.
    rebuildRows();
}

// Takes its inputs by value, so the coroutine owns them while the request runs and reads no member
// of the view model. Only the client is passed by pointer and must outlive the call.
QCoro::Task<APIResult<ObjectsViewModel::Page>>
ObjectsViewModel::fetchPage(APIClient *api, QString workspaceId, int pageSize,
                            std::optional<QString> cursor, ObjectFilters filters)
{
    CursorList objects = ObjectsBrowser::objectsList(workspaceId, filters);
    APIResult<ListPage<QList<MemoryObjectDTO>>> read
        = co_await readListPage<QList<MemoryObjectDTO>>(*api, objects, cursor, pageSize);
    if (!read)
        co_return read.error();
    co_return Page {std::move(read.value().data), std::move(read.value().next)};
}

QCoro::Task<QList<RelationshipDTO>> ObjectsViewModel::fetchRelationships(APIClient *api,
                                                                         QString workspaceId)
{
    RelationshipService service(*api, workspaceId);
    APIResult<QList<RelationshipDTO>> listed = co_await service.list();
    // A failed listing becomes an empty list, so trouble with relationships does not fail the load
    // of the objects.
    co_return listed ? std::move(listed).value() : QList<RelationshipDTO>();
}

QCoro::Task<> ObjectsViewModel::load()
{
    QPointer<ObjectsViewModel> self(this);
    // Marks this load as the current one. The isCurrent() checks below drop the result of a load
    // that is no longer current, so a slow old reply cannot overwrite newer data.
    const CursorPaging::Request request = m_paging.beginLoad();
    setState(FeatureLoadState::initialLoading());
    setSaveError(std::nullopt);
    // The relationships come alongside the first page.
    QCoro::Task<QList<RelationshipDTO>> relationships = fetchRelationships(&m_api, m_workspaceId);
    QCoro::Task<APIResult<Page>> firstPage
        = fetchPage(&m_api, m_workspaceId, m_pageSize, std::nullopt, m_filters);
    // QCoro tasks start running when they are called, so both requests are already under way here
    // and the waits only collect their results.
    APIResult<Page> page = co_await std::move(firstPage);
    // The pointer is tested first, because m_paging is a member and must not be read once the
    // object is gone.
    if (!self || !m_paging.isCurrent(request))
        co_return;
    QList<RelationshipDTO> related = co_await std::move(relationships);
    if (!self || !m_paging.isCurrent(request))
        co_return;
    // Stored before rebuildRows(), whose selection step builds the context from them. They are
    // kept even when the page itself failed.
    m_relationships = std::move(related);
    if (!page) {
        // The objects, rows, cursor and selection stay as they were.
        applyLoadError(page.error());
        co_return;
    }
    m_objects = std::move(page.value().objects);
    m_paging.setNextCursor(page.value().nextCursor);
    setHasMore(m_paging.hasMore());
    // A successful page shows the connection works, which lets saveManual() send again after an
    // offline failure.
    setIsOnline(true);
    // Rows come before the state, so a slot on stateChanged finds the new rows in place.
    rebuildRows();
    // Counted before the filters: objects they all hide are still loaded.
    setState(m_objects.isEmpty() ? FeatureLoadState::empty()
                                 : FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
}

QCoro::Task<> ObjectsViewModel::loadMore()
{
    // loadNextPage() runs the paging; the functions handed to it say how to fetch a page, add it
    // and report a failure.
    return loadNextPage<APIResult<Page>>(
        this, m_paging, m_isLoadingMore,
        {.setLoadingMore = [this](bool loading) { setIsLoadingMore(loading); },
         .setHasMore = [this](bool hasMore) { setHasMore(hasMore); },
         .fetch =
             [this](std::optional<QString> cursor) {
                 return fetchPage(&m_api, m_workspaceId, m_pageSize, std::move(cursor), m_filters);
             },
         .apply =
             [this](Page page) {
                 // Duplicates are kept as the server sent them.
                 m_objects.append(page.objects);
                 // The whole list is filtered and sorted again, so an object from a later page can
                 // land above rows already shown, and the ages are worked out afresh.
                 rebuildRows();
             },
         .fail =
             [this](const APIError &error) {
                 if (error.kind() == APIError::Kind::Offline)
                     setIsOnline(false);
                 // Goes to its own text instead of the load state, so the rows already loaded stay
                 // on show.
                 setIncrementalError(ObjectsBrowser::errorText(error));
             }});
}

QCoro::Task<std::optional<QString>> ObjectsViewModel::saveManual(QString type, QString title,
                                                                 QString body, QString source)
{
    setSaveError(std::nullopt);
    // Uses the last known connection state, not a fresh probe, and refuses before anything is
    // sent.
    if (!m_isOnline) {
        setSaveError(ObjectsBrowser::writeDisabledReason);
        co_return std::nullopt;
    }
    // Trimmed before the checks, so a title of spaces counts as missing; the trimmed texts are
    // also what is sent.
    type = type.trimmed();
    title = title.trimmed();
    body = body.trimmed();
    // No source named is the person, stored under the word that stands for them.
    source = source.trimmed();
    if (source.isEmpty())
        source = QStringLiteral("manual");
    const std::pair<const QString *, const char *> checks[] {
        {&title, "Title is required."},
        {&type, "Type is required."},
        {&body, "Content is required."},
    };
    // Stops at the first empty field: with all three blank, only "Title is required." is shown.
    for (const auto &[field, message] : checks) {
        if (field->isEmpty()) {
            setSaveError(QString::fromUtf8(message));
            co_return std::nullopt;
        }
    }
    QPointer<ObjectsViewModel> self(this);
    // Raised after the checks, so the early returns above need not lower it. From here on, every
    // return with the object still alive must set it back to false.
    setIsSaving(true);
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/objects"),
        QJsonObject {
            {QStringLiteral("type"), type},
            {QStringLiteral("title"), title},
            {QStringLiteral("content"), QJsonObject {{QStringLiteral("body"), body}}},
            {QStringLiteral("metadata"), QJsonObject {{QStringLiteral("source"), source}}}});
    APIResult<MemoryObjectDTO> created = co_await m_api.requestData<MemoryObjectDTO>(request);
    if (!self)
        co_return std::nullopt;
    if (!created) {
        if (created.error().kind() == APIError::Kind::Offline)
            setIsOnline(false);
        setSaveError(ObjectsBrowser::errorText(created.error()));
        setIsSaving(false);
        co_return std::nullopt;
    }
    const QString id = created.value().id;
    // The new object is fetched with a full reload, not inserted by hand, so paging, filters and
    // order apply to it. If the reload fails, the state tells so, and the id is still returned
    // because the object was created.
    co_await load();
    if (!self)
        co_return std::nullopt;
    // Selected only when the filters and the first page let it through.
    m_explicitSelection = id;
    refreshSelection();
    setIsSaving(false);
    co_return id;
}

void ObjectsViewModel::select(const QString &objectId)
{
    // The id need not be among the rows. With rows a and b, selecting c leaves a selected for now;
    // when a later page brings c, refreshSelection() moves to it.
    m_explicitSelection = objectId;
    refreshSelection();
}

void ObjectsViewModel::rebuildRows()
{
    QList<ObjectRowModel> rows = ObjectsBrowser::rows(m_objects, m_filters, m_clock.now());
    // Rows include their age text, so the passing of time alone can make them differ and send the
    // signal.
    if (rows != m_rows) {
        m_rows = std::move(rows);
        Q_EMIT rowsChanged();
    }
    // Runs even when the rows are the same, since the relationships behind the context may be new.
    refreshSelection();
}

void ObjectsViewModel::refreshSelection()
{
    std::optional<QString> candidate;
    std::optional<QString> title;
    for (const ObjectRowModel &row : std::as_const(m_rows)) {
        if (m_explicitSelection && row.id == *m_explicitSelection) {
            candidate = row.id;
            title = row.title;
            break;
        }
    }
    // Without a visible explicit choice the first row is taken; with no rows both id and title
    // stay unset. The explicit choice itself is not cleared.
    if (!candidate && !m_rows.isEmpty()) {
        candidate = m_rows.first().id;
        title = m_rows.first().title;
    }
    std::optional<SelectedItemContext> context
        = SelectedItemContext::make(candidate, title, m_relationships);
    // The context is compared as well, so a new title or new relationships for the same object are
    // still announced.
    if (candidate == m_selectedId && context == m_selectedContext)
        return;
    m_selectedId = std::move(candidate);
    m_selectedContext = std::move(context);
    Q_EMIT selectionChanged();
}

void ObjectsViewModel::applyLoadError(const APIError &error)
{
    // Any error but a lost connection replaces the state, even when objects from an earlier load
    // are still held.
    if (error.kind() != APIError::Kind::Offline) {
        setState(FeatureLoadState::fromError(error));
        return;
    }
    setIsOnline(false);
    // Offline with objects in memory still counts as loaded, labelled as session data; with none
    // there is nothing to show.
    setState(m_objects.isEmpty() ? FeatureLoadState::offlineNoCache()
                                 : FeatureLoadState::loaded(
                                     FeatureLoadState::DataSource::sessionOnly(sessionOnlyLabel)));
}

// The setters from here on share one rule: an equal value is ignored, and a new one is stored
// before its signal, so slots read the new value and do not run for nothing.
void ObjectsViewModel::setState(const FeatureLoadState &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void ObjectsViewModel::setIsLoadingMore(bool loading)
{
    if (m_isLoadingMore == loading)
        return;
    m_isLoadingMore = loading;
    Q_EMIT isLoadingMoreChanged();
}

void ObjectsViewModel::setHasMore(bool hasMore)
{
    if (m_hasMore == hasMore)
        return;
    m_hasMore = hasMore;
    Q_EMIT hasMoreChanged();
}

void ObjectsViewModel::setSaveError(std::optional<QString> text)
{
    if (m_saveError == text)
        return;
    m_saveError = std::move(text);
    Q_EMIT saveErrorChanged();
}

void ObjectsViewModel::setIsSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    Q_EMIT isSavingChanged();
}

// Fed by the outcome of requests: an offline failure in load(), loadMore() or saveManual() clears
// it, and a loaded first page sets it.
void ObjectsViewModel::setIsOnline(bool online)
{
    if (m_isOnline == online)
        return;
    m_isOnline = online;
    Q_EMIT isOnlineChanged();
}
