// The composition root's sync of the workspace objects that mirror local state.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "team_objects_member.h"
#include "teams/team_services.h"
#include "workspace_object_reconcile.h"

namespace {

// One team sync in the process at a time; set for exactly as long as a run lives.
bool teamSyncRunning = false;

struct RunningTeamSync
{
    RunningTeamSync() { teamSyncRunning = true; }
    ~RunningTeamSync() { teamSyncRunning = false; }
    RunningTeamSync(const RunningTeamSync &) = delete;
    RunningTeamSync &operator=(const RunningTeamSync &) = delete;
};

} // namespace

QCoro::Task<> AppContext::syncWorkspaceObjects(QString workspaceId)
{
    if (workspaceId.isEmpty() || teamSyncRunning)
        co_return;
    const RunningTeamSync running;
    const AuthState &auth = m_signIn->session.state();
    const QString userId
        = auth.kind == AuthState::Kind::SignedIn && auth.user ? auth.user->id : QString();
    // A failed hydration may have left teams out of the library: their copies stay.
    const bool retireOrphans
        = m_shell->clientState.hydrationOutcome() != ClientStateSync::HydrationOutcome::failed;
    TeamObjectsMember member(m_teams->recipes);
    const WorkspaceObjectReconcile::Run run {&m_signIn->api, workspaceId, userId, retireOrphans,
                                             QPointer<const QObject>(this)};
    co_await WorkspaceObjectReconcile::run(run, member);
}
