// The lead change of a saved team's page over the running program's stores and the stand-in:
// a strong model leads at once and moves the workspace coordinator at the stand-in; a weak one
// asks first; a deployed team whose new lead has no agent seats it through the host, or shows
// "Deploy again to apply" when the host cannot; a team that was never deployed only takes its
// new lead. The member menu's other items act on the store.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "task_runner.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/members/team_lead_change.h"
#include "ui/teams/members/team_member_menu.h"
#include "ui/teams/page/team_page_controller.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace team_lead_change_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// The row's own id gets an "agt_" prefix while agent_id stays bare: "cy-agent" becomes row
// "agt_cy-agent". Seats and the workspace coordinator in these tests use the bare form.
QJsonObject rosterRow(const QString &agentId, const QString &name)
{
    return {{"id", "agt_" + agentId},
            {"agent_id", agentId},
            {"display_name", name},
            {"kind", "claude"},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

// A family also sets the version to "latest"; without one both stay empty and only the preferred
// model is given. Ada is built without a family, Cy and Bo with one.
AgentRecipe persona(const QString &id, const QString &name, const QString &model,
                    std::optional<QString> family = std::nullopt)
{
    AgentRecipe recipe {.id = id, .name = name, .role = "Reviewer", .colorHex = "#3B82F6"};
    recipe.model.prefers = model;
    recipe.model.family = family;
    recipe.model.version = family ? std::optional<QString>("latest") : std::nullopt;
    return recipe;
}

} // namespace

class TeamLeadChange : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startCloud({.agents = {rosterRow("cy-agent", "Cy"), rosterRow("ada-agent", "Ada")}}));
        // Set before the program starts, so "cy-agent" is the known starting value that later
        // checks compare with.
        cloud->state().workspace(ws)->coordinatorAgentId = QStringLiteral("cy-agent");
        ASSERT_NO_FATAL_FAILURE(startProgram());
        for (const AgentRecipe &p : {persona("cy", "Cy", "claude-fable-5-1", "fable"),
                                     persona("ada", "Ada", "claude-opus-5"),
                                     persona("bo", "Bo", "claude-sonnet-5", "sonnet")})
            recipes().saveCustom(p);
        // The member order matters: the tests take Ada as the first member and Bo as the one at
        // index 1.
        const std::optional<QString> made
            = recipes().createTeam("Night Shift", "cy", {"ada", "bo"});
        ASSERT_TRUE(made);
        teamId = *made;
        // This team starts with no members, so a count of one after a copy can only come from that
        // copy.
        const std::optional<QString> other = recipes().createTeam("Day Shift", "cy", {});
        ASSERT_TRUE(other);
        otherTeamId = *other;
        // The roster fills some time after the start. Without this wait a test could look for
        // Ada's agent before it is listed.
        ASSERT_TRUE(waitUntil([&] { return roster().agents().size() == 2; }, 30s));
    }

    void TearDown() override
    {
        // The page was built on the program's stores and its callbacks point into this fixture, so
        // it goes before the base class tears down.
        page.reset();
        ProgramTest::TearDown();
    }

    RecipeStore &recipes() { return app->context().teams().recipes; }
    WorkspaceRosterStore &roster() { return app->context().realtime().roster(); }

    // Writes only the record and the seats a deployment leaves behind; no agent is started. Bo is
    // in the recipe list but gets neither a minted agent nor a seat, so making Bo the lead needs
    // the host.
    void deploy()
    {
        recipes().recordDeployment({.teamId = teamId,
                                    .teamName = "Night Shift",
                                    .leadAgentId = QString("cy-agent"),
                                    .mintedAgentIds = {"cy-agent", "ada-agent"},
                                    .leadRecipeId = QString("cy"),
                                    .recipeIds = {"ada", "bo"}});
        recipes().setSeat("cy", teamId, "cy-agent");
        recipes().setSeat("ada", teamId, "ada-agent");
    }

    // The callbacks only count calls or do nothing, so a test sees what the page asked for without
    // a real deployment or host.
    void openPage()
    {
        AppContext &context = app->context();
        page = std::make_unique<TeamPageController>(
            teamId,
            TeamPageController::Services {recipes(), roster(), context.terminals().cliReadiness,
                                          context.teams().catalog, context.rooms().nav,
                                          context.notificationHub(),
                                          context.teams().managedCoordinatorName,
                                          [](const QString &) { return false; }, [] {}},
            TeamPageController::Callbacks {
                .onDeploy = [](const QList<AgentRecipe> &, const QString &, const QString &,
                               const std::optional<QString> &) {},
                .onDeleted = [] {},
                .onRebind = [](const QString &) {},
                .onLeadChanged = [this] { ++leadChanges; },
                .seatNewLead = [this]() -> QCoro::Task<std::optional<QString>> {
                    // Counted before the answer is given, so a refused seating counts too.
                    ++seatings;
                    // Read when the page asks, not when the page is built. A test may therefore
                    // set seatedLead after openPage().
                    co_return seatedLead;
                },
                .roomPending = [] { return false; }});
    }

    // Reads the saved teams afresh on each call, so it shows what was stored and not what the page
    // displays. A missing team gives an empty string, which matches no expected lead.
    QString lead() const
    {
        for (const SavedTeam &team : app->context().teams().recipes.savedTeams())
            if (team.id == teamId)
                return team.leadRecipeId;
        return {};
    }
    std::optional<QString> coordinatorAtStandIn()
    {
        return cloud->state().workspace(ws)->coordinatorAgentId;
    }

    QString teamId;
    QString otherTeamId;
    std::unique_ptr<TeamPageController> page;
    int leadChanges = 0;
    int seatings = 0;
    // Left empty, it plays a host that cannot seat the new lead.
    std::optional<QString> seatedLead;
};

