// Creating a room in the running program against the stand-in, as the rooms shell's create
// action runs it: one room sent, the list reloaded and the room selected and first among the
// recent rooms, a deployed team cast into it and one kickoff question asked through the
// workspace's delivery; a refused agent create named in the rooms model's error with no question
// asked, and the next cast creating only that agent; the other team choices and a refused room.
// Through the real wizard and buttons: a room made without a team is not asked for one as it
// opens, and a team recruited from a room's own ask is deployed into that room, which then asks
// no more.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/team_casting.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/lobby/models/room_creation.h"
#include "ui/rooms/lobby/models/room_team_casting.h"
#include "ui/rooms/setup/create_work_package_form.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/rooms/setup/room_setup_rows.h"
#include "ui/rooms/setup/room_team_picker.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/rooms_screens.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/team_screens.h"
#include "ui/teams/page/team_detail_view.h"
#include "ui/teams/page/team_header_panel.h"
#include "ui/teams/team_deployment.h"

#include "board_objects.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "screenshots.h"
#include "task_runner.h"
#include "team_prompts.h"
#include "test_environment.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace room_creation_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Builds a recipe saved by SetUp. The recipes made here differ in id, name and needs; the same
// model stands as preferred and fallback. Ada is given a list with one need, while Milo's nullopt
// leaves the field unset, which is not the same value as an empty list.
AgentRecipe persona(const QString &id, const QString &name, std::optional<QStringList> needs)
{
    return AgentRecipe {.id = id,
                        .name = name,
                        .role = QStringLiteral("Builder"),
                        .avatar = 2,
                        .colorHex = QStringLiteral("#A855F7"),
                        .model = {.prefers = QStringLiteral("claude-haiku-4-5-20251001"),
                                  .degradesTo = QStringLiteral("claude-haiku-4-5-20251001")},
                        .persona = QStringLiteral("You are ") + name + QLatin1Char('.'),
                        .kind = QStringLiteral("claude"),
                        .needs = std::move(needs)};
}

using TestSupport::TeamPrompts;

