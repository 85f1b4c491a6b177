/*
 * Talks to the work-package endpoints of one workspace: each call builds a path and a JSON body,
 * passes both to send and gives back the typed reply or its error. The static body builders decide
 * which members are sent at all, which matters because creating leaves out empty texts while
 * updating sends null for absent ones. Calls whose caller needs no data still read a typed reply,
 * then reduce it to success or error. Adding a card is the one call made of two requests.
 */
#include "rooms/work_packages_service.h"

#include "coordination/board/work_package_detail_reply.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>

namespace {

// Keeps the member in the body as an explicit null, where insertWhenNotEmpty would leave it out. A
// present but empty text stays an empty text.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Absent and empty are treated alike: neither puts the key in the body. Blanks are not trimmed, so
// " " is sent.
void insertWhenNotEmpty(QJsonObject &body, const char *key, const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        body.insert(QLatin1String(key), *text);
}

// Reads the reply shape that deleting and clearing share; the two differ in the name of their
// flag. The four counts and the flag go through one reader, and finish decides whether a record
// comes out. A reply may lack "boards", the other members are required.
template<typename Record>
std::optional<Record> withCounts(const QJsonValue &value, const char *flag)
{
    Json::ObjectReader reader(value);
    Record record;
    // Chosen at compile time, as each record need only have its own flag; a plain if would have to
    // compile both assignments for both.
    if constexpr (std::is_same_v<Record, WorkPackageDeleteResultDTO>)
        record.deleted = reader.required<bool>(QLatin1String(flag));
    else
        record.cleared = reader.required<bool>(QLatin1String(flag));
    record.tasks = reader.required<qint64>(QLatin1String("tasks"));
    record.edges = reader.required<qint64>(QLatin1String("edges"));
    record.events = reader.required<qint64>(QLatin1String("events"));
    record.boards = reader.optional<qint64>(QLatin1String("boards"));
    return reader.finish(std::move(record));
}

} // namespace

std::optional<WorkPackageDeleteResultDTO>
WorkPackageDeleteResultDTO::fromJson(const QJsonValue &value)
{
    return withCounts<WorkPackageDeleteResultDTO>(value, "deleted");
}

std::optional<WorkPackageClearResultDTO>
WorkPackageClearResultDTO::fromJson(const QJsonValue &value)
{
    return withCounts<WorkPackageClearResultDTO>(value, "cleared");
}

std::optional<LinkCodeResultDTO> LinkCodeResultDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    LinkCodeResultDTO result {
        reader.required<TallowinKit::MemoryObjectDTO>(QLatin1String("code_ref"))};
    return reader.finish(std::move(result));
}

// The objective and the criteria are always sent, the criteria as an empty array when there are
// none. The other texts appear only when they hold something.
QJsonObject APIWorkPackagesService::createBody(const WorkPackageCreation &room)
{
    QJsonObject body {{QStringLiteral("objective"), room.objective},
                      {QStringLiteral("acceptance_criteria"),
                       QJsonArray::fromStringList(room.acceptanceCriteria)}};
    insertWhenNotEmpty(body, "name", room.name);
    insertWhenNotEmpty(body, "subtitle", room.subtitle);
    insertWhenNotEmpty(body, "summary", room.summary);
    insertWhenNotEmpty(body, "band", room.band);
    return body;
}

// Unknown is not a status to set, so it is left out like an absent one: phase "build" with Unknown
// sends the phase alone. With neither, the body is an empty object, which is still posted.
QJsonObject APIWorkPackagesService::advanceBody(const std::optional<QString> &phase,
                                                const std::optional<WPStatus> &status)
{
    QJsonObject body;
    insertWhenNotEmpty(body, "phase", phase);
    if (status && *status != WPStatus::Unknown)
        body.insert(QStringLiteral("status"), wpStatusRawValue(*status));
    return body;
}

// All four keys are always present, so a caller changing one member must fill in the others with
// their current values, as the rooms model does by reading the detail first.
QJsonObject APIWorkPackagesService::updateBody(const WorkPackageBrief &brief)
{
    return {{QStringLiteral("name"), textOrNull(brief.name)},
            {QStringLiteral("subtitle"), textOrNull(brief.subtitle)},
            {QStringLiteral("summary"), textOrNull(brief.summary)},
            {QStringLiteral("band"), textOrNull(brief.band)}};
}

