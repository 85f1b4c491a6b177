#pragma once

#include "api_client.h"
#include "tallowin_kit/fitting_page.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

// Items stepped over at most in one page's read, each alone larger than a reply the program reads.
inline constexpr int stepsOverPerPage = TallowinKit::stepsOverPerPage;

namespace ListPages {

// How a read of a page ended, as readFittingPage judges it.
template<typename Page> TallowinKit::PageFit fitOf(const APIResult<Page> &page)
{
    if (page)
        return TallowinKit::PageFit::Fits;
    return page.error().isTooLarge() ? TallowinKit::PageFit::TooLarge
                                     : TallowinKit::PageFit::Failed;
}

} // namespace ListPages

// TallowinKit::readFittingPage over the application's client: `fetch(limit)` is a task of
// APIResult<Page>, and a reply larger than the program reads is the one that is asked again in
// fewer items (see there).
template<typename Page, typename Fetch, typename StepOver>
QCoro::Task<APIResult<Page>> readFittingPage(int &limit, int largest, Fetch fetch,
                                             StepOver stepOver)
{
    return TallowinKit::readFittingPage<APIResult<Page>>(
        limit, largest, std::move(fetch), std::move(stepOver), &ListPages::fitOf<Page>);
}

// One cursor list of the workspace as its pager reads it.
struct CursorList
{
    // Where the next page starts: the server's `meta.next_cursor`, the `id` of the last record
    // the server sent when the page was full (the objects' lists), or what `data` says (an
    // event page's `next_cursor`, when the page was full).
    enum class Next { MetaCursor, LastSentId, DataCursor };

    // The request for at most `limit` records from `cursor` on (none: the list's first page).
    std::function<APIRequest(const std::optional<QString> &cursor, int limit)> request;
    Next next = Next::LastSentId;
    // The cursor past the one record at `cursor`, where the list's cursor is a position or a
    // sequence number that says it; none: an item too large alone cannot be stepped over.
    std::optional<std::function<std::optional<QString>(const std::optional<QString> &cursor)>> past
        = std::nullopt;

    // A numeric cursor moved on by one (a card's position, an event's seq): `past` for such lists.
    static std::optional<QString> nextNumber(const std::optional<QString> &cursor);
};

// One page of a cursor list: the records kept, and where the list goes on, as the server sent the
// page (a record left out is counted, so it never ends the list).
template<typename Data> struct ListPage
{
    Data data;
    // Records the server sent, read or left out.
    int sent = 0;
    int leftOut = 0;
    // The page size it was read in (smaller than asked when a larger page was too large).
    int limit = 0;
    // Where the next page starts; none when this page is the list's last.
    std::optional<QString> next;
    // The cursors past whose one item, too large alone, the page was read.
    QStringList steppedOver;
};

namespace ListPages {

// Where the list goes on after `reply`, read in pages of `limit` by the list's rule; `dataCursor`
// is what the page's data says (for DataCursor lists).
std::optional<QString> nextOf(CursorList::Next rule, const APIMeta &meta, int sent, int limit,
                              const std::optional<QString> &lastSentId,
                              const std::optional<QString> &dataCursor);

// What an event page's data says of where it goes on.
template<typename Data> std::optional<QString> dataCursorOf(const Data &data)
{
    if constexpr (requires { data.next_cursor; })
        return QString::number(data.next_cursor);
    else if constexpr (requires { data.page.next_cursor; })
        return QString::number(data.page.next_cursor);
    else
        return std::nullopt;
}

} // namespace ListPages

