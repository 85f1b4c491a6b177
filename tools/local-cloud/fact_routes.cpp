// Workspace facts: small key-value records, listed by key prefix with a text cursor.
#include "cloud_state.h"
#include "facts.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

// Serves as both default and ceiling: a request without a limit gets 250 facts, and one asking for
// 1000 is cut to 250.
constexpr int maxFactPage = 250;

HttpResponse readFact(CloudState &state, const HttpRequest &request, const Caller &,
                      const Workspace &workspace)
{
    const std::optional<QJsonObject> found
        = state.area<Facts>().find(workspace.id, request.param(QStringLiteral("key")));
    if (!found)
        return notFound(request, QStringLiteral("No such fact."));
    return ok(request, *found);
}

// Merges the body into the stored row rather than replacing it, then brings the matching memory
// object into line and writes the row last. Fields the body leaves out, such as the description,
// keep their earlier values.
HttpResponse writeFact(CloudState &state, const HttpRequest &request, const Caller &,
                       const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    // Tests for the presence of the field, not its content, so an explicit null is accepted as a
    // value.
    if (!body || !body->contains(QStringLiteral("value")))
        return badRequest(request, QStringLiteral("A fact needs a value."));
    const QString key = request.param(QStringLiteral("key"));
    if (key.isEmpty())
        return badRequest(request, QStringLiteral("A fact needs a key."));
    Facts &facts = state.area<Facts>();
    QJsonObject row = facts.find(workspace.id, key).value_or(QJsonObject());
    row.insert(QStringLiteral("key"), key);
    row.insert(QStringLiteral("value"), body->value(QStringLiteral("value")));
    // A description that is absent, null or not a string leaves the stored one as it was, so this
    // route can replace a description but not remove it.
    if (body->value(QStringLiteral("description")).isString())
        row.insert(QStringLiteral("description"), body->value(QStringLiteral("description")));
    row.insert(QStringLiteral("updated_at"), state.timestamp());
    // Each fact is also a memory object of type "fact", so relationships can reach it.
    QJsonObject content {{QStringLiteral("key"), key},
                         {QStringLiteral("value"), row.value(QStringLiteral("value"))}};
    // Taken from the merged row, not the body, because the object's content is replaced whole and
    // would otherwise lose a description kept from an earlier write.
    if (row.contains(QStringLiteral("description")))
        content.insert(QStringLiteral("description"), row.value(QStringLiteral("description")));
    MemoryObjects &objects = state.area<MemoryObjects>();
    // A fact written for the first time has no object_id yet. When no object is found for it, the
    // branch below makes one.
    QJsonObject *object
        = objects.find(workspace.id, row.value(QStringLiteral("object_id")).toString());
    if (object) {
        object->insert(QStringLiteral("content"), content);
        objects.touch(state, *object);
    } else {
        object = &objects.create(state, workspace.id, QStringLiteral("fact"), key, content);
        // Remembering the id is what lets the next write of this key update the same object
        // instead of creating a second one.
        row.insert(QStringLiteral("object_id"), object->value(QStringLiteral("id")));
    }
    // The row is a copy, so nothing above reaches the stored fact until this call. It has to
    // follow the object_id insertion.
    facts.put(workspace.id, key, row);
    return ok(request, row);
}

HttpResponse listFacts(CloudState &state, const HttpRequest &request, const Caller &,
                       const Workspace &workspace)
{
    const QString prefix = request.queryValue(QStringLiteral("prefix")).value_or(QString());
    // The cursor is the last key of the previous page; empty means the first page.
    const QString cursor = request.queryValue(QStringLiteral("cursor")).value_or(QString());
    bool limitOk = true;
    int limit = request.queryValue(QStringLiteral("limit"))
                    .value_or(QString::number(maxFactPage))
                    .toInt(&limitOk);
    // Zero, negative, non-numeric and int-overflowing limits are refused, while one that is merely
    // too large is lowered below.
    if (!limitOk || limit < 1)
        return badRequest(request, QStringLiteral("limit takes a positive whole number."));
    limit = std::min(limit, maxFactPage);

    // One more than the page says whether there is more.
    const QList<KeyedRows::Record> found
        = state.area<Facts>().rows.page(workspace.id, prefix, cursor, limit + 1);
    QJsonArray page;
    for (qsizetype n = 0; n < std::min<qsizetype>(found.size(), limit); ++n)
        page.append(found.at(n).value);
    // With limit 2 and keys a, b, c left, three rows are fetched, a and b are returned and
    // next_cursor is b. As limit is at least 1, the page has a last element whenever there is
    // more.
    const bool more = found.size() > limit;
    QJsonObject meta;
    if (more)
        meta.insert(QStringLiteral("next_cursor"),
                    page.last().toObject().value(QStringLiteral("key")).toString());
    return ok(request, page, meta);
}

// With nothing seeded the server finds no fault.
HttpResponse diagnose(CloudState &state, const HttpRequest &request, const Caller &,
                      const Workspace &workspace)
{
    if (!request.jsonBody())
        return badRequest(request, QStringLiteral("The body must be an object."));
    // The findings come from an ordinary fact, so a PUT of that key seeds them. A value of ["x"]
    // gives fault true and one finding with code x; a missing fact or a value that is not an array
    // gives fault false and an empty list.
    const QJsonArray findings = state.area<Facts>()
                                    .find(workspace.id, QStringLiteral("diagnose:findings"))
                                    .value_or(QJsonObject())
                                    .value(QStringLiteral("value"))
                                    .toArray();
    QJsonArray codes;
    for (const QJsonValue &code : findings)
        codes.append(QJsonObject {{QStringLiteral("code"), code.toString()}});
    return ok(request,
              QJsonObject {{QStringLiteral("fault"), !codes.isEmpty()},
                           {QStringLiteral("findings"), codes}});
}

} // namespace

void registerFactRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/facts"), listFacts);
    addWorkspaceRoute(server, "GET", QStringLiteral("/facts/{key}"), readFact);
    addWorkspaceRoute(server, "PUT", QStringLiteral("/facts/{key}"), writeFact, {},
                      Replays::AcrossRuns);
    addWorkspaceRoute(server, "POST", QStringLiteral("/diagnose"), diagnose, {},
                      Replays::AcrossRuns);
}

} // namespace LocalCloud
