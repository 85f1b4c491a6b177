#pragma once

#include "http_message.h"
#include "http_server.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace LocalCloud {

// Who made a request: a signed-in user (session token), or a workspace API key acting for the
// user who provisioned it, limited to that key's workspace.
struct Caller
{
    QString userId;
    QString email;
    std::optional<QString> keyId; // set when a workspace key authenticated the call
    std::optional<QString> keyWorkspaceId; // the only workspace such a caller may reach
    std::optional<QString> keyAgentId;
};

enum class Access {
    Public, // no credential needed
    User, // a session token only
    UserOrKey, // a session token, or a workspace key as Bearer or "x-api-key"
};

// What a route's body may be. A JSON body (the default; a form is read as one too, and is then
// no JSON) is decoded once, before the route runs, by `decodeJsonBody`: one nested past its
// limit is refused for every route alike. A route that takes a file's bytes says so, with the
// largest file it takes.
struct BodyRule
{
    // The MCP tools take messages up to this size; a stored item made of one body weighs about
    // as much, an eighth of the page a client reads (InputLimits' 32 MiB).
    static constexpr qint64 maxJsonBytes = 4 * 1024 * 1024;
    // Files uploaded whole (artifacts, a hosted site's files).
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    bool json = true;
    qint64 maxBytes = maxJsonBytes;

    static BodyRule bytes(qint64 maxBytes = maxFileBytes) { return {false, maxBytes}; }
};

// Routes of the stand-in. Patterns are paths whose "{name}" segments capture one decoded
// segment into HttpRequest::params, e.g. "/api/workspaces/{ws}/restore"; a last "{name...}"
// captures the rest of the path (its decoded segments joined with "/").
class Router
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest &request, const Caller &caller)>;
    // A WebSocket endpoint: `check` may refuse the upgrade with a plain reply (e.g. a 401).
    using SocketCheck = std::function<std::optional<HttpResponse>(
        const HttpRequest &request, const std::optional<Caller> &caller)>;
    using SocketAccepted = std::function<void(QWebSocket *socket, const HttpRequest &request,
                                              const std::optional<Caller> &caller)>;

    void add(const QByteArray &method, const QString &pattern, Handler handler,
             Access access = Access::User, BodyRule body = {});
    void addWebSocket(const QString &pattern, SocketCheck check, SocketAccepted accepted);

    struct Match
    {
        const Handler *handler = nullptr;
        Access access = Access::User;
        // An unknown route's is the default: its body is refused at the same size.
        BodyRule body;
        QHash<QString, QString> params;
        bool pathKnown = false; // the path exists under another method
    };
    Match match(const QByteArray &method, const QStringList &segments) const;

    // Every route, in the order they were added, for the tables that cover each of them.
    struct Listed
    {
        QByteArray method;
        QString pattern;
        Access access;
        BodyRule body;
    };
    QList<Listed> routes() const;
    // The largest body any route takes.
    qint64 largestBody() const;

    struct SocketMatch
    {
        const SocketCheck *check = nullptr;
        const SocketAccepted *accepted = nullptr;
        QHash<QString, QString> params;
    };
    std::optional<SocketMatch> matchWebSocket(const QStringList &segments) const;

private:
    // A pattern's segments and the name each capture among them gives its value (none for a
    // literal segment), read once when the route is added: a request's match copies no names.
    struct Pattern
    {
        QStringList parts;
        QStringList names;
        QList<bool> captures;
        bool tail = false; // the last segment takes the rest of the path
    };
    static Pattern patternOf(const QString &pattern);
    static bool fits(const Pattern &pattern, const QStringList &segments);
    static QHash<QString, QString> captured(const Pattern &pattern, const QStringList &segments);
    struct Route
    {
        QByteArray method;
        Pattern pattern;
        Handler handler;
        Access access;
        BodyRule body;
    };
    struct SocketRoute
    {
        Pattern pattern;
        SocketCheck check;
        SocketAccepted accepted;
    };
    QList<Route> m_routes;
    QList<SocketRoute> m_socketRoutes;
};

} // namespace LocalCloud
