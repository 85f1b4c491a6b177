// The teams home in the running program against the stand-in: the sidebar's "Teams" shows it
// when no team is managed, a crew tile creates and opens a team, the community gallery opens
// from it, "Recommend a team" shows the overlay over the screen and Close takes it away; the
// detail pane's six answers; and a home over a running team (cast presence on the injected
// clock, saved teams with the live badge, the crews row, the new-team tile) whose every button
// reaches its handler with its arguments; and a team this computer recorded as deployed that runs
// only where the workspace holds one of its agents. With TALLOWIN_SCREENSHOT_DIR set it saves the
// home empty and filled in both schemes.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "fake_cli_folder.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "program_test.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "roster.h"
#include "roster_agents.h"
#include "screenshots.h"
#include "started_program.h"
#include "teams/persona_readiness.h"
#include "teams/recipe_store.h"
#include "teams/recommend/team_recommend_service.h"
#include "teams/team_casting.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/team_screens.h"
#include "ui/teams/community/community_gallery_view.h"
#include "ui/teams/home/teams_home_cards.h"
#include "ui/teams/home/teams_home_controller.h"
#include "ui/teams/home/teams_home_view.h"
#include "ui/teams/page/team_detail_view.h"
#include "ui/teams/page/team_header_panel.h"
#include "ui/teams/recommend/team_recommend_overlay.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace teams_home_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class TeamsHomeProgram : public TestSupport::ProgramTest
{
protected:
    // The order matters: the cloud first, then the stored preference, then the program, so that
    // the program finds both when it starts. ASSERT_NO_FATAL_FAILURE leaves SetUp as soon as one
    // of the start helpers fails.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        // Past the first-deploy nudge too: while it shows, the home leaves "New team" uncued.
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(AppPreferences::firstDeployNudgeSeenKey, true);
        // Written out before startProgram, because the program under test reads its preferences
        // through its own objects and not through this local one.
        stored.sync();
        ASSERT_NO_FATAL_FAILURE(startProgram({.size = QSize(1280, 900)}));
        // Borrowed from the app and not deleted here.
        window = app->dashboardIfOpen();
    }

    // The running program's own store, not a copy: a team made here shows on the home, and a team
    // made by a click can be read back here.
    RecipeStore &recipes() { return app->context().teams().recipes; }
    DashboardRouter &router() { return app->router(); }

    // Waits up to programBound for a descendant of that name to exist and be visible. A timeout
    // records a non-fatal failure with the name and still returns the last lookup, which is null
    // if nothing was found or may be a hidden widget. Callers that cannot go on without the widget
    // check the result, as openHome does.
    template<typename T> T *child(QWidget *in, const QString &name)
    {
        T *found = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                // Looked up afresh at each poll, so a widget built or replaced during the wait is
                // found too.
                found = in->findChild<T *>(name);
                return found && found->isVisible();
            },
            TestSupport::programBound))
            << name.toStdString();
        return found;
    }

    // The sidebar's "Teams".
    TeamsHomeView *openHome()
    {
        // A missing button has already been reported by child(), so a null return here only stops
        // the click and lets the caller's ASSERT_TRUE end the test.
        QAbstractButton *teams = child<QAbstractButton>(window, "nav.teams");
        if (!teams)
            return nullptr;
        QTest::mouseClick(teams, Qt::LeftButton);
        TeamsHomeView *home = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                home = window->findChild<TeamsHomeView *>();
                return home && home->isVisible();
            },
            TestSupport::programBound));
        // Null if the view was never built. A view that exists but never became visible is
        // returned as well, with the failure already recorded.
        return home;
    }

    void shoot(const QString &name)
    {
        // The predicate picks out the top-level widgets that are dialogs: qobject_cast gives null,
        // and so false, for the others.
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window,
            [](const QWidget *top) { return qobject_cast<const QDialog *>(top); });
    }

    // A signed-in coding tool on the login shell's PATH: no connect page covers the window.
    TestSupport::FakeCliFolder cli;
    DashboardWindow *window = nullptr;
};

