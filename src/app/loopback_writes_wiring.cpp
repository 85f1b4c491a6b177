/*
 * Hands the loopback endpoints closures that look into the live context whenever they are called,
 * and a mint that runs the library's casting as a coroutine and narrows its result to the lead's
 * id and the minted ids. The closures hold pointers and references into the context, so the
 * context must outlive them and a mint still under way.
 */
#include "loopback_writes_wiring.h"

#include "agents/admin/agent_admin_service.h"
#include "app_context.h"
#include "diagnostics/loopback/debug_crud.h"
#include "realtime/workspace_roster_store.h"
#include "teams/team_services.h"
#include "workspace_realtime.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The frame keeps its own copies of what it is given.
QCoro::Task<DebugMintResult> mintThrough(TeamCasting &casting, APIClient &api,
                                         QList<AgentRecipe> personas, QString scope,
                                         std::optional<QString> leadRecipeId, QString workspaceId,
                                         QSet<QString> taken)
{
    // The admin service is a temporary of the awaited expression, so it stays alive in the frame
    // until the mint has ended.
    const TeamMintResult minted
        = co_await casting.mint(std::move(personas), std::move(scope), std::move(leadRecipeId),
                                AgentAdminService(api, workspaceId), std::move(taken));
    co_return DebugMintResult {minted.leadAgentId, minted.mintedAgentIds};
}

} // namespace

DebugCrud::Reads loopbackWriteReads(AppContext &context)
{
    return {
        .selectedWorkspaceID = [&context] { return context.selectedWorkspaceId(); },
        .rosterAgentIds =
            [roster = &context.realtime().roster()] {
                QStringList ids;
                for (const DiscussionAgent &agent : roster->agents())
                    ids.append(agent.agentId);
                return ids;
            },
        .mint =
            [casting = &context.teams().casting, api = &context.signIn().api](
                QList<AgentRecipe> personas, QString scope, std::optional<QString> leadRecipeId,
                QString workspaceId, QSet<QString> taken) {
                // The closure is no coroutine itself: the called function's frame takes over the
                // values, so a mint under way does not need the closure's captures.
                return mintThrough(*casting, *api, std::move(personas), std::move(scope),
                                   std::move(leadRecipeId), std::move(workspaceId),
                                   std::move(taken));
            },
    };
}
