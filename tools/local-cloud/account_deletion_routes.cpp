// The signed-in user's own account deletion: read, schedule (purged 7 days after the request)
// and cancel. The plan's entries are camelCase, as the server writes them; the rest snake_case.
#include "account_deletions.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

#include <algorithm>

namespace LocalCloud {

// Writes both kinds of record, each under its own first segment. These two words must match the
// ones restore tests for and the names the two maps are declared with.
void AccountDeletions::keep(KeptRows &rows) const
{
    keepUnder({QStringLiteral("scheduled")}, rows);
    keepUnder({QStringLiteral("display-name")}, rows);
}

// Passes the same prefix to both maps, each with a function that turns its value into a JSON
// object. It counts on a map to write only rows that lie under the prefix; otherwise keep, which
// calls this twice, would write each row twice.
void AccountDeletions::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    byUser.keepUnder(prefix, rows, [](const Scheduled &scheduled) {
        return QJsonObject {{QStringLiteral("requested_at"), scheduled.requestedAt},
                            {QStringLiteral("purge_at"), scheduled.purgeAt}};
    });
    displayNames.keepUnder(prefix, rows, [](const QString &name) {
        return QJsonObject {{QStringLiteral("name"), name}};
    });
}

void AccountDeletions::restore(const KeptRows &rows)
{
    // The first segment tells the kind of row and the second is the user id. A row of another kind
    // is passed over, and a field that is missing comes back as empty text.
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) == QLatin1String("scheduled"))
            byUser.restored(row.segment(1),
                            {row.object.value(QStringLiteral("requested_at")).toString(),
                             row.object.value(QStringLiteral("purge_at")).toString()});
        else if (row.segment(0) == QLatin1String("display-name"))
            displayNames.restored(row.segment(1),
                                  row.object.value(QStringLiteral("name")).toString());
    }
}

namespace {

// A lower number means a higher role: owner is 0 and viewer is 3. A role not in the list gets 4,
// so it sorts behind the known ones instead of in front, where the -1 from indexOf would put it.
int roleRank(const QString &role)
{
    static const QStringList ranks {QStringLiteral("owner"), QStringLiteral("admin"),
                                    QStringLiteral("member"), QStringLiteral("viewer")};
    const qsizetype rank = ranks.indexOf(role);
    return rank < 0 ? int(ranks.size()) : int(rank);
}

// What deleting the user's account does to the workspaces they own: passed to the highest
// ranked other member, deleted when nobody else is in it, or left to its other owner. The
// workspaces they only belong to are left, which the plan does not list.
QJsonObject planFor(CloudState &state, const QString &userId)
{
    const AccountDeletions &deletions = state.area<AccountDeletions>();
    QJsonArray transfer;
    QJsonArray removed;
    QJsonArray leave;
    for (const Workspace &workspace : state.workspaceList()) {
        // A user with no role in the workspace reads as empty text here and is skipped the same
        // way as a plain member.
        if (workspace.roles.value(userId) != QStringLiteral("owner"))
            continue;
        QList<std::pair<QString, QString>> others; // user id, role
        for (auto it = workspace.roles.cbegin(); it != workspace.roles.cend(); ++it) {
            if (it.key() != userId)
                others.append({it.key(), it.value()});
        }
        // Orders by role first and by user id within a role, so the same members always give the
        // same heir. Admins u_c and u_b with member u_a sort as u_b, u_c, u_a, and u_b is chosen.
        // Another owner would have rank 0 and come first, which is why looking at the first entry
        // alone is enough below.
        std::sort(others.begin(), others.end(), [](const auto &a, const auto &b) {
            return std::pair(roleRank(a.second), a.first) < std::pair(roleRank(b.second), b.first);
        });
        const QJsonObject entry {{QStringLiteral("workspaceId"), workspace.id},
                                 {QStringLiteral("name"), workspace.name}};
        if (others.isEmpty()) {
            removed.append(entry);
        } else if (others.first().second == QStringLiteral("owner")) {
            leave.append(entry);
        } else {
            QJsonObject passed = entry;
            const QString to = others.first().first;
            passed.insert(QStringLiteral("toUserId"), to);
            // The key is always written, with null for a member who has no display name, so a
            // reader can tell an unnamed heir from a missing field.
            passed.insert(QStringLiteral("toName"),
                          deletions.displayNames.contains(to)
                              ? QJsonValue(deletions.displayNames.value(to))
                              : QJsonValue(QJsonValue::Null));
            transfer.append(passed);
        }
    }
    return {{QStringLiteral("transfer"), transfer},
            {QStringLiteral("delete"), removed},
            {QStringLiteral("leave"), leave}};
}

// The reply shared by reading and scheduling. The plan is worked out afresh on each call from the
// current members, so it can change between two calls while the scheduled dates stay the same.
QJsonObject stateFor(CloudState &state, const QString &userId)
{
    const AccountDeletions &deletions = state.area<AccountDeletions>();
    QJsonObject reply {{QStringLiteral("plan"), planFor(state, userId)}};
    const auto scheduled = deletions.byUser.constFind(userId);
    if (scheduled != deletions.byUser.cend())
        reply.insert(QStringLiteral("scheduled"),
                     QJsonObject {{QStringLiteral("requested_at"), scheduled->requestedAt},
                                  {QStringLiteral("purge_at"), scheduled->purgeAt}});
    else if (deletions.writesNullWhenUnscheduled)
        reply.insert(QStringLiteral("scheduled"), QJsonValue(QJsonValue::Null));
    return reply;
}

HttpResponse schedule(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    // A missing or unreadable body becomes an empty object and so fails the confirmation like a
    // wrong word does. The comparison is exact: "Delete" is refused.
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    if (body.value(QStringLiteral("confirm")).toString() != QStringLiteral("delete"))
        return badRequest(request, QStringLiteral("Confirm the deletion with \"delete\"."));
    AccountDeletions &deletions = state.area<AccountDeletions>();
    // A second request keeps the first date.
    if (!deletions.byUser.contains(caller.userId))
        deletions.byUser.insert(caller.userId, {state.timestamp(), state.purgeTimestamp()});
    // Built after the insert, so the reply already carries the dates, whether they were set just
    // now or by an earlier request.
    return ok(request, stateFor(state, caller.userId));
}

// Cancelling with nothing scheduled is not an error: the reply then says false for cancelled, so
// the call can be repeated.
HttpResponse cancel(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const bool cancelled = state.area<AccountDeletions>().byUser.remove(caller.userId);
    return ok(request, QJsonObject {{QStringLiteral("cancelled"), cancelled}});
}

} // namespace

// Ties the three methods of one path to the functions above. The handlers hold the server's state
// by reference, so the state has to exist for as long as the router can call them.
void registerAccountDeletionRoutes(LocalCloudServer &server)
{
    CloudState &state = server.state();
    Router &router = server.router();
    using R = const HttpRequest &;
    using C = const Caller &;
    const QString path = QStringLiteral("/api/me/account-deletion");
    router.add("GET", path, [&state](R r, C c) { return ok(r, stateFor(state, c.userId)); });
    router.add("POST", path, [&state](R r, C c) { return schedule(state, r, c); });
    router.add("DELETE", path, [&state](R r, C c) { return cancel(state, r, c); });
}

} // namespace LocalCloud
