/*
 * Holds the server's sign-in tokens, workspaces and workspace keys in memory, and turns them into
 * rows for the state file and back. Methods that change this state also mark the rows concerned in
 * m_coreChanges; the Core adapter passes those marks and the row conversions to the keeper
 * registered in the constructor. Tokens and keys are looked up by the digest of their secret, the
 * keys through an index of list positions that is rebuilt when it has gone stale. reachWorkspace()
 * at the end decides whether a caller may use the workspace a request names.
 */
#include "cloud_state.h"

#include "replies.h"

#include <QRandomGenerator>
#include <QUuid>

namespace LocalCloud {

namespace {

// Request ids are kept in blocks: a restart goes on past the block, so no id is handed out twice.
constexpr quint64 requestIdBlock = 1000;

} // namespace

// The state of this class itself, as the saves see it: tokens, workspaces, keys, where it was
// reached and how far request ids went.
class CloudState::Core
{
public:
    static inline const QString keptAs = QStringLiteral("core");
    // Holds no state of its own: each call is forwarded to the CloudState it refers to, which must
    // therefore outlive it.
    explicit Core(CloudState &state)
        : m_state(state)
    { }
    void keep(KeptRows &rows) const { m_state.keepCore(rows); }
    void keepUnder(const QStringList &prefix, KeptRows &rows) const
    {
        m_state.keepCoreUnder(prefix, rows);
    }
    void restore(const KeptRows &rows) { m_state.restoreCore(rows); }
    ChangedRows &changedRows() { return m_state.m_coreChanges; }
    // The request counter is not: ids go on.
    void forgetKept() { m_state.forgetCore(); }

private:
    CloudState &m_state;
};

CloudState::CloudState(const TallowinKit::Clock &clock)
    : m_clock(clock)
{
    // The keeper's Core refers to this very object, so a CloudState has to stay at its address for
    // as long as the keeper is used.
    m_keeping.add(QStringLiteral("core"),
                  std::make_unique<RowKeeper<Core>>(std::make_shared<Core>(*this)));
}

CloudState::~CloudState() = default;

// The fields here and those read in restoreCore() must match: one written but not read back there
// is lost at the next start.
QJsonObject CloudState::keptWorkspace(const Workspace &workspace) const
{
    QJsonObject roles;
    for (auto role = workspace.roles.cbegin(); role != workspace.roles.cend(); ++role)
        roles.insert(role.key(), *role);
    return {{QStringLiteral("id"), workspace.id},
            {QStringLiteral("name"), workspace.name},
            {QStringLiteral("slug"), workspace.slug},
            {QStringLiteral("created_at"), workspace.createdAt},
            {QStringLiteral("updated_at"), workspace.updatedAt},
            {QStringLiteral("coordinator_agent_id"), keptText(workspace.coordinatorAgentId)},
            {QStringLiteral("pending_delete_at"), keptText(workspace.pendingDeleteAt)},
            {QStringLiteral("roles"), roles}};
}

// The plain secret is left out, and its digest is written in its place. A key that carries only a
// secret has its digest computed here, so its row can still be matched after a restart.
QJsonObject CloudState::keptKey(const WorkspaceKey &key) const
{
    return {{QStringLiteral("key_id"), key.keyId},
            {QStringLiteral("secret_digest"),
             key.secretDigest.isEmpty() ? secretDigest(key.secret) : key.secretDigest},
            {QStringLiteral("workspace_id"), key.workspaceId},
            {QStringLiteral("user_id"), key.userId},
            {QStringLiteral("client"), key.client},
            {QStringLiteral("agent_id"), keptText(key.agentId)},
            {QStringLiteral("device_id"), key.deviceId},
            {QStringLiteral("created_at"), key.createdAt},
            {QStringLiteral("revoked"), key.revoked}};
}

// Goes through keepCoreUnder() for each kind, so a full save and a partial one build the same
// rows. A new kind has to be added to this list as well as to the branches there.
void CloudState::keepCore(KeptRows &rows) const
{
    for (const QString &kind :
         {QStringLiteral("request-ids"), QStringLiteral("address"), QStringLiteral("token"),
          QStringLiteral("workspace"), QStringLiteral("key")})
        keepCoreUnder({kind}, rows);
}

// A prefix of one segment, such as {"token"}, gives all rows of that kind; a second segment, such
// as {"token", digest}, narrows it to one. Something that has since been removed yields no row,
// and an empty prefix matches no kind.
void CloudState::keepCoreUnder(const QStringList &prefix, KeptRows &rows) const
{
    const QString kind = prefix.value(0);
    if (kind == QLatin1String("request-ids")) {
        rows.put({kind}, {{QStringLiteral("below"), qint64(m_requestIdsKept)}});
    } else if (kind == QLatin1String("address")) {
        if (baseUrl.isValid())
            rows.put({kind}, {{QStringLiteral("base_url"), baseUrl.toString()}});
    } else if (kind == QLatin1String("token")) {
        // The time is read once, so all tokens of one pass are judged against the same moment.
        const QDateTime moment = now();
        const auto keepToken = [&](const QString &digest, const IssuedToken &token) {
            // A token refused from now on is not worth keeping.
            if (token.expiresAt && moment >= *token.expiresAt)
                return;
            rows.put(
                {kind, digest},
                {{QStringLiteral("user_id"), token.user.id},
                 {QStringLiteral("email"), token.user.email},
                 {QStringLiteral("expires_at"),
                  token.expiresAt ? keptTime(*token.expiresAt) : QJsonValue(QJsonValue::Null)}});
        };
        if (prefix.size() > 1) {
            if (const auto found = m_tokens.constFind(prefix[1]); found != m_tokens.cend())
                keepToken(found.key(), *found);
        } else {
            for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it)
                keepToken(it.key(), *it);
        }
    } else if (kind == QLatin1String("workspace")) {
        for (const Workspace &workspace : m_workspaces) {
            if (prefix.size() == 1 || workspace.id == prefix[1])
                rows.append({kind, workspace.id}, keptWorkspace(workspace));
        }
    } else if (kind == QLatin1String("key")) {
        if (prefix.size() > 1) {
            // Called for its side effect: it refreshes m_keyById, which the next line reads, if
            // the index is stale.
            keysByDigest();
            if (const qsizetype at = m_keyById.value(prefix[1], -1); at >= 0)
                rows.append({kind, prefix[1]}, keptKey(m_keys.at(at)));
        } else {
            for (const WorkspaceKey &key : m_keys)
                rows.append({kind, key.keyId}, keptKey(key));
        }
    }
}

