#pragma once

#include "list_pages.h"
#include "tallowin_kit/url_encoding.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

// A reader that shows the first records of a list, up to its limit (every record, for a list the
// program reads whole): what it reads, how far, and in pages of how many. Its pages go through
// `readListPage`, so a record that does not read costs itself and the list still fills up to the
// limit from the next page, and a page larger than the program reads is read in fewer records
// instead of failing whole.
struct RecordsReading
{
    // The limit of a list read whole.
    static constexpr int everyRecord = std::numeric_limits<int>::max();
    // The records a page of a list read whole grows to as its pages fit: a server that pages by
    // position walks past every record before a page's start, so a long list read in small pages
    // costs it the square of its length.
    static constexpr int wholeListPage = 10'000;

    CursorList list;
    int limit = 0;
    // The records one page asks for at most; 0: the limit.
    int pageSize = 0;
};

// A list the server pages by position ("limit", and "cursor" the position its page starts at,
// its "next_cursor" the position after it), at `path` (with or without a query of its own).
inline CursorList positionPaged(QString path)
{
    const QChar joint = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return {[base = path + joint](const std::optional<QString> &cursor, int limit) {
                QString sent = base + QStringLiteral("limit=") + QString::number(limit);
                if (cursor)
                    sent += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
                return APIRequest::get(sent);
            },
            CursorList::Next::MetaCursor, CursorList::nextNumber};
}

// The first `reading.limit` records of its list, from its start, in as many pages as it takes:
// each page starts at the size that fitted the last (grown back by doubling as pages fit) and asks
// for no more records than are left; a list read whole starts at its page size and grows, by
// doubling as pages fit, up to `RecordsReading::wholeListPage`. Fails as the first page that fails
// does: a list cut short is never read as a shorter one.
template<typename Data>
QCoro::Task<APIResult<Data>> readFirstRecords(APIClient &api, RecordsReading reading)
{
    Data records;
    std::optional<QString> cursor;
    // A server that sends a cursor again would be read for ever.
    QSet<QString> seen;
    const int first
        = reading.pageSize > 0 ? std::min(reading.pageSize, reading.limit) : reading.limit;
    const int largest = reading.limit == RecordsReading::everyRecord
        ? std::max(first, RecordsReading::wholeListPage)
        : first;
    int size = first;
    while (records.size() < reading.limit) {
        // The size that fitted the last page, but no more records than are left to read.
        int asked = int(std::min<qsizetype>(size, reading.limit - records.size()));
        APIResult<ListPage<Data>> page
            = co_await readListPage<Data>(api, reading.list, cursor, asked, largest);
        if (!page)
            co_return page.error();
        size = asked;
        records += page.value().data;
        if (!page.value().next || seen.contains(*page.value().next))
            break;
        seen.insert(*page.value().next);
        cursor = page.value().next;
    }
    co_return records.mid(0, reading.limit);
}

// `list` whose every request carries `cancellation`.
inline CursorList cancelledWith(CursorList list, TallowinKit::CancellationToken cancellation)
{
    list.request = [request = std::move(list.request), cancellation = std::move(cancellation)](
                       const std::optional<QString> &cursor, int limit) {
        APIRequest sent = request(cursor, limit);
        sent.cancellation = cancellation;
        return sent;
    };
    return list;
}
