/*
 * Reads the stores and the manage-agents side into one Inputs value, which the entry functions
 * then work from without knowing the stores. The agents and personas are put in place first,
 * because the loops after them read them back from the result. Most of it is copied data, but the
 * agentKind callback still reaches into the provider registry when it is called.
 */
#include "ui/teams/persona_library/models/persona_library_inputs.h"

#include "agents/agent_wake_registry.h"
#include "agents/providers/provider_registry.h"
#include "foundation/agent_id.h"
#include "rooms/rooms_nav.h"
#include "tallowin_kit/agent_intro.h"
#include "teams/casting/persona_library_store.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/personas/model_resolution.h"
#include "teams/recipe_store.h"
#include "ui/terminal/agent_terminal_windows.h"

namespace PersonaLibraryEntries {

Inputs gather(const Stores &stores, AgentSide side)
{
    Inputs in;
    in.agents = std::move(side.agents);
    in.agentsReady = side.ready;
    in.personas = stores.recipes.allRecipes();
    for (const AgentRecipe &persona : std::as_const(in.personas))
        if (persona.origin == AgentRecipe::Origin::User)
            in.customIds.insert(persona.id);
    in.personaByAgent = stores.recipes.personaIdByAgent();
    // The maps filled here are keyed by the id as listed, since seat() looks them up with that
    // same id.
    for (const DiscussionAgent &agent : std::as_const(in.agents)) {
        if (std::optional<QString> room = stores.recipes.roomId(agent.agentId))
            in.roomByAgent.insert(agent.agentId, *room);
        if (stores.consoles.hasWindow(agent.agentId))
            in.agentsWithTerminal.insert(agent.agentId);
        // The wake registry is asked by canonical id, while the result is stored under the listed
        // one.
        if (std::optional<PaneEnd> end = stores.wake.end(canonicalAgentID(agent.agentId)))
            in.endedAgents.insert(agent.agentId, *end);
    }
    for (const WorkPackageSummaryDTO &room : stores.rooms.rooms())
        in.roomTitles.insert(room.id, room.displayTitle());
    for (const SavedTeam &team : stores.recipes.savedTeams())
        in.teamNames.insert(team.id, team.name);
    DeployedMembership membership = deployedMembership(stores.recipes.deployedTeams());
    in.deployedTeamByPersona = std::move(membership.byPersona);
    in.deployedTeamByAgent = std::move(membership.byAgent);
    const PersonaLibraryStore::NewAndUpdated changes = stores.library.newAndUpdated();
    for (const AgentRecipe &persona : changes.added)
        in.newIds.insert(persona.id);
    for (const AgentRecipe &persona : changes.updated)
        in.updatedIds.insert(persona.id);
    in.defaultAgentIds = std::move(side.defaultAgentIds);
    in.cloudProviderIds = std::move(side.cloudProviderIds);
    in.kindLabel = std::move(side.kindLabel);
    // The callback holds a pointer to the registry itself, not to `stores`, so the Inputs may
    // outlive the Stores struct but not the registry.
    const ProviderRegistry *providers = &stores.providers;
    in.agentKind = [providers](const DiscussionAgent &agent) -> std::optional<QString> {
        if (std::optional<QString> cli = agent.cliKind())
            return cli;
        return agent.cloudProviderKind(*providers);
    };
    // The callback owns a copy of the catalog, so a later catalog change shows only after the next
    // gather.
    const CLICatalog catalog = stores.catalog.catalog();
    in.personaModelName = [catalog](const AgentRecipe &persona, const QString &kind) {
        return TallowinKit::AgentIntro::displayName(
            resolvedModel(persona.model, kind, catalog, std::nullopt));
    };
    return in;
}

} // namespace PersonaLibraryEntries
