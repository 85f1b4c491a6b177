// A room's remote agents: listed without their URL, created and given a new URL (the URL only in
// that reply, of the form ".../api/inbox/<token>"), revoked. Each one is also a roster row of kind
// "remote" that names its room; a rotated or revoked URL is refused. Managing them takes a
// workspace admin or owner.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "roster.h"
#include "routes.h"

#include <QJsonArray>
#include <QUuid>

namespace LocalCloud {

namespace {

// The most live remote agents one room may have.
constexpr int remoteAgentLimit = 5;
// Counted on the collapsed name, in UTF-16 units as QString counts them. The refusal in `create`
// spells the 60 out in its text, so the two change together.
constexpr int agentNameLimit = 60;

// An empty `tokenDigest` is what marks an agent as revoked: the room's limit and `reachAgent` go
// by it, not by the record's "state". `revoke` sets both, so they agree.
struct RemoteAgent
{
    // `list` sends this object as it stands, so whatever is put in it reaches clients; that is why
    // the digest is held beside it.
    QJsonObject record; // the listing's fields
    // A check-in's path names no workspace, so the roster row is found through this.
    QString workspaceId;
    QString tokenDigest; // of the live URL's secret, "" once revoked
};

// Secrets are held by their digests.
struct RoomRemoteAgents
{
    static inline const QString keptAs = QStringLiteral("remote-agents");
    void keep(KeptRows &rows) const
    {
        // A kind of row has to be named here, in `keepUnder` and in `restore`, or it is lost
        // between keeping and restoring. `omitGuide` is in none of them, so it isn't kept.
        for (const char *kind : {"agent", "token", "retired"})
            keepUnder({QLatin1String(kind)}, rows);
    }
    // The prefix is a kind alone, for all its rows, or a kind and a key, for one row. An empty
    // prefix or an unknown kind matches no branch and writes nothing.
    void keepUnder(const QStringList &prefix, KeptRows &rows) const
    {
        const QString kind = prefix.value(0);
        if (kind == QLatin1String("agent")) {
            // An id that no agent has writes no row.
            const auto keepAgent = [&](const QString &id) {
                const auto found = byId.constFind(id);
                if (found != byId.cend())
                    rows.append({kind, id},
                                {{QStringLiteral("record"), found->record},
                                 {QStringLiteral("workspace_id"), found->workspaceId},
                                 {QStringLiteral("token_digest"), found->tokenDigest}});
            };
            // The whole kind is written by way of `order`, since a QHash has no order of its own
            // and `restore` rebuilds the lists in the sequence of the rows it is given.
            if (prefix.size() > 1)
                keepAgent(prefix[1]);
            else
                for (const QString &id : order)
                    keepAgent(id);
        } else if (kind == QLatin1String("token")) {
            keepEntries(rows, kind, agentOfToken, prefix, [](const QString &id) {
                return QJsonObject {{"agent_id", id}};
            });
        } else if (kind == QLatin1String("retired")) {
            keepMembers(rows, kind, retiredTokens, prefix);
        }
    }
    ChangedRows &changedRows() { return changes; }
    // The containers refer to each other by id and digest, so they are emptied together. Restoring
    // over agents still held would list them twice, as `add` appends without looking for the id.
    void forgetKept()
    {
        byId.clear();
        order.clear();
        inRoom.clear();
        agentOfToken.clear();
        retiredTokens.clear();
    }
    // Segment 0 of a row's key is its kind, segment 1 the agent's id or the digest. Only agent
    // rows go through `add`, which fills `order` and `inRoom` too; neither list has rows of its
    // own.
    void restore(const KeptRows &rows)
    {
        for (const KeptRows::Row &row : rows.rows()) {
            if (row.segment(0) == QLatin1String("agent")) {
                RemoteAgent agent {row.object.value(QStringLiteral("record")).toObject(),
                                   row.object.value(QStringLiteral("workspace_id")).toString(),
                                   row.object.value(QStringLiteral("token_digest")).toString()};
                add(agent);
            } else if (row.segment(0) == QLatin1String("token")) {
                agentOfToken.insert(row.segment(1),
                                    row.object.value(QStringLiteral("agent_id")).toString());
            } else if (row.segment(0) == QLatin1String("retired")) {
                retiredTokens.insert(row.segment(1));
            }
        }
    }