TEST_F(TeamLeadChange, AStrongModelLeadsAtOnceAndTheWorkspaceCoordinatorFollowsAtTheStandIn)
{
    deploy();
    openPage();
    makeLead(*page, *page->memberPersonas().begin());
    EXPECT_FALSE(page->leadToConfirm()) << "an Opus persona needs no question";
    EXPECT_EQ(lead(), "ada");
    // Checked without waiting: Ada already has a seat, so the page reports the change in the same
    // call. The coordinator follows later, hence the wait on the next line.
    EXPECT_EQ(leadChanges, 1) << "told at once, before the coordinator is stored";
    EXPECT_TRUE(waitUntil([&] { return coordinatorAtStandIn() == "ada-agent"; }, 10s));
    EXPECT_EQ(seatings, 0);
    QStringList members;
    for (const AgentRecipe &member : page->memberPersonas())
        members << member.id;
    // The members were Ada and Bo under Cy. Ada leaves the list to lead and Cy is appended, which
    // gives Bo, Cy.
    EXPECT_EQ(members, (QStringList {"bo", "cy"})) << "the former lead is the last member";
}

TEST_F(TeamLeadChange, AWeakModelAsksFirstAndTheHostSeatsTheNewLead)
{
    deploy();
    openPage();
    // A copy, because the member list changes once Bo leads.
    const AgentRecipe bo = page->memberPersonas().at(1);
    makeLead(*page, bo);
    ASSERT_EQ(page->leadToConfirm(), bo);
    EXPECT_EQ(lead(), "cy") << "nothing changes before the answer";
    const std::optional<TWDialogSpec> spec = leadConfirmationSpec(*page);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->key, "leadBelowFrontier");
    EXPECT_EQ(spec->kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(spec->title, "Make Bo the lead anyway?");
    EXPECT_EQ(spec->primary.title, "Make Bo the lead");
    EXPECT_TRUE(spec->body.startsWith("Bo runs ")) << spec->body.toStdString();
    EXPECT_TRUE(spec->body.contains("which is more than a step behind the latest models"));

    // Set before the answer is performed, since that is what makes the page ask the host for a
    // seat.
    seatedLead = QStringLiteral("bo-agent");
    spec->primary.perform(QString());
    EXPECT_EQ(lead(), "bo");
    EXPECT_TRUE(waitUntil([&] { return coordinatorAtStandIn() == "bo-agent"; }, 10s));
    // The order differs from a lead who already has a seat: here the page reports the change only
    // after the coordinator is stored, so this needs a wait as well.
    EXPECT_TRUE(waitUntil([&] { return leadChanges == 1; }, 10s))
        << "told once the coordinator is stored";
    EXPECT_EQ(seatings, 1);
    EXPECT_FALSE(page->redeployNote());
}

