// Creating a room in the running program against the stand-in, as the rooms shell's create
// action runs it: one room sent, the list reloaded and the room selected and first among the
// recent rooms, a deployed team cast into it and one kickoff question asked through the
// workspace's delivery; a refused agent create named in the rooms model's error with no question
// asked, and the next cast creating only that agent; the other team choices and a refused room.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/team_services.h"
#include "ui/chrome/team_deployment.h"
#include "ui/rooms/models/room_casting_wiring.h"
#include "ui/rooms/models/room_creation.h"
#include "ui/rooms/models/room_team_casting.h"
#include "ui/shell/dashboard_router.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/tallowin_app.h"

#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace room_creation_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Both test personas share everything but id, name and needs, so the tests can tell their agents
// apart only by what comes from those. An unset needs value is kept distinct from a list: Ada is
// given one need, Milo no value at all.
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

// Each test gets its own server and running program, then calls RoomCreation directly in place of
// the wizard. The members are declared in the order they are built and so destroyed in reverse:
// creation goes before the casting it was given, casting before the deployment, and all three
// before the program and its server. Keep that order when adding a member.
class RoomCreationProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        // The workspace is seeded and the welcome passed before the program starts, because the
        // wait below expects that workspace to become the selected one by itself.
        workspace = TestSupport::seedSelectedWorkspace(*cloud, {});
        TestSupport::passWelcome();
        app = TestSupport::startProgram(cloud->baseUrl());
        ASSERT_TRUE(app);
        AppContext &context = app->context();
        // Starting is asynchronous. Work packages is a pointer that SetUp dereferences further
        // down, so nothing may be built until it is set; the delivery service is awaited too,
        // since the kickoff goes out through it.
        ASSERT_TRUE(waitUntil(
            [&] {
                return context.selectedWorkspaceId() == workspace && context.deliveryService()
                    && context.rooms().workPackages();
            },
            30s));
        RecipeStore &recipes = context.teams().recipes;
        recipes.saveCustom(persona("ada-p", "Ada", QStringList {"Stripe test keys"}));
        recipes.saveCustom(persona("milo-p", "Milo", std::nullopt));
        // The team refers to its members by recipe id, ada-p and milo-p. The agents created from
        // them are expected under other ids, ada and milo.
        recipes.recordDeployment({.teamId = "night",
                                  .teamName = "Night",
                                  .leadRecipeId = QStringLiteral("ada-p"),
                                  .recipeIds = {"ada-p", "milo-p"}});
        deployment.reset(makeProgramTeamDeployment(context, app->router()));
        casting.reset(makeRoomTeamCasting(context, *deployment, nullptr));
        // The creation shares this casting object with the fixture, so a test can cast again by
        // hand and meet the state the first cast left behind.
        creation = std::make_unique<RoomCreation>(
            RoomCreation::Services {*context.rooms().workPackages(), context.rooms().nav, *casting,
                                    app->router(), workspace});
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion ended SetUp early, so the program may
        // never have been started.
        if (!app)
            return;
        // Agents started by a cast may still be live. They are ended and waited for here, while
        // the program still exists, because the members are destroyed only after TearDown. The
        // outcome of the wait is not checked, so a slow ending does not fail the test.
        app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
    }

    // Returns the bodies in the order the server received them, refused requests included. A body
    // that is not a JSON object still adds an empty one, so the size stays a true count of the
    // requests.
    QList<QJsonObject> posted(const QString &ending) const
    {
        QList<QJsonObject> bodies;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.method == "POST" && request.path.endsWith(ending))
                bodies << request.jsonBody().value_or(QJsonObject {});
        }
        return bodies;
    }
    // These are attempts, not agents that exist: a refused create is listed, and a retry lists the
    // same id again.
    QStringList agentPosts() const
    {
        QStringList ids;
        for (const QJsonObject &body : posted("/agents"))
            ids << body.value("agent_id").toString();
        return ids;
    }
    // Other events are posted to the same path. A missing level in the JSON reads as an empty
    // object and then an empty id, so those events drop out without a check of their own.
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
    // The task's own result is optional and runTask wraps it in another. Both empty cases are
    // flattened to nullopt, so a task that gave no result reads the same as a room that was not
    // created.
    std::optional<QString> create(const WorkPackageDraft &form, const NewRoomTeamChoice &choice)
    {
        return runTask(creation->create(form, choice), 30s).value_or(std::nullopt);
    }

    TestSupport::FakeCliFolder cli;
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString workspace;
    std::unique_ptr<TallowinApp> app;
    std::unique_ptr<TeamDeployment> deployment;
    std::unique_ptr<RoomTeamCasting> casting;
    std::unique_ptr<RoomCreation> creation;
};

