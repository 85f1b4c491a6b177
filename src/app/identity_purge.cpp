// The identity purge: what signing out, or another person signing in, leaves of the previous
// account on this computer. Nothing: its agents stop, its live graph goes, and its credentials,
// selection, local files, settings and shared stores are emptied.
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/recycler/context_recycler.h"
#include "api/credentials/credential_broker.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/client_state_sync.h"
#include "app/credential_presence.h"
#include "app/shell_logging.h"
#include "app/workspace_realtime.h"
#include "diagnostics/terminal_recorders.h"
#include "discussion/composer/artifact_milestone.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/first_message_milestone.h"
#include "discussion/object_naming_store.h"
#include "discussion/transcript_cache.h"
#include "foundation/app_paths.h"
#include "foundation/settings/identity_bound_state.h"
#include "memory/decision_profile/user_profile_store.h"
#include "realtime/workspace_roster_store.h"
#include "status/agent_reply_milestone.h"
#include "teams/recipe_store.h"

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
    m_recycler->reset();
    step("delete the workspace credentials");
    m_credentials->removeAll(
        KeychainStore::sharedAccessGroup(m_info.value(ApplicationInfo::teamIDKey)));
    m_credentialPresence->clear();
    step("empty the transcript cache");
    m_transcripts->removeAll();
    // A load still in flight for the previous account is dropped when it lands.
    step("clear the workspace list and selection");
    m_workspace->clear();
    step("purge the local files and settings");
    purgeIdentityBoundLocalState(*m_defaults, AppPaths::applicationSupportPath());
    step("reset the debug mirror");
    m_debugMirror->reset();
    step("reload the persona library");
    m_recipes->reload();
    step("reload the decision profile");
    m_userProfile->loadFromDisk();
    step("reset the milestones");
    m_agentReplyMilestone->reset();
    m_artifactMilestone->reset();
    m_firstMessageMilestone->reset();
    // The composers' drafts, prefills and armed answers were the previous person's too.
    m_composerDrafts->removeAll();
    m_composerPrefill->removeAll();
    step("unbind the roster");
    m_realtime->roster().start(std::nullopt, *m_api);
    step("unbind the object namings");
    m_namings->configure(nullptr, std::nullopt);
    step("empty the dispatch scopes");
    m_dispatchScopes->clear();
    step("empty the room questions");
    m_roomOpenQuestions.clear();
    step("reset the client state sync");
    m_clientState->reset();
    step("forget the hydrated user");
    setHydratedUserId(std::nullopt);
    co_return;
}
