#pragma once

#include "http_method.h"

#include <QList>
#include <QString>

#include <optional>

// The writes the program makes to a workspace's records, by route: a message or event, a thread,
// a card and its moves and its place in a room, an object and its changes, a relationship, a
// fact, a decision on a permission request, a room, an agent. The REST client sends each under an
// "Idempotency-Key" (the caller's, when it sends an intent again, else one of the request's own)
// and, when it found no server, again under that key for a while (TallowinKit::WriteRetry), so a
// write is neither lost to a server that was down or stalled nor done twice by one that took it and
// never answered. Other requests go once, as before: a read, and a write the next one of its kind
// supersedes (presence, a subscription's cursor).
struct WorkspaceWrite
{
    QString name;
    HTTPMethod method = HTTPMethod::Post;
    // Under "/api/workspaces/<id>"; "{}" stands for one path segment.
    QString route;

    static const QList<WorkspaceWrite> &all();
    // The write a request to `path` (from the root, a query allowed) is, none when it is none.
    static std::optional<WorkspaceWrite> of(HTTPMethod method, const QString &path);
};
