#pragma once

#include "foundation/hook.h"
#include "tallowin_kit/wire_records.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AgentActivityRegistry;
class AgentHorizonRegistry;
class AgentWorkingRegistry;
class BugReportLifecycles;
class CredentialBroker;
class DebugMirrorDispatch;
class LeaseRenewal;
class PermissionApprovalCenter;

// What supervision sees of the workspace's events: the delivery pipeline hands it every event
// it observes (`observePermission`, then `observe`), marks which agents were prompted in a
// scope since they last posted, and the context recycler tells it about refreshed agents. The
// delivery service builds the workspace's observation (WorkspaceCoordinatorObservation); this
// default does nothing.
class CoordinatorObservation
{
public:
    virtual ~CoordinatorObservation() = default;

    // Permission requests and decisions, and a person's answer to a permission gate.
    virtual void observePermission(const TallowinKit::CoordinationEvent &event) { Q_UNUSED(event) }
    virtual void observe(const TallowinKit::CoordinationEvent &event) { Q_UNUSED(event) }
    // A permission request was decided (its event, or the person from the conversation).
    virtual void settleGate(const QString &permissionRequestId) { Q_UNUSED(permissionRequestId) }
    // The context recycler refreshed the agent: its repeat history starts afresh.
    virtual void forgetRepeatState(const QString &agentId) { Q_UNUSED(agentId) }
    // The context recycler first refused the agent at its hourly limit.
    virtual void noteRecycleCap(const QString &agentId) { Q_UNUSED(agentId) }

    // "<canonical agent id>\u001F<trimmed scope or __general__>".
    QSet<QString> promptedSinceLastPost;
};

// What the observation asks of the delivery service that owns it.
class CoordinatorObservationHost
{
public:
    virtual ~CoordinatorObservationHost() = default;
    // The scope the (canonical) agent was last dispatched in; none when none.
    virtual std::optional<QString> lastDispatchScope(const QString &agentId) const = 0;
};

// The application-wide pieces the workspace's observation reads, writes to and records in, all
// given by the caller (the workspace graph hands out the application's; tests take an
// observation world's).
struct CoordinatorObservationShared
{
    AgentHorizonRegistry &horizons;
    BugReportLifecycles &bugReports;
    DebugMirrorDispatch &mirror;
    // The approval centre's poll-now hook is run on permission events.
    PermissionApprovalCenter &approvals;
    AgentActivityRegistry &activity;
    AgentWorkingRegistry &working;
    // Re-claims a card for an owner still working here.
    LeaseRenewal &leases;
    // Read off the main thread for the live check; never unlocked from here.
    const CredentialBroker &credentials;
    // The context recycler's hooks, each with a canonical agent id: a repeat loop force-arms a
    // refresh, a broken streak clears it, and every post with a text lets it weigh one.
    Required<void(const QString &)> repeatLoop;
    Required<void(const QString &)> streakBroken;
    Required<void(const QString &)> posted;
};

// The canonical forms of the ids, in the set's order (repeats kept).
QStringList canonicalAgentIDs(const QSet<QString> &agentIds);