// Starts from an empty store, so it can check the wording and parts of the first-time home before
// the click, and expect exactly one saved team after it.
TEST_F(TeamsHomeProgram, TeamsShowsTheHomeAndACrewTileOpensItsNewTeam)
{
    TeamsHomeView *home = openHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(child<TWText>(home, "teamsHome.title")->text(), "Assemble your first team");
    // isVisibleTo(home) asks whether the card itself is hidden within the home, whatever the state
    // of the windows above it.
    EXPECT_FALSE(home->runningCard()->isVisibleTo(home));
    EXPECT_TRUE(home->teamCards().isEmpty());
    EXPECT_EQ(child<SectionHeader>(home, "teamsHome.savedHeader")->title(), "START A TEAM");
    // Depends on the nudge preference stored in SetUp. With teams already saved the cue is off, as
    // the TeamsHomeFilled test expects.
    EXPECT_TRUE(home->newTeamCue()->wanted());
    ASSERT_EQ(home->crewTiles().size(), CrewPreset::all().size());
    EXPECT_TRUE(child<QAbstractButton>(home, "teamsHome.buildOwn"));
    shoot("b-teams-home-empty");

    const CrewPreset crew = CrewPreset::all().first();
    QTest::mouseClick(child<QAbstractButton>(home, "teamsHome.crew." + crew.id), Qt::LeftButton);
    // mouseClick delivers the press and release before it returns, so the router and store are
    // checked at once. Only the page's appearance is waited for, further down.
    ASSERT_TRUE(router().manageTeamId);
    const QList<SavedTeam> saved = recipes().savedTeams();
    ASSERT_EQ(saved.size(), 1);
    // Ties the two results together: the team the router manages must be the very one that the
    // click saved.
    EXPECT_EQ(saved.first().id, *router().manageTeamId);
    EXPECT_EQ(saved.first().name, crew.name);
    EXPECT_EQ(saved.first().leadRecipeId, "ondrel-managed");
    EXPECT_TRUE(waitUntil(
        [&] {
            auto *page = window->findChild<TeamDetailView *>();
            return page && page->isVisible();
        },
        TestSupport::programBound));
}

// On a computer with only Codex, a crew's team is made on Codex: Dev Pod's personas, Claude
// Code's in the library, come out as Codex's, none "Not installed", and Deploy can be pressed.
class TeamsHomeOnlyCodex : public TestSupport::ProgramTest
{
protected:
    // The same start as TeamsHomeProgram, but without deriving from it, since that fixture holds a
    // default FakeCliFolder of its own. Here the folder is built with codex alone.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(AppPreferences::firstDeployNudgeSeenKey, true);
        stored.sync();
        ASSERT_NO_FATAL_FAILURE(startProgram({.size = QSize(1280, 900)}));
    }

    // A member rather than a local of SetUp: it is built before SetUp runs, so the fake tool is in
    // place when the program starts, and it lasts for the whole test.
    TestSupport::FakeCliFolder cli {{QStringLiteral("codex")}};
};

// Goes through the real clicks from the sidebar to the crew tile, then checks the result twice: in
// the store, by the tool of each persona, and on the page, by the Deploy button and the labels.
TEST_F(TeamsHomeOnlyCodex, ACrewsTeamIsMadeOnTheOneToolHere)
{
    DashboardWindow *window = app->dashboardIfOpen();
    ASSERT_TRUE(window);
    QAbstractButton *teams = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        teams = window->findChild<QAbstractButton *>("nav.teams");
        return teams && teams->isVisible();
    }));
    QTest::mouseClick(teams, Qt::LeftButton);
    QAbstractButton *crew = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            crew = window->findChild<QAbstractButton *>("teamsHome.crew.dev-pod");
            return crew && crew->isVisible();
        },
        TestSupport::programBound));
    QTest::mouseClick(crew, Qt::LeftButton);
    TeamDetailView *page = nullptr;
    // Waits for Deploy to be enabled as well as for the page to show, as the two need not happen
    // together. EXPECT keeps the test going after a timeout, so the persona kinds below are still
    // reported; that is why page is tested for null later.
    EXPECT_TRUE(waitUntil(
        [&] {
            page = window->findChild<TeamDetailView *>();
            return page && page->isVisible() && page->panel()->deployButton()->isEnabled();
        },
        TestSupport::programBound))
        << "Deploy stays disabled";
    RecipeStore &recipes = app->context().teams().recipes;
    const QList<SavedTeam> saved = recipes.savedTeams();
    ASSERT_EQ(saved.size(), 1);
    // Collects one "name: kind" entry for each persona of the team, the lead first. The managed
    // coordinator is skipped, and an id with no persona in the store adds no entry.
    QStringList kinds;
    for (const QString &id :
         QStringList {saved.first().leadRecipeId} + saved.first().memberRecipeIds)
        for (const AgentRecipe &persona : recipes.allRecipes())
            if (persona.id == id && id != managedCoordinatorPersonaId)
                kinds << persona.name + ": " + PersonaReadiness::toolKind(persona);
    // Also guards the loop below, which would pass without checking anything if the list were
    // empty. A member id that matches no persona shows up here as a count under 2.
    EXPECT_EQ(kinds.size(), 2) << kinds.join(", ").toStdString();
    for (const QString &kind : kinds)
        EXPECT_TRUE(kind.endsWith(": codex")) << kind.toStdString();
    // Hidden labels are let through: only a "Not installed" that the person could see counts as a
    // failure.
    if (page)
        for (const QLabel *label : page->findChildren<QLabel *>())
            EXPECT_FALSE(label->isVisible() && label->text() == "Not installed")
                << "a persona the crew made cannot run here";
    TestSupport::saveWindowInBothSchemes(
        app->ui().theme(), QStringLiteral("roads-crew-made-on-codex-only"), window,
        [](const QWidget *top) { return qobject_cast<const QDialog *>(top); });
}

