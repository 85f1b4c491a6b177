#include "ui/teams/recommend/team_recommend_program.h"

#include "agents/terminal_services.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "coordination/coordination_services.h"
#include "teams/team_services.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

TeamRecommendService::Around programRecommendAround(AppContext &context)
{
    return TeamRecommendService::Around {
        context.terminals().cliReadiness,
        context.teams().catalog,
        context.teams().recipes,
        context.terminals().cliInvoke,
        context.coordination().telemetry,
        context.agentControl().localModel,
        AgentControlServices::defaultLocalModel(context.defaults()),
        context.teams().managedCoordinatorName};
}
