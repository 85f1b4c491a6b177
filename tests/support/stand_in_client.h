#pragma once

#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "tallowin_kit/url_encoding.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

// A file uploaded through the stand-in's artifact route as an agent would store it (an "artifact"
// object with its bytes); its object id, empty when the upload failed.
inline QString uploadArtifact(APIClient &api, const QString &workspaceId, const QString &filename,
                              const QString &mime, const QByteArray &bytes)
{
    APIRequest request;
    request.method = HTTPMethod::Post;
    request.path = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/artifacts?filename=")
        + TallowinKit::percentEncoded(filename);
    request.body = bytes;
    request.contentType = mime;
    const std::optional<APIResult<QByteArray>> sent = runTask(api.send(request));
    if (!sent || !*sent)
        return {};
    return QJsonDocument::fromJson(sent->value())
        .object()
        .value(QStringLiteral("data"))
        .toObject()
        .value(QStringLiteral("object_id"))
        .toString();
}

// The local stand-in on 127.0.0.1 with one workspace of the development user, and the
// application's API client signed in to it, on one manual clock. Header-only: the test programs
// that use it link the stand-in and the API area.
struct StandInClient
{
    // Starts the server; a test asserts `cloud` before using the rest.
    explicit StandInClient(const QString &workspaceName = QStringLiteral("Talk"))
    {
        cloud = LocalCloud::LocalCloudServer::start(&clock);
        if (!cloud)
            return;
        ws = cloud->state()
                 .createWorkspace(workspaceName, workspaceName.toLower(),
                                  LocalCloud::LocalCloudServer::developmentUser.id)
                 .id;
        client = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
    }

    // A file uploaded as an agent would store it; its object id, empty when the upload failed.
    QString uploadArtifact(const QString &filename, const QString &mime, const QByteArray &bytes);
    // A memory object stored as an agent's tools would write it; its id.
    QString seedObject(const QString &type, const QString &title,
                       const QJsonValue &content = QJsonObject {},
                       const std::optional<QJsonObject> &metadata = std::nullopt)
    {
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, type, title, content, metadata)
            .value(QStringLiteral("id"))
            .toString();
    }

    ManualClock clock;
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString ws;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloud::LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> client;
};

inline QString StandInClient::uploadArtifact(const QString &filename, const QString &mime,
                                             const QByteArray &bytes)
{
    return TestSupport::uploadArtifact(*client, ws, filename, mime, bytes);
}

} // namespace TestSupport
