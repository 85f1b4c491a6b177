#include "router.h"

namespace LocalCloud {

namespace {
QStringList splitPattern(const QString &pattern)
{
    return pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}
} // namespace

void Router::add(const QByteArray &method, const QString &pattern, Handler handler, Access access,
                 BodyRule body)
{
    m_routes.append({method, splitPattern(pattern), std::move(handler), access, body});
}

QList<Router::Listed> Router::routes() const
{
    QList<Listed> listed;
    for (const Route &route : m_routes)
        listed.append({route.method, QLatin1Char('/') + route.pattern.join(QLatin1Char('/')),
                       route.access, route.body});
    return listed;
}

qint64 Router::largestBody() const
{
    qint64 largest = BodyRule::maxJsonBytes;
    for (const Route &route : m_routes)
        largest = std::max(largest, route.body.maxBytes);
    return largest;
}

void Router::addWebSocket(const QString &pattern, SocketCheck check, SocketAccepted accepted)
{
    m_socketRoutes.append({splitPattern(pattern), std::move(check), std::move(accepted)});
}

std::optional<QHash<QString, QString>> Router::capture(const QStringList &pattern,
                                                       const QStringList &segments)
{
    // A last "{name...}" takes every remaining segment (one at least), joined with "/".
    const bool tail = !pattern.isEmpty() && pattern.last().endsWith(QLatin1String("...}"));
    if (tail ? segments.size() < pattern.size() : pattern.size() != segments.size())
        return std::nullopt;
    const auto isCapture = [](const QString &part) {
        return part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}'));
    };
    // Every route is tried in turn: the path is matched before anything is captured.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (tail && i == pattern.size() - 1) {
            for (qsizetype rest = i; rest < segments.size(); ++rest) {
                if (segments[rest].isEmpty())
                    return std::nullopt;
            }
        } else if (isCapture(pattern[i]) ? segments[i].isEmpty() : pattern[i] != segments[i]) {
            return std::nullopt;
        }
    }
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &part = pattern[i];
        if (tail && i == pattern.size() - 1)
            params.insert(part.mid(1, part.size() - 5), segments.mid(i).join(QLatin1Char('/')));
        else if (isCapture(part))
            params.insert(part.mid(1, part.size() - 2), segments[i]);
    }
    return params;
}

Router::Match Router::match(const QByteArray &method, const QStringList &segments) const
{
    Match result;
    for (const Route &route : m_routes) {
        std::optional<QHash<QString, QString>> params = capture(route.pattern, segments);
        if (!params)
            continue;
        if (route.method != method) {
            result.pathKnown = true;
            continue;
        }
        result.handler = &route.handler;
        result.access = route.access;
        result.body = route.body;
        result.params = std::move(*params);
        return result;
    }
    return result;
}

std::optional<Router::SocketMatch> Router::matchWebSocket(const QStringList &segments) const
{
    for (const SocketRoute &route : m_socketRoutes) {
        if (std::optional<QHash<QString, QString>> params = capture(route.pattern, segments))
            return SocketMatch {&route.check, &route.accepted, std::move(*params)};
    }
    return std::nullopt;
}

} // namespace LocalCloud
