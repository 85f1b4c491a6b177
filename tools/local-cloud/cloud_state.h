#pragma once

#include "http_message.h"
#include "router.h"
#include "state_keeping.h"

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
    // While its deletion is asked for: when it is purged.
    std::optional<QString> pendingDeleteAt;
    QHash<QString, QString> roles; // user id -> "owner" | "admin" | "member" | "viewer"
    // Members put over the row the routes answer with, as given: the tests' hook for a workspace
    // no route writes (a badly typed one); of its run only.
    QJsonObject writtenOver = {};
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
    // What is kept of the secret (which only the reply that minted the key shows).
    QString secretDigest;
    QString deviceId;
    QString createdAt;
    bool revoked = false;
};

// Everything the stand-in knows; single-threaded, in memory, and kept in a state file between
// runs when it is given one. Areas added later keep their own state through area<T>() instead
// of growing this class.
class CloudState
{
public:
    explicit CloudState(const TallowinKit::Clock &clock);
    ~CloudState();

    // The clock's now.
    QDateTime now() const;
    // Time that only goes forward, the computer's sleep included: what a lease's length is
    // timed on, so a clock set forward or back neither ends nor stretches one.
    TallowinKit::Milliseconds steadyNow() const { return m_clock.suspendAwareNow(); }
    // The 24-character UTC form of now().
    QString timestamp() const;
    // When a deletion asked for now is carried out: a workspace's and an account's are purged
    // 7 days after the request, as the program tells the person who asks.
    QString purgeTimestamp() const;
    // "<prefix><uuid>" ("ws_8c1e...").
    QString newId(const QString &prefix);
    QString nextRequestId();
    // The base URL clients reach this server at (set once listening, by setBaseUrl).
    QUrl baseUrl;
    void setBaseUrl(const QUrl &url);

    // Session tokens; one with an expiry is refused from that moment on. Only their digests are
    // held (secretDigest).
    void addUserToken(const QString &token, const User &user,
                      std::optional<QDateTime> expiresAt = std::nullopt);
    void removeUserToken(const QString &token);
    void removeUserTokenByDigest(const QString &digest);
    // Whether the token of that digest is still accepted.
    bool acceptsTokenDigest(const QString &digest) const;
    // The token is refused from now on.
    void expireUserToken(const QString &token);
    std::optional<User> userForToken(const QString &token) const;

    // Workspaces, in creation order (the order lists are served in), to read.
    const QList<Workspace> &workspaceList() const { return m_workspaces; }
    const Workspace *findWorkspace(const QString &id) const;
    // The same to change (each compared at the next save), as tests and the start-up seed them.
    QList<Workspace> &workspaces();
    // The workspace to change (compared at the next save), or null.
    Workspace *workspace(const QString &id);
    Workspace &createWorkspace(const QString &name, const QString &slug,
                               const QString &ownerUserId);
    void removeWorkspace(const QString &id);
    std::optional<QString> roleOf(const Workspace &workspace, const QString &userId) const;
    QJsonObject workspaceJson(const Workspace &workspace, const QString &userId) const;

    // Workspace keys.
    WorkspaceKey &mintKey(const QString &workspaceId, const QString &userId, const QString &client,
                          const std::optional<QString> &agentId, const QString &deviceId);
    // The key a secret is, by the secret's digest.
    const WorkspaceKey *keyForSecret(const QString &secret) const;
    // Keys to read, and one by its id (or null).
    const QList<WorkspaceKey> &keyList() const { return m_keys; }
    const WorkspaceKey *findKey(const QString &keyId) const;
    // The key to change (compared at the next save), or null.
    WorkspaceKey *key(const QString &keyId);
    // Every key to change as they are (tests seed them): each is compared at the next save.
    QList<WorkspaceKey> &keys();
    // Takes the keys that match out; how many went.
    qsizetype removeKeys(const std::function<bool(const WorkspaceKey &key)> &matches);

