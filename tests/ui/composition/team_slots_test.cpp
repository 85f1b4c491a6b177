// The teams' slots: the Steps progress sync, the team destination's deployment and the
// add-agent wizard's purpose step.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_team_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &teamsSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The Steps progress sync of the selected workspace.
        {"teams.stepsProgress", Scope::Workspace,
         [](TallowinApp &a) {
             return a.context().teams().stepsProgress.isSyncable(QStringLiteral("room_probe"));
         }},
        // The team destination's deploy and seat operations: their slots are given as the
        // deployment is made, so the compiler checks them; the pane holds one.
        {"teamDeployment", Scope::Workspace,
         [](TallowinApp &a) {
             const auto detail = detailFor(a, AppDestination::Team);
             return detail && detail->findChild<TeamDeployment *>() != nullptr;
         }},
        // The team destination: its screen over the pane's one team deployment; the page of a
        // saved team is given the terminal windows and the persona library's refresh.
        {"teamDestination.deployment", Scope::Workspace,
         [](TallowinApp &a) {
             const auto detail = detailFor(a, AppDestination::Team);
             const auto *screen = detail ? detail->findChild<TeamDestination *>() : nullptr;
             return screen && &screen->deployment() == detail->findChild<TeamDeployment *>();
         }},
        {"teamPage.services", Scope::Workspace,
         [](TallowinApp &a) {
             RecipeStore &recipes = a.context().teams().recipes;
             const std::optional<QString> team = recipes.createTeam(
                 QStringLiteral("Slot Check"), QStringLiteral("ondrel-managed"), {});
             if (!team)
                 return false;
             a.router().manageTeamId = team;
             const auto detail = detailFor(a, AppDestination::Team);
             const auto *page = detail ? detail->findChild<TeamPageController *>() : nullptr;
             const bool filled = page && page->teamId() == *team && page->callbacks().seatNewLead;
             a.router().manageTeamId.reset();
             recipes.deleteTeam(*team);
             return filled;
         }},
        // The teams home when no team is managed: the persona library's refresh and a
        // recommendation service of its own (its six requests are given when it is made).
        {"teamsHome.screen", Scope::Workspace,
         [](TallowinApp &a) {
             a.router().manageTeamId.reset();
             const auto detail = detailFor(a, AppDestination::Team);
             const auto *home = detail ? detail->findChild<TeamsHomeView *>() : nullptr;
             if (!home)
                 return false;
             return home->recommender().parent() == home;
         }},
        // The add-agent wizard's purpose step suggests a setup over the program's stores: the
        // windows' context installs it over the plain step, a callback whose type cannot tell
        // the two apart.
        {"ui.addAgentPurposeStep", Scope::Application,
         [](TallowinApp &a) {
             if (!a.ui().addAgentPurposeStep().isInstalled())
                 return false;
             RecipeStore &recipes = a.context().teams().recipes;
             AddAgentWizardModel model({QStringLiteral("t"), QStringLiteral("T"), {}, {}, {}},
                                       recipes, a.context().teams().catalog);
             std::unique_ptr<QWidget> step(a.ui().addAgentPurposeStep()(model, nullptr));
             return dynamic_cast<AddAgentPurposeStepView *>(step.get()) != nullptr;
         }},
    };
    return slots;
}

} // namespace

TEST_F(Composition, TeamSlotsAreFilled)
{
    expectFilled(teamsSlots());
}

} // namespace composition_team_slots