QJsonObject APIWorkPackagesService::linkCodeBody(const std::optional<QString> &prURL,
                                                 const std::optional<QString> &branch,
                                                 const std::optional<QString> &commitSHA)
{
    QJsonObject body;
    insertWhenNotEmpty(body, "pr_url", prURL);
    insertWhenNotEmpty(body, "branch", branch);
    insertWhenNotEmpty(body, "commit_sha", commitSHA);
    return body;
}

QString APIWorkPackagesService::path(const QString &tail) const
{
    return TallowinKit::workspacePath(m_workspaceId) + tail;
}

// The id is encoded as one path segment, while the tail is appended as it stands and so brings its
// own leading slash. Without a tail this is the room itself, which detail, update and deleteRoom
// tell apart by the HTTP method.
QString APIWorkPackagesService::roomPath(const QString &roomId, const QString &tail) const
{
    return path(QStringLiteral("/work-packages/") + TallowinKit::pathSegment(roomId) + tail);
}

// The one way out for the calls in this file; Data picks how the reply is decoded. The path and
// body are taken by value, so they live in the coroutine's frame while the request is awaited.
// Without a body the request's own is left untouched.
template<typename Data>
QCoro::Task<APIResult<Data>> APIWorkPackagesService::send(HTTPMethod method, QString path,
                                                          std::optional<QJsonObject> body)
{
    APIRequest request;
    request.method = method;
    request.path = std::move(path);
    if (body)
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    if constexpr (std::is_same_v<Data, WorkPackageDetailDTO>) {
        // A large room's detail is read link by link; it fails as the typed request does.
        APIResult<QByteArray> reply = co_await m_api.send(std::move(request));
        if (!reply)
            co_return reply.error();
        // None means that the bytes did not decode; it becomes a decoding error, so callers have a
        // single error path.
        std::optional<WorkPackageDetailDTO> detail = decodeWorkPackageDetailReply(reply.value());
        if (!detail)
            co_return APIError::decoding();
        co_return std::move(*detail);
    } else {
        co_return co_await m_api.requestData<Data>(std::move(request));
    }
}

// Archives or restores several objects in one request, the flag choosing the endpoint. The counts
// in the reply are dropped.
QCoro::Task<APIResult<void>> APIWorkPackagesService::setArchived(QStringList ids, bool archived)
{
    QString target
        = path(archived ? QStringLiteral("/objects/archive") : QStringLiteral("/objects/restore"));
    QJsonObject body {{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}};
    const APIResult<ArchiveBulkResultDTO> result
        = co_await send<ArchiveBulkResultDTO>(HTTPMethod::Post, std::move(target), body);
    if (!result)
        co_return result.error();
    co_return {};
}

QCoro::Task<APIResult<WorkPackageDetailDTO>> APIWorkPackagesService::detail(QString roomId)
{
    QString target = roomPath(roomId);
    co_return co_await send<WorkPackageDetailDTO>(HTTPMethod::Get, std::move(target), std::nullopt);
}

QCoro::Task<APIResult<TallowinKit::MemoryObjectDTO>>
APIWorkPackagesService::create(WorkPackageCreation room)
{
    QString target = path(QStringLiteral("/work-packages"));
    QJsonObject body = createBody(room);
    co_return co_await send<TallowinKit::MemoryObjectDTO>(HTTPMethod::Post, std::move(target),
                                                          std::move(body));
}

QCoro::Task<APIResult<WorkPackageDetailDTO>>
APIWorkPackagesService::advance(QString roomId, std::optional<QString> phase,
                                std::optional<WPStatus> status)
{
    QString target = roomPath(roomId, QStringLiteral("/advance"));
    QJsonObject body = advanceBody(phase, status);
    co_return co_await send<WorkPackageDetailDTO>(HTTPMethod::Post, std::move(target),
                                                  std::move(body));
}

QCoro::Task<APIResult<WorkPackageDetailDTO>> APIWorkPackagesService::update(QString roomId,
                                                                            WorkPackageBrief brief)
{
    QString target = roomPath(roomId);
    QJsonObject body = updateBody(brief);
    co_return co_await send<WorkPackageDetailDTO>(HTTPMethod::Patch, std::move(target),
                                                  std::move(body));
}

