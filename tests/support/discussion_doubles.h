#pragma once

#include "discussion/conversation_context.h"
#include "discussion/discussion_service.h"

#include <QHash>
#include <QUuid>

#include <functional>

// A discussion service whose every call fails with `offline`; a test double overrides the
// calls it scripts.
class DiscussionServiceDouble : public DiscussionServicing
{
public:
    QCoro::Task<APIResult<QList<DiscussionAgent>>> listAgents(QString) override
    {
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
    QCoro::Task<APIResult<TallowinKit::CoordinationEvent>> postEvent(QString, QJsonObject) override
    {
        co_return APIError::offline();
    }
    QCoro::Task<APIResult<ArtifactRef>> uploadAttachment(QString, QByteArray, QString,
                                                         QString) override
    {
        co_return APIError::offline();
    }
};

// A roster that reads the list and the workspace coordinator a test sets.
struct RosterListDouble final : RosterReading
{
    QList<DiscussionAgent> roster;
    WorkspaceCoordinator workspaceCoordinator;
    const QList<DiscussionAgent> &agents() const override { return roster; }
    const WorkspaceCoordinator &coordinator() const override { return workspaceCoordinator; }
};

// A wake fan-out a test fires itself; it keeps its subscribers.
struct WakeDouble final : WakeSubscribing
{
    QHash<QUuid, std::function<void()>> callbacks;
    QUuid subscribe(std::function<void()> callback) override
    {
        const QUuid token = QUuid::createUuid();
        callbacks.insert(token, std::move(callback));
        return token;
    }
    void unsubscribe(const QUuid &token) override { callbacks.remove(token); }
    void wakeAll()
    {
        const auto all = callbacks;
        for (const auto &callback : all)
            callback();
    }
};

// An agent of a roster: its id, its display name and, when given, its status.
inline DiscussionAgent rosterAgent(const QString &id, const QString &name,
                                   const QString &status = {})
{
    DiscussionAgent agent {.agentId = id, .displayName = name};
    if (!status.isEmpty())
        agent.effectiveStatus = status;
    return agent;
}
