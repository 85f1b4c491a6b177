// The rooms settings: the texts of its captions and its delete-all report, the model's load,
// reset and one-request-at-a-time deletion against the stand-in, and the view driven by clicks
// and typing.
#include "board_objects.h"
#include "foundation/user_defaults.h"
#include "recipe_folder.h"
#include "rooms/room_layout_state.h"
#include "rooms/work_packages_service.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/reset/models/rooms_settings_model.h"
#include "ui/settings/reset/rooms_settings_view.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace rooms_settings_test {

using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;
namespace Texts = RoomsSettingsTexts;

// One API error with the text that the delete-all report must give for it. The name ends the
// test's name, so it has to be unique in the table.
struct ReasonCase
{
    const char *name;
    APIError error;
    const char *reason;
};

class FailureReason : public testing::TestWithParam<ReasonCase>
{
};

TEST_P(FailureReason, NamesTheErrorAsTheSummaryDoes)
{
    EXPECT_EQ(Texts::failureReason(GetParam().error), QString::fromUtf8(GetParam().reason));
}

// Most errors have a fixed text. The server error builds its own from the code and the message:
// "boom" and "It broke." give "server error boom: It broke."
INSTANTIATE_TEST_SUITE_P(
    Errors, FailureReason,
    testing::Values(ReasonCase {"Unauthorized", APIError::unauthorized(), "not signed in"},
                    ReasonCase {"Forbidden", APIError::forbidden("forbidden"),
                                "not permitted (deleting rooms is owner-only)"},
                    ReasonCase {"NotFound", APIError::notFound(), "already gone, or not a room"},
                    ReasonCase {"RateLimited", APIError::rateLimited(), "rate limited"},
                    ReasonCase {"Server", APIError::server("boom", "It broke."),
                                "server error boom: It broke."},
                    ReasonCase {"Offline", APIError::offline(), "offline"},
                    ReasonCase {"Decoding", APIError::decoding(), "unreadable response"},
                    ReasonCase {"Cancelled", APIError::cancelled(), "cancelled"}),
    [](const testing::TestParamInfo<ReasonCase> &info) { return std::string(info.param.name); });

TEST(RoomsSettingsTexts, FailuresGroupByReasonLargestFirstWithTheFirstThreeTitlesInTextOrder)
{
    // The reasons come from the function under test and are not written out, because failures are
    // grouped by reason text and must match what a real run produces.
    const QString forbidden = Texts::failureReason(APIError::forbidden("forbidden"));
    const QString gone = Texts::failureReason(APIError::notFound());
    QList<RoomDeleteFailure> failures;
    // In code point order the titles are Bravo, Charlie, Delta, Echo, alpha. The first three are
    // named, and 5 - 3 leaves "+ 2 more".
    for (const char *title : {"Echo", "alpha", "Delta", "Bravo", "Charlie"})
        failures.append({title, forbidden});
    EXPECT_EQ(Texts::failureSummary(failures),
              "5 failed — not permitted (deleting rooms is owner-only): Bravo, Charlie, Delta "
              "+ 2 more")
        << "plain comparison puts upper case first";

    // The two reasons are mixed on purpose. "Gone" has three failures and comes first, "forbidden"
    // has one and comes second, on a line of its own. Exactly three titles fit, so that line gets
    // no "more".
    const QList<RoomDeleteFailure> two {
        {"Zed", gone}, {"Ada", forbidden}, {"Kit", gone}, {"Moe", gone}};
    EXPECT_EQ(Texts::failureSummary(two),
              "3 failed — already gone, or not a room: Kit, Moe, Zed\n"
              "1 failed — not permitted (deleting rooms is owner-only): Ada");
    EXPECT_EQ(Texts::failureSummary({}), "");
}