    // The routes record each row they change.
    ChangedRows changes;
    // Holds the agents themselves; the other containers hold only ids or digests. A revoked agent
    // stays here and in its room's list, so it is still listed.
    QHash<QString, RemoteAgent> byId;
    QStringList order;
    // Each room's ids in order, so a room's list and count cost what the room holds.
    QHash<QString, QStringList> inRoom;

    // The id must be new: a repeated one would replace the agent in `byId` but stand twice in
    // `order` and `inRoom`. No change is recorded here, because `restore` uses this too; `create`
    // records its own.
    void add(const RemoteAgent &agent)
    {
        const QString id = agent.record.value(QStringLiteral("id")).toString();
        byId.insert(id, agent);
        order.append(id);
        inRoom[agent.record.value(QStringLiteral("room_id")).toString()].append(id);
    }
    // A room's live ones (not revoked).
    int liveIn(const QString &room) const
    {
        // Revoked agents stay in `inRoom`, so the list's size won't do: a room with seven ids, two
        // of them revoked, counts 5 and is full.
        int live = 0;
        for (const QString &id : inRoom.value(room))
            live += !byId.value(id).tokenDigest.isEmpty();
        return live;
    }
    // From a secret's digest to its agent's id. Entries outlive rotation and revocation, so an old
    // URL still finds its agent and is answered 410, where an unknown one gets 404.
    QHash<QString, QString> agentOfToken;
    QSet<QString> retiredTokens;
    // Each created reply alternates between carrying "guide_url" and leaving it out, as servers
    // of either age answer.
    bool omitGuide = false;
};

// Id128 writes the UUID as 32 hex digits without braces or dashes, so it goes into a URL's path
// unescaped.
QString newAgentToken()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Trims the ends and turns each inner run of whitespace into one space, so "  Build   bot "
// becomes "Build bot", 9 characters. None when nothing is left or the result is over the limit.
std::optional<QString> collapsedAgentName(const QString &name)
{
    const QString collapsed = name.simplified();
    if (collapsed.isEmpty() || collapsed.size() > agentNameLimit)
        return std::nullopt;
    return collapsed;
}

// The handlers behind the routes, holding nothing but a reference to the state. Each workspace
// handler passes `refuse` first, directly or through `reachAgent`, and changes nothing before it
// has; `checkIn` goes by the secret alone.
class RemoteAgentRoutes
{
public:
    explicit RemoteAgentRoutes(CloudState &state)
        : m_state(state)
    { }

    HttpResponse list(const HttpRequest &request, const Caller &caller, const Workspace &workspace)
    {
        // Reading is still allowed when the room is inactive or the workspace is being deleted,
        // hence the false.
        if (auto refusal = refuse(request, caller, workspace, false))
            return *refusal;
        const QString room = request.param(QStringLiteral("room"));
        QJsonArray agents;
        // Revoked agents are included, told apart by their "state". A room that never had an agent
        // gives an empty array.
        for (const QString &id : remoteAgents().inRoom.value(room))
            agents.append(remoteAgents().byId.value(id).record);
        return ok(request, agents);
    }

