// A saved team's page in the running program against the stand-in, with fake CLIs on the login
// shell's PATH: the sidebar's "Teams" opens the managed team's page, whose add-agent button opens
// the wizard and whose member opens its detail sheet; a member on a signed-out Cursor blocks
// Deploy with the recruit notice and one "Sign in to Cursor" button opening the setup sheet;
// once signed in, Deploy casts the team at the stand-in and ends on Rooms. Bench texts dropped on
// the crew join it, members dropped on the bench leave, any other text is refused. Deleting a
// deployed team retires its agents at the stand-in and leaves the page; cancelling changes
// nothing. With TALLOWIN_SCREENSHOT_DIR set it saves the pages, the drop highlight and the
// delete dialog in both schemes.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/workspace_realtime.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "roster.h"
#include "screenshots.h"
#include "task_runner.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/team_destination.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/onboarding/cli_setup_sheet.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/add_agent/add_agent_wizard.h"
#include "ui/teams/bench/team_bench_strip.h"
#include "ui/teams/members/team_roster_row.h"
#include "ui/teams/page/team_detail_view.h"
#include "ui/teams/page/team_header_panel.h"
#include "ui/teams/page/team_page_controller.h"
#include "ui/teams/persona_detail_sheet.h"

#include <QJsonObject>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace team_page_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// The fixture saves a team of one Claude and one Cursor persona with Cursor signed out, so a test
// that deploys has to sign Cursor in first. Tests click the real widgets where the click matters
// and otherwise call the page's controller through page->page().
class TeamPageProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        // Has to come before the program starts, so that its first probe reports Cursor as signed
        // out.
        cli.setScenario("cursor-agent", "auth = signed-out");
        ASSERT_NO_FATAL_FAILURE(startProgram({.size = QSize(1280, 860)}));
        window = app->dashboardIfOpen();
        // Ada (Claude Code) leads Cy (Cursor).
        AgentRecipe ada = *findRecipe("reviewer", bundledPersonas());
        // Starts from the bundled reviewer for a complete persona. The new id and the User origin
        // make Ada a custom persona of her own, and "reviewer" itself stays available for the
        // bench test.
        ada.id = "ada";
        ada.name = "Ada";
        ada.origin = AgentRecipe::Origin::User;
        recipes().saveCustom(ada);
        // Cy begins as a copy of Ada, so everything tied to her tool has to be replaced. Without
        // clearing degradesTo he would keep the reviewer's fallback models while running on
        // Cursor.
        AgentRecipe cy = ada;
        cy.id = "cy";
        cy.name = "Cy";
        cy.role = "Frontend";
        cy.kind = "cursor";
        cy.model.prefers = "auto";
        cy.model.degradesTo.clear();
        recipes().saveCustom(cy);
        const std::optional<QString> made = recipes().createTeam("Night Shift", "ada", {"cy"});
        ASSERT_TRUE(made);
        teamId = *made;
    }

    RecipeStore &recipes() { return app->context().teams().recipes; }
    DashboardRouter &router() { return app->router(); }
    CLIReadinessStore &readiness() { return app->context().terminals().cliReadiness; }

    // The sidebar's "Teams", then the team's card on the teams home.
    TeamDetailView *openPage()
    {
        for (const QString &name :
             {QStringLiteral("nav.teams"), "teamsHome.team." + accessibilitySlug(teamId)}) {
            // Reset for each name, so a failed wait for the card cannot leave the "Teams" button
            // from the round before to be clicked again.
            QAbstractButton *button = nullptr;
            // EXPECT is used because ASSERT can only return from a void function. The null check
            // below does the early return instead, and callers assert on the page they get.
            EXPECT_TRUE(waitUntil(
                [&] {
                    button = window->findChild<QAbstractButton *>(name);
                    return button && button->isVisible();
                },
                60s))
                << name.toStdString();
            if (!button)
                return nullptr;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        TeamDetailView *page = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                page = window->findChild<TeamDetailView *>();
                return page && page->isVisible();
            },
            TestSupport::programBound));
        return page;
    }

    template<typename T> T *child(QWidget *in, const QString &name)
    {
        T *found = in->findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // A real drag entering and dropping `text` on `target`; whether the drop was taken.
    static bool drop(QWidget *target, const QString &text, bool hoverOnly = false)
    {
        // The events hold only a pointer to the mime data, so it has to live until both have been
        // sent.
        QMimeData mime;
        mime.setText(text);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Stopping here leaves the target as if the drag were still above it, because no leave
        // event follows. That is what keeps the highlight on for a check or a screenshot.
        if (hoverOnly)
            return enter.isAccepted();
        // Sent even when the enter event was refused, so a refusal reported by this method is the
        // drop handler's own.
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }

    // The members as saved, without the lead: for the fixture's team this is just "cy". The order
    // is the store's.
    QStringList members()
    {
        for (const SavedTeam &team : recipes().savedTeams())
            if (team.id == teamId)
                return team.memberRecipeIds;
        return {};
    }

    void shoot(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window,
            [](const QWidget *top) { return qobject_cast<const QDialog *>(top); });
    }

    TestSupport::FakeCliFolder cli;
    DashboardWindow *window = nullptr;
    QString teamId;
};