TEST(RoomsSettingsTexts, CountsReadSingularForOne)
{
    // Rooms and tasks choose their form separately, as "1 room and 2 tasks" shows, and zero takes
    // the plural.
    EXPECT_EQ(Texts::deletedStatus(1, 1), "Deleted 1 room and 1 task.");
    EXPECT_EQ(Texts::deletedStatus(0, 0), "Deleted 0 rooms and 0 tasks.");
    EXPECT_EQ(Texts::deletedStatus(1, 2), "Deleted 1 room and 2 tasks.");
    EXPECT_EQ(Texts::clearedStatus(0), "No room settings to clear.");
    EXPECT_EQ(Texts::clearedStatus(1), "Cleared 1 room team binding and all layouts.");
    EXPECT_EQ(Texts::clearedStatus(3), "Cleared 3 room team bindings and all layouts.");
    EXPECT_EQ(Texts::bindingsCaption(0), "No rooms bound to a team");
    EXPECT_EQ(Texts::bindingsCaption(1), "1 room bound to a team");
    EXPECT_EQ(Texts::bindingsCaption(2), "2 rooms bound to a team");
    // While loading, the count is ignored: four rooms are passed in and the caption still says
    // "Loading…", because the number may be out of date.
    EXPECT_EQ(Texts::roomsCaption(true, 4), "Loading…");
    EXPECT_EQ(Texts::roomsCaption(false, 0), "No rooms in this workspace");
    EXPECT_EQ(Texts::roomsCaption(false, 1), "1 room");
    EXPECT_EQ(Texts::deleteAllConfirmLabel(1), "Delete 1 room");
    EXPECT_EQ(Texts::deleteAllConfirmLabel(6), "Delete 6 rooms");
    EXPECT_EQ(Texts::deleteAllMessage(1),
              "This permanently deletes all 1 room currently in the sidebar, including every "
              "task, link, and message inside them. Archived rooms are left alone — delete those "
              "from Settings → Archive. Deployed teams, agents, and memory outside these rooms "
              "are not affected. This cannot be undone.");
}

// The owner gets no note at all rather than an empty one. A role the program does not know is
// shown as Viewer, so the sentence always ends in a readable role.
TEST(RoomsSettingsTexts, EveryRoleButTheOwnerIsToldWhoMayDelete)
{
    EXPECT_EQ(Texts::ownerNote(WorkspaceRole::Owner), std::nullopt);
    EXPECT_EQ(Texts::ownerNote(WorkspaceRole::Member),
              "Only the workspace owner can delete rooms. Your role here is Member.");
    EXPECT_EQ(Texts::ownerNote(WorkspaceRole::Admin),
              "Only the workspace owner can delete rooms. Your role here is Admin.");
    EXPECT_EQ(Texts::ownerNote(WorkspaceRole::Unknown),
              "Only the workspace owner can delete rooms. Your role here is Viewer.");
}

class RoomsSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        service = std::make_unique<APIWorkPackagesService>(*stand.client, stand.ws);
    }

    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    BoardObjects &board() { return state().area<BoardObjects>(); }
    // Writes straight into the server's state, so no request goes out and the list of received
    // requests stays free of the setup. An empty parent makes a top-level room. Returns the new
    // room's id.
    QString room(const QString &name, const QString &parent = {})
    {
        BoardObjects::NewWorkPackage seed {name + " objective", name};
        seed.parentId = parent;
        return board().createWorkPackage(state(), stand.ws, seed).value("id").toString();
    }
    // Tasks go through the service, as requests. They are no DELETEs, so the deletes count is not
    // affected. Runs as a void function because ASSERT_TRUE returns from it on failure.
    void addTasks(const QString &roomId, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(runTask(service->addTask(roomId, "Card", "Card", std::nullopt))->ok());
    }
    // The path of one room, used both to aim a fault at its deletion and to check which room a
    // request was for.
    QString roomPath(const QString &id) const
    {
        return "/api/workspaces/" + stand.ws + "/work-packages/" + id;
    }
    // One value is changed from the default. Loading a forgotten layout gives the default, so a
    // default layout stored here could not be told from a forgotten one.
    void rememberLayout(const QString &roomId)
    {
        RoomLayoutState layout;
        layout.boardVisible = false;
        layout.store(roomId, defaults);
    }
    // Returns a model with its first load behind it, because deleting is off before that. It uses
    // EXPECT_TRUE, since the fatal form cannot be used in a function that returns a value.
    std::unique_ptr<RoomsSettingsModel> loadedModel(WorkspaceRole role = WorkspaceRole::Owner)
    {
        auto model = std::make_unique<RoomsSettingsModel>(*service, recipes, defaults,
                                                          WorkspaceCapabilities {role});
        EXPECT_TRUE(runTask(model->load()));
        return model;
    }
    // Binds the rooms to their teams, each team deployed.
    void bind(const QMap<QString, QString> &teamByRoom)
    {
        folder.roomTeams = teamByRoom;
        folder.deployed.clear();
        // The set drops repeated teams: r1 and r2 bound to "t" and r3 to "u" give two deployed
        // teams, not three.
        for (const QString &team : QSet<QString>(teamByRoom.cbegin(), teamByRoom.cend()))
            folder.deployed.append(DeployedTeam {.id = team, .name = team});
        folder.write();
    }
    // Counts the deletions that reached the server, including those a fault answered with an
    // error. It says how many were tried, not how many succeeded.
    int deletes() const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received())
            count += request.method == "DELETE";
        return count;
    }

    TestSupport::StandInClient stand;
    std::unique_ptr<APIWorkPackagesService> service;
    UserDefaults defaults {TestSupport::testHome() + "/rooms-settings.conf"};
    TestSupport::RecipeFolder folder;
    // A reference into the folder above it, for shorter test lines; the folder has to be declared
    // first.
    RecipeStore &recipes = folder.store;
};

