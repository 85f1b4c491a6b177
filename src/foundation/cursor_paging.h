#pragma once

#include <QString>

#include <optional>

// The bookkeeping of a list paged in by cursor, where a load of the first page supersedes every
// request begun before it: the load's generation and the cursor of the page after the last one
// taken. An overtaken request's answer, page or failure, is dropped by its owner. A plain value;
// its owner publishes what changes.
class CursorPaging
{
public:
    // What one page request was begun for.
    struct Request
    {
        int generation = 0;
        std::optional<QString> cursor; // none: the first page
    };

    // A load of the first page; every request begun before it is stale from now on.
    Request beginLoad() { return {++m_generation, std::nullopt}; }
    // The request of the next page, when there is one.
    std::optional<Request> nextPage() const;
    // Whether a request's answer still belongs to the list: no load began after it.
    bool isCurrent(const Request &request) const { return request.generation == m_generation; }
    // Takes a current answer's cursor of the page after it; none: that was the last page.
    void setNextCursor(std::optional<QString> cursor) { m_nextCursor = std::move(cursor); }

    bool hasMore() const { return m_nextCursor.has_value(); }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }

private:
    int m_generation = 0;
    std::optional<QString> m_nextCursor;
};
