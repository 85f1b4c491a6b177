/*
 * Lets a test double script just the calls its test exercises, with the rest answering at once.
 * Each body is a coroutine without a suspension point of its own, and QCoro starts tasks eagerly,
 * so the error is already stored when the caller awaits it. An unscripted call thus ends as a
 * failure, not as a hang or an empty success.
 */
#pragma once

#include "discussion/discussion_service.h"

// A discussion service whose every call fails with `offline`; a test double overrides the
// calls it scripts.
class DiscussionServiceDouble : public DiscussionServicing
{
public:
    QCoro::Task<APIResult<QList<DiscussionAgent>>> listAgents(QString) override
    {
        // The error converts to a failed APIResult, so a caller can tell this from a workspace
        // with no agents.
        co_return APIError::offline();
    }
    QCoro::Task<APIResult<WorkspaceDTO>> fetchWorkspace(QString) override
    {
        co_return APIError::offline();
    }
    QCoro::Task<APIResult<WorkspaceDTO>> setWorkspaceCoordinator(QString,
                                                                 std::optional<QString>) override
    {
        co_return APIError::offline();
    }
    QCoro::Task<APIResult<QByteArray>> artifactContent(QString, QString) override
    {
        co_return APIError::offline();
    }
    QCoro::Task<APIResult<QList<PermissionRequest>>>
    listPermissionRequests(QString, std::optional<QString>) override
    {
        co_return APIError::offline();
    }
    QCoro::Task<PermissionDecisionResult> decidePermission(QString, QString, QString,
                                                           std::optional<QString>) override
    {
        // This result is no APIResult, so the outcome must say Failed beside the error; the
        // optional between them stays empty.
        co_return PermissionDecisionResult {PermissionDecisionOutcome::Failed, std::nullopt,
                                            APIError::offline()};
    }
    QCoro::Task<APIResult<TallowinKit::EventListResult>> fetchEvents(QString, DiscussionMode,
                                                                     EventPagePosition) override
    {
        co_return APIError::offline();
    }
    QCoro::Task<APIResult<TallowinKit::EventListResult>> fetchReplies(QString, QString, qint64,
                                                                      int) override
    {
        co_return APIError::offline();
    }
    QCoro::Task<APIResult<TallowinKit::CoordinationEvent>> postEvent(QString, QJsonObject,
                                                                     QString) override
    {
        co_return APIError::offline();
    }
    // Arguments come by value and live in the coroutine's frame, so an override may still read
    // them after suspending.
    QCoro::Task<APIResult<ArtifactRef>> uploadAttachment(QString, QByteArray, QString,
                                                         QString) override
    {
        co_return APIError::offline();
    }
};
