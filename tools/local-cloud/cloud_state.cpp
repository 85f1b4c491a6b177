#include "cloud_state.h"

#include "replies.h"

#include <QRandomGenerator>
#include <QUuid>

namespace LocalCloud {

CloudState::CloudState(const TallowinKit::Clock &clock)
    : m_clock(clock)
{ }

QDateTime CloudState::now() const
{
    return m_clock.now();
}

QString CloudState::timestamp() const
{
    return wireTimestamp(now());
}

QString CloudState::newId(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString CloudState::nextRequestId()
{
    return QStringLiteral("req_%1").arg(++m_requestCounter);
}

void CloudState::addUserToken(const QString &token, const User &user,
                              std::optional<QDateTime> expiresAt)
{
    m_tokens.insert(token, IssuedToken {user, std::move(expiresAt)});
}

void CloudState::removeUserToken(const QString &token)
{
    m_tokens.remove(token);
}

void CloudState::expireUserToken(const QString &token)
{
    const auto it = m_tokens.find(token);
    if (it != m_tokens.end())
        it->expiresAt = now();
}

std::optional<User> CloudState::userForToken(const QString &token) const
{
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.constEnd())
        return std::nullopt;
    if (it->expiresAt && now() >= *it->expiresAt)
        return std::nullopt;
    return it->user;
}

Workspace *CloudState::workspace(const QString &id)
{
    for (Workspace &workspace : m_workspaces) {
        if (workspace.id == id)
            return &workspace;
    }
    return nullptr;
}

Workspace &CloudState::createWorkspace(const QString &name, const QString &slug,
                                       const QString &ownerUserId)
{
    Workspace workspace;
    workspace.id = newId(QStringLiteral("ws_"));
    workspace.name = name;
    workspace.slug = slug;
    workspace.createdAt = timestamp();
    workspace.updatedAt = workspace.createdAt;
    workspace.roles.insert(ownerUserId, QStringLiteral("owner"));
    m_workspaces.append(workspace);
    return m_workspaces.last();
}

void CloudState::removeWorkspace(const QString &id)
{
    m_workspaces.removeIf([&](const Workspace &workspace) { return workspace.id == id; });
}

std::optional<QString> CloudState::roleOf(const Workspace &workspace, const QString &userId) const
{
    const auto it = workspace.roles.constFind(userId);
    if (it == workspace.roles.constEnd())
        return std::nullopt;
    return *it;
}

QJsonObject CloudState::workspaceJson(const Workspace &workspace, const QString &userId) const
{
    QJsonObject json {{QStringLiteral("id"), workspace.id},
                      {QStringLiteral("name"), workspace.name},
                      {QStringLiteral("slug"), workspace.slug},
                      {QStringLiteral("created_at"), workspace.createdAt},
                      {QStringLiteral("updated_at"), workspace.updatedAt}};
    if (const std::optional<QString> role = roleOf(workspace, userId))
        json.insert(QStringLiteral("role"), *role);
    if (workspace.coordinatorAgentId)
        json.insert(QStringLiteral("coordinator_agent_id"), *workspace.coordinatorAgentId);
    if (workspace.pendingDeleteAt)
        json.insert(QStringLiteral("pending_delete_at"), *workspace.pendingDeleteAt);
    return json;
}

WorkspaceKey &CloudState::mintKey(const QString &workspaceId, const QString &userId,
                                  const QString &client, const std::optional<QString> &agentId,
                                  const QString &deviceId)
{
    WorkspaceKey key;
    key.keyId = newId(QStringLiteral("key_"));
    QByteArray secret(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()),
                                          secret.size() / 4);
    key.secret = QStringLiteral("tlw_") + QString::fromLatin1(secret.toHex());
    key.workspaceId = workspaceId;
    key.userId = userId;
    key.client = client;
    key.agentId = agentId;
    key.deviceId = deviceId;
    key.createdAt = timestamp();
    m_keys.append(key);
    return m_keys.last();
}

WorkspaceKey *CloudState::keyForSecret(const QString &secret)
{
    for (WorkspaceKey &key : m_keys) {
        if (key.secret == secret)
            return &key;
    }
    return nullptr;
}

Workspace *reachWorkspace(CloudState &state, const HttpRequest &request, const Caller &caller,
                          HttpResponse *refusal, const QString &param)
{
    const QString id = request.param(param);
    if (caller.keyWorkspaceId && *caller.keyWorkspaceId != id) {
        *refusal = forbidden(request);
        return nullptr;
    }
    Workspace *workspace = state.workspace(id);
    if (!workspace || !state.roleOf(*workspace, caller.userId)) {
        *refusal = notFound(request, QStringLiteral("Workspace not found."));
        return nullptr;
    }
    return workspace;
}

} // namespace LocalCloud