// A team's page lasts its visit: the sidebar's "Teams" from the page, "Teams" after the Journal,
// the page's "Your teams" and Alt+Left each show the teams home again, with no team managed, and
// so does "Teams" after the Journal's "Create your first team" opened its draft. Before, the page
// came back until a restart, and had no way back.
TEST_F(TeamsHomeProgram, EveryWayBackFromATeamsPageShowsTheHome)
{
    // createTeam gives an optional id. The loop below uses it to find the team's card, and the
    // last part uses it to delete the team.
    const std::optional<QString> made = recipes().createTeam("Night Shift", "ondrel-managed", {});
    ASSERT_TRUE(made);
    // An ASSERT inside a lambda leaves only the lambda, not the test. A button that is not found
    // is therefore recorded, and the test goes on to the pageShows or homeShows check that
    // follows.
    const auto click = [&](const QString &name) {
        QAbstractButton *button = child<QAbstractButton>(window, name);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto pageShows = [&] {
        return waitUntil([&] {
            auto *page = window->findChild<TeamDetailView *>();
            return page && page->isVisible();
        });
    };
    // Needs both halves: the home visible and the team page gone. A page that was destroyed and
    // one that is merely hidden both count as gone.
    const auto homeShows = [&] {
        return waitUntil([&] {
            auto *home = window->findChild<TeamsHomeView *>();
            auto *page = window->findChild<TeamDetailView *>();
            return home && home->isVisible() && !(page && page->isVisible());
        });
    };
    // One way back from the page: the name goes into the failure trace, and the function carries
    // out the clicks or keys. The functions capture this test's locals by reference, so they must
    // not outlive it.
    struct Way
    {
        const char *name;
        std::function<void()> back;
    };
    const QList<Way> ways {
        {"the sidebar's Teams", [&] { click("nav.teams"); }},
        {"Teams after the Journal",
         [&] {
             // The detour leaves the team page for another destination first, so the second click
             // has to show the home and not bring back the page that was open before.
             click("nav.dest.journal");
             click("nav.teams");
         }},
        {"the page's Your teams", [&] { click("team.back"); }},
        {"Alt+Left",
         [&] {
             // activateWindow is only a request to the window system, so the test waits for the
             // window to be active before it sends the key.
             window->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window));
             QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
         }},
    };
    // Every round opens the home and the same team's page again, so each way back starts from the
    // same state. The checks after the way back are EXPECTs, so one failing way does not keep the
    // others from being tried.
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(openHome());
        click("teamsHome.team." + accessibilitySlug(*made));
        ASSERT_TRUE(pageShows());
        way.back();
        EXPECT_TRUE(homeShows());
        // Checked apart from the screen: the home could be showing while the router still names a
        // managed team.
        EXPECT_FALSE(router().manageTeamId);
    }

    // The Journal's first-team button opens a draft page; Teams shows the home again.
    recipes().deleteTeam(*made);
    // The one saved team was deleted just before, so the Journal has its first-team button to
    // offer.
    click("nav.dest.journal");
    QAbstractButton *first = nullptr;
    // Found by its text among the visible buttons of the whole window, since the test has no
    // object name for it. The list is searched again at each poll until the Journal has built it.
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton *each : window->findChildren<QAbstractButton *>())
            if (each->isVisible() && each->text() == "Create your first team")
                first = each;
        return first != nullptr;
    }));
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(pageShows());
    // The earlier team is deleted by now, so the single entry can only be the draft that the
    // Journal's button made.
    ASSERT_EQ(recipes().savedTeams().size(), 1) << "the draft";
    click("nav.teams");
    EXPECT_TRUE(homeShows());
    shoot("t164-teams-home-after-a-team");
}

TEST_F(TeamsHomeProgram, TheGalleryOpensFromTheHome)
{
    TeamsHomeView *home = openHome();
    ASSERT_TRUE(home);
    QTest::mouseClick(child<QAbstractButton>(home, "teamsHome.community"), Qt::LeftButton);
    // The gallery is a top-level window and not a child of the home, so it is looked for among the
    // application's top-level widgets instead of with child().
    CommunityGalleryView *gallery = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<CommunityGalleryView *>(top);
                    found && found->isVisible())
                    gallery = found;
            return gallery != nullptr;
        },
        TestSupport::programBound));
    // Null after a timeout, since the EXPECT above does not end the test. An open gallery is
    // closed here because it is a window apart from the dashboard.
    if (gallery)
        gallery->close();
}

