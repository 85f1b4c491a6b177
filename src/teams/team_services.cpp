#include "team_services.h"

TeamServices::TeamServices(std::unique_ptr<RecipeStore> recipes)
    : m_recipes(recipes ? std::move(recipes) : std::make_unique<RecipeStore>())
    , recipes(*m_recipes)
{ }