// Starts the program against the local cloud, then lays its own deployment, casting and creation
// objects over the program's context. Tests that call create() drive those objects directly; tests
// that press buttons go through the window's own wiring. Both act on the same stores, router and
// navigation, so the same checks read either path.
class RoomCreationProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper returns from that helper alone. The wrapper stops SetUp
        // as well, so the lines below do not reach for a program that did not start.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        ASSERT_NO_FATAL_FAILURE(startProgram());
        AppContext &context = app->context();
        // RoomCreation takes the rooms model by reference, and workPackages() is a pointer that
        // may still be null while the workspace is being selected. Waiting for all three
        // conditions makes the dereference below valid.
        ASSERT_TRUE(waitUntil(
            [&] {
                return context.selectedWorkspaceId() == ws && context.deliveryService()
                    && context.rooms().workPackages();
            },
            TestSupport::programBound));
        RecipeStore &recipes = context.teams().recipes;
        // The recipe id and the agent id are different things: the tests expect "ada-p", named
        // Ada, to be posted as agent "ada", and "milo-p" as "milo".
        recipes.saveCustom(persona("ada-p", "Ada", QStringList {"Stripe test keys"}));
        recipes.saveCustom(persona("milo-p", "Milo", std::nullopt));
        // Records the team "night" that the tests cast by id. Ada leads, and recipeIds lists the
        // lead too, so a notice about this team counts 2 agents.
        recipes.recordDeployment({.teamId = "night",
                                  .teamName = "Night",
                                  .leadRecipeId = QStringLiteral("ada-p"),
                                  .recipeIds = {"ada-p", "milo-p"}});
        // Each object borrows the one before it: casting holds the deployment and creation holds
        // the casting. They are built in this order and released in the reverse one, here in
        // TearDown and by the order of the fields.
        deployment.reset(makeProgramTeamDeployment(context, app->router()));
        casting.reset(makeRoomTeamCasting(context, *deployment, nullptr));
        creation = std::make_unique<RoomCreation>(RoomCreation::Services {
            *context.rooms().workPackages(), context.rooms().nav, *casting, app->router(), ws});
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the program may not
        // exist here.
        if (app) {
            app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
            // terminateAll starts the ending; the wait lets the registry empty itself while the
            // objects made over the program still exist.
            waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        }
        // What was made over the program goes before it.
        creation.reset();
        casting.reset();
        deployment.reset();
        ProgramTest::TearDown();
    }

    // Bodies of the POSTs whose path ends with `ending`, in the order received. "/agents" matches
    // "/api/workspaces/<id>/agents" but not a longer path such as "/agents/ada". Refused requests
    // are in the list too, and a body that is not JSON counts as an empty object, so the size is
    // the number of requests sent.
    QList<QJsonObject> posted(const QString &ending) const
    {
        QList<QJsonObject> bodies;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.method == "POST" && request.path.endsWith(ending))
                bodies << request.jsonBody().value_or(QJsonObject {});
        }
        return bodies;
    }
    // Agent ids in the order asked for, with repeats kept: a refused "milo" that is tried again
    // appears twice.
    QStringList agentPosts() const
    {
        QStringList ids;
        for (const QJsonObject &body : posted("/agents"))
            ids << body.value("agent_id").toString();
        return ids;
    }
    // Other kinds of events go to the same path. A missing payload or decision_request reads as an
    // empty object with an empty id, so those events drop out at the prefix test and what remains
    // is "kickoff:" followed by the room's id.
    QStringList kickoffIds() const
    {
        QStringList ids;
        for (const QJsonObject &event : posted("/events")) {
            const QJsonObject request
                = event.value("payload").toObject().value("decision_request").toObject();
            if (request.value("id").toString().startsWith("kickoff:"))
                ids << request.value("id").toString();
        }
        return ids;
    }
    WorkPackagesViewModel &rooms() { return *app->context().rooms().workPackages(); }
    RoomsNav &nav() { return app->context().rooms().nav; }
    // The creation task yields an optional, and runTask wraps it in another. value_or folds the
    // two, so nullopt means either that no room was made or that the task gave no result within 30
    // seconds.
    std::optional<QString> create(const WorkPackageDraft &form, const NewRoomTeamChoice &choice)
    {
        return runTask(creation->create(form, choice), 30s).value_or(std::nullopt);
    }

    // "New room" in the sidebar, the room's name and objective typed, "Next", then on the team
    // step `pick` (a team's row or the build row, by name) clicked unless empty and `press`
    // ("Create room", "Skip for now") clicked; the created room's id.
    std::optional<QString> createThroughTheWizard(const QString &name, const QString &pick,
                                                  const QString &press)
    {
        window()->resize(1280, 860);
        auto *newRoom = window()->findChild<QAbstractButton *>("nav.newRoom");
        EXPECT_TRUE(newRoom && waitUntil([&] { return newRoom->isVisible(); }, 30s));
        // GoogleTest's ASSERT macros need a function that returns void. This helper returns a
        // value, so it records the failure with EXPECT and then leaves by hand before the pointer
        // is used.
        if (!newRoom)
            return std::nullopt;
        QTest::mouseClick(newRoom, Qt::LeftButton);
        // A QPointer turns null when its widget is deleted, which lets the wait after the last
        // press accept a wizard that was hidden as well as one already destroyed.
        QPointer<NewRoomWizard> wizard;
        EXPECT_TRUE(waitUntil([&] {
            wizard = window()->findChild<NewRoomWizard *>();
            return wizard && wizard->isVisible();
        }));
        if (!wizard)
            return std::nullopt;
        QTest::keyClicks(
            qobject_cast<QLineEdit *>(wizard->form()->field(CreateWorkPackageForm::Field::Name)),
            name);
        QTest::keyClicks(qobject_cast<QPlainTextEdit *>(
                             wizard->form()->field(CreateWorkPackageForm::Field::Objective)),
                         "Ship the launch page");
        // On the first step the form's primary button is "Next". The step is checked straight
        // after the click, with no wait, so the change must happen within the click itself.
        QTest::mouseClick(wizard->form()->primaryButton(), Qt::LeftButton);
        EXPECT_EQ(wizard->step(), NewRoomWizard::Step::Team);
        if (!pick.isEmpty()) {
            auto *row = wizard->findChild<QAbstractButton *>(pick);
            EXPECT_TRUE(row) << pick.toStdString();
            if (!row)
                return std::nullopt;
            QTest::mouseClick(row, Qt::LeftButton);
        }
        // Taken before the press, so that the wait below can tell when exactly one more room is
        // listed. Read afterwards, it might already include the new room.
        const int before = int(nav().rooms().size());
        // Only the exact text "Skip for now" chooses the skip button; any other text presses the
        // create button.
        QTest::mouseClick(press == "Skip for now" ? wizard->skipButton() : wizard->createButton(),
                          Qt::LeftButton);
        EXPECT_TRUE(
            waitUntil([&] { return !wizard || !wizard->isVisible(); }, TestSupport::programBound));
        EXPECT_TRUE(waitUntil([&] { return int(nav().rooms().size()) == before + 1; },
                              TestSupport::programBound));
        // The wizard hands back no id, so the room is looked up by its title. The first match is
        // returned, so the name passed in must not belong to another room.
        for (const WorkPackageSummaryDTO &room : nav().rooms())
            if (room.displayTitle() == name)
                return room.id;
        return std::nullopt;
    }
    // The room's interior shown, its detail loaded, and a while more for what follows it.
    RoomInteriorView *shownRoom(const QString &id)
    {
        RoomInteriorView *view = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                // Cleared at every poll, so a view that was hidden or destroyed since the last one
                // is not kept. The loop matches on both visibility and room id because more than
                // one interior may exist in the window.
                view = nullptr;
                for (RoomInteriorView *v : window()->findChildren<RoomInteriorView *>())
                    if (v->isVisible() && v->room().roomID() == id)
                        view = v;
                return view && view->room().board().roomDetailLoaded();
            },
            TestSupport::programBound));
        // A team ask may come after the detail has loaded. Without this pause, a test that expects
        // no ask could pass merely by looking too early.
        TestSupport::processEventsFor(500ms);
        return view;
    }

    // A plain member, so it is in place before SetUp starts the program and is destroyed after
    // TearDown has finished with it.
    TestSupport::FakeCliFolder cli;
    std::unique_ptr<TeamDeployment> deployment;
    std::unique_ptr<RoomTeamCasting> casting;
    std::unique_ptr<RoomCreation> creation;
};