TEST_F(RoomsSettings, LoadKeepsOnlyOpenTopLevelRoomsAndAFailedReloadKeepsThem)
{
    // Four rooms are made and two may be listed: the milestone has a parent and the shelved one is
    // archived. Launch and Docs remain, in the order they were created.
    const QString launch = room("Launch");
    room("Milestone", launch);
    const QString shelved = room("Shelved");
    ASSERT_TRUE(runTask(service->setArchived({shelved}, true))->ok());
    const QString docs = room("Docs");

    // Built here and not through loadedModel, because the state before the first load is part of
    // the test. A new model already counts as loading, so the view does not claim at first that
    // there are no rooms.
    RoomsSettingsModel model(*service, recipes, defaults, {WorkspaceRole::Owner});
    EXPECT_TRUE(model.isLoading());
    EXPECT_FALSE(model.canDeleteAll()) << "not before the first load";
    ASSERT_TRUE(runTask(model.load()));
    QStringList ids;
    for (const WorkPackageSummaryDTO &row : model.rooms())
        ids << row.id;
    EXPECT_EQ(ids, (QStringList {launch, docs}));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.failure(), std::nullopt);
    EXPECT_TRUE(model.canDeleteAll());

    stand.cloud->faults().add(Fault::status(500, "boom", "down")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/work-packages"));
    // runTask says that the load finished, not that it succeeded. The error ends up in failure(),
    // and the task itself completes as usual.
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.failure(), "Couldn't load rooms. Try again.");
    EXPECT_EQ(model.rooms().size(), 2) << "the list keeps what it had";
}

TEST_F(RoomsSettings, ResettingForgetsEveryBindingAndTheLayoutsWithOrWithoutBindings)
{
    // A layout but no binding. The report counts bindings, so it says there was nothing to clear,
    // yet the stored layouts must go too.
    rememberLayout("r1");
    auto model = loadedModel();
    model->resetRoomSettings();
    EXPECT_EQ(model->status(), "No room settings to clear.");
    EXPECT_FALSE(defaults.contains(RoomLayoutState::storageKey)) << "removed all the same";

    // Written after the model was loaded. The reset must count the bindings as they are now: three
    // rooms, though they share two teams.
    bind({{"r1", "t"}, {"r2", "t"}, {"r3", "u"}});
    rememberLayout("r2");
    QSignalSpy changed(model.get(), &RoomsSettingsModel::changed);
    model->resetRoomSettings();
    EXPECT_EQ(model->status(), "Cleared 3 room team bindings and all layouts.");
    EXPECT_TRUE(recipes.teamByRoom().isEmpty());
    EXPECT_EQ(model->bindingCount(), 0);
    EXPECT_FALSE(defaults.contains(RoomLayoutState::storageKey));
    // At least one signal is required. The exact number is left open, because clearing bindings
    // and setting the report may each announce themselves.
    EXPECT_GE(changed.count(), 1);
}