TEST_F(TeamPageProgram, TheSidebarsTeamsOpensThePageWhoseButtonsOpenTheWizardAndTheDetailSheet)
{
    TeamDetailView *page = openPage();
    ASSERT_TRUE(page);
    auto *destination = window->findChild<TeamDestination *>();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->choice().kind, TeamScreenChoice::Kind::Detail);
    EXPECT_EQ(page->hero()->titleView()->text(), "Night Shift");
    EXPECT_EQ(page->hero()->eyebrowView()->text(), "2 agents");
    // The rows include the lead, who comes first, so Ada is row 0 and Cy row 1 although the store
    // lists Cy as the only member.
    ASSERT_EQ(page->memberRows().size(), 2);
    EXPECT_EQ(page->memberRows().at(0)->recipe().id, "ada");
    EXPECT_TRUE(page->memberRows().at(0)->isLead());

    // A member's card opens its detail sheet over the program's stores.
    QWidget *card = page->memberRows().at(1)->findChild<QWidget *>(QStringLiteral("team.") + teamId
                                                                   + ".member.cy.row");
    ASSERT_TRUE(card);
    // A row has no useful height until it is laid out, and the click position below is worked out
    // from its size.
    ASSERT_TRUE(waitUntil([&] { return card->height() > 30; }));
    // Has to be watching before the click, or the signal would be missed.
    QSignalSpy spy(page->memberRows().at(1), &TeamRosterRow::opened);
    // Clicks 8 pixels in from the right edge at half height, so the card as a whole has to react
    // and not just its label.
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier,
                      QPoint(card->width() - 8, card->height() / 2));
    EXPECT_EQ(spy.count(), 1);
    // Closing may destroy the sheet; a QPointer then turns null instead of dangling. The wizard
    // below is held in the same way.
    QPointer<PersonaDetailSheet> sheet;
    ASSERT_TRUE(waitUntil([&] {
        sheet = window->findChild<PersonaDetailSheet *>();
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->persona().id, "cy");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // The controller must have let go of the persona before the next sheet is asked for, otherwise
    // the two would overlap.
    ASSERT_TRUE(waitUntil([&] { return !page->page().editingPersona(); }));
    QTest::mouseClick(page->crewArea()->addAgentButton(), Qt::LeftButton);
    QPointer<AddAgentWizard> wizard;
    ASSERT_TRUE(waitUntil([&] {
        wizard = window->findChild<AddAgentWizard *>();
        return wizard && wizard->isVisible();
    }));
    EXPECT_TRUE(page->page().addingAgent());
    QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !page->page().addingAgent(); }));
    // A wizard that was destroyed and one that is only hidden both count as closed.
    ASSERT_TRUE(waitUntil([&] { return !wizard || !wizard->isVisible(); }));
}

