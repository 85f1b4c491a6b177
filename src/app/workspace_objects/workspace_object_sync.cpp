// The composition root's sync of the workspace objects that mirror local state.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "signed_in_object_run.h"
#include "team_objects_member.h"
#include "teams/team_services.h"
#include "workspace_object_reconcile.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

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

WorkspaceObjectReconcile::Run signedInObjectRun(SignInServices &signIn,
                                                const ClientStateSync &clientState,
                                                const QString &workspaceId, const QObject *owner)
{
    const AuthState &auth = signIn.session.state();
    return {.api = signIn.api,
            .workspaceId = workspaceId,
            .userId
            = auth.kind == AuthState::Kind::SignedIn && auth.user ? auth.user->id : QString(),
            .retireOrphans
            = clientState.hydrationOutcome() != ClientStateSync::HydrationOutcome::Failed,
            .owner = QPointer<const QObject>(owner)};
}

QCoro::Task<> AppContext::syncWorkspaceObjects(QString workspaceId)
{
    if (workspaceId.isEmpty() || teamSyncRunning)
        co_return;
    const RunningTeamSync running;
    RecipeStore &recipes = m_teams->recipes;
    QSet<QString> &read = m_roomTeamsRead;
    TeamObjectsMember member(
        recipes,
        [&recipes](const QList<TeamPublisher::TeamContent> &teams) {
            recipes.takeBackDeployedTeams(teams);
        },
        [&recipes, &read, workspaceId](const QHash<QString, QString> &teamByRoom) {
            if (read.contains(workspaceId))
                return;
            read.insert(workspaceId);
            recipes.adoptRoomTeams(teamByRoom);
        });
    const WorkspaceObjectReconcile::Run run
        = signedInObjectRun(*m_signIn, m_shell->clientState, workspaceId, this);
    co_await WorkspaceObjectReconcile::run(run, member);
}