TEST_F(RoomCreationProgram, ARoomWithATeamIsSentOnceSelectedCastAndAskedItsKickoffOnce)
{
    // Connected before the create, since a spy records only the signals sent after it is made.
    QSignalSpy closed(creation.get(), &RoomCreation::wizardClosed);
    const std::optional<QString> room = create({.name = "Launch", .objective = "  Ship the site\n"},
                                               NewRoomTeamChoice::existing("night"));
    ASSERT_TRUE(room);
    ASSERT_EQ(posted("/work-packages").size(), 1);
    // The objective typed as "  Ship the site\n" is sent without its surrounding white space.
    EXPECT_EQ(posted("/work-packages").first().value("objective"), "Ship the site");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(rooms().creating());
    EXPECT_EQ(rooms().selectedProgramID(), room);
    EXPECT_EQ(nav().selection(), RoomSelection::room(*room));
    ASSERT_FALSE(nav().recentRoomIDs().isEmpty());
    EXPECT_EQ(nav().recentRoomIDs().first(), *room);
    // The selection is also written to the defaults, as "room:" and the id.
    EXPECT_EQ(app->context().defaults().stringValue(RoomsNav::selectionKey), "room:" + *room);

    // Read without a wait: the cast is over by the time the create task ends. The lead comes
    // first, as in recipeIds.
    EXPECT_EQ(agentPosts(), (QStringList {"ada", "milo"}));
    EXPECT_EQ(app->context().teams().recipes.teamByRoom().value(*room), "night");
    // Unlike the agents, the kickoff may still be on its way when create returns, so it is waited
    // for before the ids are compared.
    ASSERT_TRUE(waitUntil([&] { return !kickoffIds().isEmpty(); }));
    EXPECT_EQ(kickoffIds(), QStringList {"kickoff:" + *room});
    EXPECT_EQ(rooms().error(), std::nullopt);
}