TEST_F(TeamPageProgram, ASignedOutCursorBlocksDeployUntilSignedInThenDeployEndsOnRooms)
{
    TeamDetailView *page = openPage();
    ASSERT_TRUE(page);
    // Before the first probe has finished there is no sign-in state to check, and the assertion on
    // SignedOut would be a race.
    ASSERT_TRUE(waitUntil([&] { return readiness().hasProbed(); }, 60s));
    ASSERT_EQ(readiness().readiness().value("cursor"), CLIReadiness::SignedOut);
    TeamHeaderPanel *panel = page->panel();
    ASSERT_TRUE(waitUntil([&] { return !panel->deployButton()->isEnabled(); }));
    // The warning may show in the row's accessible name or come from the controller; either
    // satisfies the check.
    EXPECT_EQ(page->memberRows().at(1)->accessibleName().contains("Sign-in needed")
                  || page->page().memberWarning(page->memberRows().at(1)->recipe())
                      == QStringLiteral("Sign-in needed"),
              true);
    // The expected text goes through the same plainToolTip helper as the button's, so the
    // comparison is about the words and not about how a tooltip is wrapped.
    EXPECT_EQ(panel->deployButton()->toolTip(), plainToolTip("1 persona must sign in to Cursor"));
    EXPECT_EQ(panel->deployButton()->objectName(), "team." + teamId + ".deploy");
    // One button per tool that needs attention: Ada's Claude is ready, so only Cursor has one. The
    // readiness line stays hidden for as long as something blocks.
    ASSERT_EQ(panel->setupButtons().size(), 1);
    EXPECT_EQ(panel->setupButtons().at(0)->text(), "Sign in to Cursor");
    EXPECT_FALSE(panel->readinessLine()->isVisible());
    // Persona names reach the panel as plain text.
    EXPECT_EQ(panel->explanation()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(panel->explanation()->text().startsWith("Ada coordinates 1 specialist."));
    shoot("a-team-page-blocked");

    QTest::mouseClick(panel->setupButtons().at(0), Qt::LeftButton);
    QPointer<CLISetupSheet> sheet;
    ASSERT_TRUE(waitUntil([&] {
        sheet = window->findChild<CLISetupSheet *>();
        return sheet && sheet->isVisible();
    }));
    // The sheet is for the tool, not the persona, and lists the team's personas that depend on it.
    // Ada runs on Claude and is not among them.
    EXPECT_EQ(sheet->kind(), "cursor");
    ASSERT_EQ(sheet->affectedPersonas().size(), 1);
    EXPECT_EQ(sheet->affectedPersonas().at(0).id, "cy");
    sheet->close();
    // Closing the sheet has to reach the controller too, or the page would go on believing that a
    // setup is under way.
    ASSERT_TRUE(waitUntil([&] { return !page->page().settingUpCLI(); }));

    // Signed in: Deploy casts Ada first, then Cy, and the program ends on Rooms.
    cli.setScenario("cursor-agent", "");
    bool probed = false;
    // The scenario changes only what the fake tool answers; the store keeps its old result until
    // it probes again. The lambda is a named variable because a coroutine reads its captures
    // through the closure, which has to outlive the co_await.
    auto reprobe = [&]() -> QCoro::Task<> {
        co_await readiness().reprobe("cursor");
        probed = true;
    };
    // A QCoro task starts running when it is called. Holding on to it and watching the flag
    // replaces a co_await, which a test body cannot use.
    auto running = reprobe();
    ASSERT_TRUE(waitUntil([&] { return probed; }, 60s));
    // The new readiness still has to travel from the store to the panel, so the button is waited
    // for rather than read once.
    ASSERT_TRUE(waitUntil([&] { return panel->deployButton()->isEnabled(); }));
    EXPECT_EQ(panel->deployButton()->toolTip(), plainToolTip("Launch this team on this computer"));
    EXPECT_TRUE(panel->readinessLine()->isVisible());
    EXPECT_TRUE(panel->deployCue()->wanted());
    QTest::mouseClick(panel->deployButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router().selection() == AppDestination::Work; }, 60s));
    // Copied out of the store's list, so it can be checked after the loop.
    std::optional<DeployedTeam> deployed;
    for (const DeployedTeam &team : recipes().deployedTeams())
        if (team.id == teamId)
            deployed = team;
    ASSERT_TRUE(deployed);
    EXPECT_EQ(deployed->leadRecipeId, "ada");
    EXPECT_EQ(deployed->agentIds.size(), 2);
    // At least one registration for each persona. The bound is open upwards, so further posts to
    // the same path do not fail the test.
    EXPECT_GE(cloud->countReceived("POST", "/api/workspaces/" + ws + "/agents"), 2);

    // Back on the page: deployed, "Deploy again", the working-team button.
    router().manageTeam(teamId);
    // Leaving for Rooms may have destroyed the earlier view, so the page is looked up again, and
    // the panel with it. The old pointers must not be used after navigating.
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<TeamDetailView *>();
        return page && page->isVisible();
    }));
    panel = page->panel();
    EXPECT_EQ(panel->deployButton()->text(), "Deploy again");
    EXPECT_TRUE(panel->workingButton()->isVisible());
    EXPECT_TRUE(page->page().statusText().startsWith("Deployed"));
    shoot("a-team-page-deployed");
}

