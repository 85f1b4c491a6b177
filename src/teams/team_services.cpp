/*
 * Builds the library's services in the order the header declares them, because later ones take
 * earlier ones: the catalog goes into the recipe store, and both go into casting. The hooks are
 * attached last, once their owners exist.
 */
#include "team_services.h"

TeamServices::TeamServices(Around around)
    : catalog(
        around.apiBase, around.network,
        [invoke = &around.invoke](QString commandLine, TallowinKit::Milliseconds timeout) {
            // The pointer refers to the caller's invoker, not to the parameter, so that invoker
            // must outlive the catalog.
            return invoke->captureStatus(std::move(commandLine), timeout);
        },
        around.clock)
    , m_steps(std::make_unique<WorkflowRecipeFolderStore>(around.recipesFolder, around.clock))
    , recipes(RecipeStore::Around {around.recipesFolder, around.clock, catalog, around.boardIndex,
                                   &managedCoordinatorName, around.coordinatorOverrides})
    , steps(*m_steps)
    , stepsProgress(steps, around.clock)
    , stepsSync(std::move(around.syncSteps))
    , casting({recipes, catalog, managedCoordinatorName})
    , personaLibrary(around.apiBase, around.network, around.clock, around.defaults, recipes)
{
    recipes.retireAgentsHook = std::move(around.retireAgents);
    casting.rosterAgents = std::move(around.rosterAgents);
    casting.startAgent = std::move(around.startAgent);
}