    // Areas that keep discussions register here; "reset all discussions" runs each and sums
    // what they cleared.
    QList<std::function<int(const QString &workspaceId)>> discussionResetters;

    // Per-area state, created empty on first use: state.area<EventLog>(). A kept area (see
    // state_keeping.h) is restored from the state file as it is made.
    template<typename T> T &area()
    {
        std::any &slot = m_areas[std::type_index(typeid(T))];
        if (!slot.has_value()) {
            auto made = std::make_shared<T>();
            slot = made;
            if constexpr (requires { T::keptAs; }) {
                static_assert(KeptArea<T>, "an area with a name in the state file keeps its rows");
                m_keeping.adopt(made);
            }
        }
        return *std::any_cast<std::shared_ptr<T> &>(slot);
    }

    // Keeps the state in `file` from now on: what it holds is restored first (into the areas
    // made so far, and into every later one as it is made). Before the first request.
    void keepIn(std::unique_ptr<StateFile> file) { m_keeping.keepIn(std::move(file)); }
    // Writes what changed since the last save in one transaction; the error when it could not.
    // Then the changes are written by the next save, or, rolled back, every area goes back to
    // what was last saved (request ids and event seqs go on, so none is handed out twice).
    std::optional<QString> saveChanges(StateKeeping::OnFailure onFailure
                                       = StateKeeping::OnFailure::Keep)
    {
        return m_keeping.save(onFailure);
    }
    // The last read of the file that failed since this was last asked; then every area goes back
    // to what was last saved (`refuseChanges`), since what the request did read nothing there.
    std::optional<QString> takeReadFailure() { return m_keeping.takeReadFailure(); }
    void refuseChanges() { m_keeping.refuse(StateKeeping::OnFailure::RollBack); }
    // The areas holding anything the file does not, by all they hold (a check for the tests).
    QStringList unsavedAreas() { return m_keeping.unsavedAreas(); }
    // What the last save listed and wrote.
    StateKeeping::Saved lastSave() const { return m_keeping.lastSave(); }
    // The names of the kept areas made so far (the core's own first).
    QStringList keptAreas() const { return m_keeping.areas(); }

private:
    class Core;
    void keepCore(KeptRows &rows) const;
    void keepCoreUnder(const QStringList &prefix, KeptRows &rows) const;
    void restoreCore(const KeptRows &rows);
    void forgetCore();
    QJsonObject keptWorkspace(const Workspace &workspace) const;
    QJsonObject keptKey(const WorkspaceKey &key) const;
    const QHash<QString, qsizetype> &keysByDigest() const;

    const TallowinKit::Clock &m_clock;
    quint64 m_requestCounter = 0;
    // Request ids below this one may have been handed out before: a restart goes on from it.
    quint64 m_requestIdsKept = 0;
    struct IssuedToken
    {
        User user;
        std::optional<QDateTime> expiresAt;
    };
    QHash<QString, IssuedToken> m_tokens; // by the token's digest
    QList<Workspace> m_workspaces;
    QList<WorkspaceKey> m_keys;
    // Each key's place by its secret's digest and by its id, made again when the keys changed.
    mutable QHash<QString, qsizetype> m_keyByDigest;
    mutable QHash<QString, qsizetype> m_keyById;
    mutable bool m_keysIndexed = false;
    ChangedRows m_coreChanges;
    StateKeeping m_keeping;
    std::unordered_map<std::type_index, std::any> m_areas;
};

// The workspace a route's "{ws}" names, when the caller may reach it; else `refusal` is set
// (404 for an unknown workspace or one the caller is not a member of, 403 for another
// workspace's key).
// It is the workspace to read: a route that changes it asks state.workspace(id) for it.
const Workspace *reachWorkspace(const CloudState &state, const HttpRequest &request,
                                const Caller &caller, HttpResponse *refusal,
                                const QString &param = QStringLiteral("ws"));

} // namespace LocalCloud