// Deploys the team the page shows and waits for the program to end on Rooms.
void deployFromPage(TeamDetailView *page, DashboardRouter &router)
{
    // A disabled button ignores clicks, so Deploy has to be enabled by the time this is called.
    QTest::mouseClick(page->panel()->deployButton(), Qt::LeftButton);
    // If Rooms were already selected this would pass at once, so callers go back to a team's page
    // between two deployments.
    EXPECT_TRUE(waitUntil([&] { return router.selection() == AppDestination::Work; }, 60s));
}

// A deployment is tied to the team's id and not to its name. The test checks this first with a new
// name, then with the name of another deployed team, which must lose neither its record nor its
// agents.
TEST_F(TeamPageProgram, ARenamedTeamDeploysAsItselfAndTakesNoOtherTeamsPlaceOnItsName)
{
    cli.setScenario("cursor-agent", "");
    // The first probe is allowed to finish before the second is asked for, so its signed-out
    // result cannot arrive late and overwrite the new one.
    ASSERT_TRUE(waitUntil([&] { return readiness().hasProbed(); }, 60s));
    bool probed = false;
    auto reprobe = [&]() -> QCoro::Task<> {
        co_await readiness().reprobe("cursor");
        probed = true;
    };
    auto running = reprobe();
    ASSERT_TRUE(waitUntil([&] { return probed; }, 60s));
    // Led by the same persona as Night Shift and without members, so deploying it creates exactly
    // one agent.
    const std::optional<QString> other = recipes().createTeam("Day Shift", "ada", {});
    ASSERT_TRUE(other);
    const auto deployedAs = [&](const QString &id) {
        std::optional<DeployedTeam> found;
        for (const DeployedTeam &team : recipes().deployedTeams())
            if (team.id == id)
                found = team;
        return found;
    };
    const auto rosterIds = [&] {
        QStringList ids;
        for (const QJsonObject &row :
             cloud->state().area<LocalCloud::Roster>().workspaces.value(ws).agents)
            ids << row.value("agent_id").toString();
        ids.sort();
        return ids;
    };

    // Day Shift deployed first, from its own page.
    TeamDetailView *page = openPage();
    ASSERT_TRUE(page);
    router().manageTeam(*other);
    // The id has to be compared as well: Night Shift's page is already visible, and visibility
    // alone could be satisfied by the wrong team's view.
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<TeamDetailView *>();
        return page && page->isVisible() && page->page().teamId() == *other;
    }));
    ASSERT_TRUE(waitUntil([&] { return page->panel()->deployButton()->isEnabled(); },
                          TestSupport::programBound));
    deployFromPage(page, router());
    ASSERT_TRUE(deployedAs(*other));
    // A full copy of the record, to be compared field for field after the other team has taken the
    // same name.
    const DeployedTeam day = *deployedAs(*other);
    ASSERT_EQ(day.agentIds.size(), 1);

    // Night Shift renamed, then deployed: one set of agents, under its own id and new name.
    router().manageTeam(teamId);
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<TeamDetailView *>();
        return page && page->isVisible() && page->page().teamId() == teamId;
    }));
    // Renames through the controller directly; the dialog has no part in this test.
    page->page().commitRename("Night Crew");
    ASSERT_TRUE(waitUntil([&] { return page->panel()->deployButton()->isEnabled(); },
                          TestSupport::programBound));
    deployFromPage(page, router());
    ASSERT_TRUE(deployedAs(teamId));
    EXPECT_EQ(deployedAs(teamId)->name, "Night Crew");
    EXPECT_EQ(deployedAs(teamId)->agentIds.size(), 2);
    // A deployment filed under an id made from the new name would show up here as a third record.
    EXPECT_EQ(recipes().deployedTeams().size(), 2) << "no team under the new name's id";
    // Day Shift's one agent and Night Crew's two make 3. Ada leads both teams but has a separate
    // agent in each.
    const QStringList once = rosterIds();
    EXPECT_EQ(once.size(), 3) << once.join(",").toStdString();

    router().manageTeam(teamId);
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<TeamDetailView *>();
        return page && page->isVisible() && page->page().teamId() == teamId;
    }));
    EXPECT_EQ(page->panel()->deployButton()->text(), "Deploy again");
    EXPECT_TRUE(page->page().statusText().startsWith("Deployed"));
    shoot("a-renamed-team-deployed-once");

    // Renamed onto Day Shift's name and deployed again: Day Shift keeps its record and agents.
    page->page().commitRename("Day Shift");
    // This click is a repeated deployment, so it has to reuse the agents that the team already
    // has.
    deployFromPage(page, router());
    ASSERT_TRUE(deployedAs(*other));
    // Compares the whole record, so a change to any compared field of Day Shift is noticed, not
    // only a missing team.
    EXPECT_EQ(*deployedAs(*other), day);
    EXPECT_EQ(deployedAs(teamId)->name, "Day Shift");
    EXPECT_EQ(deployedAs(teamId)->agentIds.size(), 2);
    // The same three ids as before: deploying again neither registered new agents nor removed any.
    EXPECT_EQ(rosterIds(), once);
    // The roster alone could hide an agent that was deleted and registered again under its id;
    // counting the DELETE requests rules that out.
    for (const QString &agent : day.agentIds)
        EXPECT_EQ(cloud->countReceived("DELETE", "/api/workspaces/" + ws + "/agents/" + agent), 0)
            << agent.toStdString();
}

