// The identity purge: what signing out, or another person signing in, leaves of the previous
// account on this computer. Nothing: its agents stop, its live graph goes, and its credentials,
// selection, local files, settings and shared stores are emptied.
#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_logging.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "foundation/app_paths.h"
#include "foundation/settings/identity_bound_state.h"
#include "memory/memory_services.h"
#include "realtime/workspace_roster_store.h"
#include "teams/team_services.h"

namespace {

const QString accountChangedReason = QStringLiteral("account changed");

} // namespace

QCoro::Task<> AppContext::purgeIdentity()
{
    const auto step = [this](const char *name) {
        if (m_purgeObserver)
            m_purgeObserver(QString::fromLatin1(name));
    };
    qCInfo(lcShell) << "[identity] purging the previous account's state:" << accountChangedReason;
    step("stop the local agents");
    stopLocalAgents(accountChangedReason);
    // Left running, the graph would poll, renew leases and keep its socket without a token,
    // and write its pending deliveries back into the folder purged below.
    step("tear down the live graph");
    tearDownLiveGraph();
    m_terminals->recycler.reset();
    step("delete the workspace credentials");
    m_signIn->credentials.removeAll(SignInServices::keychainGroup(m_info));
    m_shell->credentialPresence.clear();
    step("empty the transcript cache");
    m_conversations->transcripts.removeAll();
    // A load still in flight for the previous account is dropped when it lands.
    step("clear the workspace list and selection");
    m_signIn->workspace.clear();
    step("purge the local files and settings");
    purgeIdentityBoundLocalState(*m_defaults, AppPaths::applicationSupportPath());
    step("reset the debug mirror");
    m_diagnostics->debugMirror.reset();
    step("reload the persona library");
    m_teams->recipes.reload();
    step("reload the decision profile");
    m_memory->userProfile.loadFromDisk();
    step("reset the milestones");
    m_shell->agentReplyMilestone.reset();
    m_conversations->artifactMilestone.reset();
    m_conversations->firstMessage.reset();
    // The composers' drafts, prefills and armed answers were the previous person's too.
    m_conversations->drafts.removeAll();
    m_conversations->prefill.removeAll();
    step("unbind the roster");
    m_realtime->roster().start(std::nullopt, m_signIn->api);
    step("unbind the approvals");
    m_conversations->approvals.unbind();
    step("unbind the object namings");
    m_conversations->namings.configure(nullptr, std::nullopt);
    step("empty the dispatch scopes");
    m_liveState->dispatchScopes.clear();
    step("empty the room questions");
    m_coordination->roomQuestions.clear();
    step("reset the client state sync");
    m_shell->clientState.reset();
    step("forget the hydrated user");
    setHydratedUserId(std::nullopt);
    co_return;
}
