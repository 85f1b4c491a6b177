// A room's incoming webhooks: listed without their URL, created and given a new URL (the URL only
// in that reply), revoked; and the URL itself, a capability that files a held card into the room
// for a JSON post with a title. Managing them takes a workspace admin or owner.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

#include <QJsonArray>
#include <QUuid>

namespace LocalCloud {

namespace {

// The most live webhooks one room may have.
constexpr int webhookLimit = 10;
// Counted on the collapsed name in QString's 16-bit units, and 80 itself is allowed. The refusal
// text in create spells the number out, so the two have to change together.
constexpr int webhookNameLimit = 80;

// A webhook is live exactly while its tokenDigest is not empty. The digest sits beside the record,
// not in it, because the record goes out whole in replies.
struct Webhook
{
    // Also read back by the code: "room_id" decides which room a webhook belongs to, and the two
    // counters are raised in place.
    QJsonObject record; // the listing's fields
    QString tokenDigest; // of the live URL's secret, "" once revoked
};

// Every webhook by id, and which webhook each URL secret (live or retired) belonged to; secrets
// are held by their digests.
struct RoomWebhooks
{
    static inline const QString keptAs = QStringLiteral("webhooks");
    // Writes the whole store by asking keepUnder for each kind with a one-part prefix, so full and
    // single-row writes share one row format.
    void keep(KeptRows &rows) const
    {
        for (const char *kind : {"webhook", "token", "retired"})
            keepUnder({QLatin1String(kind)}, rows);
    }
    // A prefix of one part means every row of that kind; a second part narrows it to one row, as
    // {"webhook", id} does for a single webhook.
    void keepUnder(const QStringList &prefix, KeptRows &rows) const
    {
        const QString kind = prefix.value(0);
        if (kind == QLatin1String("webhook")) {
            const auto keepHook = [&](const QString &id) {
                const auto found = byId.constFind(id);
                // An id that is no longer held adds no row.
                if (found != byId.cend())
                    rows.append({kind, id},
                                {{QStringLiteral("record"), found->record},
                                 {QStringLiteral("token_digest"), found->tokenDigest}});
            };
            // Going through order, not the hash, writes the webhooks in the order they were made,
            // which add rebuilds as rows are read back.
            if (prefix.size() > 1)
                keepHook(prefix[1]);
            else
                for (const QString &id : order)
                    keepHook(id);
        } else if (kind == QLatin1String("token")) {
            // Each row is keyed by the digest and holds the webhook's id under "webhook_id", the
            // member restore reads.
            keepEntries(rows, kind, webhookOfToken, prefix, [](const QString &id) {
                return QJsonObject {{"webhook_id", id}};
            });
        } else if (kind == QLatin1String("retired")) {
            keepMembers(rows, kind, retiredTokens, prefix);
        }
    }
    ChangedRows &changedRows() { return changes; }
    // The containers are emptied together because order and inRoom hold ids that are looked up in
    // byId. A restore only adds, so ids left in the two lists would appear twice afterwards.
    void forgetKept()
    {
        byId.clear();
        order.clear();
        inRoom.clear();
        webhookOfToken.clear();
        retiredTokens.clear();
    }
    // Rebuilds the containers from rows of the three kinds. The room lists have no rows of their
    // own: add derives them from each record's "room_id".
    void restore(const KeptRows &rows)
    {
        for (const KeptRows::Row &row : rows.rows()) {
            if (row.segment(0) == QLatin1String("webhook")) {
                Webhook hook {row.object.value(QStringLiteral("record")).toObject(),
                              row.object.value(QStringLiteral("token_digest")).toString()};
                add(hook);
            } else if (row.segment(0) == QLatin1String("token")) {
                webhookOfToken.insert(row.segment(1),
                                      row.object.value(QStringLiteral("webhook_id")).toString());
            } else if (row.segment(0) == QLatin1String("retired")) {
                retiredTokens.insert(row.segment(1));
            }
        }
    }

    // The routes record each row they change.
    ChangedRows changes;
    QHash<QString, Webhook> byId;
    QStringList order;
    // Each room's ids in order, so a room's list and count cost what the room holds.
    QHash<QString, QStringList> inRoom;

