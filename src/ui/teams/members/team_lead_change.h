#pragma once

#include "coordination/ports/agent_recipe.h"
#include "ui/kit/dialog_spec.h"

#include <QString>

#include <optional>

class TeamPageController;

// The managed coordinator's name: the roster's managed seat, else the built-in persona's (its
// live name when known).
QString managedCoordinatorName(const TeamPageController &page);
// The built-in managed coordinator persona under its live name when one is known.
AgentRecipe managedLeadPersona(const TeamPageController &page);

// The lead change of a team's page. makeLead asks first for a weak model (the persona waits in
// the page's leadToConfirm), else changes at once; the managed coordinator leads without a
// question.
void makeLead(TeamPageController &page, const AgentRecipe &persona);
void leadWithManagedCoordinator(TeamPageController &page);
// The saved team takes the lead; a deployed team then moves the workspace coordinator to the
// lead's agent, seats the lead through the host first when it has none, or raises the page's
// redeploy note when the host cannot.
void changeLead(TeamPageController &page, const AgentRecipe &persona);

// The lead confirmation while a persona waits, and "Deploy again to apply" while the note is
// up. The page binds each to a dialog requester and clears its state when the dialog ends.
std::optional<TWDialogSpec> leadConfirmationSpec(TeamPageController &page);
std::optional<TWDialogSpec> redeployNoteSpec(const TeamPageController &page);
TWDialogSpec redeployToApplyDialog();
