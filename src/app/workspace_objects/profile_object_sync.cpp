// The composition root's publishing of the decision profile.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "memory/memory_services.h"
#include "profile_publisher.h"
#include "signed_in_object_run.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QCoro::Task<> AppContext::syncDecisionProfile(QString workspaceId)
{
    co_await m_shell->profileSync.request(std::move(workspaceId));
}

QCoro::Task<> AppContext::publishDecisionProfile(QString workspaceId)
{
    if (workspaceId.isEmpty())
        co_return;
    const WorkspaceObjectReconcile::Run run
        = signedInObjectRun(*m_signIn, m_shell->clientState, workspaceId, this);
    QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>> publishing
        = ProfileObjectsMember::publish(run, m_memory->userProfile, m_clock);
    co_await std::move(publishing);
}