    // The record must already carry its "id" and "room_id", and the id must be new: the hash would
    // replace an entry, but both lists would gain a second one.
    void add(const Webhook &hook)
    {
        const QString id = hook.record.value(QStringLiteral("id")).toString();
        byId.insert(id, hook);
        order.append(id);
        inRoom[hook.record.value(QStringLiteral("room_id")).toString()].append(id);
    }
    // A room's live ones (not revoked).
    int liveIn(const QString &room) const
    {
        int live = 0;
        // Revoked webhooks stay in the room's list, so they are told apart by their empty digest.
        // Three webhooks with one revoked add 1 + 1 + 0, giving 2.
        for (const QString &id : inRoom.value(room))
            live += !byId.value(id).tokenDigest.isEmpty();
        return live;
    }
    // Keyed by digest. Entries stay after a rotation or revocation, so an old URL still finds its
    // webhook and gets a 410 and a counted rejection, not a plain 404.
    QHash<QString, QString> webhookOfToken;
    // Digests of URLs that were replaced or revoked; ingest refuses them even though
    // webhookOfToken still knows them.
    QSet<QString> retiredTokens;
};

// Two random UUIDs of 32 hex digits each, without braces or hyphens, give 64 characters that fit
// in one path segment unescaped.
QString newWebhookToken()
{
    return QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
}

// Replaces whatever path the base URL has and keeps its scheme, host and port. The path must stay
// in step with the public route registered at the end.
QString urlOf(const CloudState &state, const QString &token)
{
    QUrl url = state.baseUrl;
    url.setPath(QStringLiteral("/hooks/incoming/") + token);
    return url.toString();
}

// Whitespace collapsed to single spaces; none when empty or too long.
std::optional<QString> collapsedWebhookName(const QString &name)
{
    // Tabs and line breaks count as whitespace and the ends are trimmed, so "  Build \t alerts "
    // becomes "Build alerts", 12 characters. The limit applies to that result.
    const QString collapsed = name.simplified();
    if (collapsed.isEmpty() || collapsed.size() > webhookNameLimit)
        return std::nullopt;
    return collapsed;
}

// Handlers over the one RoomWebhooks store in the cloud state. The managing ones pass through
// refuse, directly or by reachHook, before touching it; ingest relies on the digest lookup
// instead.
class WebhookRoutes
{
public:
    explicit WebhookRoutes(CloudState &state)
        : m_state(state)
    { }

    // Asks refuse for read access, so the list still works in an inactive room or a workspace
    // being deleted. Revoked webhooks are listed too, with their "state".
    HttpResponse list(const HttpRequest &request, const Caller &caller, const Workspace &workspace)
    {
        if (auto refusal = refuse(request, caller, workspace, false))
            return *refusal;
        const QString room = request.param(QStringLiteral("room"));
        QJsonArray hooks;
        for (const QString &id : webhooks().inRoom.value(room))
            hooks.append(webhooks().byId.value(id).record);
        return ok(request, hooks);
    }

