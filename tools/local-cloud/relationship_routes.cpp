// Relationships between the workspace's objects: listed by page, with both ends' current titles
// when asked, and created as given.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "relationships.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace LocalCloud {

namespace {

// An object's title now, wherever it is kept; none for an id nothing holds.
std::optional<QString> titleOf(CloudState &state, const QString &workspaceId, const QString &id)
{
    // The stores are tried in a fixed order, memory objects, board objects, then task cards, and
    // the first that holds the id wins. An object found without a title gives an empty string, not
    // nullopt, so "untitled" and "unknown" stay distinct.
    const QJsonObject *object = state.area<MemoryObjects>().find(workspaceId, id);
    if (!object)
        object = state.area<BoardObjects>().object(workspaceId, id);
    if (object)
        return object->value(QStringLiteral("title")).toString();
    if (const std::optional<QJsonObject> card = state.area<TaskBoard>().task(workspaceId, id))
        return card->value(QStringLiteral("title")).toString();
    return std::nullopt;
}

} // namespace

// Adds a row without comparing it to those already there, so calling it twice with the same ends
// and type stores two rows. A caller that wants no duplicates can ask `holds` first.
QJsonObject Relationships::add(CloudState &state, const QString &workspaceId,
                               const QString &sourceObjectId, const QString &targetObjectId,
                               const QString &type, const std::optional<QString> &metadataJson)
{
    QJsonObject row {{QStringLiteral("id"), state.newId(QStringLiteral("rel_"))},
                     {QStringLiteral("workspace_id"), workspaceId},
                     {QStringLiteral("source_object_id"), sourceObjectId},
                     {QStringLiteral("target_object_id"), targetObjectId},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("created_at"), state.timestamp()}};
    // The metadata is kept as text and is not parsed here. Without it the member is absent, not
    // empty.
    if (metadataJson)
        row.insert(QStringLiteral("metadata_json"), *metadataJson);
    // The index behind endsOf is not updated here; the next lookup compares revisions and rebuilds
    // it when they differ.
    m_rows.append(workspaceId, row);
    return row;
}

namespace {

// The separator keeps the parts from running together: without it, "ab" with "c" and "a" with "bc"
// would give the same key. This relies on ids not containing a line break.
QString endsKey(const QString &source, const QString &target, const QString &type)
{
    return source + QLatin1Char('\n') + target + QLatin1Char('\n') + type;
}

} // namespace

// Returns the workspace's lookup index, building it on first use and again whenever the revision
// of m_rows has moved on. That revision covers all workspaces, so a change in one also makes the
// others' indexes stale. `holds` and `from` go through here instead of scanning the rows.
const Relationships::Ends &Relationships::endsOf(const QString &workspaceId) const
{
    Ends &ends = m_ends[workspaceId];
    // `made` tells an index that was never built from one built at the current revision, which a
    // comparison of revisions alone could not do for a new entry.
    if (!ends.made || ends.revision != m_rows.revision()) {
        ends.keys.clear();
        ends.bySource.clear();
        const QList<QJsonObject> &rows = list(workspaceId);
        for (qsizetype at = 0; at < rows.size(); ++at) {
            const QString source = rows.at(at).value(QStringLiteral("source_object_id")).toString();
            ends.keys.insert(
                endsKey(source, rows.at(at).value(QStringLiteral("target_object_id")).toString(),
                        rows.at(at).value(QStringLiteral("type")).toString()));
            // Stores places, not copies, so they are good only for the revision they were built
            // from. Rows A to B, C to D and A to E give A the places 0 and 2.
            ends.bySource[source].append(at);
        }
        ends.revision = m_rows.revision();
        ends.made = true;
    }
    return ends;
}

// Direction and type both count: a row from A to B does not answer for B to A, nor for another
// type between the same ends.
bool Relationships::holds(const QString &workspaceId, const QString &source, const QString &target,
                          const QString &type) const
{
    return endsOf(workspaceId).keys.contains(endsKey(source, target, type));
}

QList<QJsonObject> Relationships::from(const QString &workspaceId, const QString &source) const
{
    const QList<QJsonObject> &rows = list(workspaceId);
    QList<QJsonObject> found;
    // The places were collected in ascending order, so the result follows the order of the list. A
    // source with no rows yields an empty result.
    for (const qsizetype at : endsOf(workspaceId).bySource.value(source))
        found.append(rows.at(at));
    return found;
}

// Counts places, not visible rows: the stored relationships come first, then the board's edges.
// With 3 rows and 2 edges, places 0 to 2 are rows and 3 to 4 are edges. relationshipAt must use
// the same layout.
qsizetype relationshipPlaces(CloudState &state, const QString &workspaceId)
{
    return state.area<Relationships>().list(workspaceId).size()
        + state.area<BoardObjects>().edges.list(workspaceId).size();
}

