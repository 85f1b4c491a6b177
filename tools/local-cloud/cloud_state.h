#pragma once

#include "http_message.h"
#include "router.h"

#include "tallowin_kit/clock.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

namespace LocalCloud {

struct User
{
    QString id;
    QString email;
};

struct Workspace
{
    QString id;
    QString name;
    QString slug;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> coordinatorAgentId;
    std::optional<QString> pendingDeleteAt;
    QHash<QString, QString> roles; // user id -> "owner" | "admin" | "member" | "viewer"
};

// A workspace API key, for one client or one agent, on behalf of the user who provisioned it.
struct WorkspaceKey
{
    QString keyId;
    QString secret;
    QString workspaceId;
    QString userId;
    QString client;
    std::optional<QString> agentId;
    QString deviceId;
    QString createdAt;
    bool revoked = false;
};

// Everything the stand-in knows; single-threaded, in memory. Areas added later keep their own
// state through area<T>() instead of growing this class.
class CloudState
{
public:
    explicit CloudState(const TallowinKit::Clock &clock);

    // The clock's now.
    QDateTime now() const;
    // The 24-character UTC form of now().
    QString timestamp() const;
    // "<prefix><uuid>" ("ws_8c1e...").
    QString newId(const QString &prefix);
    QString nextRequestId();
    // The base URL clients reach this server at (set once listening).
    QUrl baseUrl;

    // Session tokens; one with an expiry is refused from that moment on.
    void addUserToken(const QString &token, const User &user,
                      std::optional<QDateTime> expiresAt = std::nullopt);
    void removeUserToken(const QString &token);
    // The token is refused from now on.
    void expireUserToken(const QString &token);
    std::optional<User> userForToken(const QString &token) const;

    // Workspaces, in creation order (the order lists are served in).
    QList<Workspace> &workspaces() { return m_workspaces; }
    Workspace *workspace(const QString &id);
    Workspace &createWorkspace(const QString &name, const QString &slug,
                               const QString &ownerUserId);
    void removeWorkspace(const QString &id);
    std::optional<QString> roleOf(const Workspace &workspace, const QString &userId) const;
    QJsonObject workspaceJson(const Workspace &workspace, const QString &userId) const;

    // Workspace keys.
    WorkspaceKey &mintKey(const QString &workspaceId, const QString &userId, const QString &client,
                          const std::optional<QString> &agentId, const QString &deviceId);
    WorkspaceKey *keyForSecret(const QString &secret);
    QList<WorkspaceKey> &keys() { return m_keys; }

    // Areas that keep discussions register here; "reset all discussions" runs each and sums
    // what they cleared.
    QList<std::function<int(const QString &workspaceId)>> discussionResetters;

    // Per-area state, created empty on first use: state.area<EventLog>().
    template<typename T> T &area()
    {
        std::any &slot = m_areas[std::type_index(typeid(T))];
        if (!slot.has_value())
            slot = std::make_shared<T>();
        return *std::any_cast<std::shared_ptr<T> &>(slot);
    }

private:
    const TallowinKit::Clock &m_clock;
    quint64 m_requestCounter = 0;
    struct IssuedToken
    {
        User user;
        std::optional<QDateTime> expiresAt;
    };
    QHash<QString, IssuedToken> m_tokens;
    QList<Workspace> m_workspaces;
    QList<WorkspaceKey> m_keys;
    std::unordered_map<std::type_index, std::any> m_areas;
};

// The workspace a route's "{ws}" names, when the caller may reach it; else `refusal` is set
// (404 for an unknown workspace or one the caller is not a member of, 403 for another
// workspace's key).
Workspace *reachWorkspace(CloudState &state, const HttpRequest &request, const Caller &caller,
                          HttpResponse *refusal, const QString &param = QStringLiteral("ws"));

} // namespace LocalCloud
