/*
 * Loads a workspace's archived objects page by page, filters them by type, and restores or purges
 * the selected ones. Loaded rows gather in m_allRows; m_rows is the filtered part that the view
 * shows, and the selection is kept within it. load() starts over and replaces the rows, loadMore()
 * appends the next page, and runBulk() sends the selection and then reloads. Signals announce the
 * changes. load() and runBulk() check a QPointer after each wait, since the model can be destroyed
 * meanwhile.
 */
#include "archive_view_model.h"

#include "api/api_client.h"
#include "app/settings/settings_texts.h"
#include "coordination/board/work_package_records.h"
#include "foundation/next_page_load.h"
#include "memory/memory_records.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace {

const QString loadFailedText = QStringLiteral("Couldn't load the archive.");
const QString loadMoreFailedText = QStringLiteral("Couldn't load more.");

QString bulkFailedText(const QString &action)
{
    return QStringLiteral("Couldn't ") + action + QStringLiteral(" the selected items.");
}

} // namespace

ArchiveRow ArchiveRow::from(const MemoryObjectDTO &object)
{
    // An unrecognised kind falls back to Note, but type keeps the wire string, so the filter still
    // tells such rows apart.
    return {object.id,
            object.displayTitle(),
            memoryKind(object.kind, object.type).value_or(MemoryKind::Note),
            object.type,
            object.archivedAt,
            MemoryFactDTO::ofObject(object)};
}

QString ArchiveRow::shownTitle(const ObjectNames &names) const
{
    // A fact's title is worked out at each call from the names passed in; other objects show the
    // title stored by from().
    return fact ? FactReading::of(*fact, names).title : title;
}

