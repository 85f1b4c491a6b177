/*
 * Polls the bound workspace for pending permission requests and, by the stored approval mode,
 * ignores them, approves them or publishes them for the user. `setWorkspace` starts a loop that
 * runs `tick` and sleeps in turn until its token is cancelled. The object may be destroyed or
 * bound to another workspace during any await, so the code checks a guarded pointer, and `tick`
 * also compares the workspace, before using a reply.
 */
#include "permission_approval_center.h"

#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/session_environment.h"
#include "discussion/discussion_service.h"
#include "foundation/app_paths.h"
#include "foundation/settings/app_preferences.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QUuid>

PermissionApprovalCenter::PermissionApprovalCenter(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{ }

// The loop's coroutine can still be suspended at this point. It holds its own token, so it sees
// the cancel when it wakes and ends without touching this object.
PermissionApprovalCenter::~PermissionApprovalCenter()
{
    if (m_loop)
        m_loop->cancel();
}

void PermissionApprovalCenter::setWorkspace(const QString &workspaceId)
{
    if (m_workspaceId == workspaceId)
        return;
    m_workspaceId = workspaceId;
    // Emptied at once, not at the first listing, so that no request of the earlier workspace is
    // shown or decided under the new one.
    m_pending.clear();
    Q_EMIT pendingChanged();
    start();
}

void PermissionApprovalCenter::unbind()
{
    if (!m_workspaceId)
        return;
    m_workspaceId.reset();
    if (m_loop)
        m_loop->cancel();
    m_loop.reset();
    setPending({});
}

void PermissionApprovalCenter::start()
{
    // Cancelling the earlier loop first leaves at most one live loop, even when the old one is
    // still asleep.
    if (m_loop)
        m_loop->cancel();
    if (!m_workspaceId)
        return;
    m_loop = TallowinKit::Cancellation::create();
    // The task is not kept: a QCoro task starts at once and runs on by itself, and the token is
    // the only handle for stopping it.
    pollLoop(m_loop);
}

QCoro::Task<> PermissionApprovalCenter::pollLoop(TallowinKit::CancellationToken cancel)
{
    QPointer<PermissionApprovalCenter> self(this);
    TallowinKit::Sleeper &sleeper = m_services.sleeper;
    while (!cancel->isCancelled()) {
        if (!self)
            co_return;
        co_await self->tick();
        if (cancel->isCancelled() || !self)
            co_return;
        co_await sleeper.sleep(pollInterval, cancel);
    }
}

QCoro::Task<> PermissionApprovalCenter::tick()
{
    if (!m_workspaceId)
        co_return;
    // Every step below checks that this is still the workspace the tick began with.
    const QString workspace = *m_workspaceId;
    // Read at each tick, so a changed setting takes effect at the next poll without a restart.
    const AgentApprovalMode mode = m_services.preferences.storedApprovalMode();
    if (mode == AgentApprovalMode::Off) {
        if (!m_pending.isEmpty())
            setPending({});
        co_return;
    }
    QPointer<PermissionApprovalCenter> self(this);
    DiscussionServicing &service = m_services.service;
    const APIResult<QList<PermissionRequest>> listed
        = co_await service.listPermissionRequests(workspace, QStringLiteral("pending"));
    // A failed listing leaves the pending list as it was; the next poll tries again.
    if (!self || !listed || !self->isCurrent(workspace))
        co_return;
    const QList<PermissionRequest> requests = *listed;

    if (mode == AgentApprovalMode::Auto) {
        // Automatic mode shows nothing to the user, so requests left from another mode are cleared
        // first.
        if (!m_pending.isEmpty())
            setPending({});
        for (const PermissionRequest &request : requests) {
            if (!self || !self->isCurrent(workspace))
                co_return;
            // Only agents this application launched into the workspace: another member's
            // agents run under the modes that member chose.
            if (self->m_services.sessions.workspace(request.agentId) != workspace)
                continue;
            co_await self->decide(request, QStringLiteral("approve"),
                                  QStringLiteral("Auto-approved"));
        }
        co_return;
    }

    QStringList fetchedIds;
    for (const PermissionRequest &request : requests)
        fetchedIds.append(request.id);
    QStringList pendingIds;
    for (const PermissionRequest &request : std::as_const(m_pending))
        pendingIds.append(request.id);
    // The order counts too: held "a, b" and fetched "b, a" are published again, but neither is
    // claimed, as both ids are known. Equal lists end here, so an unchanged poll emits no signal.
    if (fetchedIds == pendingIds)
        co_return;
    const QSet<QString> known(pendingIds.cbegin(), pendingIds.cend());
    for (const PermissionRequest &request : requests) {
        // Held "a" and fetched "a, b" records one claim, for "b".
        if (known.contains(request.id))
            continue;
        m_services.claims.recordClaim(
            BugClaim {QUuid::createUuid(), m_services.clock.now(), BugClaimKind::AttentionRaised,
                      request.agentId, QStringLiteral("was flagged as needing you"),
                      QStringLiteral("permission: ") + request.action, request.id});
    }
    // Published on a later turn of the event loop, and only for the same workspace.
    QMetaObject::invokeMethod(
        this,
        [self, workspace, requests] {
            if (self && self->isCurrent(workspace))
                self->setPending(requests);
        },
        Qt::QueuedConnection);
}

// The parameters are values because the coroutine outlives the call that started it. True means
// the decision was recorded; on any other outcome the request stays in the pending list.
QCoro::Task<bool> PermissionApprovalCenter::decide(PermissionRequest request, QString decision,
                                                   std::optional<QString> reason)
{
    if (!m_workspaceId)
        co_return false;
    if (reason && reason->isEmpty())
        reason.reset();
    QPointer<PermissionApprovalCenter> self(this);
    const PermissionDecisionResult result = co_await m_services.service.decidePermission(
        *m_workspaceId, request.id, decision, reason);
    if (result.outcome != PermissionDecisionOutcome::Recorded)
        co_return false;
    if (self) {
        QList<PermissionRequest> rest;
        for (const PermissionRequest &held : std::as_const(self->m_pending)) {
            if (held.id != request.id)
                rest.append(held);
        }
        // A request that was not held, as in automatic mode, changes nothing and emits no signal.
        if (rest.size() != self->m_pending.size())
            self->setPending(rest);
    }
    co_return true;
}

// Scans the whole list, as it is kept in the order the service gave. Of two requests with the same
// time the first in the list wins; an empty list gives none.
std::optional<PermissionRequest> PermissionApprovalCenter::oldestPending() const
{
    std::optional<PermissionRequest> oldest;
    for (const PermissionRequest &request : m_pending) {
        if (!oldest || request.createdAt < oldest->createdAt)
            oldest = request;
    }
    return oldest;
}

void PermissionApprovalCenter::setPending(QList<PermissionRequest> requests)
{
    m_pending = std::move(requests);
    Q_EMIT pendingChanged();
}

void PermissionApprovalCenter::removeLegacyFiles(const QString &workspacesFolder)
{
    const QDir folder(workspacesFolder.isEmpty()
                          ? AppPaths::applicationSupportPath() + QStringLiteral("/workspaces")
                          : workspacesFolder);
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Only "approvals.json" is removed and the workspace folders stay. An entry without that file
    // makes the remove fail, which is ignored, so this can be run again at no cost.
    for (const QString &entry : entries)
        QFile::remove(folder.filePath(entry + QStringLiteral("/approvals.json")));
}
