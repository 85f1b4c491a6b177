// The composition root's publishing of the decision profile.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "memory/memory_services.h"
#include "profile_publisher.h"

QCoro::Task<> AppContext::syncDecisionProfile(QString workspaceId)
{
    co_await m_shell->profileSync.request(std::move(workspaceId));
}

QCoro::Task<> AppContext::publishDecisionProfile(QString workspaceId)
{
    if (workspaceId.isEmpty())
        co_return;
    const AuthState &auth = m_signIn->session.state();
    WorkspaceObjectReconcile::Run run;
    run.api = &m_signIn->api;
    run.workspaceId = workspaceId;
    run.userId = auth.kind == AuthState::Kind::SignedIn && auth.user ? auth.user->id : QString();
    // A failed hydration may have left the profile out: its copy stays.
    run.retireOrphans
        = m_shell->clientState.hydrationOutcome() != ClientStateSync::HydrationOutcome::failed;
    run.owner = QPointer<const QObject>(this);
    QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>> publishing
        = ProfileObjectsMember::publish(run, m_memory->userProfile, m_clock);
    co_await std::move(publishing);
}
