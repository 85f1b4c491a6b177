// Push devices of the signed-in user, and the persona library.
#include "client_state_copies.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "persona_catalog.h"
#include "replies.h"
#include "routes.h"

namespace LocalCloud {

// Writes both kinds in full. Each needs its own call, because keepUnder() handles one kind at a
// time and ignores a prefix it does not know.
void ClientStateCopies::keep(KeptRows &rows) const
{
    keepUnder({QStringLiteral("state")}, rows);
    keepUnder({QStringLiteral("report")}, rows);
}

// The prefix narrows from left to right: {"state"} is every copy, {"state", "u1"} those of one
// user, {"state", "u1", "d1"} a single device. For reports, the second segment is the position in
// the list.
void ClientStateCopies::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    if (prefix.value(0) == QLatin1String("state")) {
        for (auto user = stateByUser.cbegin(); user != stateByUser.cend(); ++user) {
            if (prefix.size() > 1 && prefix[1] != user.key())
                continue;
            if (prefix.size() > 2) {
                // A device the user has no copy for writes no row. The continue below keeps a
                // request for one device from writing the user's others.
                if (const auto device = user->constFind(prefix[2]); device != user->cend())
                    rows.putBytes({QStringLiteral("state"), user.key(), device.key()}, *device);
                continue;
            }
            for (auto device = user->cbegin(); device != user->cend(); ++device)
                rows.putBytes({QStringLiteral("state"), user.key(), device.key()}, *device);
        }
    } else if (prefix.value(0) == QLatin1String("report")) {
        // A report has no id of its own, so its position in the list is its key. Taking one out of
        // the middle would shift the keys of all that follow.
        const auto keepReport = [&](qsizetype i) {
            rows.append({QStringLiteral("report"), QString::number(i)},
                        {{QStringLiteral("user_id"), reports[i].userId},
                         {QStringLiteral("device_id"), reports[i].deviceId},
                         {QStringLiteral("body"), reports[i].body}});
        };
        if (prefix.size() > 1) {
            bool number = false;
            // Text that is no number, such as "2x", and positions outside the list write nothing.
            const qsizetype i = prefix[1].toLongLong(&number);
            if (number && i >= 0 && i < reports.size())
                keepReport(i);
            return;
        }
        for (qsizetype i = 0; i < reports.size(); ++i)
            keepReport(i);
    }
}

// Adds to what is already held. Reports are appended in the order of the rows and the number in
// their key is not read, so the rows must come in report order for the keys to stay the same.
void ClientStateCopies::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        // The copy is restored as bytes, without parsing, just as writeClientState() stored it.
        if (row.segment(0) == QLatin1String("state"))
            stateByUser.held(row.segment(1)).insert(row.segment(2), row.bytes);
        else if (row.segment(0) == QLatin1String("report"))
            reports.append({row.object.value(QStringLiteral("user_id")).toString(),
                            row.object.value(QStringLiteral("device_id")).toString(),
                            row.object.value(QStringLiteral("body")).toObject()});
    }
}

namespace {

// User id -> registered device tokens and their rows. Reach it as state.area<Devices>().
struct Devices
{
    static inline const QString keptAs = QStringLiteral("devices");
    void keep(KeptRows &rows) const { byUser.keep(rows); }
    void keepUnder(const QStringList &prefix, KeptRows &rows) const
    {
        byUser.keepUnder(prefix, rows);
    }
    void restore(const KeptRows &rows)
    {
        // This area has one kind of row, so every row goes to the records without a look at its
        // first segment.
        for (const KeptRows::Row &row : rows.rows())
            byUser.restore(row);
    }
    ChangedRows &changedRows() { return changes; }
    void forgetKept() { byUser.forget(); }