// Opens the overlay with a click and dismisses it with Escape at the first step, then checks that
// the home is usable again and that nothing was saved.
TEST_F(TeamsHomeProgram, RecommendShowsTheOverlayFromItsFirstStepAndCloseTakesItAway)
{
    TeamsHomeView *home = openHome();
    ASSERT_TRUE(home);
    QTest::mouseClick(child<QAbstractButton>(home, "teamsHome.recommend"), Qt::LeftButton);
    ASSERT_TRUE(home->recommending());
    EXPECT_EQ(home->recommender().step(), TeamRecommendService::Step::Purpose);
    // The overlay belongs to the window and not to the home, so it can lie over the whole screen
    // and stay usable while the home beneath it is disabled or blurred.
    EXPECT_EQ(home->overlay()->parentWidget(), home->window());
    // Either sign is enough to show that the home is held back: it is disabled, or it carries a
    // graphics effect. The return below is stricter and needs both to be gone.
    EXPECT_TRUE(waitUntil([&] { return !home->isEnabled() || home->graphicsEffect(); }, 10s));
    QTest::keyClick(home->overlay(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !home->recommending(); }, 10s));
    EXPECT_TRUE(waitUntil([&] { return home->isEnabled() && !home->graphicsEffect(); }, 10s));
    // Leaving before the last step must not leave a team behind.
    EXPECT_TRUE(recipes().savedTeams().isEmpty());
}

// Calls the handlers directly, without any click, and follows each one into the store, the router
// and the room selection. The teams pile up from step to step, so last() is the one just made, and
// by the end four are saved.
TEST_F(TeamsHomeProgram, ThePanesAnswersCreateManageAndOpen)
{
    RoomsNav &nav = app->context().rooms().nav;
    // Declared before the handlers, which are given its address, so it outlives them.
    DetailCoordinator coordinator(router(), nav, app->context().signIn().api,
                                  app->context().notificationHub(), ws);
    const TeamsHomeController::Handlers handlers = teamsHomeHandlers(
        recipes(), app->context().terminals().cliReadiness, router(), &coordinator);

    // A blank team: the managed coordinator as lead, no members and a name that is not empty. It
    // is kept for the onManageTeam check further down.
    handlers.onCompose();
    ASSERT_EQ(recipes().savedTeams().size(), 1);
    SavedTeam blank = recipes().savedTeams().last();
    EXPECT_EQ(blank.leadRecipeId, "ondrel-managed");
    EXPECT_TRUE(blank.memberRecipeIds.isEmpty());
    EXPECT_FALSE(blank.name.trimmed().isEmpty());
    EXPECT_EQ(router().manageTeamId, blank.id);

    // An unknown crew id is not ignored: a team is still saved, with the coordinator alone as for
    // a blank one, and the router opens it. The count goes from 1 to 2.
    handlers.onComposeFromCrew("no-such-crew");
    ASSERT_EQ(recipes().savedTeams().size(), 2);
    const SavedTeam unknown = recipes().savedTeams().last();
    EXPECT_EQ(unknown.leadRecipeId, "ondrel-managed");
    EXPECT_TRUE(unknown.memberRecipeIds.isEmpty());
    EXPECT_EQ(router().manageTeamId, unknown.id);

    // The second crew and not the first, so a handler that took the first crew whatever the id
    // would fail the name check.
    const CrewPreset crew = CrewPreset::all().at(1);
    handlers.onComposeFromCrew(crew.id);
    const SavedTeam fromCrew = recipes().savedTeams().last();
    EXPECT_EQ(fromCrew.name, crew.name);
    EXPECT_EQ(router().manageTeamId, fromCrew.id);

    const QList<AgentRecipe> library = recipes().allRecipes();
    // The call below takes personas 0, 1 and 2: one lead and two members.
    ASSERT_GE(library.size(), 3);
    handlers.onUseRecommendedTeam("Launch Crew", library[0].id, {library[1].id, library[2].id});
    const SavedTeam recommended = recipes().savedTeams().last();
    EXPECT_EQ(recommended.name, "Launch Crew");
    EXPECT_EQ(recommended.memberRecipeIds.size(), 2);
    EXPECT_EQ(router().manageTeamId, recommended.id);

    // The router points at the recommended team at this moment, so going back to the first one
    // shows that the id is used and not the latest team.
    handlers.onManageTeam(blank.id);
    EXPECT_EQ(router().manageTeamId, blank.id);

    handlers.onOpenRoom("wp_one");
    EXPECT_EQ(nav.selection(), RoomSelection::room("wp_one"));
    EXPECT_EQ(router().selection(), AppDestination::Work);
    // onOpenRoom has just moved the router to Work. Going back to Team first means the second Work
    // check can pass only if onOpenRooms switches the destination itself.
    router().select(AppDestination::Team);
    handlers.onOpenRooms();
    EXPECT_EQ(nav.selection(), RoomSelection::allRooms());
    EXPECT_EQ(router().selection(), AppDestination::Work);
}