TEST_F(RoomCreationProgram, ARoomWithATeamIsSentOnceSelectedCastAndAskedItsKickoffOnce)
{
    QSignalSpy closed(creation.get(), &RoomCreation::wizardClosed);
    const std::optional<QString> room = create({.name = "Launch", .objective = "  Ship the site\n"},
                                               NewRoomTeamChoice::existing("night"));
    ASSERT_TRUE(room);
    ASSERT_EQ(posted("/work-packages").size(), 1);
    EXPECT_EQ(posted("/work-packages").first().value("objective"), "Ship the site");
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(rooms().creating());
    EXPECT_EQ(rooms().selectedProgramID(), room);
    EXPECT_EQ(nav().selection(), RoomSelection::room(*room));
    ASSERT_FALSE(nav().recentRoomIDs().isEmpty());
    EXPECT_EQ(nav().recentRoomIDs().first(), *room);
    EXPECT_EQ(app->context().defaults().stringValue(RoomsNav::selectionKey), "room:" + *room);

    EXPECT_EQ(agentPosts(), (QStringList {"ada", "milo"}));
    EXPECT_EQ(app->context().teams().recipes.teamByRoom().value(*room), "night");
    // The agent posts are checked as soon as create returns, but the kickoff may still be on its
    // way, so it is waited for. Comparing the whole list afterwards also catches a second
    // question.
    ASSERT_TRUE(waitUntil([&] { return !kickoffIds().isEmpty(); }));
    EXPECT_EQ(kickoffIds(), QStringList {"kickoff:" + *room});
    EXPECT_EQ(rooms().error(), std::nullopt);
}

TEST_F(RoomCreationProgram, ARefusedAgentIsNamedNoKickoffGoesOutAndCastingAgainCreatesOnlyIt)
{
    // The fault hits only the second agent create: ada goes through, milo gets the 422, and a
    // third request succeeds, which the retry below relies on.
    cloud->faults().add(Fault::status(422, "invalid", "Refused.")
                            .on("POST", "/api/workspaces/" + workspace + "/agents")
                            .nth(2)
                            .times(1));
    const std::optional<QString> room
        = create({.objective = "Ship the site"}, NewRoomTeamChoice::existing("night"));
    ASSERT_TRUE(room);
    EXPECT_EQ(agentPosts(), (QStringList {"ada", "milo"}));
    EXPECT_EQ(rooms().error(), "Couldn't create agents for Milo — cast the team again to retry.");
    EXPECT_EQ(nav().selection(), RoomSelection::room(*room)) << "the room opens all the same";
    // Nothing signals that a question will not come, so events run for a moment to let a stray one
    // show up.
    TestSupport::processEventsFor(200ms);
    EXPECT_TRUE(kickoffIds().isEmpty());

    // Same team and same room: ada already exists, so one agent is cast and the posts grow from
    // ada, milo to ada, milo, milo.
    const std::optional<CastOutcome> again
        = runTask(casting->castTeam("night", *room, workspace), 30s);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, CastOutcome::cast(1));
    EXPECT_EQ(agentPosts(), (QStringList {"ada", "milo", "milo"}));
}

TEST_F(RoomCreationProgram, BuildingATeamWaitsOnTheTeamDestinationAndSkippingCastsNobody)
{
    // Building a team must not move the rooms selection; the new room's id waits on the router
    // instead, while the app switches to the team destination.
    const RoomSelection before = nav().selection();
    const std::optional<QString> built
        = create({.objective = "Ship the site"}, NewRoomTeamChoice::build());
    ASSERT_TRUE(built);
    EXPECT_EQ(app->router().selection(), AppDestination::team);
    EXPECT_EQ(app->router().pendingTeamBindRoomID, built);
    EXPECT_EQ(nav().selection(), before);

    const std::optional<QString> skipped
        = create({.objective = "Write the docs"}, NewRoomTeamChoice::skip());
    ASSERT_TRUE(skipped);
    EXPECT_EQ(nav().selection(), RoomSelection::room(*skipped));
    EXPECT_TRUE(agentPosts().isEmpty());
    EXPECT_TRUE(kickoffIds().isEmpty());
}

TEST_F(RoomCreationProgram, ABlankObjectiveSendsNothingAndARefusedRoomLeavesTheOpenRoomAlone)
{
    QSignalSpy closed(creation.get(), &RoomCreation::wizardClosed);
    // An objective of nothing but whitespace counts as empty, so no request is made, yet the
    // wizard is still told to close.
    EXPECT_EQ(create({.name = "   ", .objective = " \n\t"}, NewRoomTeamChoice::existing("night")),
              std::nullopt);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(posted("/work-packages").isEmpty());

    const std::optional<QString> open
        = create({.objective = "Ship the site"}, NewRoomTeamChoice::skip());
    ASSERT_TRUE(open);
    // The fault is added only after the first room was made, so there is an open room whose
    // selection the refusal could disturb.
    cloud->faults().add(Fault::status(500, "boom", "Down.")
                            .on("POST", "/api/workspaces/" + workspace + "/work-packages"));
    EXPECT_EQ(create({.objective = "Another"}, NewRoomTeamChoice::existing("night")), std::nullopt);
    EXPECT_TRUE(rooms().error().has_value());
    EXPECT_FALSE(rooms().creating());
    // One close for each create so far: the blank one, the one that succeeded and the refused one.
    EXPECT_EQ(closed.count(), 3);
    EXPECT_EQ(nav().selection(), RoomSelection::room(*open));
    EXPECT_TRUE(agentPosts().isEmpty());
}

} // namespace

} // namespace room_creation_program_test
