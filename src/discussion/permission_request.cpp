/*
 * Decodes a permission request record from JSON, reading all keys through one ObjectReader before
 * finish decides whether there is a record.
 */
#include "permission_request.h"

#include "foundation/json_decoding.h"

std::optional<PermissionRequest> PermissionRequest::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    PermissionRequest request;
    request.id = json.required<QString>(QLatin1String("id"));
    request.workspaceId = json.required<QString>(QLatin1String("workspace_id"));
    request.agentId = json.required<QString>(QLatin1String("agent_id"));
    request.action = json.required<QString>(QLatin1String("action"));
    request.detail = json.required<QString>(QLatin1String("detail"));
    request.options = json.required<QList<QString>>(QLatin1String("options"));
    request.risk = json.required<QString>(QLatin1String("risk"));
    request.status = json.required<QString>(QLatin1String("status"));
    request.effectiveStatus = json.required<QString>(QLatin1String("effective_status"));
    // The four keys about the decision are optional, so a request nobody has answered still
    // decodes.
    request.decision = json.optional<QString>(QLatin1String("decision"));
    request.reason = json.optional<QString>(QLatin1String("reason"));
    request.decidedBy = json.optional<QString>(QLatin1String("decided_by"));
    request.decidedAt = json.optional<QString>(QLatin1String("decided_at"));
    // Required, whereas the same key in a "permission.requested" event may be missing. It stays
    // text here, so a caller that compares times must parse it first.
    request.expiresAt = json.required<QString>(QLatin1String("expires_at"));
    request.createdAt = json.required<QString>(QLatin1String("created_at"));
    return json.finish(std::move(request));
}
