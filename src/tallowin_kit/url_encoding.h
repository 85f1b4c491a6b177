#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <algorithm>

namespace TallowinKit {

// Every id, key, cursor and query value put into a request goes through this: everything but
// the RFC 3986 unreserved characters is percent-encoded, so a "/", "&", "=", "+", "#" or "?" in
// a value can never address another resource or change the query.
inline QString percentEncoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Whether a value cannot stand as a path segment: empty, or only dots. Dots are unreserved, so
// encoding leaves ".." as it is, and servers resolve dot segments (many even "%2E%2E") before
// routing: "/api/workspaces/../agents" would reach "/api/agents".
inline bool isRefusedPathSegment(QStringView value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c == u'.'; });
}

// One id, key or name as a single path segment, percent-encoded; empty when refused. Every client
// refuses a path with an empty segment before sending (isRoutablePath), so a refused id becomes
// an error before any request.
inline QString pathSegment(const QString &value)
{
    return isRefusedPathSegment(value) ? QString() : percentEncoded(value);
}

// "/api/workspaces/<id>": the root of every workspace-scoped path.
inline QString workspacePath(const QString &workspaceId)
{
    return QStringLiteral("/api/workspaces/") + pathSegment(workspaceId);
}

// Whether a request path or URL (its query and fragment aside) may be sent: no segment after the
// leading "/" is empty or, once percent-decoded, made only of dots.
inline bool isRoutablePath(const QString &path)
{
    const QString encoded = QUrl(path).path(QUrl::FullyEncoded);
    QStringView rest(encoded);
    if (rest.startsWith(u'/'))
        rest = rest.sliced(1);
    if (rest.isEmpty())
        return false;
    for (QStringView segment : rest.split(u'/')) {
        if (isRefusedPathSegment(QUrl::fromPercentEncoding(segment.toUtf8())))
            return false;
    }
    return true;
}

} // namespace TallowinKit
