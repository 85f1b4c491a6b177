#include "cloud_state.h"

#include "replies.h"

#include <QRandomGenerator>
#include <QUuid>

namespace LocalCloud {

namespace {

// Request ids are kept in blocks: a restart goes on past the block, so no id is handed out twice.
constexpr quint64 requestIdBlock = 1000;

} // namespace

// The state of this class itself: tokens, workspaces, keys, where it was reached and how far
// request ids went.
class CloudState::CoreKeeper : public AreaKeeper
{
public:
    explicit CoreKeeper(CloudState &state)
        : m_state(state)
    { }
    void restore(const KeptRows &rows) override
    {
        m_state.restoreCore(rows);
        m_rows.restored(rows);
        keepSaved();
    }
    KeptChanges collect() override
    {
        KeptRows now;
        m_state.keepCore(now);
        return m_rows.compare(now);
    }
    void settle(bool written) override
    {
        m_rows.settle(written);
        if (written)
            keepSaved();
    }
    void forgetWritten() override { m_rows.forget(); }
    void rollBack(StateFile &, const QString &) override
    {
        m_state.m_tokens = m_saved.tokens;
        m_state.m_workspaces = m_saved.workspaces;
        m_state.m_keys = m_saved.keys;
        m_state.m_requestIdsKept = m_saved.requestIdsKept;
        m_state.baseUrl = m_saved.baseUrl;
    }

private:
    void keepSaved()
    {
        m_saved = {m_state.m_tokens, m_state.m_workspaces, m_state.m_keys, m_state.m_requestIdsKept,
                   m_state.baseUrl};
    }

    CloudState &m_state;
    WrittenRows m_rows;
    // What was last saved (the request counter is not: ids go on).
    struct Saved
    {
        QHash<QString, IssuedToken> tokens;
        QList<Workspace> workspaces;
        QList<WorkspaceKey> keys;
        quint64 requestIdsKept = 0;
        QUrl baseUrl;
    };
    Saved m_saved;
};

CloudState::CloudState(const TallowinKit::Clock &clock)
    : m_clock(clock)
{
    m_keeping.add(QStringLiteral("core"), std::make_unique<CoreKeeper>(*this));
}

CloudState::~CloudState() = default;

void CloudState::keepCore(KeptRows &rows)
{
    if (m_requestCounter >= m_requestIdsKept)
        m_requestIdsKept = m_requestCounter + requestIdBlock;
    rows.put({QStringLiteral("request-ids")},
             {{QStringLiteral("below"), qint64(m_requestIdsKept)}});
    if (baseUrl.isValid())
        rows.put({QStringLiteral("address")}, {{QStringLiteral("base_url"), baseUrl.toString()}});
    const QDateTime moment = now();
    for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it) {
        // A token refused from now on is not worth keeping.
        if (it->expiresAt && moment >= *it->expiresAt)
            continue;
        rows.put({QStringLiteral("token"), it.key()},
                 {{QStringLiteral("user_id"), it->user.id},
                  {QStringLiteral("email"), it->user.email},
                  {QStringLiteral("expires_at"),
                   it->expiresAt ? keptTime(*it->expiresAt) : QJsonValue(QJsonValue::Null)}});
    }
    for (const Workspace &workspace : std::as_const(m_workspaces)) {
        QJsonObject roles;
        for (auto role = workspace.roles.cbegin(); role != workspace.roles.cend(); ++role)
            roles.insert(role.key(), *role);
        rows.append(
            {QStringLiteral("workspace"), workspace.id},
            {{QStringLiteral("id"), workspace.id},
             {QStringLiteral("name"), workspace.name},
             {QStringLiteral("slug"), workspace.slug},
             {QStringLiteral("created_at"), workspace.createdAt},
             {QStringLiteral("updated_at"), workspace.updatedAt},
             {QStringLiteral("coordinator_agent_id"), keptText(workspace.coordinatorAgentId)},
             {QStringLiteral("pending_delete_at"), keptText(workspace.pendingDeleteAt)},
             {QStringLiteral("roles"), roles}});
    }
    for (const WorkspaceKey &key : std::as_const(m_keys)) {
        rows.append({QStringLiteral("key"), key.keyId},
                    {{QStringLiteral("key_id"), key.keyId},
                     {QStringLiteral("secret_digest"),
                      key.secretDigest.isEmpty() ? secretDigest(key.secret) : key.secretDigest},
                     {QStringLiteral("workspace_id"), key.workspaceId},
                     {QStringLiteral("user_id"), key.userId},
                     {QStringLiteral("client"), key.client},
                     {QStringLiteral("agent_id"), keptText(key.agentId)},
                     {QStringLiteral("device_id"), key.deviceId},
                     {QStringLiteral("created_at"), key.createdAt},
                     {QStringLiteral("revoked"), key.revoked}});
    }
}