// Five rooms refused, one deleted with its two tasks, one the server kept without an error.
TEST_F(RoomsSettings, DeleteAllReportsCountsAndGroupsTheRefusals)
{
    QStringList refused;
    for (const char *name : {"Echo", "Alpha", "Delta", "Bravo", "Charlie"})
        refused << room(name);
    const QString kept = room("Kept");
    const QString shipped = room("Shipped");
    addTasks(shipped, 2);
    for (const QString &id : refused)
        stand.cloud->faults().add(Fault::status(403, "forbidden", "no").on("DELETE", roomPath(id)));
    // A successful reply that says the room was not deleted. Its 9 tasks must not reach the total,
    // which stays at the 2 of the shipped room, and the room is not listed as a failure either.
    stand.cloud->faults().add(
        Fault::reply(200, R"({"data": {"deleted": false, "tasks": 9, "edges": 0, "events": 0},
                             "meta": {"request_id": "r"}})")
            .on("DELETE", roomPath(kept)));
    // Both rooms get a binding and a layout, so the test can show that these are forgotten for the
    // deleted room and kept for the one that still exists.
    bind({{shipped, "t"}, {kept, "t"}});
    rememberLayout(shipped);
    rememberLayout(kept);

    auto model = loadedModel();
    ASSERT_EQ(model->rooms().size(), 7);
    // This only opens the confirmation; the run starts with deleteAll below. The run has to close
    // the sheet again itself.
    model->requestDeleteAll();
    EXPECT_TRUE(model->isDeleteAllShown());
    ASSERT_TRUE(runTask(model->deleteAll()));

    EXPECT_EQ(model->status(), "Deleted 1 room and 2 tasks.");
    EXPECT_EQ(model->failure(),
              "5 failed — not permitted (deleting rooms is owner-only): Alpha, Bravo, Charlie + 2 "
              "more");
    EXPECT_FALSE(model->isDeleteAllShown());
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(recipes.teamByRoom(), (QHash<QString, QString> {{kept, "t"}}))
        << "the kept room is counted nowhere";
    // Loading a layout that is no longer stored gives the default one, so being equal to it means
    // forgotten.
    EXPECT_EQ(RoomLayoutState::load(shipped, defaults), RoomLayoutState());
    EXPECT_NE(RoomLayoutState::load(kept, defaults), RoomLayoutState());
    // Seven rooms less the one that was deleted. The number comes from the reload at the end of
    // the run.
    EXPECT_EQ(model->rooms().size(), 6) << "reloaded";
    // 5 refused, 1 kept and 1 deleted: each room was asked for once, and a refusal neither stopped
    // the run nor caused a second try.
    EXPECT_EQ(deletes(), 7);
}

TEST_F(RoomsSettings, DeleteAllSendsOneRequestAtATimeInListOrderAndRunsOnce)
{
    const QString first = room("First");
    const QString second = room("Second");
    auto model = loadedModel();
    // The gate holds back the reply for the first room, so the run stands still in the middle for
    // as long as the test needs.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(Fault::held(gate).on("DELETE", roomPath(first)));
    // Drops the requests of the first load, which leaves the requests of this run to look at.
    stand.cloud->clearReceived();

    // Starts the run without waiting for it. runTask would wait here for a reply that is held
    // until the gate opens further down.
    QCoro::connect(model->deleteAll(), model.get(), [] {});
    ASSERT_TRUE(waitUntil([&] { return deletes() == 1; }));
    EXPECT_TRUE(model->isBusy());
    EXPECT_FALSE(model->canDeleteAll());
    EXPECT_TRUE(runTask(model->deleteAll())) << "a second run returns at once";
    // Proves that something does not happen, so there is no condition to wait for. The 100 ms give
    // a second request time to arrive if the run did not wait for the first reply.
    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(deletes(), 1) << "the second waits for the first";
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }));
    QStringList targets;
    for (const LocalCloud::HttpRequest &request : stand.cloud->received())
        if (request.method == "DELETE")
            targets << request.path;
    EXPECT_EQ(targets, (QStringList {roomPath(first), roomPath(second)}));
    // Two rooms and not more: the second call, made while the model was busy, added nothing to the
    // count.
    EXPECT_EQ(model->status(), "Deleted 2 rooms and 0 tasks.");
}