// Creates the card first, because attaching it needs the id that the server gives it, then hangs
// it on the room with a "contains" edge. A failed creation ends the call before the edge is tried.
// The result is that of the attach, so success means that both requests went through.
QCoro::Task<APIResult<void>> APIWorkPackagesService::addTask(QString roomId, QString title,
                                                             QString summary,
                                                             std::optional<QString> dueDate)
{
    QJsonObject body {{QStringLiteral("title"), title}, {QStringLiteral("summary"), summary}};
    insertWhenNotEmpty(body, "due_date", dueDate);
    QString target = path(QStringLiteral("/tasks"));
    const APIResult<TallowinKit::MemoryObjectDTO> task
        = co_await send<TallowinKit::MemoryObjectDTO>(HTTPMethod::Post, std::move(target), body);
    if (!task)
        co_return task.error();
    QString edgeType = QStringLiteral("contains");
    QString taskId = task.value().id;
    co_return co_await attach(std::move(roomId), std::move(edgeType), std::move(taskId));
}

// Marks the object as deleted with a patch, unlike deleteRoom, which sends a real DELETE.
QCoro::Task<APIResult<void>> APIWorkPackagesService::deleteObject(QString objectId)
{
    QString target = path(QStringLiteral("/objects/") + TallowinKit::pathSegment(objectId));
    QJsonObject body {{QStringLiteral("deleted"), true}};
    const APIResult<TallowinKit::JSONValue> reply
        = co_await send<TallowinKit::JSONValue>(HTTPMethod::Patch, std::move(target), body);
    if (!reply)
        co_return reply.error();
    co_return {};
}

QCoro::Task<APIResult<void>> APIWorkPackagesService::attach(QString roomId, QString edgeType,
                                                            QString targetObjectId,
                                                            QJsonObject metadata)
{
    QJsonObject body {{QStringLiteral("edge_type"), edgeType},
                      {QStringLiteral("target_object_id"), targetObjectId}};
    // Empty metadata is left out of the body, as for the plain edge that addTask makes.
    if (!metadata.isEmpty())
        body.insert(QStringLiteral("metadata"), metadata);
    QString target = roomPath(roomId, QStringLiteral("/attach"));
    const APIResult<TallowinKit::JSONValue> reply
        = co_await send<TallowinKit::JSONValue>(HTTPMethod::Post, std::move(target), body);
    if (!reply)
        co_return reply.error();
    co_return {};
}

// Texts that are absent or empty are left out, so a branch alone sends just "branch". The code
// reference in the reply is read but not passed on.
QCoro::Task<APIResult<void>> APIWorkPackagesService::linkCode(QString roomId,
                                                              std::optional<QString> prURL,
                                                              std::optional<QString> branch,
                                                              std::optional<QString> commitSHA)
{
    QString target = roomPath(roomId, QStringLiteral("/link-code"));
    QJsonObject body = linkCodeBody(prURL, branch, commitSHA);
    const APIResult<LinkCodeResultDTO> reply
        = co_await send<LinkCodeResultDTO>(HTTPMethod::Post, std::move(target), std::move(body));
    if (!reply)
        co_return reply.error();
    co_return {};
}

QCoro::Task<APIResult<WorkPackageDeleteResultDTO>>
APIWorkPackagesService::deleteRoom(QString roomId)
{
    QString target = roomPath(roomId);
    co_return co_await send<WorkPackageDeleteResultDTO>(HTTPMethod::Delete, std::move(target),
                                                        std::nullopt);
}

// Rooms and boards share the endpoint, and the id may be either's; only "kind" tells the server
// which one is meant, so the scope must fit the id.
QCoro::Task<APIResult<WorkPackageClearResultDTO>>
APIWorkPackagesService::clear(QString roomId, WorkPackageClearScope scope)
{
    QString target = roomPath(roomId, QStringLiteral("/clear"));
    QJsonObject body {
        {QStringLiteral("kind"),
         scope == WorkPackageClearScope::Room ? QStringLiteral("room") : QStringLiteral("board")}};
    co_return co_await send<WorkPackageClearResultDTO>(HTTPMethod::Post, std::move(target),
                                                       std::move(body));
}
