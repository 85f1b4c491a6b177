#pragma once

#include "coordination/ports/agent_recipe.h"
#include "foundation/hook.h"
#include "ui/kit/dialog_spec.h"

#include <functional>
#include <optional>

struct CLICatalog;

// The question asked before a persona with a weak model for the role becomes a team's lead:
// "Make Ada the lead anyway?"; none when its lead caution grade is 0.
std::optional<TWDialogSpec> leadConfirmationDialog(const AgentRecipe &persona,
                                                   const CLICatalog &catalog, Hook<void()> perform);
// Grade 1 or 2: the persona waits in `pending` for the confirmation; grade 0: `makeLead` runs
// at once and `pending` is left alone.
void requestLead(const AgentRecipe &persona, const CLICatalog &catalog,
                 std::optional<AgentRecipe> &pending,
                 const std::function<void(const AgentRecipe &)> &makeLead);