TEST_F(RoomsSettings, AServerErrorAndAFailedReloadEachShowTheirText)
{
    const QString broken = room("Broken");
    stand.cloud->faults().add(
        Fault::status(500, "db_down", "Database unavailable.").on("DELETE", roomPath(broken)));
    auto model = loadedModel();
    ASSERT_TRUE(runTask(model->deleteAll()));
    EXPECT_EQ(model->status(), "Deleted 0 rooms and 0 tasks.");
    // The server's message is passed on unchanged, with its full stop, and the titles follow after
    // a colon. This is how ".:" comes about.
    EXPECT_EQ(model->failure(), "1 failed — server error db_down: Database unavailable.: Broken");

    stand.cloud->faults().add(Fault::status(500, "boom", "down")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/work-packages"));
    // The deletion fault was used up by the first run, so the room goes this time. The reload
    // after it fails, and its text takes the place of the earlier failure while the status still
    // reports the deletion.
    ASSERT_TRUE(runTask(model->deleteAll()));
    EXPECT_EQ(model->status(), "Deleted 1 room and 0 tasks.");
    EXPECT_EQ(model->failure(), "Couldn't load rooms. Try again.");
}

// Adds a shown view on top of the same server, bindings and layouts, so a test can click and then
// check both the labels and the requests.
class RoomsSettingsScreen : public RoomsSettings
{
protected:
    std::unique_ptr<RoomsSettingsView> view(WorkspaceRole role)
    {
        auto shown = std::make_unique<RoomsSettingsView>(
            *stand.client, stand.ws, WorkspaceCapabilities {role}, true, recipes, defaults);
        shown->resize(640, 420);
        shown->show();
        // The view loads its rooms by itself once it is made. Waiting here means the tests find
        // captions and buttons in their loaded state and not on "Loading…".
        EXPECT_TRUE(waitUntil([&] { return !shown->model().isLoading(); }));
        return shown;
    }
    // The width is fixed and the height follows the content, which changes with the notes and
    // reports shown. Events are processed before the size is read, so that it fits the new colours
    // and texts, and again before the picture, so that the resize has taken effect.
    void shoot(RoomsSettingsView &shown, const QString &name)
    {
        TestSupport::saveInBothSchemes(theme, name, [&](ColorScheme) {
            TestSupport::processEventsFor(std::chrono::milliseconds(100));
            shown.resize(640, shown.sizeHint().height());
            TestSupport::processEventsFor(std::chrono::milliseconds(100));
            return shown.grab();
        });
    }

    Theme theme {*qApp};
};

TEST_F(RoomsSettingsScreen, AMemberSeesTheRoleNoteAndCannotDelete)
{
    room("Launch");
    // The bound room is not in this workspace's list. The caption still counts it, because
    // bindings are counted from the recipe store and not from the rooms loaded.
    bind({{"elsewhere", "t"}});
    auto shown = view(WorkspaceRole::Member);
    EXPECT_FALSE(shown->deleteAllButton()->isEnabled());
    EXPECT_TRUE(shown->ownerNote()->isVisibleTo(shown.get()));
    EXPECT_EQ(shown->ownerNote()->text(),
              "Only the workspace owner can delete rooms. Your role here is Member.");
    EXPECT_EQ(shown->roomsCaption()->text(), "1 room");
    EXPECT_EQ(shown->bindingsCaption()->text(), "1 room bound to a team");
    shoot(*shown, "rooms-settings-member");

    // Resetting works for a member too: it clears bindings and layouts on this computer and
    // deletes no room.
    QTest::mouseClick(shown->resetButton(), Qt::LeftButton);
    EXPECT_EQ(shown->statusLine()->text(), "Cleared 1 room team binding and all layouts.");
    EXPECT_EQ(shown->bindingsCaption()->text(), "No rooms bound to a team");
    // The role changes while the view is open. The button and the note must follow at once,
    // without a new load or a new view.
    shown->setCapabilities({WorkspaceRole::Owner});
    EXPECT_TRUE(shown->deleteAllButton()->isEnabled());
    EXPECT_FALSE(shown->ownerNote()->isVisibleTo(shown.get()));
}

TEST_F(RoomsSettingsScreen, AnOwnerTypesThePhraseAndTheSheetClosesOnTheReport)
{
    const QString launch = room("Launch");
    addTasks(launch, 1);
    const QString refused = room("Refused");
    stand.cloud->faults().add(
        Fault::status(403, "forbidden", "no").on("DELETE", roomPath(refused)));
    auto shown = view(WorkspaceRole::Owner);
    EXPECT_EQ(shown->roomsCaption()->text(), "2 rooms");
    EXPECT_FALSE(shown->ownerNote()->isVisibleTo(shown.get()));
    shoot(*shown, "rooms-settings-owner");

    QTest::mouseClick(shown->deleteAllButton(), Qt::LeftButton);
    TypedConfirmSheet *sheet = shown->deleteAllSheet();
    ASSERT_TRUE(sheet);
    // The run deletes the sheet, and a plain pointer would not show it. The QPointer turns null at
    // that moment, which is what the wait below looks for.
    QPointer<TypedConfirmSheet> open(sheet);
    EXPECT_EQ(sheet->confirmButton()->text(), "Delete 2 rooms");
    // One letter short of the phrase, so the button must stay off; the single "s" after it
    // completes the phrase and turns it on.
    QTest::keyClicks(sheet->field(), "delete all room");
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    QTest::keyClicks(sheet->field(), "s");
    ASSERT_TRUE(sheet->confirmButton()->isEnabled());
    TestSupport::saveInBothSchemes(theme, "rooms-delete-all-sheet", [&](ColorScheme) {
        TestSupport::processEventsFor(std::chrono::milliseconds(100));
        return sheet->grab();
    });
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !open; })) << "the run closed the sheet";
    // Waited for separately, because the sheet may be gone before the run has finished. The report
    // and the new room count are read after both.
    ASSERT_TRUE(waitUntil([&] { return !shown->model().isBusy(); }));
    EXPECT_EQ(shown->statusLine()->text(), "Deleted 1 room and 1 task.");
    EXPECT_EQ(shown->failureLine()->text(),
              "1 failed — not permitted (deleting rooms is owner-only): Refused");
    EXPECT_TRUE(shown->failureLine()->isVisibleTo(shown.get()));
    EXPECT_EQ(shown->roomsCaption()->text(), "1 room");
    shoot(*shown, "rooms-settings-report");
}