    HttpResponse create(const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
    {
        if (auto refusal = refuse(request, caller, workspace, true))
            return *refusal;
        const QString room = request.param(QStringLiteral("room"));
        // A missing body, a missing name or one that is not text all become an empty string here,
        // and so the same 400.
        const std::optional<QString> name = collapsedWebhookName(
            request.jsonBody().value_or(QJsonObject()).value(QLatin1String("name")).toString());
        if (!name)
            return badRequest(request, QStringLiteral("A name of 1 to 80 characters is needed."));
        // Revoked webhooks take no place: nine live and any number revoked still leave room for
        // one more, while ten live give the 409.
        if (webhooks().liveIn(room) >= webhookLimit)
            return failure(request, 409, QStringLiteral("webhook_limit"),
                           QStringLiteral("This room already has %1 incoming webhooks. Revoke one "
                                          "to add another.")
                               .arg(webhookLimit));
        Webhook hook;
        const QString id = m_state.newId(QStringLiteral("wh_"));
        hook.record = {{QStringLiteral("id"), id},
                       {QStringLiteral("room_id"), room},
                       {QStringLiteral("name"), *name},
                       {QStringLiteral("state"), QStringLiteral("active")},
                       {QStringLiteral("created_at"), m_state.timestamp()},
                       {QStringLiteral("accepted_count"), 0},
                       {QStringLiteral("rejected_count"), 0}};
        const QString token = newWebhookToken();
        // From here the store knows the secret by its digest alone. The plain token lives until
        // the reply is built, so a lost URL can be replaced by rotating but not shown again.
        hook.tokenDigest = secretDigest(token);
        webhooks().webhookOfToken.insert(hook.tokenDigest, id);
        webhooks().add(hook);
        webhooks().changes.touch({QStringLiteral("token"), hook.tokenDigest});
        // A new webhook is recorded as appended, where later changes to it use touch, since its
        // row has a place in the creation order.
        webhooks().changes.appended({QStringLiteral("webhook"), id});
        return ok(request, created(hook, token), {}, 201);
    }

    HttpResponse rotate(const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
    {
        // Will point into byId, so nothing may be added to or removed from that hash while the
        // handler uses it. The inserts below go to other containers.
        Webhook *hook = nullptr;
        if (auto refusal = reachHook(request, caller, workspace, &hook))
            return *refusal;
        // Must come before the digest is replaced: retire reads the current one, and run later it
        // would retire the new URL and leave the old one out of the retired set.
        retire(*hook);
        const QString token = newWebhookToken();
        hook->tokenDigest = secretDigest(token);
        webhooks().webhookOfToken.insert(hook->tokenDigest,
                                         hook->record.value(QLatin1String("id")).toString());
        // Just the new token's row is marked here, as retire has already marked the webhook's own
        // row.
        webhooks().changes.touch({QStringLiteral("token"), hook->tokenDigest});
        hook->record.insert(QStringLiteral("rotated_at"), m_state.timestamp());
        return ok(request, created(*hook, token));
    }

    HttpResponse revoke(const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
    {
        Webhook *hook = nullptr;
        if (auto refusal = reachHook(request, caller, workspace, &hook))
            return *refusal;
        // Needs the digest that the next line clears, so the order matters.
        retire(*hook);
        // The empty digest is what ends the webhook: liveIn stops counting it and reachHook
        // answers 409 to a later rotate or revoke. The record stays for the list.
        hook->tokenDigest.clear();
        hook->record.insert(QStringLiteral("state"), QStringLiteral("revoked"));
        hook->record.insert(QStringLiteral("revoked_reason"), QStringLiteral("revoked"));
        hook->record.insert(QStringLiteral("revoked_at"), m_state.timestamp());
        return ok(request, QJsonObject {{QStringLiteral("webhook"), hook->record}});
    }

    // The URL: no credential but the secret in it.
    HttpResponse ingest(const HttpRequest &request)
    {
        // Despite its name this is the digest, the form in which the maps and the webhook hold
        // secrets.
        const QString token = secretDigest(request.param(QStringLiteral("token")));
        // An unknown secret yields an empty id, which then finds no webhook and ends in the 404
        // below, with nothing counted.
        const QString id = webhooks().webhookOfToken.value(token);
        auto found = webhooks().byId.find(id);
        if (found == webhooks().byId.end())
            return notFound(request, QStringLiteral("No such webhook."));
        Webhook &hook = found.value();
        // After a rotation from A to B, a post to A still finds the webhook, but A is retired and
        // differs from the current digest, so it gets 410. B passes both tests.
        if (webhooks().retiredTokens.contains(token) || hook.tokenDigest != token) {
            count(hook, "rejected_count");
            return failure(request, 410, QStringLiteral("webhook_revoked"),
                           QStringLiteral("This webhook URL no longer accepts cards."));
        }
        const QString title = request.jsonBody()
                                  .value_or(QJsonObject())
                                  .value(QLatin1String("title"))
                                  .toString()
                                  .simplified();
        // Also reached when the body is not JSON or the title is not text, as each step above
        // falls back to an empty value.
        if (title.isEmpty()) {
            count(hook, "rejected_count");
            return badRequest(request, QStringLiteral("A title is needed."));
        }
        const QString room = hook.record.value(QLatin1String("room_id")).toString();
        const QString workspaceId = workspaceOfRoom(room);
        if (workspaceId.isEmpty()) {
            count(hook, "rejected_count");
            return notFound(request, QStringLiteral("No such room."));
        }
        // The reference hook points into byId and is used again after this call, so nothing run by
        // it may add to or clear that hash.
        const QJsonObject task = m_state.area<BoardObjects>().fileIngestedCard(
            m_state, workspaceId, room, title,
            {{QStringLiteral("webhook_id"), id},
             {QStringLiteral("name"), hook.record.value(QLatin1String("name"))}});
        // Counted once the card is filed. This also marks the webhook's row, which covers the
        // "last_accepted_at" set next.
        count(hook, "accepted_count");
        hook.record.insert(QStringLiteral("last_accepted_at"), m_state.timestamp());
        return ok(request, QJsonObject {{QStringLiteral("task"), task}}, {}, 201);
    }

private:
    RoomWebhooks &webhooks() { return m_state.area<RoomWebhooks>(); }

    // The webhook's URL stops working (its row is written by the change that follows).
    void retire(Webhook &hook)
    {
        webhooks().retiredTokens.insert(hook.tokenDigest);
        webhooks().changes.touch({QStringLiteral("retired"), hook.tokenDigest});
        webhooks().changes.touch(
            {QStringLiteral("webhook"), hook.record.value(QLatin1String("id")).toString()});
    }

    // The reply that carries the URL, the only one that ever does.
    QJsonObject created(const Webhook &hook, const QString &token) const
    {
        return {{QStringLiteral("webhook"), hook.record},
                {QStringLiteral("url"), urlOf(m_state, token)}};
    }

    // Marks the row as changed and raises one counter of the record, 4 to 5 for example. A missing
    // or non-numeric member reads as 0 and becomes 1.
    void count(Webhook &hook, const char *key)
    {
        webhooks().changes.touch(
            {QStringLiteral("webhook"), hook.record.value(QLatin1String("id")).toString()});
        hook.record.insert(QLatin1String(key),
                           hook.record.value(QLatin1String(key)).toInteger() + 1);
    }

    // The public URL names no workspace, so each one is asked for the room in turn, and the first
    // that has it wins. Empty when none does.
    QString workspaceOfRoom(const QString &room)
    {
        for (const Workspace &workspace : m_state.workspaceList()) {
            if (m_state.area<BoardObjects>().workPackage(workspace.id, room))
                return workspace.id;
        }
        return {};
    }

    // Admins and owners only; the room must exist, and changes need an active room of a
    // workspace that is not being deleted.
    std::optional<HttpResponse> refuse(const HttpRequest &request, const Caller &caller,
                                       const Workspace &workspace, bool changes)
    {
        // A caller with no role has an empty optional, which differs from both names and is
        // refused. Checking this first means such a caller can't learn whether the room exists.
        const std::optional<QString> role = m_state.roleOf(workspace, caller.userId);
        if (role != QLatin1String("owner") && role != QLatin1String("admin"))
            return forbidden(request);
        const QJsonObject *room = m_state.area<BoardObjects>().workPackage(
            workspace.id, request.param(QStringLiteral("room")));
        if (!room)
            return notFound(request, QStringLiteral("No such room."));
        // A work package with a "parent_id" is a board inside a room, and webhooks hang on the
        // room itself.
        const QJsonObject content = room->value(QLatin1String("content")).toObject();
        if (!content.value(QLatin1String("parent_id")).toString().isEmpty())
            return failure(
                request, 409, QStringLiteral("not_a_room"),
                QStringLiteral("Incoming webhooks belong to rooms, not to their boards."));
        // Reading stops here; the checks below apply to changes alone.
        if (!changes)
            return std::nullopt;
        if (workspace.pendingDeleteAt)
            return failure(request, 409, QStringLiteral("workspace_pending_deletion"),
                           QStringLiteral("This workspace is being deleted."));
        if (content.value(QLatin1String("status")).toString() != QLatin1String("active"))
            return failure(request, 409, QStringLiteral("room_inactive"),
                           QStringLiteral("This room is no longer active."));
        return std::nullopt;
    }

    // Shared start of rotate and revoke: gives a refusal, or sets *hook to the stored webhook and
    // returns none. On a refusal *hook is left untouched.
    std::optional<HttpResponse> reachHook(const HttpRequest &request, const Caller &caller,
                                          const Workspace &workspace, Webhook **hook)
    {
        if (auto refusal = refuse(request, caller, workspace, true))
            return refusal;
        // An id that belongs to another room gets the same 404 as an unknown one, so the room in
        // the path can't be used to reach a different room's webhook.
        auto found = webhooks().byId.find(request.param(QStringLiteral("id")));
        if (found == webhooks().byId.end()
            || found->record.value(QLatin1String("room_id")).toString()
                != request.param(QStringLiteral("room")))
            return notFound(request, QStringLiteral("No such webhook."));
        // Without this, rotate would give a revoked webhook a working URL while its record still
        // said "revoked", and retire would store an empty digest.
        if (found->tokenDigest.isEmpty())
            return failure(request, 409, QStringLiteral("webhook_revoked"),
                           QStringLiteral("This webhook was revoked."));
        *hook = &found.value();
        return std::nullopt;
    }

    CloudState &m_state;
};

} // namespace

void registerWebhookRoutes(LocalCloudServer &server)
{
    // One shared object serves all the routes; the handlers hold the pointer, which keeps it alive
    // after this function returns.
    auto routes = std::make_shared<WebhookRoutes>(server.state());
    const QString base = QStringLiteral("/work-packages/{room}/webhooks");
    addWorkspaceRoute(server, "GET", base, routes, &WebhookRoutes::list);
    addWorkspaceRoute(server, "POST", base, routes, &WebhookRoutes::create);
    addWorkspaceRoute(server, "POST", base + QStringLiteral("/{id}/rotate"), routes,
                      &WebhookRoutes::rotate);
    addWorkspaceRoute(server, "POST", base + QStringLiteral("/{id}/revoke"), routes,
                      &WebhookRoutes::revoke);
    // Added straight to the router, not as a workspace route, because the sender has no account
    // and the path names no workspace. The caller is therefore ignored.
    server.router().add(
        "POST", QStringLiteral("/hooks/incoming/{token}"),
        [routes](const HttpRequest &request, const Caller &) { return routes->ingest(request); },
        Access::Public);
}

} // namespace LocalCloud
