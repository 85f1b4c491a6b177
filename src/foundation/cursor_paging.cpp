/*
 * Stamps the next page's request with the current generation, without starting a new one.
 */
#include "foundation/cursor_paging.h"

std::optional<CursorPaging::Request> CursorPaging::nextPage() const
{
    if (!m_nextCursor)
        return std::nullopt;
    return Request {m_generation, m_nextCursor};
}
