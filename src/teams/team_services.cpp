#include "team_services.h"

#include "teams/steps/workflow_recipe_folder_store.h"
#include "teams/store/recipe_folder_store.h"

namespace {

std::unique_ptr<RecipeStore> ownStore(TeamServices::Around &around, const CLICatalogStore &catalog,
                                      const ManagedCoordinatorName &name)
{
    if (around.recipes)
        return std::move(around.recipes);
    return std::make_unique<RecipeFolderStore>(RecipeFolderStore::Around {
        around.recipesFolder, around.clock, catalog, std::move(around.boardIndex), &name,
        std::move(around.coordinatorOverrides)});
}

} // namespace

TeamServices::TeamServices(Around around)
    : catalog(around.apiBase, around.network, std::move(around.capture), around.clock)
    , m_recipes(ownStore(around, catalog, managedCoordinatorName))
    , m_steps(std::make_unique<WorkflowRecipeFolderStore>(around.recipesFolder, around.clock))
    , recipes(*m_recipes)
    , steps(*m_steps)
    , stepsProgress(steps, around.clock)
{ }
