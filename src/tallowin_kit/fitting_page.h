#pragma once

#include "wire_records.h"

#include <QCoroTask>

#include <algorithm>
#include <optional>
#include <utility>

namespace TallowinKit {

// Items stepped over at most in one page's read, each alone larger than a reply the program reads.
inline constexpr int stepsOverPerPage = 8;

// How one request for a page ended.
enum class PageFit {
    Fits,
    // Its reply was larger than a reply the program reads.
    TooLarge,
    // Any other failure, a cancelled read among them.
    Failed
};

// Reads one page of a list whose reply may be larger than the program reads, so that such a page
// costs the items that make it so and not the list: `fetch(limit)` (a task of Result, which
// `fitOf(result)` judges) is asked again with half as many items while its reply is too large,
// down to one; an item too large alone is stepped over by `stepOver()` (a task of bool: false
// when it cannot be, or the reader is gone), at most `stepsOverPerPage` times. `limit` is the
// reader's own page size: halved here, and grown back by doubling up to `largest` as pages fit. A
// read that fails otherwise answers without touching `limit`, since `limit` may be gone with a
// reader that is.
template<typename Result, typename Fetch, typename StepOver, typename FitOf>
QCoro::Task<Result> readFittingPage(int &limit, int largest, Fetch fetch, StepOver stepOver,
                                    FitOf fitOf)
{
    for (int steps = 0;;) {
        Result page = co_await fetch(limit);
        const PageFit fit = fitOf(page);
        if (fit == PageFit::Fits) {
            // Doubled without passing `largest` (a list read whole takes the largest int).
            limit = limit > largest / 2 ? largest : limit * 2;
            co_return page;
        }
        if (fit == PageFit::Failed)
            co_return page;
        if (limit > 1) {
            limit = std::max(1, limit / 2);
            continue;
        }
        if (++steps > stepsOverPerPage || !co_await stepOver())
            co_return page;
    }
}

// What readNewestEvents reads of one reply (a Result, the reply of one request for a page of
// events): how it ended, its page of events, and how many events the server sent in it, read or
// left out.
template<typename Result> struct NewestEventsReading
{
    PageFit (*fitOf)(const Result &);
    EventListResult &(*pageOf)(Result &);
    int (*sentOf)(const Result &);
};

// Reads the newest `count` events of one filter of a workspace's events, the newest page first
// and then older ones, so that a page larger than the program reads costs the events that make it
// so and not the read: each page is read through readFittingPage, in at most as many events as
// are still to read; the page size that fitted is where the next page starts. `fetch(before,
// limit)` is a task of the Result of one request for the newest `limit` events whose seq is below
// `before` (none: the newest of all). An event too large alone is stepped over by its seq: the
// newest one's seq is read first from the filter's `next_cursor` in a page before seq 1, which
// holds no event (the server's next cursor of a page before a seq is the filter's newest seq), an
// older one's is the one below where its page ended; a filter with gaps between its seqs may spend
// a step on a seq it does not hold. The older pages go on from each page's `oldest_cursor` while
// its `has_older` says there are more. `from`, when given, is where the read starts instead of the
// newest (the newest events below it), and where a step starts from. The Result answered is the
// newest page's, holding the events of every page read, oldest first, and the oldest page's
// `oldest_cursor` and `has_older`; a page that fails ends the read with its failure.
template<typename Result, typename Fetch>
QCoro::Task<Result> readNewestEvents(int count, Fetch fetch, NewestEventsReading<Result> reading,
                                     std::optional<qint64> from = std::nullopt)
{
    count = std::max(1, count);
    std::optional<Result> read;
    std::optional<qint64> before = from;
    int size = count;
    for (int have = 0; have < count;) {
        const int left = count - have;
        int limit = std::min(size, left);
        const auto fetchPage = [&](int pageLimit) { return fetch(before, pageLimit); };
        const auto stepOver = [&]() -> QCoro::Task<bool> {
            if (!before) {
                // The page before seq 1, of one event.
                const std::optional<qint64> first = 1;
                const int one = 1;
                Result head = co_await fetch(first, one);
                if (reading.fitOf(head) != PageFit::Fits)
                    co_return false;
                const qint64 newest = reading.pageOf(head).next_cursor;
                if (newest < 1)
                    co_return false;
                before = newest;
                co_return true;
            }
            if (*before <= 1)
                co_return false;
            before = *before - 1;
            co_return true;
        };
        Result page
            = co_await readFittingPage<Result>(limit, left, fetchPage, stepOver, reading.fitOf);
        if (reading.fitOf(page) != PageFit::Fits)
            co_return page;
        size = std::max(1, limit);
        const int sent = reading.sentOf(page);
        have += sent;
        EventListResult &events = reading.pageOf(page);
        const std::optional<qint64> oldest = events.oldest_cursor;
        const bool older = events.has_older.value_or(false);
        if (!read) {
            read = std::move(page);
        } else {
            EventListResult &all = reading.pageOf(*read);
            all.events = events.events + all.events;
            all.oldest_cursor = oldest;
            all.has_older = older;
        }
        if (sent < 1 || !older || !oldest)
            break;
        before = *oldest;
    }
    co_return std::move(*read);
}

} // namespace TallowinKit