// Empties what the rows would restore, except for baseUrl and the request counter.
void CloudState::forgetCore()
{
    m_tokens.clear();
    m_workspaces.clear();
    m_keys.clear();
    // The index holds positions in the list just cleared, so it must not be used again before a
    // rebuild.
    m_keysIndexed = false;
    // With the bound at 0, the next request id reserves a fresh block and marks its row again. If
    // the counter stands at 41, the next id is 42 and the new bound 1042.
    m_requestIdsKept = 0;
}

// Adds to what is already in memory without clearing it: tokens with the same digest are replaced,
// but workspaces and keys are appended, so restoring over a filled state would list them twice.
void CloudState::restoreCore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        const QString kind = row.segment(0);
        const QJsonObject &value = row.object;
        if (kind == QLatin1String("request-ids")) {
            m_requestIdsKept = quint64(value.value(QStringLiteral("below")).toInteger());
            // Resumes at the kept bound, because ids up to just below it may have been handed out.
            // With a bound of 1001 the next id is req_1002. The max() keeps a counter that is
            // already further on from going back.
            m_requestCounter = std::max(m_requestCounter, m_requestIdsKept);
        } else if (kind == QLatin1String("address")) {
            baseUrl = QUrl(value.value(QStringLiteral("base_url")).toString());
        } else if (kind == QLatin1String("token")) {
            // A null expiry stands for a token that does not expire, as keepCoreUnder() writes it.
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
            // `secret` stays empty, since the row holds only the digest; keyForSecret() still
            // finds the key because it compares digests.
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
    // Keys were appended without being indexed, so the next lookup has to rebuild the index.
    m_keysIndexed = false;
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

// Keeps each id it hands out below the bound that is marked for saving. Starting with counter and
// bound at 0, the first call returns req_1 and sets the bound to 1001; the calls up to req_1000
// mark nothing, and req_1001 moves the bound to 2001. Most requests thus cause no change to save.
QString CloudState::nextRequestId()
{
    if (++m_requestCounter >= m_requestIdsKept) {
        m_requestIdsKept = m_requestCounter + requestIdBlock;
        m_coreChanges.touch({QStringLiteral("request-ids")});
    }
    return QStringLiteral("req_%1").arg(m_requestCounter);
}

// Assigning baseUrl directly would leave the address row unmarked.
void CloudState::setBaseUrl(const QUrl &url)
{
    baseUrl = url;
    m_coreChanges.touch({QStringLiteral("address")});
}

// Stores the token under its digest, not as plain text. Adding the same token again replaces its
// user and expiry; without an expiry it stays accepted until it is removed or expired.
void CloudState::addUserToken(const QString &token, const User &user,
                              std::optional<QDateTime> expiresAt)
{
    const QString digest = secretDigest(token);
    m_tokens.insert(digest, IssuedToken {user, std::move(expiresAt)});
    m_coreChanges.touch({QStringLiteral("token"), digest});
}

void CloudState::removeUserToken(const QString &token)
{
    removeUserTokenByDigest(secretDigest(token));
}

// The row is marked after the token is gone, so keepCoreUnder() finds nothing to put for this
// digest.
void CloudState::removeUserTokenByDigest(const QString &digest)
{
    m_tokens.remove(digest);
    m_coreChanges.touch({QStringLiteral("token"), digest});
}

// The expiry moment itself already counts as expired: a token that expires at 12:00:00 is refused
// at exactly 12:00:00.
bool CloudState::acceptsTokenDigest(const QString &digest) const
{
    const auto it = m_tokens.constFind(digest);
    return it != m_tokens.constEnd() && !(it->expiresAt && now() >= *it->expiresAt);
}

// Setting the expiry to the present moment is enough, because acceptsTokenDigest() refuses from
// that moment on, even if the clock stands still. An unknown token is ignored.
void CloudState::expireUserToken(const QString &token)
{
    const auto it = m_tokens.find(secretDigest(token));
    if (it != m_tokens.end()) {
        it->expiresAt = now();
        m_coreChanges.touch({QStringLiteral("token"), it.key()});
    }
}

std::optional<User> CloudState::userForToken(const QString &token) const
{
    const QString digest = secretDigest(token);
    if (!acceptsTokenDigest(digest))
        return std::nullopt;
    return m_tokens.value(digest).user;
}

const Workspace *CloudState::findWorkspace(const QString &id) const
{
    for (const Workspace &workspace : m_workspaces) {
        if (workspace.id == id)
            return &workspace;
    }
    return nullptr;
}

// The caller may change any entry through this reference, so all workspace rows are marked up
// front. Changes made later through a reference that was held on to mark nothing by themselves.
// For reading, findWorkspace() avoids the marking.
QList<Workspace> &CloudState::workspaces()
{
    m_coreChanges.touchUnder({QStringLiteral("workspace")});
    return m_workspaces;
}

// Marks the row as changed because the caller gets a writable pointer; an unknown id marks nothing
// and gives null. The pointer goes into the list and may dangle once workspaces are added or
// removed.
Workspace *CloudState::workspace(const QString &id)
{
    for (Workspace &workspace : m_workspaces) {
        if (workspace.id == id) {
            m_coreChanges.touch({QStringLiteral("workspace"), id});
            return &workspace;
        }
    }
    return nullptr;
}

// The creator becomes the first member, as "owner"; without a role, reachWorkspace() would turn
// them away. The returned reference points into the list, so it should not be held across another
// createWorkspace().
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
    m_coreChanges.appended({QStringLiteral("workspace"), workspace.id});
    return m_workspaces.last();
}

