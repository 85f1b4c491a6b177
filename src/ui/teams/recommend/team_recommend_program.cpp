#include "ui/teams/recommend/team_recommend_program.h"

#include "agents/terminal_services.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "coordination/coordination_services.h"
#include "teams/team_services.h"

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