TEST_F(TeamPageProgram, BenchTextsJoinTheCrewMembersLeaveOnTheBenchOtherTextsAreRefused)
{
    TeamDetailView *page = openPage();
    ASSERT_TRUE(page);
    TeamCrewArea *crew = page->crewArea();
    // The crew takes bench texts that carry an id. Plain text, a member's text, which belongs on
    // the bench, and a bench prefix with nothing after it all leave the store and the highlight
    // alone.
    EXPECT_FALSE(drop(crew, "hello"));
    EXPECT_FALSE(drop(crew, "tallowin.member:cy"));
    EXPECT_FALSE(drop(crew, "tallowin.bench:"));
    EXPECT_EQ(members(), QStringList {"cy"});
    EXPECT_FALSE(page->page().crewDropTargeted());

    // Only hovers, so the highlight can be seen before anything has joined.
    ASSERT_TRUE(drop(crew, "tallowin.bench:reviewer", true));
    EXPECT_TRUE(page->page().crewDropTargeted());
    shoot("a-team-crew-drop");
    QMimeData mime;
    mime.setText("tallowin.bench:reviewer");
    // Built by hand because drop() would send a second enter event first; this one completes the
    // hover that is already under way.
    QDropEvent real(QPointF(crew->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(crew, &real);
    EXPECT_TRUE(real.isAccepted());
    // The drop has to switch the highlight off itself, as no leave event comes after it.
    EXPECT_FALSE(page->page().crewDropTargeted());
    ASSERT_EQ(members().size(), 2);
    // Cy and the newcomer are the 2 stored members, and the lead's row makes 3. The rows follow
    // the store with a delay, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return page->memberRows().size() == 3; }));

    // A member dropped on the bench leaves the team.
    const QString joined = members().at(1);
    // The starters group is opened before its strip is used as a drop target. The id dropped there
    // was read from the store, so the test does not assume which id the persona joined under.
    page->page().setStartersExpanded(true);
    EXPECT_TRUE(drop(page->benchStrip(), "tallowin.member:" + joined));
    EXPECT_EQ(members(), QStringList {"cy"});
}

TEST_F(TeamPageProgram, DeletingADeployedTeamRetiresItsAgentsAndLeavesThePageCancellingKeepsIt)
{
    TeamDetailView *page = openPage();
    ASSERT_TRUE(page);
    // Deployed: two agents at the stand-in.
    cli.setScenario("cursor-agent", "");
    ASSERT_TRUE(waitUntil([&] { return readiness().hasProbed(); }, 60s));
    // Called on the controller, so the button's enabled state, which depends on readiness, plays
    // no part here.
    page->page().deploy();
    ASSERT_TRUE(waitUntil([&] { return router().selection() == AppDestination::Work; }, 60s));
    router().manageTeam(teamId);
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<TeamDetailView *>();
        return page && page->isVisible();
    }));
    // Copied before the deletion, because the agent ids are needed below when the store no longer
    // has the record.
    std::optional<DeployedTeam> deployed;
    for (const DeployedTeam &team : recipes().deployedTeams())
        if (team.id == teamId)
            deployed = team;
    ASSERT_TRUE(deployed);
    TWDialogCenter &dialogs = app->ui().dialogs();

    // Cancelling: nothing changes; asking again shows the dialog again.
    QTest::mouseClick(page->panel()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(dialogs.request());
    EXPECT_EQ(dialogs.request()->spec.title, "Delete \u201cNight Shift\u201d?");
    EXPECT_EQ(dialogs.request()->spec.primary.title, "Delete team");
    shoot("a-team-delete-dialog");
    // Ending the request without performing its action is what cancelling amounts to. The
    // controller has to notice it, or confirmingDelete() would stay true and a second click could
    // not ask again.
    dialogs.endRequest();
    EXPECT_FALSE(page->page().confirmingDelete());
    EXPECT_EQ(recipes().savedTeams().size(), 1);
    QTest::mouseClick(page->panel()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(dialogs.request());

    // Confirming: one DELETE per retiree, then the teams home.
    const TWDialogSpec spec = dialogs.request()->spec;
    // The spec was copied first because ending the request takes it away from the dialog center.
    // The action then runs on the copy, after the dialog is gone.
    dialogs.endRequest();
    spec.primary.perform(QString());
    // Both conditions matter: the deleted team's view has to be gone, and the destination has to
    // have moved on to the teams home instead of staying on an empty detail.
    ASSERT_TRUE(waitUntil([&] {
        return !window->findChild<TeamDetailView *>() && window->findChild<TeamDestination *>()
            && window->findChild<TeamDestination *>()->choice().kind
            == TeamScreenChoice::Kind::Home;
    }));
    // A remembered id would send the next visit to "Teams" to a team that no longer exists.
    EXPECT_FALSE(router().manageTeamId);
    EXPECT_TRUE(recipes().savedTeams().isEmpty());
    // The page may leave before the requests have arrived, so each count is waited for. It has to
    // be exactly 1, so an agent retired twice in that time fails.
    for (const QString &agent : deployed->agentIds)
        EXPECT_TRUE(waitUntil(
            [&] {
                return cloud->countReceived("DELETE", "/api/workspaces/" + ws + "/agents/" + agent)
                    == 1;
            },
            TestSupport::programBound))
            << agent.toStdString();
}

TEST_F(TeamPageProgram, SavingAPersonaWithTwoOnlineSeatsAsksToRestartThemAndConfirmingPostsTwo)
{
    TeamDetailView *page = openPage();
    ASSERT_TRUE(page);
    // One seat is in a room and the other in the team's own place, which is the one that shows as
    // "Lobby".
    recipes().setSeat("ada", "room-1", "agt-a");
    recipes().setSeat("ada", teamId, "agt-b");
    // The second agent has a blank display name, so its line in the dialog has to fall back to the
    // persona's name: "Ada · Lobby".
    const auto online = [](const QString &id) {
        return DiscussionAgent {.agentId = id,
                                .displayName = id == "agt-a" ? "Ada" : "  ",
                                .effectiveStatus = QStringLiteral("online")};
    };
    app->context().realtime().roster().setAgents({online("agt-a"), online("agt-b")});
    // Starts listening before the save, so that nothing posted from here on is missed.
    QSignalSpy posted(&app->context().notificationHub(), &ShellNotificationHub::posted);
    AgentRecipe ada = *page->page().leadPersona();
    // The persona is saved unchanged. The prompt depends on online seats, not on whether anything
    // differs.
    page->page().savePersona(ada);
    TWDialogCenter &dialogs = app->ui().dialogs();
    ASSERT_TRUE(dialogs.request());
    EXPECT_EQ(dialogs.request()->spec.title, "Restart 2 agents running \u201cAda\u201d?");
    ASSERT_EQ(dialogs.request()->spec.who.size(), 2);
    EXPECT_EQ(dialogs.request()->spec.who.at(1).name, "Ada \u00b7 Lobby");
    // Copied so that the action stays valid whatever performing it does to the request.
    const TWDialogSpec spec = dialogs.request()->spec;
    spec.primary.perform(QString());
    dialogs.endRequest();
    EXPECT_FALSE(page->page().restartPrompt());
    int restarts = 0;
    // The hub carries other notifications too, so only posts with this name in the first argument
    // are counted: one for each of the two seats.
    for (const QList<QVariant> &post : posted)
        if (post.at(0).toString() == "com.tallowin.shell.remoteAgentAction")
            ++restarts;
    EXPECT_EQ(restarts, 2);
}

} // namespace team_page_program_test
