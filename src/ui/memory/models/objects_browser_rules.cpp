/*
 * Holds the browser's rules without any state: how a page is asked for, which loaded objects
 * become rows and in what order, and which text an error shows. One ObjectFilters value serves
 * twice: pageQuery() puts type, collection, author and tags into the request, while rows() applies
 * type and date to objects already loaded. The current time is passed in by the caller, not read
 * here.
 */
#include "objects_browser_rules.h"

#include "agents/adapters/agent_client_texts.h"
#include "api/api_error.h"
#include "memory/memory_words.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"
#include "ui/kit/object_naming.h"

#include <algorithm>

bool ObjectFilters::sameServerQuery(const ObjectFilters &other) const
{
    // The date is left out because pageQuery() does not send it. Tags are compared in order, so a,
    // b and b, a count as different queries.
    return canonicallyEqual(type, other.type) && canonicallyEqual(collectionId, other.collectionId)
        && canonicallyEqual(author, other.author) && tags == other.tags;
}

bool operator==(const ObjectFilters &a, const ObjectFilters &b)
{
    return a.sameServerQuery(b) && a.dateAfter == b.dateAfter;
}

namespace ObjectsBrowser {

QString pageQuery(int pageSize, const std::optional<QString> &cursor, const ObjectFilters &filters)
{
    using TallowinKit::percentEncoded;
    // The limit is always present and comes first, which lets every later part begin with an
    // ampersand. A limit of 50, type "plan" and tags "a" and "b" give
    // "limit=50&type=plan&tag=a&tag=b".
    QString query = QStringLiteral("limit=") + QString::number(pageSize);
    if (cursor)
        query += QStringLiteral("&cursor=") + percentEncoded(*cursor);
    if (filters.type)
        query += QStringLiteral("&type=") + percentEncoded(*filters.type);
    if (filters.collectionId)
        query += QStringLiteral("&collection_id=") + percentEncoded(*filters.collectionId);
    if (filters.author)
        query += QStringLiteral("&author=") + percentEncoded(*filters.author);
    for (const QString &tag : filters.tags)
        query += QStringLiteral("&tag=") + percentEncoded(tag);
    return query;
}

CursorList objectsList(const QString &workspaceId, const ObjectFilters &filters)
{
    const QString base = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects?");
    // The address and filters are captured by value because the list calls this for later pages,
    // after this function has returned.
    return {[base, filters](const std::optional<QString> &cursor, int limit) {
                return APIRequest::get(base + pageQuery(limit, cursor, filters));
            },
            CursorList::Next::LastSentId};
}

ObjectRowModel row(const MemoryObjectDTO &object, const QDateTime &now)
{
    // Filled by position, so the order must match the fields of ObjectRowModel. The source is
    // worked out with no names known; the raw writer is kept beside it so that a display can look
    // up the agent's name later.
    return ObjectRowModel {
        object.id,
        object.displayTitle(),
        object.type,
        MemoryWords::kind(object.type, object.kind),
        ObjectNaming::source(object, ObjectNames {}),
        object.source(),
        AgentClientText::relativeAgeText(std::optional(object.updatedAt), QStringLiteral("—"), now),
        object.updatedAt,
        MemoryFactDTO::ofObject(object)};
}

QList<ObjectRowModel> rows(const QList<MemoryObjectDTO> &objects, const ObjectFilters &filters,
                           const QDateTime &now)
{
    // Pointers spare copying whole objects while sorting; they point into the caller's list, which
    // has to stay unchanged until the rows are built.
    QList<const MemoryObjectDTO *> kept;
    for (const MemoryObjectDTO &object : objects) {
        if (filters.type && object.type != *filters.type)
            continue;
        if (filters.dateAfter) {
            const std::optional<QDateTime> updated
                = AgentClientText::parseFlexibleDate(object.updatedAt);
            // An object updated exactly at the limit stays, and so does one whose date cannot be
            // read.
            if (updated && *updated < *filters.dateAfter)
                continue;
        }
        kept.append(&object);
    }
    // Text order: time order for timestamps written in one format.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const MemoryObjectDTO *a, const MemoryObjectDTO *b) {
                         // Greater text comes first, which puts the newest on top.
                         if (a->updatedAt != b->updatedAt)
                             return a->updatedAt > b->updatedAt;
                         // Equal times fall back to the id, so the order does not depend on which
                         // page brought an object. Entries equal in both keep their loaded order
                         // through the stable sort.
                         return a->id < b->id;
                     });
    QList<ObjectRowModel> rows;
    rows.reserve(kept.size());
    for (const MemoryObjectDTO *object : std::as_const(kept))
        rows.append(row(*object, now));
    return rows;
}

QString errorText(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
    case APIError::Kind::Forbidden:
        return QStringLiteral("You don't have permission to do that.");
    case APIError::Kind::NotFound:
        return QStringLiteral("We couldn't find this workspace's data.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many requests. Try again in a moment.");
    case APIError::Kind::Server:
        // The one case that shows the server's own message, with the request id added for
        // reference; the others use fixed texts.
        return TallowinKit::TextRules::shownMessage(error.message()) + QStringLiteral(" (ref: ")
            + error.requestId() + QLatin1Char(')');
    case APIError::Kind::Offline:
        return writeDisabledReason;
    case APIError::Kind::Decoding:
        return QStringLiteral("We received an unexpected response.");
    case APIError::Kind::Cancelled:
        // Falls through to the general text after the switch. With no default label, a compiler
        // can point out a kind added later without a case.
        break;
    }
    return QStringLiteral("Something went wrong.");
}

} // namespace ObjectsBrowser
