/*
 * Builds the request makers for the workspace's objects and facts: each turns a cursor and a limit
 * into a GET request and names the rule for finding the next page.
 */
#include "memory_lists.h"

#include "tallowin_kit/url_encoding.h"

namespace MemoryLists {

namespace {

// `path` and its page: at most `limit`, then `query`, from `cursor` on.
CursorList paged(QString path, QString query, CursorList::Next next)
{
    // The texts are moved into the lambda because it runs after this call has returned.
    return {[path = std::move(path), query = std::move(query)](const std::optional<QString> &cursor,
                                                               int limit) {
                // The limit always opens the query, so `query` must bring its own leading "&": a
                // limit of 250 with tasks ends in "/objects?limit=250&include_tasks=true".
                QString sent = path + QStringLiteral("?limit=") + QString::number(limit) + query;
                if (cursor)
                    sent += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
                return APIRequest::get(sent);
            },
            next};
}

} // namespace

CursorList objects(const QString &workspaceId, bool includeTasks)
{
    return paged(TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects"),
                 includeTasks ? QStringLiteral("&include_tasks=true") : QString(),
                 CursorList::Next::LastSentId);
}

CursorList facts(const QString &workspaceId)
{
    return paged(TallowinKit::workspacePath(workspaceId) + QStringLiteral("/facts"), QString(),
                 CursorList::Next::MetaCursor);
}

} // namespace MemoryLists
