/*
 * Keeps the bookkeeping for a bounded list of events, held oldest first. Pages move the cursors,
 * trims report which ids to drop from either end along with a new older edge, and noteTrim stores
 * such an edge so that older paging resumes from there. The scroll functions decide from content
 * and viewport edges whether the view follows the newest row. Nothing here removes rows or
 * scrolls.
 */
#include "feed_window.h"

#include <algorithm>
#include <cmath>

namespace TallowinKit {

void FeedPagination::apply(const EventListResult &page, FeedDirection direction)
{
    // The forward cursor only rises, so a page of older events cannot rewind it.
    cursor = std::max(cursor, page.next_cursor);
    if (!page.events.isEmpty())
        cursor = std::max(cursor, page.events.last().seq);
    std::optional<qint64> pageOldest = page.oldest_cursor;
    if (!pageOldest && !page.events.isEmpty())
        pageOldest = page.events.first().seq;
    switch (direction) {
    case FeedDirection::Latest:
        oldestCursor = pageOldest;
        hasOlder = page.has_older.value_or(false);
        break;
    case FeedDirection::Older:
        if (pageOldest)
            oldestCursor = oldestCursor ? std::min(*oldestCursor, *pageOldest) : *pageOldest;
        // An empty older page ends backward paging even if has_older is true, which prevents
        // endless requests.
        hasOlder = !page.events.isEmpty() && page.has_older.value_or(false);
        break;
    case FeedDirection::Forward:
        break;
    }
}

void FeedPagination::noteTrim(qint64 oldest, bool older)
{
    oldestCursor = oldest;
    hasOlder = older;
}

namespace FeedWindow {

int retainedCap(int pagedRows)
{
    return std::min(std::max(pagedRows, 0), maxPagedRows) + liveCap;
}

bool shouldTrim(qsizetype count, qsizetype cap, bool followingTail)
{
    // Between cap and deferredHardCap, trimming waits until the tail is followed.
    return count > cap && (count > deferredHardCap || followingTail);
}

FeedTrim trim(const QList<CoordinationEvent> &events, qsizetype cap, qint64 oldestSeq,
              bool hasOlder)
{
    const qsizetype drop = events.size() - cap;
    if (drop <= 0 || cap < 0)
        return {{}, oldestSeq, hasOlder};
    FeedTrim result;
    for (qsizetype i = 0; i < drop; ++i)
        result.droppedIDs.append(events[i].id);
    // With 5 events and cap 3, the first two ids go and events[2].seq becomes the edge; with cap 0
    // no row remains, so the passed oldestSeq stays.
    result.oldestSeq = drop < events.size() ? events[drop].seq : oldestSeq;
    result.hasOlder = true;
    return result;
}

FeedTrim trimNewest(const QList<CoordinationEvent> &events, qsizetype cap)
{
    FeedTrim result {{}, 0, true};
    if (events.size() - cap <= 0 || cap < 0)
        return result;
    for (qsizetype i = cap; i < events.size(); ++i)
        result.droppedIDs.append(events[i].id);
    return result;
}

bool nextFollowingTail(bool previous, double contentMinY, double contentMaxY,
                       std::optional<double> previousContentMinY,
                       std::optional<double> viewportHeight)
{
    if (!viewportHeight || !(*viewportHeight > 0))
        return previous;
    // Tested before the upward scroll, so a small move within tailSlack keeps following.
    if (contentMaxY - *viewportHeight <= tailSlack)
        return true;
    // A top edge going from -400 to -380 means the reader scrolled towards older rows.
    if (previousContentMinY && contentMinY > *previousContentMinY + 0.5)
        return false;
    return previous;
}

bool shouldRepinTail(bool following, double contentMinY, double contentMaxY,
                     std::optional<double> previousContentMinY,
                     std::optional<double> previousContentMaxY,
                     std::optional<double> viewportHeight)
{
    if (!following || !previousContentMinY || !previousContentMaxY || !viewportHeight
        || !(*viewportHeight > 0))
        return false;
    const bool moved = std::abs(contentMinY - *previousContentMinY) > 0.5
        || std::abs(contentMaxY - *previousContentMaxY) > 0.5;
    const bool movedDown = contentMinY > *previousContentMinY + 0.5;
    // Growth below an unmoved top repins; a downward shift is left to the reader.
    return moved && !movedDown && contentMaxY - *viewportHeight > tailSlack;
}

} // namespace FeedWindow

} // namespace TallowinKit