    // Has to stay above byUser: members are initialised in the order they are declared, and byUser
    // is built with this one.
    ChangedRows changes;
    KeptRecords byUser {changes, QStringLiteral("device"), QStringLiteral("token")};
};

// Registering the same token again replaces its row, so a client may repeat the call without
// adding devices.
HttpResponse registerDevice(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString token = body.value(QStringLiteral("token")).toString();
    const QString platform = body.value(QStringLiteral("platform")).toString();
    // A value that is not a string reads as empty and is refused here too.
    if (token.isEmpty() || platform.isEmpty())
        return badRequest(request, QStringLiteral("A device needs a token and a platform."));
    // The environment is passed on as it came, whatever its type. If the body has none, the value
    // is undefined and QJsonObject leaves the key out.
    QJsonObject row {{QStringLiteral("token"), token},
                     {QStringLiteral("platform"), platform},
                     {QStringLiteral("environment"), body.value(QStringLiteral("environment"))},
                     {QStringLiteral("registered_at"), state.timestamp()}};
    if (body.value(QStringLiteral("app_version")).isString())
        row.insert(QStringLiteral("app_version"), body.value(QStringLiteral("app_version")));
    KeptRecords &devices = state.area<Devices>().byUser;
    // The whole row is overwritten, not merged: an app_version sent the first time but not the
    // second is gone, and registered_at is that of the latest call.
    if (QJsonObject *existing = devices.edit(caller.userId, token))
        *existing = row;
    else
        devices.append(caller.userId, row);
    return ok(request, QJsonObject {{QStringLiteral("registered"), true}});
}

HttpResponse testNotification(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    // Nothing is really pushed from here: every registered device counts as sent to.
    const qint64 devices = state.area<Devices>().byUser.list(caller.userId).size();
    return ok(request,
              QJsonObject {{QStringLiteral("configured"), true},
                           {QStringLiteral("devices"), devices},
                           {QStringLiteral("sent"), devices},
                           {QStringLiteral("evicted"), 0}});
}

// A token that is not registered is no error: the answer is still a success, with "deleted" false.
HttpResponse unregisterDevice(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const bool deleted = state.area<Devices>().byUser.remove(
        caller.userId, request.param(QStringLiteral("token")));
    return ok(request, QJsonObject {{QStringLiteral("deleted"), deleted}});
}

HttpResponse readClientState(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const auto &copies = state.area<ClientStateCopies>().stateByUser.of(caller.userId);
    const auto stored = copies.find(request.param(QStringLiteral("device")));
    if (stored == copies.end())
        return notFound(request, QStringLiteral("No client state is stored for this device."));
    // The stored bytes go out as one JSON string, not as a nested object, so the client has to
    // parse "state" once more.
    return ok(request,
              QJsonObject {{QStringLiteral("state"), QString::fromUtf8(*stored)},
                           {QStringLiteral("updated_at"), state.timestamp()}});
}

HttpResponse writeClientState(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    // The body is parsed only to check it. What gets stored is the raw body, so key order and
    // spacing come back as they were sent.
    if (!request.jsonBody())
        return badRequest(request, QStringLiteral("The client state is a JSON object."));
    ClientStateCopies &copies = state.area<ClientStateCopies>();
    const QString device = request.param(QStringLiteral("device"));
    // Called before the new body is stored, so stateByUser still holds the device's former copy at
    // this point.
    copies.onPut(caller.userId, device, request.body);
    copies.stateByUser.held(caller.userId).insert(device, request.body);
    // Names the change with the same three segments keepUnder() takes, so it covers this one
    // device and not the user's other copies.
    copies.changes.touch({QStringLiteral("state"), caller.userId, device});
    return ok(request, QJsonObject {{QStringLiteral("updated_at"), state.timestamp()}});
}

// Reports pile up: a second one from the same device is added after the first and does not replace
// it.
HttpResponse reportDevice(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body)
        return badRequest(request, QStringLiteral("A device report is a JSON object."));
    ClientStateCopies &copies = state.area<ClientStateCopies>();
    copies.reports.append({caller.userId, request.param(QStringLiteral("device")), *body});
    // Counted after the append, so the third report makes the size 3 and gets the key "2", its
    // position in the list.
    copies.changes.appended({QStringLiteral("report"), QString::number(copies.reports.size() - 1)});
    return ok(request, QJsonObject {{QStringLiteral("reported_at"), state.timestamp()}});
}

} // namespace

// Handlers look up their area in the captured state at each request, so they see the current
// content. Routes added without an access argument get the caller passed on, as their rows are
// kept per user.
void registerDeviceRoutes(LocalCloudServer &server)
{
    CloudState &state = server.state();
    Router &router = server.router();
    using R = const HttpRequest &;
    using C = const Caller &;
    router.add("POST", QStringLiteral("/api/devices"),
               [&state](R r, C c) { return registerDevice(state, r, c); });
    router.add("POST", QStringLiteral("/api/devices/test"),
               [&state](R r, C c) { return testNotification(state, r, c); });
    router.add("DELETE", QStringLiteral("/api/devices/{token}"),
               [&state](R r, C c) { return unregisterDevice(state, r, c); });
    router.add("GET", QStringLiteral("/api/client-state/{device}"),
               [&state](R r, C c) { return readClientState(state, r, c); });
    router.add("PUT", QStringLiteral("/api/client-state/{device}"),
               [&state](R r, C c) { return writeClientState(state, r, c); });
    router.add("POST", QStringLiteral("/api/device-telemetry/{device}"),
               [&state](R r, C c) { return reportDevice(state, r, c); });
    // The application fetches the library before and without a sign-in.
    router.add(
        "GET", QStringLiteral("/api/persona-library"),
        [&state](R r, C) { return ok(r, state.area<PersonaCatalog>().library); }, Access::Public);
    router.add(
        "GET", QStringLiteral("/api/cli-catalog"),
        [&state](R r, C) {
            // The catalog is optional: until one is set, the route exists but answers not found.
            const std::optional<QJsonObject> &catalog = state.area<PersonaCatalog>().cliCatalog;
            return catalog ? ok(r, *catalog) : notFound(r);
        },
        Access::Public);
}

} // namespace LocalCloud
