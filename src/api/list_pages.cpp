/*
 * Works out where a paged list goes on and builds the requests for a workspace's newest events. A
 * pager asks nextOf() for the next cursor after a page, and nextNumber() for the cursor past a
 * single item.
 */
#include "list_pages.h"

#include "tallowin_kit/url_encoding.h"

#include <limits>

std::optional<QString> CursorList::nextNumber(const std::optional<QString> &cursor)
{
    bool ok = true;
    const qint64 at = cursor ? cursor->toLongLong(&ok) : 0;
    // No cursor counts as position 0, so the result is "1"; "41" gives "42". Text that is no
    // number, a negative one and the largest qint64, where adding one would overflow, give none.
    if (!ok || at < 0 || at == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return QString::number(at + 1);
}

NewestEventsList NewestEventsList::of(const QString &workspaceId, const QStringList &filter)
{
    const QString base = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/events?");
    return {[base, filter](std::optional<qint64> before, int limit) {
        QStringList items = filter;
        items << (before ? QStringLiteral("before=") + QString::number(*before)
                         : QStringLiteral("latest=1"));
        items << QStringLiteral("limit=") + QString::number(limit);
        return APIRequest::get(base + items.join(QLatin1Char('&')));
    }};
}

namespace ListPages {

std::optional<QString> nextOf(CursorList::Next rule, const APIMeta &meta, int sent, int limit,
                              const std::optional<QString> &lastSentId,
                              const std::optional<QString> &dataCursor)
{
    // A full page, counted as sent: a record left out of it does not end the list.
    const bool full = sent > 0 && sent >= limit;
    // With a limit of 50, 50 sent goes on and 49 ends the list.
    switch (rule) {
    case CursorList::Next::MetaCursor:
        return meta.nextCursor;
    case CursorList::Next::LastSentId:
        return full ? lastSentId : std::nullopt;
    case CursorList::Next::DataCursor:
        return full ? dataCursor : std::nullopt;
    }
    return std::nullopt;
}

} // namespace ListPages