// A home over a running team, on a clock and roster of the test's own.
class TeamsHomeFilled : public TeamsHomeProgram
{
protected:
    void SetUp() override
    {
        TeamsHomeProgram::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function. Without this
        // check the code below would go on to use a program that may not have started.
        if (HasFatalFailure())
            return;
        const QList<AgentRecipe> library = recipes().allRecipes();
        ASSERT_GE(library.size(), 4);
        lead = library[0];
        member = library[1];
        other = library[2];
        // Night Desk is made first and gets a deployment below; Day Desk is only saved. The tests
        // rely on this order: card 0 is Night Desk and card 1 is Day Desk.
        const std::optional<QString> night
            = recipes().createTeam("Night Desk", lead.id, {member.id});
        const std::optional<QString> day = recipes().createTeam("Day Desk", other.id, {});
        ASSERT_TRUE(night && day);
        nightId = *night;
        dayId = *day;
        // Makes Night Desk the current, deployed team. The room recorded here is wp_b, while the
        // rooms are listed with wp_a first, so the tests can tell which of the two orders the home
        // follows.
        recipes().recordDeployment({.teamId = nightId,
                                    .teamName = "Night Desk",
                                    .leadAgentId = QString("lead-agent"),
                                    .mintedAgentIds = {"lead-agent", "member-agent"},
                                    .leadRecipeId = lead.id,
                                    .recipeIds = {member.id},
                                    .roomId = QString("wp_b"),
                                    .makeCurrent = true});
        // Ties each persona to its agent in this team. A cast cell joins the two sides: the role
        // comes from the persona, while the name "Ada Lead" and the presence come from the roster
        // row.
        recipes().setSeat(lead.id, nightId, "lead-agent");
        recipes().setSeat(member.id, nightId, "member-agent");
        recipes().assignTeam(nightId, "wp_a");
        recipes().assignTeam(nightId, "wp_b");
        nav.setRooms({room("wp_a", "Launch plan"), room("wp_b", "Copy review")});
        // One agent online and one offline, which gives "1 of 2 online" and two different
        // presences to check.
        roster.setAgents(
            {rosterAgent("lead-agent", "Ada Lead",
                         {.rowId = "row-lead-agent", .kind = "claude", .status = "online"}),
             rosterAgent("member-agent", "Mo Member",
                         {.rowId = "row-member-agent", .kind = "claude", .status = "offline"})});

        AppContext &context = app->context();
        // A mix of the program's services and the fixture's: the store, overlays and CLI readiness
        // are the program's, while the roster, working registry, rooms and clock are members here,
        // so a test can change them by hand.
        TeamsHomeController::Services services {recipes(),
                                                roster,
                                                working,
                                                nav,
                                                app->ui().firstRunOverlays(),
                                                context.terminals().cliReadiness,
                                                clock,
                                                CrewPreset::all(),
                                                context.teams().managedCoordinatorName,
                                                [] {}};
        // Each handler only appends a line to events, so a test can compare which ones ran, in
        // which order and with which arguments, without the program acting on the clicks.
        controller = new TeamsHomeController(
            std::move(services),
            {[this] { events << "compose"; }, [this](const QString &id) { events << "crew " + id; },
             [this](const QString &id) { events << "manage " + id; },
             [this](const QString &id) { events << "room " + id; }, [this] { events << "rooms"; },
             [this](const QString &name, const QString &leadId, const QStringList &members) {
                 events << "use " + name + " " + leadId + " " + members.join(",");
             }});
        recommender = new TeamRecommendService(programRecommendAround(context));
        host = std::make_unique<QWidget>();
        host->resize(1180, 900);
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The view takes the controller and recommender by reference, so both are built first.
        // They are then made its children: Qt deletes children only in the base destructor, after
        // the view's own destructor body has run, so nobody else may delete them.
        view = new TeamsHomeView(*controller, *recommender,
                                 {app->ui().helpLinks(), context.notificationHub(),
                                  [this](QWidget *) { events << "community"; }});
        controller->setParent(view);
        recommender->setParent(view);
        layout->addWidget(view);
        host->show();
        // Lets the events from showing the host run before a test reads or clicks anything.
        QTest::qWait(50);
    }

    void TearDown() override
    {
        // The view uses the app's overlays, help links, notification hub and store, so it has to
        // go before the base TearDown. Tests that already dropped the host are fine, as resetting
        // an empty unique_ptr does nothing.
        host.reset();
        TeamsHomeProgram::TearDown();
    }

    static WorkPackageSummaryDTO room(const QString &id, const QString &name)
    {
        WorkPackageSummaryDTO summary;
        summary.id = id;
        summary.name = name;
        summary.objective = name;
        return summary;
    }

    // Read from the cells on screen, in their order, and not from the controller, so a change
    // counts only once it has reached the view.
    QList<TeamsHomeController::Presence> presences() const
    {
        QList<TeamsHomeController::Presence> all;
        for (CastCell *cell : view->castCells())
            all << cell->member().presence;
        return all;
    }

    // Members are built in this order and destroyed in reverse, and later ones hold earlier ones:
    // defaults needs dir, working needs claims and clock, roster needs clock and rosterParts, nav
    // needs defaults. Moving a line up past what it uses would hand over an object not yet built.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    TestSupport::ManualClock clock;
    BugReportRecording claims;
    AgentWorkingRegistry working {claims, clock};
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    RoomsNav nav {defaults};
    AgentRecipe lead;
    AgentRecipe member;
    AgentRecipe other;
    QString nightId;
    QString dayId;
    QStringList events;
    // Plain pointers into the widget tree under host, which owns them. After host.reset() they
    // dangle and must not be used.
    TeamsHomeController *controller = nullptr;
    TeamRecommendService *recommender = nullptr;
    TeamsHomeView *view = nullptr;
    std::unique_ptr<QWidget> host;
};

