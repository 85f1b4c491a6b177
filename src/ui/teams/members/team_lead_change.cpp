/*
 * Changes who leads a team, first in the saved team and then, where needed, in the running
 * workspace. makeLead may park the persona on the page until the dialog from leadConfirmationSpec
 * is accepted; that path, the unquestioned one and the managed coordinator's all end in
 * changeLead. From there the work either finishes at once or continues in a coroutine that can
 * outlast the page. Code that runs later therefore reaches the page through a QPointer and checks
 * it first.
 */
#include "ui/teams/members/team_lead_change.h"

#include "realtime/managed_coordinator_name.h"
#include "realtime/workspace_roster_store.h"
#include "teams/bench/managed_coordinator_seat.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recipe_store.h"
#include "teams/team_casting.h"
#include "ui/teams/members/lead_confirmation.h"
#include "ui/teams/page/team_page_controller.h"

#include <QPointer>

namespace {

// The follow-up of a lead change outlives the page: it holds only the roster, which lives as
// long as the program, and copies of the host's callbacks.
QCoro::Task<> setCoordinator(WorkspaceRosterStore *roster, std::optional<QString> agentId)
{
    // `agentId` is a by-value parameter, so it lives in the coroutine's frame while the call is
    // suspended.
    co_await roster->setCoordinator(agentId);
}

QCoro::Task<> seatThenSetCoordinator(QPointer<TeamPageController> page,
                                     WorkspaceRosterStore *roster,
                                     std::function<QCoro::Task<std::optional<QString>>()> seat,
                                     std::function<void()> onLeadChanged)
{
    // Names only inside the awaits: GCC 12 destroys a temporary built there twice.
    const std::optional<QString> agentId = co_await seat();
    if (agentId) {
        // The host is told only after this await, so onLeadChanged runs once the roster call has
        // completed.
        co_await roster->setCoordinator(agentId);
        if (onLeadChanged)
            onLeadChanged();
        co_return;
    }
    // Seating gave no agent, so the saved lead and the running room differ until the next
    // deployment. The page may have closed during the await, and then there is nowhere to raise
    // the note.
    if (page)
        page->setRedeployNote(true);
}

} // namespace

QString managedCoordinatorName(const TeamPageController &page)
{
    if (const std::optional<DiscussionAgent> seat
        = managedCoordinatorSeat(page.services().roster.agents()))
        return seat->displayName;
    return managedLeadPersona(page).name;
}

AgentRecipe managedLeadPersona(const TeamPageController &page)
{
    const TeamPageController::Services &services = page.services();
    // The built-in persona stands in when the lookup finds none, so callers get a usable recipe
    // either way.
    AgentRecipe managed
        = findRecipe(managedCoordinatorPersonaId, services.store.allRecipes(), services.managedName)
              .value_or(managedCoordinatorPersona());
    // The live name goes onto the local copy only; the stored recipe keeps its own.
    if (services.managedName) {
        if (const std::optional<QString> name = services.managedName->get())
            managed.name = *name;
    }
    return managed;
}

void makeLead(TeamPageController &page, const AgentRecipe &persona)
{
    // Starts from the page's current value because requestLead leaves `pending` alone at grade 0,
    // and the write-back below then puts the same value back.
    std::optional<AgentRecipe> pending = page.leadToConfirm();
    QPointer<TeamPageController> guard = &page;
    requestLead(persona, page.services().catalog.catalog(), pending,
                [guard](const AgentRecipe &lead) {
                    if (guard)
                        changeLead(*guard, lead);
                });
    // At grade 0 changeLead has already run, including the host's callback, so the page is checked
    // again before it is touched.
    if (guard)
        page.setLeadToConfirm(pending);
}

void leadWithManagedCoordinator(TeamPageController &page)
{
    changeLead(page, managedLeadPersona(page));
}

void changeLead(TeamPageController &page, const AgentRecipe &persona)
{
    const TeamPageController::Services &services = page.services();
    const TeamPageController::Callbacks &callbacks = page.callbacks();
    // The saved team changes before any test of deployment. An id in the result is the agent that
    // can take over as coordinator straight away.
    const std::optional<QString> agentId = services.store.changeTeamLead(page.teamId(), persona.id);
    if (agentId) {
        // The task is not awaited: QCoro starts it at once and lets it finish after the handle is
        // dropped, so onLeadChanged below may run before the roster has answered.
        setCoordinator(&services.roster, *agentId);
        if (callbacks.onLeadChanged)
            callbacks.onLeadChanged();
        return;
    }
    // With no agent and no deployed copy, the saved change is the whole job.
    if (!page.deployedCopy())
        return;
    if (!callbacks.seatNewLead) {
        page.setRedeployNote(true);
        return;
    }
    seatThenSetCoordinator(&page, &services.roster, callbacks.seatNewLead, callbacks.onLeadChanged);
}

std::optional<TWDialogSpec> leadConfirmationSpec(TeamPageController &page)
{
    const std::optional<AgentRecipe> &pending = page.leadToConfirm();
    if (!pending)
        return std::nullopt;
    // Copied out of the page's optional, since the page may clear it before the closure runs.
    const AgentRecipe persona = *pending;
    QPointer<TeamPageController> guard = &page;
    // Accepting calls changeLead directly; going through makeLead would park the same persona and
    // ask again.
    return leadConfirmationDialog(persona, page.services().catalog.catalog(), [guard, persona] {
        if (guard)
            changeLead(*guard, persona);
    });
}

std::optional<TWDialogSpec> redeployNoteSpec(const TeamPageController &page)
{
    if (!page.redeployNote())
        return std::nullopt;
    return redeployToApplyDialog();
}

TWDialogSpec redeployToApplyDialog()
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Notice;
    spec.key = QStringLiteral("redeployToApply");
    spec.symbol = QStringLiteral("arrow.triangle.2.circlepath");
    spec.scope = QStringLiteral("Teams");
    spec.title = QStringLiteral("Deploy again to apply");
    spec.body
        = QStringLiteral("This team is deployed, but the new coordinator hasn’t been launched "
                         "into it yet. Deploying again moves the running room’s "
                         "coordinator.");
    // No action is attached to the button: the notice only informs, and the deployment is left to
    // the user.
    spec.primary.title = QStringLiteral("Got it");
    return spec;
}