// A team led by the workspace's managed coordinator, cast into a new room of a workspace that
// runs none: the room's coordinator is the member that runs, and the room says who did not start
// and what gives it a lead.
TEST_F(RoomCreationProgram, AManagedLeadNoOneRunsLeavesTheNewRoomToItsMemberAndTheRoomSaysSo)
{
    // Same shape as "night", but with the managed coordinator's id as the lead and Milo as the
    // other member.
    app->context().teams().recipes.recordDeployment(
        {.teamId = "pod",
         .teamName = "Pod",
         .leadRecipeId = managedCoordinatorPersonaId,
         .recipeIds = {managedCoordinatorPersonaId, "milo-p"}});
    const std::optional<QString> room = create({.name = "Launch", .objective = "Ship the site"},
                                               NewRoomTeamChoice::existing("pod"));
    ASSERT_TRUE(room);
    // No agent is posted for the managed lead, so Milo's is the one request.
    EXPECT_EQ(agentPosts(), QStringList {"milo"});
    EXPECT_EQ(app->context().rooms().coordinatorOverrides.overrides().value(*room), "milo");
    EXPECT_EQ(rooms().error(),
              "Deployed \u201cPod\u201d: 1 of 2 agents started. Ondrel didn\u2019t start: this "
              "workspace runs no managed coordinator. Milo takes the room\u2019s messages instead; "
              "for a lead that runs here, choose \u201cMake Milo the lead\u201d in its menu on the "
              "team page.");
}

TEST_F(RoomCreationProgram, ARefusedAgentIsNamedNoKickoffGoesOutAndCastingAgainCreatesOnlyIt)
{
    // nth(2) with times(1) refuses the second agent POST and no other: Ada's passes, Milo's gets
    // the 422, and Milo's next attempt further down goes through.
    cloud->faults().add(Fault::status(422, "invalid", "Refused.")
                            .on("POST", "/api/workspaces/" + ws + "/agents")
                            .nth(2)
                            .times(1));
    const std::optional<QString> room
        = create({.objective = "Ship the site"}, NewRoomTeamChoice::existing("night"));
    ASSERT_TRUE(room);
    EXPECT_EQ(agentPosts(), (QStringList {"ada", "milo"}));
    // One notice, counting who started and naming who did not.
    EXPECT_EQ(rooms().error(),
              "Deployed \u201cNight\u201d: 1 of 2 agents started. Milo couldn\u2019t "
              "be added to the workspace.");
    EXPECT_EQ(nav().selection(), RoomSelection::room(*room)) << "the room opens all the same";
    // Gives a kickoff time to arrive, so that the empty list shows none was sent and not that it
    // was read too soon.
    TestSupport::processEventsFor(200ms);
    EXPECT_TRUE(kickoffIds().isEmpty());

    // Casts through the casting object itself, into the same room, so no second room is made. Ada
    // already exists and is not posted again, so the outcome counts 1, and the posts over the
    // whole test read ada, milo, milo.
    const std::optional<CastOutcome> again = runTask(casting->castTeam("night", *room, ws), 30s);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, CastOutcome::cast(1));
    EXPECT_EQ(agentPosts(), (QStringList {"ada", "milo", "milo"}));
}

// Both choices make a room and differ in what follows. Building goes to the team destination,
// leaves the room's id in pendingTeamBindRoomID and does not touch the room selection; skipping
// selects the new room.
TEST_F(RoomCreationProgram, BuildingATeamWaitsOnTheTeamDestinationAndSkippingCastsNobody)
{
    const RoomSelection before = nav().selection();
    const std::optional<QString> built
        = create({.objective = "Ship the site"}, NewRoomTeamChoice::build());
    ASSERT_TRUE(built);
    EXPECT_EQ(app->router().selection(), AppDestination::Team);
    EXPECT_EQ(app->router().pendingTeamBindRoomID, built);
    EXPECT_EQ(nav().selection(), before);

    const std::optional<QString> skipped
        = create({.objective = "Write the docs"}, NewRoomTeamChoice::skip());
    ASSERT_TRUE(skipped);
    EXPECT_EQ(nav().selection(), RoomSelection::room(*skipped));
    // These checks cover both rooms, as the posts are counted from the start of the test.
    EXPECT_TRUE(agentPosts().isEmpty());
    EXPECT_TRUE(kickoffIds().isEmpty());
}