TEST_F(TeamsHomeFilled, ShowsTheRunningTeamWithCastPresenceAndTheSavedTeams)
{
    using Presence = TeamsHomeController::Presence;
    EXPECT_EQ(child<TWText>(view, "teamsHome.title")->text(), "Your teams");
    ASSERT_TRUE(view->runningCard()->isVisible());
    EXPECT_EQ(child<TWText>(view, "teamsHome.running.name")->text(), "Night Desk");
    // The first room by name, and "+1" for the other: the team is assigned to wp_a and wp_b.
    EXPECT_EQ(child<TWText>(view, "teamsHome.running.room")->text(), "# Launch plan +1");
    EXPECT_EQ(child<TWText>(view, "teamsHome.running.online")->text(), "1 of 2 online");
    ASSERT_EQ(view->castCells().size(), 2);
    EXPECT_EQ(view->castCells()[0]->member().name, "Ada Lead");
    EXPECT_EQ(view->castCells()[0]->member().role, lead.role);
    EXPECT_EQ(presences(), (QList<Presence> {Presence::Online, Presence::Offline}));

    // Working while the registry's mark is current on the injected clock, then online again.
    working.stop("lead-agent", "pane", true, clock.now(), WorkEndReason::ObservedIdle,
                 std::nullopt);
    // Expected as soon as stop() returns: the test moves no time and calls no refresh in between.
    EXPECT_EQ(presences(), (QList<Presence> {Presence::Working, Presence::Offline}));
    clock.advance(361s);
    // This agent is offline in the roster, and progress noted for it does not change that: the
    // check below still expects Offline for the second cell.
    working.noteProgress("member-agent", clock.now());
    view->refresh();
    EXPECT_EQ(presences(), (QList<Presence> {Presence::Online, Presence::Offline}));

    ASSERT_EQ(view->teamCards().size(), 2);
    const TeamCardContent night = view->teamCards()[0]->content();
    EXPECT_EQ(night.team.id, nightId);
    EXPECT_TRUE(night.live);
    // The card names Launch plan, which is wp_a, the first room in the list, although the
    // deployment was recorded with wp_b.
    EXPECT_EQ(night.footerText(), "Deployed in # Launch plan");
    // The saved team's card speaks of its personas by their library names, while the cast cells
    // above show the agents' roster names.
    EXPECT_EQ(night.accessibleLabel(), "Night Desk. " + lead.name + ", " + member.name + ".");
    EXPECT_EQ(view->teamCards()[0]->objectName(), "teamsHome.team." + nightId);
    EXPECT_EQ(view->teamCards()[0]->toolTip(), "Open Night Desk");
    const TeamCardContent day = view->teamCards()[1]->content();
    EXPECT_FALSE(day.live);
    // Day Desk has a lead and no members, and the lead counts: 0 + 1 gives "1 agent".
    EXPECT_EQ(day.footerText(), "1 agent");
    EXPECT_EQ(child<SectionHeader>(view, "teamsHome.savedHeader")->trailing(), "2 saved");
    EXPECT_TRUE(child<QAbstractButton>(view, "teamsHome.newTeamTile"));
    EXPECT_FALSE(view->newTeamCue()->wanted());
    EXPECT_TRUE(child<QAbstractButton>(view, "teamsHome.manageCast"));
    ASSERT_EQ(view->crewTiles().size(), CrewPreset::all().size());
    EXPECT_FALSE(view->crewTiles().first()->rolesLine().isEmpty());
}

// Clicks every button first and compares the whole event list once, so a click that did nothing,
// ran twice or reached the wrong handler shows up as a difference in the list.
TEST_F(TeamsHomeFilled, EveryButtonReachesItsHandlerWithItsArguments)
{
    QTest::mouseClick(view->teamCards()[1], Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(view, "teamsHome.newTeamTile"), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(view, "teamsHome.newTeam"), Qt::LeftButton);
    const CrewPreset crew = CrewPreset::all().last();
    QTest::mouseClick(child<QAbstractButton>(view, "teamsHome.crew." + crew.id), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(view, "teamsHome.buildOwn"), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(view, "teamsHome.manageCast"), Qt::LeftButton);
    auto *open = child<HomeActionButton>(view, "teamsHome.openRoom");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), "Open Launch plan");
    // Near the left edge and halfway down, because this button also carries a menu: the click is
    // expected to open the first room directly and not the list of rooms.
    QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(20, open->height() / 2));
    QTest::mouseClick(child<QAbstractButton>(view, "teamsHome.community"), Qt::LeftButton);
    // The three "compose" entries come from the new-team tile, the "New team" button and "build
    // own", in that order.
    EXPECT_EQ(events,
              (QStringList {"manage " + dayId, "compose", "compose", "crew " + crew.id, "compose",
                            "manage " + nightId, "room wp_a", "community"}));
    // Two rooms: the menu lists both in room order and opens the chosen one.
    ASSERT_TRUE(open->menu());
    const QList<QAction *> entries = open->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "Launch plan");
    EXPECT_EQ(entries[1]->text(), "Copy review");
    // Triggered on the action itself, so the menu need not be popped up, which would wait for
    // input.
    entries[1]->trigger();
    EXPECT_EQ(events.last(), "room wp_b");
    // Recently opened rooms come first.
    nav.setRecentRoomIDs({"wp_b"});
    // wp_b now goes ahead of wp_a, although wp_a is still first in the room list. The button
    // follows the change in nav without a refresh() from the test.
    EXPECT_EQ(open->text(), "Open Copy review");
}