    HttpResponse create(const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
    {
        if (auto refusal = refuse(request, caller, workspace, true))
            return *refusal;
        const QString room = request.param(QStringLiteral("room"));
        // A body that isn't a JSON object, a missing name and a name that isn't a string all end
        // as an empty string here, and so share the refusal of a blank name.
        const std::optional<QString> name = collapsedAgentName(
            request.jsonBody().value_or(QJsonObject()).value(QLatin1String("name")).toString());
        if (!name)
            return badRequest(request, QStringLiteral("A name of 1 to 60 characters is needed."));
        if (remoteAgents().liveIn(room) >= remoteAgentLimit)
            return failure(request, 409, QStringLiteral("remote_agent_limit"),
                           QStringLiteral("This room already has %1 remote agents. Revoke one "
                                          "to add another.")
                               .arg(remoteAgentLimit));
        RemoteAgent agent;
        const QString id = m_state.newId(QStringLiteral("ra_"));
        // An agent has two ids: "id" is the one in the routes' paths and the key of `byId`, while
        // "agent_id" ties it to its roster row.
        const QString agentId = QStringLiteral("remote-") + id.toLower();
        agent.workspaceId = workspace.id;
        agent.record = {{QStringLiteral("id"), id},
                        {QStringLiteral("room_id"), room},
                        {QStringLiteral("agent_id"), agentId},
                        {QStringLiteral("name"), *name},
                        {QStringLiteral("state"), QStringLiteral("active")},
                        {QStringLiteral("created_at"), m_state.timestamp()},
                        {QStringLiteral("accepted_count"), 0},
                        {QStringLiteral("rejected_count"), 0}};
        // The plain token lives only in this call and its reply; the state gets the digest, so the
        // URL can't be shown again later, only replaced by `rotate`.
        const QString token = newAgentToken();
        agent.tokenDigest = secretDigest(token);
        remoteAgents().agentOfToken.insert(agent.tokenDigest, id);
        remoteAgents().add(agent);
        // The token and the agent are separate rows, so each is recorded. The agent's is recorded
        // as appended, being new; later changes to it use `touch`.
        remoteAgents().changes.touch({QStringLiteral("token"), agent.tokenDigest});
        remoteAgents().changes.appended({QStringLiteral("agent"), id});
        Roster &roster = m_state.area<Roster>();
        // The roster row has an id of its own; `syncRoster` finds it again by "agent_id".
        roster.workspaces.held(workspace.id)
            .agents.append({{QStringLiteral("id"), m_state.newId(QStringLiteral("agt_"))},
                            {QStringLiteral("agent_id"), agentId},
                            {QStringLiteral("display_name"), *name},
                            {QStringLiteral("kind"), QStringLiteral("remote")},
                            {QStringLiteral("created_at"), m_state.timestamp()},
                            {QStringLiteral("remote"), rosterRemote(agent)}});
        roster.agentAdded(workspace.id);
        return ok(request, created(agent, token), {}, 201);
    }

    HttpResponse rotate(const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
    {
        RemoteAgent *agent = nullptr;
        if (auto refusal = reachAgent(request, caller, workspace, &agent))
            return *refusal;
        // Has to come before the new digest is set: `retire` reads the agent's current one, and
        // would otherwise retire the new URL.
        retire(*agent);
        const QString token = newAgentToken();
        agent->tokenDigest = secretDigest(token);
        remoteAgents().agentOfToken.insert(agent->tokenDigest,
                                           agent->record.value(QLatin1String("id")).toString());
        remoteAgents().changes.touch({QStringLiteral("token"), agent->tokenDigest});
        // The roster isn't synced here, as its "remote" part shows only the room, the state and
        // the last check-in, none of which a rotation changes.
        agent->record.insert(QStringLiteral("rotated_at"), m_state.timestamp());
        return ok(request, created(*agent, token));
    }

    HttpResponse revoke(const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
    {
        RemoteAgent *agent = nullptr;
        if (auto refusal = reachAgent(request, caller, workspace, &agent))
            return *refusal;
        // Retired before the digest is cleared, or an empty string would be retired in its place.
        // Once it is cleared, the agent no longer counts towards the room's limit, and another
        // rotate or revoke is answered 409.
        retire(*agent);
        agent->tokenDigest.clear();
        agent->record.insert(QStringLiteral("state"), QStringLiteral("revoked"));
        agent->record.insert(QStringLiteral("revoked_reason"), QStringLiteral("revoked"));
        agent->record.insert(QStringLiteral("revoked_at"), m_state.timestamp());
        // Comes after the record's "state" is set, since the roster row copies it from there.
        syncRoster(*agent);
        return ok(request, QJsonObject {{QStringLiteral("remote_agent"), agent->record}});
    }

    // The private endpoint: no credential but the secret in it. A check-in is counted and
    // answered with the room's id; a retired URL is refused.
    HttpResponse checkIn(const HttpRequest &request)
    {
        const QString token = secretDigest(request.param(QStringLiteral("token")));
        // An unknown digest gives an empty id, which finds no agent, so the one test below covers
        // both misses.
        auto found = remoteAgents().byId.find(remoteAgents().agentOfToken.value(token));
        if (found == remoteAgents().byId.end())
            return notFound(request, QStringLiteral("No such remote agent."));
        RemoteAgent &agent = found.value();
        // After a rotation the old digest still leads to this agent, but it is in `retiredTokens`
        // and differs from the current `tokenDigest`.
        if (remoteAgents().retiredTokens.contains(token) || agent.tokenDigest != token)
            return failure(request, 410, QStringLiteral("remote_agent_revoked"),
                           QStringLiteral("This remote agent URL no longer works."));
        agent.record.insert(QStringLiteral("last_checked_in_at"), m_state.timestamp());
        remoteAgents().changes.touch({QStringLiteral("agent"), found.key()});
        syncRoster(agent);
        return ok(request,
                  QJsonObject {{QStringLiteral("room_id"), agent.record.value("room_id")},
                               {QStringLiteral("agent_id"), agent.record.value("agent_id")}});
    }

private:
    RoomRemoteAgents &remoteAgents() { return m_state.area<RoomRemoteAgents>(); }

    // The agent's URL stops working (its row is written by the change that follows).
    void retire(RemoteAgent &agent)
    {
        // Needs the digest still in place; `reachAgent` has already turned away agents whose
        // digest is empty.
        remoteAgents().retiredTokens.insert(agent.tokenDigest);
        remoteAgents().changes.touch({QStringLiteral("retired"), agent.tokenDigest});
        remoteAgents().changes.touch(
            {QStringLiteral("agent"), agent.record.value(QLatin1String("id")).toString()});
    }

    // The part of the record that the roster shows. "last_checked_in_at" is left out, not null,
    // until the first check-in.
    QJsonObject rosterRemote(const RemoteAgent &agent) const
    {
        QJsonObject remote {{QStringLiteral("room_id"), agent.record.value("room_id")},
                            {QStringLiteral("state"), agent.record.value("state")}};
        if (agent.record.contains(QLatin1String("last_checked_in_at")))
            remote.insert(QStringLiteral("last_checked_in_at"),
                          agent.record.value(QLatin1String("last_checked_in_at")));
        return remote;
    }

    // Replaces the row's whole "remote" object, so it is called after the record has its new
    // values. The row's other fields stay as `create` made them.
    void syncRoster(const RemoteAgent &agent)
    {
        const QString agentId = agent.record.value(QLatin1String("agent_id")).toString();
        Roster &roster = m_state.area<Roster>();
        for (QJsonObject &row : roster.workspaces.held(agent.workspaceId).agents) {
            if (row.value(QLatin1String("agent_id")).toString() == agentId) {
                row.insert(QStringLiteral("remote"), rosterRemote(agent));
                roster.changed(Roster::agentRow, agent.workspaceId, agentId);
            }
        }
    }

    // The reply that carries the URL, the only one that ever does.
    QJsonObject created(const RemoteAgent &agent, const QString &token)
    {
        // `setPath` replaces any path the base URL has. The path has to match the inbox route
        // registered at the end.
        QUrl url = m_state.baseUrl;
        url.setPath(QStringLiteral("/api/inbox/") + token);
        QJsonObject reply {{QStringLiteral("remote_agent"), agent.record},
                           {QStringLiteral("url"), url.toString()}};
        if (!remoteAgents().omitGuide) {
            QUrl guide = m_state.baseUrl;
            guide.setPath(QStringLiteral("/api/inbox/guide"));
            reply.insert(QStringLiteral("guide_url"), guide.toString());
        }
        // One flag serves all rooms, and both `create` and `rotate` flip it: a create, a rotate
        // and another create answer with the guide, without it, then with it.
        remoteAgents().omitGuide = !remoteAgents().omitGuide;
        return reply;
    }

    // Gives the refusal to send, or none when the request may go on. `changes` adds the checks
    // that matter only to requests that alter something.
    std::optional<HttpResponse> refuse(const HttpRequest &request, const Caller &caller,
                                       const Workspace &workspace, bool changes)
    {
        const std::optional<QString> role = m_state.roleOf(workspace, caller.userId);
        // A caller with no role in the workspace has an empty optional, equal to neither name, and
        // is refused too. Asked before the room is looked up, so others get the same 403 whether
        // or not the room exists.
        if (role != QLatin1String("owner") && role != QLatin1String("admin"))
            return forbidden(request);
        const QJsonObject *room = m_state.area<BoardObjects>().workPackage(
            workspace.id, request.param(QStringLiteral("room")));
        if (!room)
            return notFound(request, QStringLiteral("No such room."));
        const QJsonObject content = room->value(QLatin1String("content")).toObject();
        // A work package with a parent is a board within a room. One without a "parent_id" reads
        // as an empty string here and passes as a room.
        if (!content.value(QLatin1String("parent_id")).toString().isEmpty())
            return failure(request, 409, QStringLiteral("not_a_room"),
                           QStringLiteral("Remote agents belong to rooms, not to their boards."));
        if (!changes)
            return std::nullopt;
        if (workspace.pendingDeleteAt)
            return failure(request, 409, QStringLiteral("workspace_pending_deletion"),
                           QStringLiteral("This workspace is being deleted."));
        // A room whose content has no "status" is refused as well, since only "active" passes.
        if (content.value(QLatin1String("status")).toString() != QLatin1String("active"))
            return failure(request, 409, QStringLiteral("room_inactive"),
                           QStringLiteral("This room is no longer active."));
        return std::nullopt;
    }

    // Sets `*agent` only when it returns no refusal. The pointer goes into `byId`, so it holds
    // only until an agent is added there or the hash is cleared; its callers do neither while
    // using it.
    std::optional<HttpResponse> reachAgent(const HttpRequest &request, const Caller &caller,
                                           const Workspace &workspace, RemoteAgent **agent)
    {
        if (auto refusal = refuse(request, caller, workspace, true))
            return refusal;
        auto found = remoteAgents().byId.find(request.param(QStringLiteral("id")));
        // An agent of another room is answered as an unknown one, so an id works only under its
        // own room's path.
        if (found == remoteAgents().byId.end()
            || found->record.value(QLatin1String("room_id")).toString()
                != request.param(QStringLiteral("room")))
            return notFound(request, QStringLiteral("No such remote agent."));
        if (found->tokenDigest.isEmpty())
            return failure(request, 409, QStringLiteral("remote_agent_revoked"),
                           QStringLiteral("This remote agent was revoked."));
        *agent = &found.value();
        return std::nullopt;
    }

    CloudState &m_state;
};

} // namespace

void registerRemoteAgentRoutes(LocalCloudServer &server)
{
    // Shared by the handlers, which keep it alive after this function returns.
    auto routes = std::make_shared<RemoteAgentRoutes>(server.state());
    // The names in braces are the ones the handlers ask for through `request.param`, so they
    // change together.
    const QString base = QStringLiteral("/work-packages/{room}/remote-agents");
    addWorkspaceRoute(server, "GET", base, routes, &RemoteAgentRoutes::list);
    addWorkspaceRoute(server, "POST", base, routes, &RemoteAgentRoutes::create);
    addWorkspaceRoute(server, "POST", base + QStringLiteral("/{id}/rotate"), routes,
                      &RemoteAgentRoutes::rotate);
    addWorkspaceRoute(server, "POST", base + QStringLiteral("/{id}/revoke"), routes,
                      &RemoteAgentRoutes::revoke);
    // Added to the router directly, as the path has no workspace and the caller needs no account:
    // `checkIn` isn't even given the caller.
    server.router().add(
        "POST", QStringLiteral("/api/inbox/{token}"),
        [routes](const HttpRequest &request, const Caller &) { return routes->checkIn(request); },
        Access::Public);
}

} // namespace LocalCloud
