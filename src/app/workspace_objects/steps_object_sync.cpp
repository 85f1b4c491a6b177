// The composition root's publishing cycle of the Steps lists.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "signed_in_object_run.h"
#include "steps_objects_member.h"
#include "teams/team_services.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QCoro::Task<> AppContext::syncStepsObjects(QString workspaceId)
{
    if (workspaceId.isEmpty())
        co_return;
    const WorkspaceObjectReconcile::Run run
        = signedInObjectRun(*m_signIn, m_shell->clientState, workspaceId, this);
    QCoro::Task<std::optional<WorkspaceObjectReconcile::Counts>> publishing
        = StepsObjectsMember::publish(run, m_teams->steps);
    co_await std::move(publishing);
}