TEST_F(TeamsHomeFilled, AHomeGoingWhileItsOverlayFadesTakesTheOverlayAlong)
{
    QTest::mouseClick(child<QAbstractButton>(view, "teamsHome.recommend"), Qt::LeftButton);
    ASSERT_TRUE(view->recommending());
    // A QPointer turns null when its object is destroyed, so it can be asked about the overlay
    // after the host is gone, where a plain pointer would dangle.
    QPointer<TeamRecommendOverlay> overlay = view->overlay();
    QTest::keyClick(overlay, Qt::Key_Escape);
    // Already false right after Escape, with no wait: the home counts as done with the
    // recommendation before the fade has run its course.
    EXPECT_FALSE(view->recommending());
    host.reset();
    EXPECT_TRUE(overlay.isNull());
    // Gives a leftover timer or animation time to fire after the view is gone. None may crash or
    // reach a handler.
    QTest::qWait(300);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TeamsHomeFilled, TheFilledHomeInTheProgram)
{
    // This test looks at the home in the program's own window, so the fixture's separate one is
    // dropped. Both use the same store, so the teams, seats and deployment from SetUp still hold.
    host.reset();
    // The workspace holds the team's agents, so the team runs there.
    auto &rows = cloud->state().area<LocalCloud::Roster>().workspaces[ws].agents;
    // Added to the cloud's state while the program is already running, so the running card is
    // waited for below and not expected at once.
    for (const QString &id : {QStringLiteral("lead-agent"), QStringLiteral("member-agent")})
        rows.append(
            {{"id", "agt_" + id}, {"agent_id", id}, {"display_name", id}, {"kind", "claude"}});
    // The program's own home over the same store, rooms and a roster of the stand-in.
    app->context().rooms().nav.setRooms({room("wp_a", "Launch plan"), room("wp_b", "Copy review")});
    TeamsHomeView *home = openHome();
    ASSERT_TRUE(home);
    EXPECT_TRUE(waitUntil([&] { return home->runningCard()->isVisible(); }, 10s));
    EXPECT_EQ(home->teamCards().size(), 2);
    shoot("b-teams-home-filled");
}

// This computer's store says a team is deployed and current; the workspace the program reads may
// hold none of its agents (a stand-in started afresh), or hold them with nobody online (after a
// restart). Teams says what the workspace has: without one of its agents the team is saved, not
// running; with them all offline it is deployed, not running; and nothing of it is lost.
struct WorkspaceCase
{
    // Also used as the test's name and in the screenshot's file name, so it has to be unique among
    // the cases and made of letters and digits.
    const char *name;
    // The agents the workspace lists. Whether one of the team's two, ada-web or bo-web, is among
    // them decides whether the team counts as held there.
    QStringList rosterAgents;
    QStringList onlineAgents;
    // Whether the running section shows and the card is marked live. This is also true for a
    // deployed team whose agents are all offline; only the wording in says tells the two apart.
    bool running;
    // The running section's title and badge and the team card's badge; none while not running.
    std::optional<QStringList> says;
};

// Fixture that sets up both sides of a case before the program starts: the agents the workspace
// holds, from the parameter, and the records on this computer, which say in every case that Web
// Crew is deployed and current.
class TeamsHomeOverAWorkspace
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<WorkspaceCase>
{
protected:
    void SetUp() override
    {
        QList<QJsonObject> rows;
        for (const QString &id : GetParam().rosterAgents)
            rows.append({{"id", "agt_" + id},
                         {"agent_id", id},
                         {"display_name", id},
                         {"kind", "codex"},
                         {"created_at", "2026-03-01T12:00:00Z"}});
        ASSERT_NO_FATAL_FAILURE(startCloud({.agents = rows, .welcome = Welcome::PastWithTools}));
        // Added only when the case has agents online; otherwise the agents are listed but no extra
        // host reports them. It has to come after startCloud, which creates the state, and before
        // the program's first read.
        if (!GetParam().onlineAgents.isEmpty())
            cloud->state().area<LocalCloud::Roster>().workspaces[ws].hosts.append(
                {"host-2",
                 "s2",
                 "Studio",
                 "linux",
                 "tallowin",
                 {},
                 GetParam().onlineAgents,
                 QDateTime::currentDateTimeUtc().addYears(1)});
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(AppPreferences::firstDeployNudgeSeenKey, true);
        stored.sync();
        const CrewPreset crew = CrewPreset::all().first();
        // The saved team, the deployment and the current id all use "web-crew"; that shared id is
        // what links the three records.
        records.saved = {SavedTeam {.id = "web-crew",
                                    .name = "Web Crew",
                                    .leadRecipeId = "ondrel-managed",
                                    .memberRecipeIds = crew.memberRecipeIds}};
        // No case lists ada-web, the lead, in its workspace. The cases that expect the team to be
        // running hold bo-web alone, so one agent of the two is enough.
        records.deployed = {DeployedTeam {.id = "web-crew",
                                          .name = "Web Crew",
                                          .leadAgentId = "ada-web",
                                          .agentIds = {"ada-web", "bo-web"}}};
        records.current = QStringLiteral("web-crew");
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.recipes = records, .awaitWorkspace = true, .size = QSize(1080, 720)}));
    }

    TestSupport::RecipeRecords records;
    TestSupport::FakeCliFolder cli;
};

