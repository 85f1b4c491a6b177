#pragma once

#include "discussion/permission_request.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class AgentSessionScope;
class AppPreferences;
class BugReportRecording;
class DiscussionServicing;

// The selected workspace's pending tool-permission requests of the agents. It polls them every
// 20 s (the first poll at once, each next one 20 s after the last ended), reads the approval
// mode at every poll, approves in auto mode the requests of agents this application launched
// into the workspace, and raises a claim for each request that newly waits for the person. A
// list or an auto pass that outlives a workspace switch or an unbind is dropped. The
// composition root owns the one centre. Main thread.
class PermissionApprovalCenter final : public QObject
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds pollInterval {20000};

    struct Services
    {
        DiscussionServicing &service;
        const AppPreferences &preferences;
        BugReportRecording &claims;
        // Which workspace each agent's session was launched into here.
        const AgentSessionScope &sessions;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
    };

    explicit PermissionApprovalCenter(Services services, QObject *parent = nullptr);
    ~PermissionApprovalCenter() override;

    // The requests that wait for the person, in the server's order.
    const QList<PermissionRequest> &pending() const { return m_pending; }
    std::optional<QString> workspaceId() const { return m_workspaceId; }
    // Switches to the workspace and polls it from now on; the same workspace changes nothing.
    void setWorkspace(const QString &workspaceId);
    // Signed out or nothing selected: the loop stops and the pending list empties (published
    // once), so nothing of the account left is polled or shown.
    void unbind();
    // One poll turn (a poll now, on permission events); nothing without a workspace.
    QCoro::Task<> tick();
    // Records the decision ("approve", "allow_always" or "deny"; a reason only when not empty);
    // true when the server recorded it, and then the request leaves `pending` at once.
    QCoro::Task<bool> decide(PermissionRequest request, QString decision,
                             std::optional<QString> reason);
    // The pending request with the smallest `created_at` text; the first of equals.
    std::optional<PermissionRequest> oldestPending() const;

    // Deletes the remembered-approvals files "approvals.json" of every folder under
    // `workspacesFolder` (the data folder's "workspaces" by default), ignoring every failure.
    static void removeLegacyFiles(const QString &workspacesFolder = QString());

Q_SIGNALS:
    void pendingChanged();

private:
    void start();
    QCoro::Task<> pollLoop(TallowinKit::CancellationToken cancel);
    void setPending(QList<PermissionRequest> requests);
    bool isCurrent(const QString &workspaceId) const { return m_workspaceId == workspaceId; }

    Services m_services;
    QList<PermissionRequest> m_pending;
    std::optional<QString> m_workspaceId;
    TallowinKit::CancellationToken m_loop;
};
