// The composition root's publishing cycle of the Steps lists.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "steps_objects_member.h"
#include "teams/team_services.h"

QCoro::Task<> AppContext::syncStepsObjects(QString workspaceId)
{
    if (workspaceId.isEmpty())
        co_return;
    const AuthState &auth = m_signIn->session.state();
    WorkspaceObjectReconcile::Run run;
    run.api = &m_signIn->api;
    run.workspaceId = workspaceId;
    run.userId = auth.kind == AuthState::Kind::SignedIn && auth.user ? auth.user->id : QString();
    // A failed hydration may have left lists out of the store: their copies stay.
    run.retireOrphans
        = m_shell->clientState.hydrationOutcome() != ClientStateSync::HydrationOutcome::failed;
    QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>> publishing
        = StepsObjectsMember::publish(run, m_teams->steps);
    co_await std::move(publishing);
}