TEST_P(TeamsHomeOverAWorkspace, ShowsTheTeamRunningOnlyWhereTheWorkspaceHoldsItsAgents)
{
    WorkspaceRosterStore &roster = app->context().realtime().roster();
    // Until the roster has loaded, a team that does not run looks the same as one whose agents are
    // not known yet, so the checks wait for the load.
    ASSERT_TRUE(waitUntil([&] { return roster.hasLoaded(); }, 60s));
    ASSERT_EQ(window()->size(), QSize(1080, 720));
    QAbstractButton *teams = window()->findChild<QAbstractButton *>("nav.teams");
    ASSERT_TRUE(teams);
    QTest::mouseClick(teams, Qt::LeftButton);
    TeamsHomeView *home = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            home = window()->findChild<TeamsHomeView *>();
            return home && home->isVisible() && home->teamCards().size() == 1;
        },
        TestSupport::programBound));
    const bool running = GetParam().running;
    EXPECT_EQ(home->runningCard()->isVisibleTo(home), running);
    const TeamCardContent card = home->teamCards().first()->content();
    EXPECT_EQ(card.team.id, "web-crew");
    EXPECT_EQ(card.live, running);
    // A team that is not running falls back to its agent count, as any saved team does, and names
    // no room.
    if (!running)
        EXPECT_EQ(card.footerText(), agentCountText(int(card.personas.size())));
    if (const std::optional<QStringList> &says = GetParam().says) {
        // The badge depends on who is online, which may become known after the list of agents, so
        // its text is waited for. The message prints the text that was there at the end.
        ASSERT_TRUE(waitUntil(
            [&] {
                return home->findChild<TWText *>("teamsHome.running.badge")->text() == says->at(1);
            },
            TestSupport::programBound))
            << home->findChild<TWText *>("teamsHome.running.badge")->text().toStdString();
        // Compared in lower case, because a section header may show its title in capitals, as
        // "START A TEAM" does in the empty home.
        EXPECT_EQ(home->findChild<SectionHeader *>("teamsHome.running.title")->title().toLower(),
                  says->at(0).toLower());
        // Read again from the card, since the copy taken above dates from before the wait and may
        // hold an older badge.
        EXPECT_EQ(home->teamCards().first()->content().badgeText(), says->at(2));
    } else {
        EXPECT_EQ(card.badgeText(), std::nullopt);
    }
    // Nothing of the person's team is lost.
    RecipeStore &recipes = app->context().teams().recipes;
    // The store must come out as it went in: a workspace without the team's agents changes what is
    // shown, but must not remove the saved team, its deployment or the current id.
    ASSERT_EQ(recipes.savedTeams().size(), 1);
    EXPECT_EQ(recipes.savedTeams().first().id, "web-crew");
    EXPECT_EQ(recipes.deployedTeams().size(), 1);
    EXPECT_EQ(recipes.currentTeamId(), records.current);
    TestSupport::saveWindowInBothSchemes(app->ui().theme(),
                                         QStringLiteral("h135guide-teams-") + GetParam().name,
                                         window(), [](const QWidget *) { return false; });
}

// In the first case the workspace lists only coder, who is not in the team, so nothing runs. The
// second adds bo-web with no host: deployed, but offline. In the third host-2 reports bo-web
// online: live. The texts in says are, in order, the section title, the section badge and the card
// badge.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamsHomeOverAWorkspace,
    testing::Values(WorkspaceCase {"aFreshWorkspace", {"coder"}, {}, false, {}},
                    WorkspaceCase {"itsAgentsOfflineAfterARestart",
                                   {"coder", "bo-web"},
                                   {},
                                   true,
                                   QStringList {"Deployed", "DEPLOYED · OFFLINE", "OFFLINE"}},
                    WorkspaceCase {"oneOfItsAgentsOnline",
                                   {"coder", "bo-web"},
                                   {"bo-web"},
                                   true,
                                   QStringList {"Working now", "DEPLOYED & RUNNING", "LIVE"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace teams_home_program_test