// Takes out the workspace alone; its keys stay until removeKeys() is called for them.
void CloudState::removeWorkspace(const QString &id)
{
    m_workspaces.removeIf([&](const Workspace &workspace) { return workspace.id == id; });
    m_coreChanges.touch({QStringLiteral("workspace"), id});
}

// A user without an entry in `roles` is not a member, which nullopt expresses.
std::optional<QString> CloudState::roleOf(const Workspace &workspace, const QString &userId) const
{
    const auto it = workspace.roles.constFind(userId);
    if (it == workspace.roles.constEnd())
        return std::nullopt;
    return *it;
}

// The workspace as one user sees it, with that user's own role. Role, coordinator and pending
// deletion are left out when unset.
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
    // Goes last, so that an entry in writtenOver replaces a member of the same name set above.
    for (auto member = workspace.writtenOver.begin(); member != workspace.writtenOver.end();
         ++member)
        json.insert(member.key(), member.value());
    return json;
}

// The returned key still carries its plain secret, which the saved row will not, so a caller that
// wants to show it takes it from here. The reference holds until the key list next changes.
WorkspaceKey &CloudState::mintKey(const QString &workspaceId, const QString &userId,
                                  const QString &client, const std::optional<QString> &agentId,
                                  const QString &deviceId)
{
    WorkspaceKey key;
    key.keyId = newId(QStringLiteral("key_"));
    QByteArray secret(24, Qt::Uninitialized);
    // Fills the 24 bytes as 6 numbers of 4 bytes each, which become 48 hex digits after the
    // prefix. The size must remain a multiple of 4, or the last bytes would be left uninitialized.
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
    // Brings a stale index up to date before the append, so that the two inserts below leave it
    // complete without another rebuild.
    keysByDigest();
    m_keys.append(key);
    m_keyByDigest.insert(key.secretDigest, m_keys.size() - 1);
    m_keyById.insert(key.keyId, m_keys.size() - 1);
    m_coreChanges.appended({QStringLiteral("key"), key.keyId});
    return m_keys.last();
}

