/*
 * Turns each hosted-project operation into one HTTP request below a common root path and awaits
 * the API client's decoded answer. call() fills in the request, projectPath() and
 * escapedFilePath() build its URL, and compact() or deploymentBody() its JSON. Single-field
 * changes share patch(), and the body-less state changes share postAction(). Errors travel back
 * inside the APIResult, so callers test that before reading a value. The one member used is a
 * reference to the API client, which therefore has to outlive every running call.
 */
#include "hosted_projects_service.h"

#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// list() and create() use this path as it stands; the others append to it, so it carries no
// trailing slash.
const QString root = QStringLiteral("/api/hosted-projects");

// A body left out stays nullopt, which differs from an empty one: uploading a zero-byte file still
// hands over a present, empty body.
APIRequest call(HTTPMethod method, QString path, TallowinKit::CancellationToken cancellation,
                std::optional<QByteArray> body = std::nullopt)
{
    APIRequest request;
    request.method = method;
    request.path = std::move(path);
    request.body = std::move(body);
    request.cancellation = std::move(cancellation);
    return request;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A JSON value of any kind as its text; objects and arrays pretty-printed with sorted keys.
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    // QJsonDocument holds only an object or array at its top level, so a bare value is wrapped in
    // a one-element array and the brackets are cut off again. The string hi becomes ["hi"], 6
    // bytes, and mid(1, 4) leaves "hi" with its quotes; null comes out as null.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

QString HostedProjectsService::projectPath(const QString &id)
{
    return root + u'/' + TallowinKit::pathSegment(id);
}

// Escaping piece by piece keeps "/" as the separator between folders. "css//site.css" splits into
// "css" and "site.css" and comes back as "css/site.css"; an empty path gives an empty string.
QString HostedProjectsService::escapedFilePath(const QString &path)
{
    QStringList pieces;
    for (const QString &piece : path.split(u'/', Qt::SkipEmptyParts))
        pieces.append(TallowinKit::pathSegment(piece));
    return pieces.join(u'/');
}

// Joins the bytes each entry produces for itself, in list order, without parsing them again, so
// each toJsonBytes() has to be one complete JSON value. An empty manifest gives {"manifest":[]},
// and with page set {"manifest":[],"page":true}.
QByteArray HostedProjectsService::deploymentBody(const QList<HostedManifestEntry> &manifest,
                                                 bool page)
{
    QByteArray body = QByteArrayLiteral("{\"manifest\":[");
    for (qsizetype i = 0; i < manifest.size(); ++i) {
        // The comma goes before every entry but the first, which leaves no trailing comma for JSON
        // to reject.
        if (i > 0)
            body += ',';
        body += manifest.at(i).toJsonBytes();
    }
    body += ']';
    if (page)
        body += QByteArrayLiteral(",\"page\":true");
    body += '}';
    return body;
}

// Like the other coroutines here, it takes its arguments by value: they then live in the coroutine
// frame and stay valid while the request is awaited, even if the caller's own copies are gone.
auto HostedProjectsService::policy(Token cancellation) -> Reply<HostingPolicyDTO>
{
    APIRequest request
        = call(HTTPMethod::Get, root + QStringLiteral("/policy"), std::move(cancellation));
    co_return co_await m_api.requestData<HostingPolicyDTO>(std::move(request));
}

auto HostedProjectsService::list(Token cancellation) -> Reply<QList<HostedProjectDTO>>
{
    APIRequest request = call(HTTPMethod::Get, root, std::move(cancellation));
    APIResult<HostedProjectList> listed
        = co_await m_api.requestData<HostedProjectList>(std::move(request));
    // The error is passed on before value() is touched, since a failed result holds no list to
    // unwrap.
    if (!listed)
        co_return listed.error();
    // The wire record wraps the list in an object; callers get just the list, moved out of the
    // local result.
    co_return std::move(listed.value().projects);
}

auto HostedProjectsService::project(QString id, Token cancellation) -> Reply<HostedProjectDTO>
{
    APIRequest request = call(HTTPMethod::Get, projectPath(id), std::move(cancellation));
    co_return co_await m_api.requestData<HostedProjectDTO>(std::move(request));
}

auto HostedProjectsService::create(QString name, HostedVisibility visibility,
                                   std::optional<QString> originWorkspaceId, Token cancellation)
    -> Reply<HostedProjectDTO>
{
    QJsonObject body {{QStringLiteral("name"), name},
                      {QStringLiteral("visibility"), hostedVisibilityText(visibility)}};
    if (originWorkspaceId)
        body.insert(QStringLiteral("origin_workspace_id"), *originWorkspaceId);
    APIRequest request = call(HTTPMethod::Post, root, std::move(cancellation), compact(body));
    co_return co_await m_api.requestData<HostedProjectDTO>(std::move(request));
}

// Not a coroutine itself: it returns patch()'s task directly, having moved the id and token into
// that coroutine's own parameters. rename() and setVisitorWrites() work the same way.
auto HostedProjectsService::setVisibility(QString id, HostedVisibility visibility,
                                          Token cancellation) -> Reply<HostedProjectDTO>
{
    return patch(std::move(id), {{QStringLiteral("visibility"), hostedVisibilityText(visibility)}},
                 std::move(cancellation));
}

auto HostedProjectsService::rename(QString id, QString name, Token cancellation)
    -> Reply<HostedProjectDTO>
{
    return patch(std::move(id), {{QStringLiteral("name"), name}}, std::move(cancellation));
}

auto HostedProjectsService::setVisitorWrites(QString id, bool allowed, Token cancellation)
    -> Reply<HostedProjectDTO>
{
    return patch(std::move(id), {{QStringLiteral("visitor_writes"), allowed}},
                 std::move(cancellation));
}

// The body is serialised into the request before the first suspension. It holds just the field the
// caller names, so a rename sends no visibility or visitor_writes value along.
auto HostedProjectsService::patch(QString id, QJsonObject body, Token cancellation)
    -> Reply<HostedProjectDTO>
{
    APIRequest request
        = call(HTTPMethod::Patch, projectPath(id), std::move(cancellation), compact(body));
    co_return co_await m_api.requestData<HostedProjectDTO>(std::move(request));
}

// Fetches raw bytes instead of a decoded record, because "data" may be any kind of JSON and is
// handed back as text.
auto HostedProjectsService::exportData(QString id, Token cancellation) -> Reply<QByteArray>
{
    APIResult<QByteArray> raw = co_await m_api.getData(projectPath(id) + QStringLiteral("/export"),
                                                       true, std::move(cancellation));
    if (!raw)
        co_return raw.error();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(raw.value(), &error);
    // Broken JSON, a top-level array and a missing "data" key all end as the same decoding error.
    // The test is for the key, not its value, so {"data":null} succeeds and returns the text null.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().contains(QLatin1String("data")))
        co_return APIError::decoding();
    co_return jsonText(document.object().value(QLatin1String("data")));
}

// The manifest is sent in the order given, and its JSON comes from deploymentBody() rather than
// compact().
auto HostedProjectsService::startDeployment(QString projectId, QList<HostedManifestEntry> manifest,
                                            bool page, Token cancellation)
    -> Reply<HostedStartDeploymentDTO>
{
    APIRequest request
        = call(HTTPMethod::Post, projectPath(projectId) + QStringLiteral("/deployments"),
               std::move(cancellation), deploymentBody(manifest, page));
    co_return co_await m_api.requestData<HostedStartDeploymentDTO>(std::move(request));
}

// Project and deployment ids are each escaped as one segment, while the file path keeps its
// folders: project p1, deployment d1 and "css/site.css" give
// "/api/hosted-projects/p1/deployments/d1/files/css/site.css".
auto HostedProjectsService::uploadFile(QString projectId, QString deploymentId, QString path,
                                       QByteArray bytes, Token cancellation)
    -> Reply<HostedUploadDTO>
{
    APIRequest request = call(HTTPMethod::Post,
                              projectPath(projectId) + QStringLiteral("/deployments/")
                                  + TallowinKit::pathSegment(deploymentId)
                                  + QStringLiteral("/files/") + escapedFilePath(path),
                              std::move(cancellation), std::move(bytes));
    // The body is the file's raw bytes, not JSON. call() has no parameter for the type, so it is
    // set here, before the request is moved away.
    request.contentType = QStringLiteral("application/octet-stream");
    co_return co_await m_api.requestData<HostedUploadDTO>(std::move(request));
}

// Everything the server is told stands in the path: the project, the deployment and the action. No
// body is sent.
auto HostedProjectsService::activate(QString projectId, QString deploymentId, Token cancellation)
    -> Reply<HostedActivateDTO>
{
    APIRequest request
        = call(HTTPMethod::Post,
               projectPath(projectId) + QStringLiteral("/deployments/")
                   + TallowinKit::pathSegment(deploymentId) + QStringLiteral("/activate"),
               std::move(cancellation));
    co_return co_await m_api.requestData<HostedActivateDTO>(std::move(request));
}

// Takes no deployment id, unlike activate(): the request names the project alone, so the caller
// cannot choose the deployment to return to.
auto HostedProjectsService::rollback(QString projectId, Token cancellation)
    -> Reply<HostedRollbackDTO>
{
    APIRequest request
        = call(HTTPMethod::Post, projectPath(projectId) + QStringLiteral("/rollback"),
               std::move(cancellation));
    co_return co_await m_api.requestData<HostedRollbackDTO>(std::move(request));
}

// The action is appended without escaping, so it must already be a plain path segment; the callers
// here pass fixed words. For "unpublish" on project p1 the path is
// "/api/hosted-projects/p1/unpublish".
auto HostedProjectsService::postAction(QString id, QString action, Token cancellation)
    -> Reply<HostedProjectDTO>
{
    APIRequest request
        = call(HTTPMethod::Post, projectPath(id) + u'/' + action, std::move(cancellation));
    co_return co_await m_api.requestData<HostedProjectDTO>(std::move(request));
}

auto HostedProjectsService::unpublish(QString id, Token cancellation) -> Reply<HostedProjectDTO>
{
    return postAction(std::move(id), QStringLiteral("unpublish"), std::move(cancellation));
}

auto HostedProjectsService::republish(QString id, Token cancellation) -> Reply<HostedProjectDTO>
{
    return postAction(std::move(id), QStringLiteral("republish"), std::move(cancellation));
}

auto HostedProjectsService::restore(QString id, Token cancellation) -> Reply<HostedProjectDTO>
{
    return postAction(std::move(id), QStringLiteral("restore"), std::move(cancellation));
}

// The answer is decoded as a project record like that of the other changes, so it can go to
// HostedProjectsStore::upsert(), which removes the project when the record's state is Deleted.
auto HostedProjectsService::deleteProject(QString id, Token cancellation) -> Reply<HostedProjectDTO>
{
    APIRequest request = call(HTTPMethod::Delete, projectPath(id), std::move(cancellation));
    co_return co_await m_api.requestData<HostedProjectDTO>(std::move(request));
}
