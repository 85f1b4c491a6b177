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
             Access access = Access::User);
    void addWebSocket(const QString &pattern, SocketCheck check, SocketAccepted accepted);

    struct Match
    {
        const Handler *handler = nullptr;
        Access access = Access::User;
        QHash<QString, QString> params;
        bool pathKnown = false; // the path exists under another method
    };
    Match match(const QByteArray &method, const QStringList &segments) const;

    struct SocketMatch
    {
        const SocketCheck *check = nullptr;
        const SocketAccepted *accepted = nullptr;
        QHash<QString, QString> params;
    };
    std::optional<SocketMatch> matchWebSocket(const QStringList &segments) const;

private:
    static std::optional<QHash<QString, QString>> capture(const QStringList &pattern,
                                                          const QStringList &segments);
    struct Route
    {
        QByteArray method;
        QStringList pattern;
        Handler handler;
        Access access;
    };
    struct SocketRoute
    {
        QStringList pattern;
        SocketCheck check;
        SocketAccepted accepted;
    };
    QList<Route> m_routes;
    QList<SocketRoute> m_socketRoutes;
};

} // namespace LocalCloud