void CloudState::restoreCore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        const QString kind = row.segment(0);
        const QJsonObject &value = row.object;
        if (kind == QLatin1String("request-ids")) {
            m_requestIdsKept = quint64(value.value(QStringLiteral("below")).toInteger());
            m_requestCounter = std::max(m_requestCounter, m_requestIdsKept);
        } else if (kind == QLatin1String("address")) {
            baseUrl = QUrl(value.value(QStringLiteral("base_url")).toString());
        } else if (kind == QLatin1String("token")) {
            const QJsonValue expires = value.value(QStringLiteral("expires_at"));
            m_tokens.insert(row.segment(1),
                            IssuedToken {User {value.value(QStringLiteral("user_id")).toString(),
                                               value.value(QStringLiteral("email")).toString()},
                                         expires.isNull() ? std::nullopt
                                                          : std::optional(restoredTime(expires))});
        } else if (kind == QLatin1String("workspace")) {
            Workspace workspace;
            workspace.id = value.value(QStringLiteral("id")).toString();
            workspace.name = value.value(QStringLiteral("name")).toString();
            workspace.slug = value.value(QStringLiteral("slug")).toString();
            workspace.createdAt = value.value(QStringLiteral("created_at")).toString();
            workspace.updatedAt = value.value(QStringLiteral("updated_at")).toString();
            workspace.coordinatorAgentId
                = restoredText(value.value(QStringLiteral("coordinator_agent_id")));
            workspace.pendingDeleteAt
                = restoredText(value.value(QStringLiteral("pending_delete_at")));
            const QJsonObject roles = value.value(QStringLiteral("roles")).toObject();
            for (auto role = roles.constBegin(); role != roles.constEnd(); ++role)
                workspace.roles.insert(role.key(), role.value().toString());
            m_workspaces.append(workspace);
        } else if (kind == QLatin1String("key")) {
            WorkspaceKey key;
            key.keyId = value.value(QStringLiteral("key_id")).toString();
            key.secretDigest = value.value(QStringLiteral("secret_digest")).toString();
            key.workspaceId = value.value(QStringLiteral("workspace_id")).toString();
            key.userId = value.value(QStringLiteral("user_id")).toString();
            key.client = value.value(QStringLiteral("client")).toString();
            key.agentId = restoredText(value.value(QStringLiteral("agent_id")));
            key.deviceId = value.value(QStringLiteral("device_id")).toString();
            key.createdAt = value.value(QStringLiteral("created_at")).toString();
            key.revoked = value.value(QStringLiteral("revoked")).toBool();
            m_keys.append(key);
        }
    }
}

QDateTime CloudState::now() const
{
    return m_clock.now();
}

QString CloudState::timestamp() const
{
    return wireTimestamp(now());
}

QString CloudState::purgeTimestamp() const
{
    return wireTimestamp(now().addDays(7));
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
    m_tokens.insert(secretDigest(token), IssuedToken {user, std::move(expiresAt)});
}

void CloudState::removeUserToken(const QString &token)
{
    removeUserTokenByDigest(secretDigest(token));
}

void CloudState::removeUserTokenByDigest(const QString &digest)
{
    m_tokens.remove(digest);
}

bool CloudState::acceptsTokenDigest(const QString &digest) const
{
    const auto it = m_tokens.constFind(digest);
    return it != m_tokens.constEnd() && !(it->expiresAt && now() >= *it->expiresAt);
}

void CloudState::expireUserToken(const QString &token)
{
    const auto it = m_tokens.find(secretDigest(token));
    if (it != m_tokens.end())
        it->expiresAt = now();
}

std::optional<User> CloudState::userForToken(const QString &token) const
{
    const QString digest = secretDigest(token);
    if (!acceptsTokenDigest(digest))
        return std::nullopt;
    return m_tokens.value(digest).user;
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
    key.secretDigest = secretDigest(key.secret);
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
    const QString digest = secretDigest(secret);
    for (WorkspaceKey &key : m_keys) {
        // A key restored from the state file has only its digest.
        if (key.secretDigest.isEmpty() ? key.secret == secret : key.secretDigest == digest)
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
