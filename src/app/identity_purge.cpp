#include "identity_purge.h"

#include "agent_stops.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/shell_logging.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/conversation_services.h"
#include "foundation/app_paths.h"
#include "foundation/application_info.h"
#include "foundation/settings/identity_bound_state.h"
#include "foundation/user_defaults.h"
#include "installers/client_discovery.h"
#include "memory/memory_services.h"
#include "realtime/workspace_roster_store.h"
#include "teams/team_services.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

const QString accountChangedReason = QStringLiteral("account changed");

} // namespace

IdentityPurge::IdentityPurge(Around around)
    : m_a(std::move(around))
{ }

QCoro::Task<> IdentityPurge::run()
{
    const auto step = [this](const char *name) { m_observer(QString::fromLatin1(name)); };
    qCInfo(lcShell) << "[identity] purging the previous account's state:" << accountChangedReason;
    // Before anything of the workspace goes: the screens over it go first.
    m_a.shell.screenRelease.letGo(
        m_a.signIn.session.isSigningOut() ? ModelRoad::SignOut : ModelRoad::SignInAsAnotherUser);
    step("stop the local agents");
    m_a.stops.stopLocalAgents(accountChangedReason);
    // Left running, the graph would poll, renew leases and keep its socket without a token,
    // and write its pending deliveries back into the folder purged below.
    step("tear down the live graph");
    m_a.tearDownLiveGraph();
    m_a.terminals.recycler.reset();
    step("delete the workspace credentials");
    m_a.signIn.credentials.removeAll(SignInServices::keychainGroup(m_a.info));
    m_a.shell.credentialPresence.clear();
    step("empty the transcript cache");
    m_a.conversations.transcripts.removeAll();
    // A load still in flight for the previous account is dropped when it lands.
    step("clear the workspace list and selection");
    m_a.signIn.workspace.clear();
    step("purge the local files and settings");
    purgeIdentityBoundLocalState(m_a.defaults, AppPaths::applicationSupportPath());
    // The agents' working folders stay, but what the previous person allowed them does not.
    PermissionApprovalCenter::removeLegacyFiles(workspacesFolderPath());
    step("reset the debug mirror");
    m_a.diagnostics.debugMirror.reset();
    step("reload the persona library");
    m_a.teams.recipes.reload();
    step("reload the decision profile");
    m_a.memory.userProfile.loadFromDisk();
    step("reset the milestones");
    m_a.shell.agentReplyMilestone.reset();
    m_a.conversations.artifactMilestone.reset();
    m_a.conversations.firstMessage.reset();
    // The composers' drafts, prefills and armed answers were the previous person's too.
    m_a.conversations.drafts.removeAll();
    m_a.conversations.prefill.removeAll();
    step("unbind the roster");
    m_a.realtime.roster().start(std::nullopt, m_a.signIn.api);
    step("unbind the approvals");
    m_a.conversations.approvals.unbind();
    step("unbind the object namings");
    m_a.conversations.namings.configure(nullptr, std::nullopt);
    step("empty the dispatch scopes");
    m_a.liveState.dispatchScopes.clear();
    step("empty the room questions");
    m_a.coordination.roomQuestions.clear();
    step("reset the client state sync");
    m_a.shell.clientState.reset();
    step("forget the hydrated user");
    m_a.forgetHydratedUser();
    co_return;
}
