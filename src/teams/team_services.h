#pragma once

#include "agents/ports/cli_catalog_source.h"
#include "realtime/managed_coordinator_name.h"
#include "teams/recipe_store.h"
#include "teams/steps/steps_sync_gate.h"
#include "teams/team_casting.h"

#include <memory>

// The persona and team library's side of the program, one of each for the run. The library is
// not built yet: its store seats nobody (unless the program is given another), casting seats
// nobody, the catalog knows no options and a Steps sync syncs nothing. Main thread.
struct TeamServices
{
    // `recipes` none: the default store.
    explicit TeamServices(std::unique_ptr<RecipeStore> recipes = nullptr);
    TeamServices(const TeamServices &) = delete;
    TeamServices &operator=(const TeamServices &) = delete;

private:
    const std::unique_ptr<RecipeStore> m_recipes;

public:
    // Which personas hold a seat.
    RecipeStore &recipes;
    // The live display name of the workspace-hosted coordinator the roster writes.
    ManagedCoordinatorName managedCoordinatorName;
    // One Steps object sync at a time; the bootstrap's requests and the Steps publisher share it.
    StepsSyncGate stepsSync;
    // Casting personas into seats.
    TeamCasting casting;
    // The CLI options each kind launches with: every kind its built-in settings.
    CLICatalogSource catalog;
};
