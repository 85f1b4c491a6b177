/*
 * Decides whether a request is one of a fixed table of workspace writes by comparing its method
 * and its path, segment by segment, with each entry. The table holds no two routes that fit the
 * same request, so its order does not matter.
 */
#include "workspace_writes.h"

namespace {

const QString anySegment = QStringLiteral("{}");

} // namespace

const QList<WorkspaceWrite> &WorkspaceWrite::all()
{
    static const QList<WorkspaceWrite> writes {
        {QStringLiteral("event"), HTTPMethod::Post, QStringLiteral("/events")},
        {QStringLiteral("thread"), HTTPMethod::Post, QStringLiteral("/discussions")},
        {QStringLiteral("card"), HTTPMethod::Post, QStringLiteral("/tasks")},
        {QStringLiteral("card move"), HTTPMethod::Post, QStringLiteral("/tasks/{}/{}")},
        {QStringLiteral("card into a room"), HTTPMethod::Post,
         QStringLiteral("/work-packages/{}/attach")},
        {QStringLiteral("object"), HTTPMethod::Post, QStringLiteral("/objects")},
        {QStringLiteral("object change"), HTTPMethod::Patch, QStringLiteral("/objects/{}")},
        {QStringLiteral("relationship"), HTTPMethod::Post, QStringLiteral("/relationships")},
        {QStringLiteral("fact"), HTTPMethod::Put, QStringLiteral("/facts/{}")},
        {QStringLiteral("permission decision"), HTTPMethod::Post,
         QStringLiteral("/permission-requests/{}/decide")},
        {QStringLiteral("room"), HTTPMethod::Post, QStringLiteral("/work-packages")},
        {QStringLiteral("agent"), HTTPMethod::Post, QStringLiteral("/agents")},
    };
    return writes;
}

std::optional<WorkspaceWrite> WorkspaceWrite::of(HTTPMethod method, const QString &path)
{
    if (method == HTTPMethod::Get)
        return std::nullopt;
    // Without a query indexOf() gives -1, for which left() returns the whole path. Empty parts are
    // kept, so a trailing slash counts as a further segment and prevents a match.
    const QStringList segments
        = path.left(path.indexOf(QLatin1Char('?'))).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    // "", "api", "workspaces", the workspace, then the route's own.
    if (segments.size() < 5 || !segments[0].isEmpty() || segments[1] != QLatin1String("api")
        || segments[2] != QLatin1String("workspaces") || segments[3].isEmpty())
        return std::nullopt;
    // "/api/workspaces/w1/tasks/t1/move?x=1" leaves "tasks", "t1", "move", which fits
    // "/tasks/{}/{}".
    const QStringList own = segments.mid(4);
    for (const WorkspaceWrite &write : all()) {
        if (write.method != method)
            continue;
        // The leading slash is dropped, as it would give an empty first segment that `own` lacks.
        const QStringList route = write.route.mid(1).split(QLatin1Char('/'));
        if (route.size() != own.size())
            continue;
        bool matches = true;
        // An empty segment fits nothing, not even "{}": "/tasks//move" is no write.
        for (qsizetype i = 0; matches && i < route.size(); ++i)
            matches = own[i].isEmpty() ? false : route[i] == anySegment || route[i] == own[i];
        if (matches)
            return write;
    }
    return std::nullopt;
}