TEST_F(TeamLeadChange, WhenTheHostCannotSeatTheNewLeadTheNoteAsksToDeployAgain)
{
    deploy();
    openPage();
    // Calls changeLead directly, which skips the question makeLead would ask about Bo's model.
    // seatedLead stays empty, so the seating fails.
    changeLead(*page, page->memberPersonas().at(1));
    // Waiting for the note first means the seating attempt has ended, so the unchanged counts and
    // coordinator below are real results and not just early ones.
    EXPECT_TRUE(waitUntil([&] { return page->redeployNote(); }, 10s));
    EXPECT_EQ(lead(), "bo") << "the saved team keeps its new lead";
    EXPECT_EQ(seatings, 1);
    EXPECT_EQ(leadChanges, 0);
    EXPECT_EQ(coordinatorAtStandIn(), "cy-agent");
    const std::optional<TWDialogSpec> note = redeployNoteSpec(*page);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->key, "redeployToApply");
    EXPECT_EQ(note->kind, TWDialogSpec::Kind::Notice);
    EXPECT_EQ(note->title, "Deploy again to apply");
    EXPECT_EQ(note->primary.title, "Got it");
}

TEST_F(TeamLeadChange, ATeamNeverDeployedOnlyTakesItsNewLead)
{
    openPage();
    changeLead(*page, page->memberPersonas().at(1));
    EXPECT_EQ(lead(), "bo");
    // Gives queued work a chance to run before the checks that nothing happened.
    QCoreApplication::processEvents();
    EXPECT_EQ(seatings, 0);
    EXPECT_EQ(leadChanges, 0);
    EXPECT_FALSE(page->redeployNote());
    EXPECT_FALSE(redeployNoteSpec(*page));
}

TEST_F(TeamLeadChange, TheManagedCoordinatorLeadsWithoutAQuestion)
{
    openPage();
    const QList<MemberMenuItem> items
        = memberMenuItems(memberMenuFacts(*page, *page->leadPersona(), true));
    ASSERT_FALSE(items.isEmpty());
    const auto managed = std::find_if(items.cbegin(), items.cend(), [](const MemberMenuItem &i) {
        return i.action == MemberMenuItem::Action::LeadWithManaged;
    });
    ASSERT_NE(managed, items.cend());
    // The name is taken from the managed persona, so the check covers the wording around it and
    // not a fixed name.
    EXPECT_EQ(managed->label, "Lead with " + managedLeadPersona(*page).name + " instead");
    performMemberMenuItem(*page, *page->leadPersona(), *managed);
    EXPECT_EQ(lead(), "ondrel-managed");
    EXPECT_FALSE(page->leadToConfirm());
}

TEST_F(TeamLeadChange, TheMenusOtherItemsActOnTheStore)
{
    openPage();
    const AgentRecipe ada = page->memberPersonas().first();
    // Built by hand with just an action and an argument, which is enough for the copy to be
    // carried out. The argument is the id of the team that receives it.
    MemberMenuItem copy {.action = MemberMenuItem::Action::CopyTo, .argument = otherTeamId};
    performMemberMenuItem(*page, ada, copy);
    // Looks the team up again after the copy, because savedTeams() has to be read anew to show the
    // added member.
    const std::optional<SavedTeam> other = [&]() -> std::optional<SavedTeam> {
        for (const SavedTeam &team : recipes().savedTeams())
            if (team.id == otherTeamId)
                return team;
        return std::nullopt;
    }();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->memberRecipeIds.size(), 1) << "the other team has its own copy";

    MemberMenuItem edit {.action = MemberMenuItem::Action::Edit};
    performMemberMenuItem(*page, ada, edit);
    EXPECT_EQ(page->editingPersona(), ada);

    MemberMenuItem remove {.action = MemberMenuItem::Action::Remove};
    performMemberMenuItem(*page, ada, remove);
    // Ada and Bo were the members, so only Bo is left. The size is asserted first because first()
    // needs a list that is not empty.
    ASSERT_EQ(page->memberPersonas().size(), 1);
    EXPECT_EQ(page->memberPersonas().first().id, "bo");
}

} // namespace team_lead_change_test
