#pragma once

#include "permission_request.h"

#include "api/api_client.h"

#include <optional>

// How the server took a permission decision. "expired" and "already_decided" settle the request
// as well, but nothing was recorded for this decision, so no caller may report it as taken.
enum class PermissionDecisionOutcome { Recorded, Expired, AlreadyDecided, Failed };

struct PermissionDecisionResult
{
    PermissionDecisionOutcome outcome = PermissionDecisionOutcome::Failed;
    // The decided request, when a recorded decision's reply decoded.
    std::optional<PermissionRequest> request;
    // Why it was not recorded (every outcome but Recorded).
    std::optional<APIError> error;

    // The request needs no further decision.
    bool isSettled() const { return outcome != PermissionDecisionOutcome::Failed; }
};

// The one request of the decide endpoint: POST ".../permission-requests/<id>/decide" with
// {"decision", "reason" (only when given and not empty)}. Any 2xx is a recorded decision (the
// server has it, whether or not its reply decodes); a server error coded "expired" or
// "already_decided" is told apart from other failures. An id that cannot be a path segment
// fails with `decoding` before any request.
QCoro::Task<PermissionDecisionResult> sendPermissionDecision(APIClient &api, QString workspaceId,
                                                             QString requestId, QString decision,
                                                             std::optional<QString> reason);
