#pragma once

#include "tallowin_kit/url_encoding.h"

#include <QString>

#include <algorithm>
#include <initializer_list>

// Whether every id can stand as one path segment. Some ids come from what agents wrote (the rest
// of a "perm:" ask, an attachment's object id); an empty or dot-only one would address the
// parent resource, so the services refuse it before any request.
inline bool idsFitPath(std::initializer_list<QString> ids)
{
    return std::none_of(ids.begin(), ids.end(),
                        [](const QString &id) { return TallowinKit::isRefusedPathSegment(id); });
}

// "/api/workspaces/<ws>" followed by "/" and each piece: names as they are, ids as one
// percent-encoded segment each (callers checked them with idsFitPath first).
inline QString workspaceResourcePath(const QString &workspaceId,
                                     std::initializer_list<QString> pieces)
{
    QString path = TallowinKit::workspacePath(workspaceId);
    for (const QString &piece : pieces)
        path += QLatin1Char('/') + TallowinKit::pathSegment(piece);
    return path;
}