// The wizard's ways out, each a real press at the window's default size: the sheet closes, no
// room is made and nothing is sent, however far the person got.
TEST_F(RoomCreationProgram, EveryWayOutOfTheWizardClosesItAndMakesNoRoom)
{
    struct WayOut
    {
        const char *name;
        // Whether the loop presses "Next" before calling `press`, so that the way out is taken
        // from the team step.
        bool onTeamStep;
        std::function<void(NewRoomWizard &)> press;
    };
    const QList<WayOut> ways {
        {"CancelOnTheRoomStep", false,
         [](NewRoomWizard &wizard) {
             QTest::mouseClick(wizard.form()->cancelButton(), Qt::LeftButton);
         }},
        {"EscapeInTheRoomsName", false,
         [](NewRoomWizard &wizard) {
             QWidget *name = wizard.form()->field(CreateWorkPackageForm::Field::Name);
             wizard.activateWindow();
             // Keyboard focus takes effect in an active window, so the wizard is activated before
             // the name field is focused. A failed ASSERT leaves only this lambda; the test then
             // goes on to the wait for the wizard to close.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));
             name->setFocus();
             QTest::keyClick(name, Qt::Key_Escape);
         }},
        {"TheWindowsCloseOnTheTeamStep", true, [](NewRoomWizard &wizard) { wizard.close(); }},
    };
    window()->resize(DashboardWindow::defaultSize);
    auto *newRoom = window()->findChild<QAbstractButton *>("nav.newRoom");
    ASSERT_TRUE(newRoom && waitUntil([&] { return newRoom->isVisible(); }, 30s));
    // Within this test the name hides the fixture's rooms(). It holds the count before any wizard
    // opens, to be compared once all the ways out have been tried.
    const qsizetype rooms = nav().rooms().size();
    for (const WayOut &way : ways) {
        SCOPED_TRACE(way.name);
        QTest::mouseClick(newRoom, Qt::LeftButton);
        QPointer<NewRoomWizard> wizard;
        ASSERT_TRUE(waitUntil([&] {
            // A wizard closed in an earlier round may still be a child of the window, so the one
            // wanted is picked by being visible and the pointer is cleared before each search.
            wizard = nullptr;
            for (NewRoomWizard *shown : window()->findChildren<NewRoomWizard *>())
                if (shown->isVisible())
                    wizard = shown;
            return wizard != nullptr;
        }));
        QTest::keyClicks(
            qobject_cast<QLineEdit *>(wizard->form()->field(CreateWorkPackageForm::Field::Name)),
            "Landing page");
        QTest::keyClicks(qobject_cast<QPlainTextEdit *>(
                             wizard->form()->field(CreateWorkPackageForm::Field::Objective)),
                         "Ship the launch page");
        if (way.onTeamStep) {
            QTest::mouseClick(wizard->form()->primaryButton(), Qt::LeftButton);
            ASSERT_EQ(wizard->step(), NewRoomWizard::Step::Team);
        }
        way.press(*wizard);
        EXPECT_TRUE(waitUntil([&] { return !wizard || !wizard->isVisible(); }));
    }
    // Leaves time for a late request, so the empty list below speaks for every round.
    TestSupport::processEventsFor(300ms);
    EXPECT_TRUE(posted("/work-packages").isEmpty());
    EXPECT_EQ(nav().rooms().size(), rooms);
}

TEST_F(RoomCreationProgram, ABlankObjectiveSendsNothingAndARefusedRoomLeavesTheOpenRoomAlone)
{
    // The spy counts across the whole test: 1 after the blank objective, 2 after the skipped team
    // and 3 after the refused room. The wizard is told to close whether or not a room came of it.
    QSignalSpy closed(creation.get(), &RoomCreation::wizardClosed);
    EXPECT_EQ(create({.name = "   ", .objective = " \n\t"}, NewRoomTeamChoice::existing("night")),
              std::nullopt);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(posted("/work-packages").isEmpty());

    const std::optional<QString> open
        = create({.objective = "Ship the site"}, NewRoomTeamChoice::skip());
    ASSERT_TRUE(open);
    // Added after the first room was made, so that there is an open room whose selection the
    // refusal could disturb.
    cloud->faults().add(
        Fault::status(500, "boom", "Down.").on("POST", "/api/workspaces/" + ws + "/work-packages"));
    EXPECT_EQ(create({.objective = "Another"}, NewRoomTeamChoice::existing("night")), std::nullopt);
    EXPECT_TRUE(rooms().error().has_value());
    EXPECT_FALSE(rooms().creating());
    EXPECT_EQ(closed.count(), 3);
    EXPECT_EQ(nav().selection(), RoomSelection::room(*open));
    // Both failed creates named the team "night", yet no agent was posted: casting needs a room to
    // cast into.
    EXPECT_TRUE(agentPosts().isEmpty());
}

