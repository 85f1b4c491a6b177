#pragma once

#include "hosted_wire_records.h"

#include "api/api_client.h"
#include "tallowin_kit/cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QJsonObject;

// The hosted-projects resource of the cloud API ("/api/hosted-projects", the signed-in user's
// projects, not scoped by workspace): one request per operation, the decoded record back. Every
// error of the API client reaches the caller unchanged; an id that cannot stand as one path
// segment fails with `decoding` before any request. A cancelled token cuts the request short.
class HostedProjectsServicing
{
public:
    using Token = TallowinKit::CancellationToken;
    template<typename T> using Reply = QCoro::Task<APIResult<T>>;

    virtual ~HostedProjectsServicing() = default;

    virtual Reply<HostingPolicyDTO> policy(Token cancellation = {}) = 0;
    virtual Reply<QList<HostedProjectDTO>> list(Token cancellation = {}) = 0;
    virtual Reply<HostedProjectDTO> project(QString id, Token cancellation = {}) = 0;
    // "origin_workspace_id" is sent only when given (an empty one too).
    virtual Reply<HostedProjectDTO> create(QString name, HostedVisibility visibility,
                                           std::optional<QString> originWorkspaceId,
                                           Token cancellation = {})
        = 0;
    virtual Reply<HostedProjectDTO> setVisibility(QString id, HostedVisibility visibility,
                                                  Token cancellation = {})
        = 0;
    virtual Reply<HostedProjectDTO> rename(QString id, QString name, Token cancellation = {}) = 0;
    virtual Reply<HostedProjectDTO> setVisitorWrites(QString id, bool allowed,
                                                     Token cancellation = {})
        = 0;
    // The export document's "data", pretty-printed with sorted keys (a bare value as its JSON
    // text); an answer that is not an object with "data" fails with `decoding`.
    virtual Reply<QByteArray> exportData(QString id, Token cancellation = {}) = 0;
    // "page" is sent (as true) only when set.
    virtual Reply<HostedStartDeploymentDTO> startDeployment(QString projectId,
                                                            QList<HostedManifestEntry> manifest,
                                                            bool page, Token cancellation = {})
        = 0;
    virtual Reply<HostedUploadDTO> uploadFile(QString projectId, QString deploymentId, QString path,
                                              QByteArray bytes, Token cancellation = {})
        = 0;
    virtual Reply<HostedActivateDTO> activate(QString projectId, QString deploymentId,
                                              Token cancellation = {})
        = 0;
    virtual Reply<HostedRollbackDTO> rollback(QString projectId, Token cancellation = {}) = 0;
    virtual Reply<HostedProjectDTO> unpublish(QString id, Token cancellation = {}) = 0;
    virtual Reply<HostedProjectDTO> republish(QString id, Token cancellation = {}) = 0;
    virtual Reply<HostedProjectDTO> restore(QString id, Token cancellation = {}) = 0;
    // The project's record after the delete.
    virtual Reply<HostedProjectDTO> deleteProject(QString id, Token cancellation = {}) = 0;
};

// The one implementation, over the application's API client. No state of its own.
class HostedProjectsService final : public HostedProjectsServicing
{
public:
    explicit HostedProjectsService(APIClient &api)
        : m_api(api)
    { }

    APIClient &api() const { return m_api; }

    Reply<HostingPolicyDTO> policy(Token cancellation = {}) override;
    Reply<QList<HostedProjectDTO>> list(Token cancellation = {}) override;
    Reply<HostedProjectDTO> project(QString id, Token cancellation = {}) override;
    Reply<HostedProjectDTO> create(QString name, HostedVisibility visibility,
                                   std::optional<QString> originWorkspaceId,
                                   Token cancellation = {}) override;
    Reply<HostedProjectDTO> setVisibility(QString id, HostedVisibility visibility,
                                          Token cancellation = {}) override;
    Reply<HostedProjectDTO> rename(QString id, QString name, Token cancellation = {}) override;
    Reply<HostedProjectDTO> setVisitorWrites(QString id, bool allowed,
                                             Token cancellation = {}) override;
    Reply<QByteArray> exportData(QString id, Token cancellation = {}) override;
    Reply<HostedStartDeploymentDTO> startDeployment(QString projectId,
                                                    QList<HostedManifestEntry> manifest, bool page,
                                                    Token cancellation = {}) override;
    Reply<HostedUploadDTO> uploadFile(QString projectId, QString deploymentId, QString path,
                                      QByteArray bytes, Token cancellation = {}) override;
    Reply<HostedActivateDTO> activate(QString projectId, QString deploymentId,
                                      Token cancellation = {}) override;
    Reply<HostedRollbackDTO> rollback(QString projectId, Token cancellation = {}) override;
    Reply<HostedProjectDTO> unpublish(QString id, Token cancellation = {}) override;
    Reply<HostedProjectDTO> republish(QString id, Token cancellation = {}) override;
    Reply<HostedProjectDTO> restore(QString id, Token cancellation = {}) override;
    Reply<HostedProjectDTO> deleteProject(QString id, Token cancellation = {}) override;

    // "/api/hosted-projects/" and the id as one escaped segment.
    static QString projectPath(const QString &id);
    // A manifest path for a request: split at "/", empty pieces dropped, each piece escaped.
    static QString escapedFilePath(const QString &path);
    // The body of a deployment start: {"manifest": [...], "page": true} ("page" only when set).
    static QByteArray deploymentBody(const QList<HostedManifestEntry> &manifest, bool page);

private:
    Reply<HostedProjectDTO> postAction(QString id, QString action, Token cancellation);
    // A PATCH of the project with one field.
    Reply<HostedProjectDTO> patch(QString id, QJsonObject body, Token cancellation);

    APIClient &m_api;
};
