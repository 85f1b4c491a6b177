#include "list_pages.h"

#include <limits>

std::optional<QString> CursorList::nextNumber(const std::optional<QString> &cursor)
{
    bool ok = true;
    const qint64 at = cursor ? cursor->toLongLong(&ok) : 0;
    if (!ok || at < 0 || at == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return QString::number(at + 1);
}

namespace ListPages {

std::optional<QString> nextOf(CursorList::Next rule, const APIMeta &meta, int sent, int limit,
                              const std::optional<QString> &lastSentId,
                              const std::optional<QString> &dataCursor)
{
    // A full page, counted as sent: a record left out of it does not end the list.
    const bool full = sent > 0 && sent >= limit;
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