// The place must be at least 0 and below relationshipPlaces. A place can turn out empty, so
// callers have to handle nullopt as "skip this one", not as the end.
std::optional<QJsonObject> relationshipAt(CloudState &state, const QString &workspaceId,
                                          qsizetype place)
{
    const Relationships &relationships = state.area<Relationships>();
    const QList<QJsonObject> &rows = relationships.list(workspaceId);
    if (place < rows.size())
        return rows.at(place);
    // Edge places start after the rows: with 3 rows, place 4 is edge 1.
    const QJsonObject &edge
        = state.area<BoardObjects>().edges.list(workspaceId).at(place - rows.size());
    const QString source = edge.value(QStringLiteral("source")).toString();
    const QString target = edge.value(QStringLiteral("target")).toString();
    const QString type = edge.value(QStringLiteral("type")).toString();
    // An edge that repeats a stored relationship's ends and type is left out, so the pair is not
    // listed twice. Its place stays empty instead of being closed up, which leaves the places
    // after it unchanged.
    if (relationships.holds(workspaceId, source, target, type))
        return std::nullopt;
    // The edge is reshaped to the member names of a stored relationship and keeps its own id, so
    // readers can treat both kinds alike.
    QJsonObject row {{QStringLiteral("id"), edge.value(QStringLiteral("id"))},
                     {QStringLiteral("workspace_id"), workspaceId},
                     {QStringLiteral("source_object_id"), source},
                     {QStringLiteral("target_object_id"), target},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("created_at"), edge.value(QStringLiteral("created_at"))}};
    // Stored relationships carry metadata as text, so an edge's metadata object is turned into
    // compact JSON text. Metadata that is not an object is left out.
    if (edge.value(QStringLiteral("metadata")).isObject())
        row.insert(
            QStringLiteral("metadata_json"),
            QString::fromUtf8(QJsonDocument(edge.value(QStringLiteral("metadata")).toObject())
                                  .toJson(QJsonDocument::Compact)));
    return row;
}

// Joins both sources into one list without the empty places: 3 rows and 2 edges, one of which
// repeats a row, give 4 entries.
QList<QJsonObject> workspaceRelationships(CloudState &state, const QString &workspaceId)
{
    QList<QJsonObject> rows;
    for (qsizetype place = 0; place < relationshipPlaces(state, workspaceId); ++place) {
        if (std::optional<QJsonObject> row = relationshipAt(state, workspaceId, place))
            rows.append(std::move(*row));
    }
    return rows;
}

namespace {

HttpResponse listRelationships(CloudState &state, const HttpRequest &request, const Caller &,
                               const Workspace &workspace)
{
    // Only the exact value "1" turns titles on; "true" or a missing parameter leaves them off.
    const bool withTitles
        = request.queryValue(QStringLiteral("include_titles")) == QStringLiteral("1");
    return pageOf(
        request, relationshipPlaces(state, workspace.id),
        [&](qsizetype place) -> std::optional<QJsonValue> {
            std::optional<QJsonObject> row = relationshipAt(state, workspace.id, place);
            if (!row)
                return std::nullopt;
            if (withTitles) {
                for (const auto &[end, key] : {std::pair("source_object_id", "source_title"),
                                               std::pair("target_object_id", "target_title")}) {
                    // Titles are looked up at each listing and put on this copy of the row, so a
                    // renamed object shows its new title. An end that no store holds simply gets
                    // no title member.
                    const auto title
                        = titleOf(state, workspace.id, row->value(QLatin1String(end)).toString());
                    if (title)
                        row->insert(QLatin1String(key), *title);
                }
            }
            return *row;
        },
        {{"workspace_id", workspace.id}});
}

HttpResponse createRelationship(CloudState &state, const HttpRequest &request, const Caller &,
                                const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body)
        return badRequest(request, QStringLiteral("The body must be an object."));
    // Only a string is passed on as metadata. An object sent here is dropped without an error, as
    // `add` takes the JSON as text.
    const QJsonValue metadata = body->value(QStringLiteral("metadata_json"));
    const QJsonObject row = state.area<Relationships>().add(
        state, workspace.id, body->value(QStringLiteral("source_object_id")).toString(),
        body->value(QStringLiteral("target_object_id")).toString(),
        body->value(QStringLiteral("type")).toString(),
        metadata.isString() ? std::optional(metadata.toString()) : std::nullopt);
    return ok(request, row, {{"workspace_id", workspace.id}}, 201);
}

} // namespace

void registerRelationshipRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/relationships"), listRelationships);
    addWorkspaceRoute(server, "POST", QStringLiteral("/relationships"), createRelationship, {},
                      Replays::AcrossRuns);
}

} // namespace LocalCloud