// Reads the page of `list` at `cursor` in at most `limit` records through readFittingPage; `limit`
// is the pager's own size, halved and grown back there.
template<typename Data>
QCoro::Task<APIResult<ListPage<Data>>> readListPage(APIClient &api, CursorList list,
                                                    std::optional<QString> cursor, int &limit,
                                                    int largest)
{
    QStringList steppedOver;
    const auto fetch = [&](int size) -> QCoro::Task<APIResult<ListPage<Data>>> {
        APIRequest request = list.request(cursor, size);
        APIResult<APIEnvelope<Data>> reply = co_await api.request<APIEnvelope<Data>>(request);
        if (!reply)
            co_return reply.error();
        APIEnvelope<Data> &envelope = reply.value();
        ListPage<Data> page {std::move(envelope.data),
                             envelope.sent,
                             envelope.leftOut,
                             size,
                             std::nullopt,
                             steppedOver};
        page.next = ListPages::nextOf(list.next, envelope.meta, envelope.sent, size,
                                      envelope.lastSentId, ListPages::dataCursorOf(page.data));
        co_return page;
    };
    const auto stepOver = [&]() -> QCoro::Task<bool> {
        if (!list.past)
            co_return false;
        std::optional<QString> past = (*list.past)(cursor);
        if (!past)
            co_return false;
        steppedOver << cursor.value_or(QString());
        cursor = std::move(past);
        co_return true;
    };
    co_return co_await readFittingPage<ListPage<Data>>(limit, largest, fetch, stepOver);
}

// `readListPage` for a pager that keeps no page size between pages: it starts at `limit` each
// time.
template<typename Data>
QCoro::Task<APIResult<ListPage<Data>>> readListPage(APIClient &api, CursorList list,
                                                    std::optional<QString> cursor, int limit)
{
    int size = limit;
    co_return co_await readListPage<Data>(api, list, cursor, size, limit);
}

// One read of the newest events of a filter of a workspace's events.
struct NewestEventsList
{
    // The request for the newest `limit` events whose seq is below `before` (none: the newest).
    std::function<APIRequest(std::optional<qint64> before, int limit)> request;

    // The read of the events of workspace `workspaceId` that `filter` takes (query items, each
    // "key=value" with its value percent-encoded): the newest page asked as "latest=1", an older
    // one by "before".
    static NewestEventsList of(const QString &workspaceId, const QStringList &filter);
};

namespace ListPages {

// The page of events `data` holds: an event page, or one wrapped as `page`.
template<typename Data> TallowinKit::EventListResult &eventPageOf(Data &data)
{
    if constexpr (requires { data.page.events; })
        return data.page;
    else
        return data;
}

template<typename Data>
TallowinKit::EventListResult &envelopeEventsOf(APIResult<APIEnvelope<Data>> &reply)
{
    return eventPageOf(reply.value().data);
}

template<typename Data> int envelopeSentOf(const APIResult<APIEnvelope<Data>> &reply)
{
    return reply.value().sent;
}

} // namespace ListPages

// The newest `count` events of `list`, read as `Data` (an event page, or one wrapped as `page`)
// through TallowinKit::readNewestEvents: a page larger than the program reads is read in fewer
// events and older pages, an event too large alone stepped over, and an event that does not read
// costs itself (it counts as read, so the read holds the newest `count` the server sent). `from`,
// when given, reads the newest events below that seq instead.
template<typename Data>
QCoro::Task<APIResult<Data>> readNewestEvents(APIClient &api, NewestEventsList list, int count,
                                              std::optional<qint64> from = std::nullopt)
{
    using Reply = APIResult<APIEnvelope<Data>>;
    const auto fetch = [&](std::optional<qint64> before, int limit) -> QCoro::Task<Reply> {
        const APIRequest request = list.request(before, limit);
        co_return co_await api.request<APIEnvelope<Data>>(request);
    };
    const TallowinKit::NewestEventsReading<Reply> reading {&ListPages::fitOf<APIEnvelope<Data>>,
                                                           &ListPages::envelopeEventsOf<Data>,
                                                           &ListPages::envelopeSentOf<Data>};
    Reply read = co_await TallowinKit::readNewestEvents<Reply>(count, fetch, reading, from);
    if (!read)
        co_return read.error();
    co_return std::move(read.value().data);
}
