/*
 * Posts one permission decision and sorts the reply into an outcome. The result starts as Failed,
 * so each early or unmatched path keeps that outcome and only has to supply the error.
 */
#include "permission_decision.h"

#include "resource_paths.h"

#include <QJsonObject>

QCoro::Task<PermissionDecisionResult> sendPermissionDecision(APIClient &api, QString workspaceId,
                                                             QString requestId, QString decision,
                                                             std::optional<QString> reason)
{
    PermissionDecisionResult result;
    if (!idsFitPath({workspaceId, requestId})) {
        result.error = APIError::decoding();
        co_return result;
    }
    QJsonObject body {{QStringLiteral("decision"), decision}};
    if (reason && !reason->isEmpty())
        body.insert(QStringLiteral("reason"), *reason);
    const QString path = workspaceResourcePath(
        workspaceId, {QStringLiteral("permission-requests"), requestId, QStringLiteral("decide")});
    const APIResult<QByteArray> reply
        = co_await api.send(APIRequest::withJson(HTTPMethod::Post, path, body));
    if (reply) {
        result.outcome = PermissionDecisionOutcome::Recorded;
        // The outcome is set before decoding, so an unreadable body leaves `request` empty but the
        // decision still Recorded.
        if (auto envelope = Json::decodeBody<APIEnvelope<PermissionRequest>>(reply.value()))
            result.request = std::move(envelope->data);
        co_return result;
    }
    const APIError &error = reply.error();
    result.error = error;
    // Both the kind and the code must match; an error of another kind stays Failed whatever its
    // code. The error itself is kept for the settled outcomes too.
    if (error.kind() == APIError::Kind::Server && error.code() == QLatin1String("expired"))
        result.outcome = PermissionDecisionOutcome::Expired;
    else if (error.kind() == APIError::Kind::Server
             && error.code() == QLatin1String("already_decided"))
        result.outcome = PermissionDecisionOutcome::AlreadyDecided;
    co_return result;
}