TEST_F(RoomsSettingsScreen, WhileTheRunGoesTheSheetStaysWithItsConfirmOffAndTheResetWaits)
{
    const QString launch = room("Launch");
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(Fault::held(gate).on("DELETE", roomPath(launch)));
    auto shown = view(WorkspaceRole::Owner);
    QTest::mouseClick(shown->deleteAllButton(), Qt::LeftButton);
    QPointer<TypedConfirmSheet> sheet = shown->deleteAllSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->field(), "delete all rooms");
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // Once the request has arrived its reply is held by the gate, so the run cannot end during the
    // checks below and they do not depend on timing.
    ASSERT_TRUE(waitUntil([&] { return deletes() == 1; }));
    EXPECT_TRUE(sheet && sheet->isVisible());
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    // The reset changes the same bindings and layouts that the run clears room by room, so it
    // stays off until the run is over.
    EXPECT_FALSE(shown->resetButton()->isEnabled());
    EXPECT_FALSE(shown->deleteAllButton()->isEnabled());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !sheet && !shown->model().isBusy(); }));
    EXPECT_TRUE(shown->resetButton()->isEnabled());
    EXPECT_EQ(shown->statusLine()->text(), "Deleted 1 room and 0 tasks.");
}

TEST_F(RoomsSettingsScreen, CancelClosesTheSheetAndDeletesNothing)
{
    room("Launch");
    auto shown = view(WorkspaceRole::Owner);
    QTest::mouseClick(shown->deleteAllButton(), Qt::LeftButton);
    ASSERT_TRUE(shown->deleteAllSheet());
    QTest::mouseClick(shown->deleteAllSheet()->cancelButton(), Qt::LeftButton);
    // The sheet is not gone the moment Cancel is clicked, so its end is waited for.
    ASSERT_TRUE(waitUntil([&] { return !shown->deleteAllSheet(); }));
    EXPECT_FALSE(shown->model().isDeleteAllShown());
    EXPECT_EQ(deletes(), 0);
    // Opening again works only if the cancel also took back the model's own note that the sheet is
    // shown, and not just the window.
    QTest::mouseClick(shown->deleteAllButton(), Qt::LeftButton);
    EXPECT_TRUE(shown->deleteAllSheet()) << "it opens again";
}

TEST_F(RoomsSettingsScreen, AWorkspaceWithoutOpenRoomsCannotDeleteAny)
{
    // The role allows deleting here, so it is the empty list alone that keeps the button off.
    auto shown = view(WorkspaceRole::Owner);
    EXPECT_EQ(shown->roomsCaption()->text(), "No rooms in this workspace");
    EXPECT_FALSE(shown->deleteAllButton()->isEnabled());
    EXPECT_EQ(shown->bindingsCaption()->text(), "No rooms bound to a team");
}

} // namespace rooms_settings_test
