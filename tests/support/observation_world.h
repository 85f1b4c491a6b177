#pragma once

#include "discussion_service_double.h"
#include "test_environment.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/session_environment.h"
#include "api/credentials/credential_broker.h"
#include "api/credentials/keyring.h"
#include "coordination/delivery/lease_renewal.h"
#include "coordination/ports/dispatch_recorders.h"
#include "coordination/supervision/coordinator_observation.h"
#include "discussion/approvals/permission_approval_center.h"
#include "foundation/hook.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "tallowin_kit/clock.h"

#include <QUuid>

namespace TestSupport {

// What a workspace's coordinator observation reads, writes to and records in beyond the
// workspace, real and empty over the test's one clock and sleeper: horizons, a bug-report buffer
// and debug mirror that keep nothing, an approvals centre bound to no workspace (its poll-now
// does nothing), activity and working turns, a lease keeper that is not running (a re-claim
// fails), and a credential broker over a keyring schema of its own that holds nothing. `shared()`
// hands them out, the test's own in place of those it names. Outlives the observation.
struct ObservationWorld
{
    // What a test gives of its own instead of the world's, and the recycler's hooks it listens
    // to (none by default).
    struct Own
    {
        AgentHorizonRegistry *horizons = nullptr;
        DebugMirrorDispatch *mirror = nullptr;
        AgentActivityRegistry *activity = nullptr;
        AgentWorkingRegistry *working = nullptr;
        LeaseRenewal *leases = nullptr;
        const CredentialBroker *credentials = nullptr;
        Hook<void(const QString &)> repeatLoop;
        Hook<void(const QString &)> streakBroken;
        Hook<void(const QString &)> posted;
    };

    ObservationWorld(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper)
        : approvals(PermissionApprovalCenter::Services {discussions, preferences, claims, sessions,
                                                        clock, sleeper})
        , working(claims, clock)
        , leases(clock, sleeper, lines)
    { }

    CoordinatorObservationShared shared() { return shared(Own {}); }
    CoordinatorObservationShared shared(const Own &own)
    {
        return {.horizons = own.horizons ? *own.horizons : horizons,
                .bugReports = bugReports,
                .mirror = own.mirror ? *own.mirror : mirror,
                .approvals = approvals,
                .activity = own.activity ? *own.activity : activity,
                .working = own.working ? *own.working : working,
                .leases = own.leases ? *own.leases : leases,
                .credentials = own.credentials ? *own.credentials : credentials,
                .repeatLoop = own.repeatLoop,
                .streakBroken = own.streakBroken,
                .posted = own.posted};
    }

    DiscussionServiceDouble discussions;
    UserDefaults defaults {TestSupport::testHome() + "/observation-world-"
                           + QUuid::createUuid().toString(QUuid::Id128) + ".conf"};
    AppPreferences preferences {defaults};
    BugReportRecording claims;
    AgentSessionScope sessions;
    PermissionApprovalCenter approvals;
    AgentHorizonRegistry horizons;
    BugReportLifecycles bugReports;
    DebugMirrorDispatch mirror;
    AgentActivityRegistry activity;
    AgentWorkingRegistry working;
    DispatchTelemetrySink lines;
    LeaseRenewal leases;
    Keyring keyring {QStringLiteral("com.tallowin.Test.")
                     + QUuid::createUuid().toString(QUuid::Id128)};
    CredentialBroker credentials {KeychainStore::forAccessGroup({}), keyring};
};

} // namespace TestSupport
