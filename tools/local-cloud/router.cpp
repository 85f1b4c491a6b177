/*
 * Finds the handler for a request's method and path segments, with the values its path captured.
 * Patterns are split once, when a route is added; a request then goes through fits, which only
 * compares, and captured, which builds the parameters of the route that won. Routes are tried in
 * the order they were added and the first fit wins, so a literal path must be added before a
 * capture of the same method that would also take it. A match points into the route lists, so it
 * must be used before another route is added.
 */
#include "router.h"

namespace LocalCloud {

Router::Pattern Router::patternOf(const QString &pattern)
{
    Pattern read;
    read.parts = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A last "{name...}" takes every remaining segment (one at least), joined with "/".
    read.tail = !read.parts.isEmpty() && read.parts.last().endsWith(QLatin1String("...}"));
    for (qsizetype i = 0; i < read.parts.size(); ++i) {
        const QString &part = read.parts[i];
        const bool last = read.tail && i == read.parts.size() - 1;
        const bool capture
            = last || (part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}')));
        read.captures.append(capture);
        // Drops the braces, and a tail's dots with them: "{path...}" is 9 characters, less 5
        // leaves "path"; "{ws}" less 2 leaves "ws".
        read.names.append(!capture ? QString() : part.mid(1, part.size() - (last ? 5 : 2)));
    }
    return read;
}

void Router::add(const QByteArray &method, const QString &pattern, Handler handler, Access access,
                 BodyRule body)
{
    m_routes.append({method, patternOf(pattern), std::move(handler), access, body});
}

QList<Router::Listed> Router::routes() const
{
    QList<Listed> listed;
    for (const Route &route : m_routes)
        listed.append({route.method, QLatin1Char('/') + route.pattern.parts.join(QLatin1Char('/')),
                       route.access, route.body});
    return listed;
}

qint64 Router::largestBody() const
{
    // A path no route fits keeps the default rule, so the result is never below the JSON limit.
    qint64 largest = BodyRule::maxJsonBytes;
    for (const Route &route : m_routes)
        largest = std::max(largest, route.body.maxBytes);
    return largest;
}

void Router::addWebSocket(const QString &pattern, SocketCheck check, SocketAccepted accepted)
{
    m_socketRoutes.append({patternOf(pattern), std::move(check), std::move(accepted)});
}

bool Router::fits(const Pattern &pattern, const QStringList &segments)
{
    const QStringList &parts = pattern.parts;
    // A tail needs at least one segment: "/files/{path...}" has two parts, so "/files" is refused
    // while "/files/a/b" goes on to be compared.
    if (pattern.tail ? segments.size() < parts.size() : parts.size() != segments.size())
        return false;
    // Every route is tried in turn: the path is matched before anything is captured.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (pattern.tail && i == parts.size() - 1) {
            for (qsizetype rest = i; rest < segments.size(); ++rest) {
                if (segments[rest].isEmpty())
                    return false;
            }
        } else if (pattern.captures[i] ? segments[i].isEmpty() : parts[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

QHash<QString, QString> Router::captured(const Pattern &pattern, const QStringList &segments)
{
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < pattern.parts.size(); ++i) {
        if (pattern.tail && i == pattern.parts.size() - 1)
            params.insert(pattern.names[i], segments.mid(i).join(QLatin1Char('/')));
        else if (pattern.captures[i])
            params.insert(pattern.names[i], segments[i]);
    }
    return params;
}

Router::Match Router::match(const QByteArray &method, const QStringList &segments) const
{
    Match result;
    for (const Route &route : m_routes) {
        if (!fits(route.pattern, segments))
            continue;
        if (route.method != method) {
            // The search goes on, as a later route may serve this path under the method asked for.
            // If none does, the null handler with pathKnown set tells a wrong method from an
            // unknown path.
            result.pathKnown = true;
            continue;
        }
        result.handler = &route.handler;
        result.access = route.access;
        result.body = route.body;
        result.params = captured(route.pattern, segments);
        return result;
    }
    return result;
}

std::optional<Router::SocketMatch> Router::matchWebSocket(const QStringList &segments) const
{
    for (const SocketRoute &route : m_socketRoutes) {
        if (fits(route.pattern, segments))
            return SocketMatch {&route.check, &route.accepted, captured(route.pattern, segments)};
    }
    return std::nullopt;
}

} // namespace LocalCloud