// Rebuilds both m_keyByDigest and m_keyById when the list may have changed, though it returns only
// the first; lookups by id call it just for that.
const QHash<QString, qsizetype> &CloudState::keysByDigest() const
{
    if (!m_keysIndexed) {
        m_keyByDigest.clear();
        m_keyById.clear();
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            const WorkspaceKey &key = m_keys.at(i);
            // A key restored from the state file has only its digest; one a test put in place
            // only its secret.
            const QString digest
                = key.secretDigest.isEmpty() ? secretDigest(key.secret) : key.secretDigest;
            // Of several keys with the same digest the earliest in the list wins, as a search from
            // the front would have it; the same goes for ids below.
            if (!m_keyByDigest.contains(digest))
                m_keyByDigest.insert(digest, i);
            if (!m_keyById.contains(key.keyId))
                m_keyById.insert(key.keyId, i);
        }
        m_keysIndexed = true;
    }
    return m_keyByDigest;
}

// Revoked keys are found as well, so a caller has to look at `revoked` itself. The pointer is null
// for an unknown secret.
const WorkspaceKey *CloudState::keyForSecret(const QString &secret) const
{
    const qsizetype at = keysByDigest().value(secretDigest(secret), -1);
    return at < 0 ? nullptr : &m_keys.at(at);
}

const WorkspaceKey *CloudState::findKey(const QString &keyId) const
{
    keysByDigest();
    const qsizetype at = m_keyById.value(keyId, -1);
    return at < 0 ? nullptr : &m_keys.at(at);
}

// Marks the key's row but leaves the index as it is. That suits changes such as revoking; changing
// the key's id or digest through this pointer would leave the index pointing at the old values,
// and keys() is the way to do that.
WorkspaceKey *CloudState::key(const QString &keyId)
{
    keysByDigest();
    const qsizetype at = m_keyById.value(keyId, -1);
    if (at < 0)
        return nullptr;
    m_coreChanges.touch({QStringLiteral("key"), keyId});
    return &m_keys[at];
}

QList<WorkspaceKey> &CloudState::keys()
{
    m_coreChanges.touchUnder({QStringLiteral("key")});
    // The caller may add, remove or reorder keys, which would make the indexed positions wrong, so
    // the next lookup rebuilds them.
    m_keysIndexed = false;
    return m_keys;
}

qsizetype CloudState::removeKeys(const std::function<bool(const WorkspaceKey &key)> &matches)
{
    const qsizetype removed = m_keys.removeIf([&](const WorkspaceKey &key) {
        if (!matches(key))
            return false;
        // Marked inside the predicate, while the key's id can still be read; after removeIf() the
        // key is gone.
        m_coreChanges.touch({QStringLiteral("key"), key.keyId});
        return true;
    });
    if (removed > 0)
        m_keysIndexed = false;
    return removed;
}

// Returns the workspace, or null with the answer to send in `refusal`, which must not be null and
// is left alone on success.
const Workspace *reachWorkspace(const CloudState &state, const HttpRequest &request,
                                const Caller &caller, HttpResponse *refusal, const QString &param)
{
    const QString id = request.param(param);
    // A caller using a workspace key is held to that key's workspace. This comes before the
    // lookup, so any other id gets the same forbidden answer whether or not it exists.
    if (caller.keyWorkspaceId && *caller.keyWorkspaceId != id) {
        *refusal = forbidden(request);
        return nullptr;
    }
    const Workspace *workspace = state.findWorkspace(id);
    // A missing workspace and one the caller is no member of get the same answer, so the reply
    // does not reveal that the workspace exists.
    if (!workspace || !state.roleOf(*workspace, caller.userId)) {
        *refusal = notFound(request, QStringLiteral("Workspace not found."));
        return nullptr;
    }
    return workspace;
}

} // namespace LocalCloud
