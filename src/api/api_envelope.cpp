/*
 * Decodes the API's shared reply bodies from JSON. Each `fromJson` reads the fields through an
 * `ObjectReader` and lets `finish` give the value or nothing, so callers test one optional instead
 * of each field. The braced initialisers fill members by position and read left to right: two
 * neighbouring strings swapped here would still compile but land in the wrong members.
 */
#include "api_envelope.h"

using Json::ObjectReader;
using L = QLatin1String;

std::optional<PresenceConflict::Host> PresenceConflict::Host::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    Host host {r.required<QString>(L("host_id")), r.required<QString>(L("name"))};
    return r.finish(std::move(host));
}

std::optional<PresenceConflict> PresenceConflict::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    PresenceConflict conflict {r.required<QString>(L("agent_id")),
                               r.required<QString>(L("held_by_session_id")),
                               r.optional<Host>(L("held_by_host"))};
    return r.finish(std::move(conflict));
}

std::optional<APIMeta> APIMeta::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    APIMeta meta {r.required<QString>(L("request_id")), r.optional<QString>(L("workspace_id")),
                  r.optional<QString>(L("next_cursor")),
                  r.optional<QList<PresenceConflict>>(L("presence_conflicts"))};
    return r.finish(std::move(meta));
}

// The wire nests the values in two objects while the struct is flat, so three readers share the
// work: `r` for the outer object, one each for `error` and `meta`.
std::optional<APIErrorBody> APIErrorBody::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    ObjectReader error(r.required<QJsonObject>(L("error")));
    ObjectReader meta(r.required<QJsonObject>(L("meta")));
    APIErrorBody body {error.required<QString>(L("code")), error.required<QString>(L("message")),
                       meta.required<QString>(L("request_id"))};
    // `r.finish` answers for the outer reader alone; without this test a missing `code` would not
    // be noticed here.
    if (!error.ok() || !meta.ok())
        return std::nullopt;
    return r.finish(std::move(body));
}

std::optional<WorkspaceDTO> WorkspaceDTO::fromJson(const QJsonValue &value)
{
    ObjectReader r(value);
    WorkspaceDTO workspace {r.required<QString>(L("id")),
                            r.required<QString>(L("name")),
                            r.required<QString>(L("slug")),
                            r.optional<QString>(L("role")),
                            r.required<QString>(L("created_at")),
                            r.required<QString>(L("updated_at")),
                            r.optional<QString>(L("coordinator_agent_id")),
                            r.optional<QString>(L("pending_delete_at"))};
    return r.finish(std::move(workspace));
}