ArchiveViewModel::ArchiveViewModel(APIClient &api, QString workspaceId, int pageSize,
                                   QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_pageSize(pageSize)
{ }

ArchiveViewModel::~ArchiveViewModel() = default;

void ArchiveViewModel::setSelected(const QSet<QString> &ids)
{
    // ids may be m_selected itself, as when applyFilter calls this, so the result is gathered in a
    // new set before m_selected is replaced. Ids without a visible row are dropped: with rows a
    // and b shown, asking for a and c selects only a.
    QSet<QString> shown;
    for (const ArchiveRow &row : std::as_const(m_rows)) {
        if (ids.contains(row.id))
            shown.insert(row.id);
    }
    if (shown == m_selected)
        return;
    m_selected = std::move(shown);
    Q_EMIT selectionChanged();
}

void ArchiveViewModel::setTypeFilter(const std::optional<QString> &type)
{
    const bool changed = m_typeFilter != type;
    m_typeFilter = type;
    if (changed)
        Q_EMIT typeFilterChanged();
    applyFilter();
}

QStringList ArchiveViewModel::availableTypes() const
{
    QStringList types;
    for (const ArchiveRow &row : m_allRows) {
        if (!types.contains(row.type))
            types << row.type;
    }
    // Plain comparison of the wire types, not the locale's.
    std::sort(types.begin(), types.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    return types;
}

QCoro::Task<APIResult<ArchiveViewModel::Page>>
ArchiveViewModel::fetchPage(std::optional<QString> cursor)
{
    // Nothing of the model is read once the request is away: it may be gone by the answer.
    APIClient *api = &m_api;
    CursorList archived = archivedList(m_workspaceId);
    const int pageSize = m_pageSize;
    APIResult<ListPage<QList<MemoryObjectDTO>>> read
        = co_await readListPage<QList<MemoryObjectDTO>>(*api, archived, cursor, pageSize);
    if (!read)
        co_return read.error();
    Page page;
    for (const MemoryObjectDTO &object : read.value().data)
        page.rows << ArchiveRow::from(object);
    page.nextCursor = std::move(read.value().next);
    co_return page;
}

CursorList ArchiveViewModel::archivedList(const QString &workspaceId)
{
    // Cursors are object ids; encoded like every query value, which leaves such ids as they are.
    const QString base
        = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects?archived=true&limit=");
    // The server's own next_cursor is not read: a full page is what says there may be more.
    return {[base](const std::optional<QString> &cursor, int limit) {
                // With a limit of 50 the first page's path ends in "archived=true&limit=50"; later
                // pages add "&cursor=" and the id.
                QString path = base + QString::number(limit);
                if (cursor)
                    path += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
                return APIRequest::get(path);
            },
            CursorList::Next::LastSentId};
}

QCoro::Task<> ArchiveViewModel::load()
{
    QPointer<ArchiveViewModel> self(this);
    // Each load takes a fresh request mark, so when two overlap only the newer one may write its
    // answer; the older finds its mark out of date and stops.
    const CursorPaging::Request request = m_paging.beginLoad();
    setState(FeatureLoadState::initialLoading());
    setError(std::nullopt);
    QCoro::Task<APIResult<Page>> fetching = fetchPage(std::nullopt);
    APIResult<Page> page = co_await std::move(fetching);
    // A later load owns the list now.
    if (!self || !m_paging.isCurrent(request))
        co_return;
    if (!page) {
        // What was loaded, the cursor, the filter and the selection stay.
        setState(FeatureLoadState::serverError(loadFailedText));
        co_return;
    }
    m_allRows = std::move(page.value().rows);
    m_paging.setNextCursor(page.value().nextCursor);
    setHasMore(m_paging.hasMore());
    // The filter is applied before the loaded state is set, so the rows are in place when the view
    // uncovers the list. Emptiness is judged by all loaded rows, not the filtered ones.
    applyFilter();
    setState(m_allRows.isEmpty() ? FeatureLoadState::empty()
                                 : FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
}

QCoro::Task<> ArchiveViewModel::loadMore()
{
    return loadNextPage<APIResult<Page>>(
        this, m_paging, m_isLoadingMore,
        {.setLoadingMore = [this](bool loading) { setIsLoadingMore(loading); },
         .setHasMore = [this](bool hasMore) { setHasMore(hasMore); },
         .fetch =
             [this](std::optional<QString> cursor) {
                 // The last failure goes as its page is asked for again.
                 setError(std::nullopt);
                 return fetchPage(std::move(cursor));
             },
         .apply =
             [this](Page page) {
                 // The page joins the unfiltered rows, so with a filter on, a page of 50 may add
                 // only a few visible ones.
                 m_allRows.append(page.rows);
                 applyFilter();
             },
         // The cursor and hasMore stay, so the same page is offered again.
         .fail = [this](const APIError &) { setError(loadMoreFailedText); }});
}

QCoro::Task<> ArchiveViewModel::runBulk(QString action, QString doneVerb)
{
    // action and doneVerb are taken by value because the coroutine uses them after the wait, when
    // a caller's strings might be gone. The ids follow the order of the visible rows.
    QJsonArray ids;
    for (const ArchiveRow &row : std::as_const(m_rows)) {
        if (m_selected.contains(row.id))
            ids.append(row.id);
    }
    if (ids.isEmpty())
        co_return;
    QPointer<ArchiveViewModel> self(this);
    setBusy(true);
    setError(std::nullopt);
    setLastResult(std::nullopt);
    const APIRequest request
        = APIRequest::withJson(HTTPMethod::Post,
                               TallowinKit::workspacePath(m_workspaceId)
                                   + QStringLiteral("/objects/") + TallowinKit::pathSegment(action),
                               QJsonObject {{QStringLiteral("ids"), ids}});
    APIResult<ArchiveBulkResultDTO> result
        = co_await m_api.requestData<ArchiveBulkResultDTO>(request);
    if (!self)
        co_return;
    if (!result) {
        // The selection and the list stay; the server's detail is not shown.
        setError(bulkFailedText(action));
        setBusy(false);
        co_return;
    }
    // Set before the reload, which clears the error but leaves this text, so the result stays on
    // screen. Busy ends only after the reload, which keeps the view's buttons off while the rows
    // are being replaced.
    setLastResult(bulkResultText(result.value(), doneVerb));
    if (!m_selected.isEmpty()) {
        m_selected.clear();
        Q_EMIT selectionChanged();
    }
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
    if (!self)
        co_return;
    setBusy(false);
}

QString ArchiveViewModel::bulkResultText(const ArchiveBulkResultDTO &result,
                                         const QString &doneVerb)
{
    // The changed count is used if present, then deleted, then 0. With 3 changed of 5 and two key
    // conflicts, the text reads "Restored 3 of 5. 2 facts couldn't be restored", then the reason;
    // without failures it would be "Restored 3 items."
    const qint64 count = result.changed.value_or(result.deleted.value_or(0));
    const QList<ArchiveItemResultDTO> failures = result.failures();
    if (failures.isEmpty())
        return doneVerb + u' ' + countedNoun(count, QStringLiteral("item")) + u'.';
    QString text = doneVerb + u' ' + QString::number(count) + QStringLiteral(" of ")
        + QString::number(result.total) + u'.';
    const qint64 conflicts
        = std::count_if(failures.cbegin(), failures.cend(), [](const ArchiveItemResultDTO &item) {
              return item.reason == QStringLiteral("fact_key_conflict");
          });
    if (conflicts > 0)
        text += u' ' + countedNoun(conflicts, QStringLiteral("fact"))
            + QStringLiteral(" couldn't be restored — the key is in use by a newer fact.");
    else
        text += u' ' + QString::number(failures.size()) + QStringLiteral(" couldn't be done.");
    return text;
}

void ArchiveViewModel::applyFilter()
{
    QList<ArchiveRow> rows;
    if (!m_typeFilter) {
        rows = m_allRows;
    } else {
        for (const ArchiveRow &row : std::as_const(m_allRows)) {
            if (row.type == *m_typeFilter)
                rows << row;
        }
    }
    // The types on offer follow everything loaded, which may change while the rows do not.
    m_rows = std::move(rows);
    // The signal leaves before the selection is cut down, so the view first rebuilds the new rows
    // with the old selection, and selectionChanged follows if ids were dropped.
    Q_EMIT rowsChanged();
    // Hidden rows are never acted on.
    setSelected(m_selected);
}

void ArchiveViewModel::setState(const FeatureLoadState &state)
{
    // An unchanged value emits nothing, here and in the setters below, so listeners refresh only
    // on a real change. One signal serves them all, and a listener reads the model again to see
    // what moved.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT statusChanged();
}

void ArchiveViewModel::setIsLoadingMore(bool loading)
{
    if (m_isLoadingMore == loading)
        return;
    m_isLoadingMore = loading;
    Q_EMIT statusChanged();
}

void ArchiveViewModel::setHasMore(bool hasMore)
{
    if (m_hasMore == hasMore)
        return;
    m_hasMore = hasMore;
    Q_EMIT statusChanged();
}

void ArchiveViewModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT statusChanged();
}

void ArchiveViewModel::setError(std::optional<QString> text)
{
    // An empty optional clears the message; clearing one that is already unset stays silent.
    if (m_error == text)
        return;
    m_error = std::move(text);
    Q_EMIT statusChanged();
}

void ArchiveViewModel::setLastResult(std::optional<QString> text)
{
    if (m_lastResult == text)
        return;
    m_lastResult = std::move(text);
    Q_EMIT statusChanged();
}