// How the person leaves the wizard's team step without a team.
struct NoTeamCase
{
    // Becomes part of the test's name and of the screenshot's, so it must be unique and keep to
    // letters, digits and underscores.
    const char *name;
    // The button's text as createThroughTheWizard compares it.
    QString press;
};

// The base is already a GoogleTest fixture, so the parameter comes from WithParamInterface and not
// from TestWithParam, which would bring in a second Test base. Each case runs SetUp anew and gets
// its own program.
class RoomCreationWithoutATeam
    : public RoomCreationProgram
    , public testing::WithParamInterface<NoTeamCase>
{
};

TEST_P(RoomCreationWithoutATeam, TheRoomIsNotAskedForATeamAsItOpens)
{
    // Made before the room, so that an ask raised at any point during its opening is counted.
    TeamPrompts prompts;
    const std::optional<QString> room = createThroughTheWizard("Docs", {}, GetParam().press);
    ASSERT_TRUE(room);
    RoomInteriorView *view = shownRoom(*room);
    ASSERT_TRUE(view);
    EXPECT_EQ(prompts.shown, 0);
    EXPECT_FALSE(view->sheet());
    // The room has no entry at all in the team map, so the missing ask is not explained by a team
    // having been bound to it.
    EXPECT_FALSE(app->context().teams().recipes.teamByRoom().contains(*room));
    TestSupport::saveWindowInBothSchemes(
        app->ui().theme(), QStringLiteral("new-room-opens-without-asking-") + GetParam().name,
        window(), [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; });
}

// The last argument names the cases after their `name` field; without it they would be numbered 0
// and 1.
INSTANTIATE_TEST_SUITE_P(Cases, RoomCreationWithoutATeam,
                         testing::Values(NoTeamCase {"SkipForNow", "Skip for now"},
                                         NoTeamCase {"CreateRoomWithNoTeamPicked", "Create room"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoomCreationProgram, ATeamRecruitedFromTheRoomsAskIsDeployedIntoThatRoomWithoutAskingAgain)
{
    RecipeStore &recipes = app->context().teams().recipes;
    // A team other than the fixture's "night", so the check on the room's team at the end can tell
    // which one was deployed.
    const std::optional<QString> day = recipes.createTeam("Day", "milo-p", {});
    ASSERT_TRUE(day);
    // A room made elsewhere (another computer of the person's): it has no team and asks once.
    LocalCloud::CloudState &state = cloud->state();
    // Written straight into the server's state, with no request from the program. The program
    // learns of the room through the load below, and no wizard has run for it.
    const std::optional<QString> room = state.area<LocalCloud::BoardObjects>()
                                            .addWorkPackage(state, ws, "Site")
                                            .value("id")
                                            .toString();
    runTask(rooms().load(), 30s);
    TeamPrompts prompts;
    app->router().select(AppDestination::Work);
    nav().setSelection(RoomSelection::room(*room));
    RoomInteriorView *view = shownRoom(*room);
    ASSERT_TRUE(view);
    // This room has no team and did not come through the wizard, so its view raises the ask that
    // the rooms of the test above go without.
    ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
    EXPECT_EQ(prompts.shown, 1);
    auto *recruit = view->sheet()->findChild<QPushButton *>("room.teamRecruit");
    ASSERT_TRUE(recruit);
    QTest::mouseClick(recruit, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Team; }));

    // The person opens the team they make and deploys it.
    app->router().manageTeam(*day);
    TeamDetailView *page = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looked up again at each poll, as the page may not exist yet. The deploy button must
            // also be enabled, because a click on a disabled button does nothing.
            page = window()->findChild<TeamDetailView *>();
            return page && page->isVisible() && page->panel()->deployButton()->isEnabled();
        },
        60s));
    QTest::mouseClick(page->panel()->deployButton(), Qt::LeftButton);
    // A deployment started while a room is waiting for its team leads back to the rooms, which is
    // the sign that it has gone through.
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Work; }, 60s));
    EXPECT_EQ(recipes.teamByRoom().value(*room), *day) << "the team is the room's";
    // Waits for the room to be shown again, including the pause in which a second ask would
    // appear. The count below is still 1, from the first ask.
    ASSERT_TRUE(shownRoom(*room));
    EXPECT_EQ(prompts.shown, 1) << "the room asks no more";
}

} // namespace

} // namespace room_creation_program_test
