// The Rooms navigation's own fetch of the room list against the stand-in: once while nothing
// filled the rooms, live rooms only, silent on failure, and a list asked for before a workspace
// switch dropped.
#include "rooms/rooms_nav.h"

#include "foundation/user_defaults.h"

#include "board_objects.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rooms_nav_loading_test {

namespace {

using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

// True once the task is done, for a task whose end the test waits for.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    // The wait needs a result to look for: a task without one gives nothing to test, so the
    // wrapper turns its end into a true that has_value() can see.
    co_await std::move(task);
    co_return true;
}

class RoomsNavLoading : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(stand.cloud); }

    QString room(const QString &objective, const QString &parent = {})
    {
        LocalCloud::CloudState &state = stand.cloud->state();
        BoardObjects::NewWorkPackage spec {objective, {}, std::nullopt};
        spec.parentId = parent;
        return state.area<BoardObjects>()
            .createWorkPackage(state, stand.ws, spec)
            .value("id")
            .toString();
    }
    // The id must come from room(), since the looked-up object is used without a check.
    void archive(const QString &id)
    {
        stand.cloud->state()
            .area<BoardObjects>()
            .mutableObject(stand.ws, id)
            ->insert("archived_at", "2026-12-01T10:00:00.000Z");
    }
    // Matches on the end of the path, so a list request for a different workspace would be counted
    // as well.
    int listRequests() const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received()) {
            if (request.method == "GET" && request.path.endsWith("/work-packages"))
                ++count;
        }
        return count;
    }
    QStringList roomIds() const
    {
        QStringList ids;
        for (const WorkPackageSummaryDTO &room : nav.rooms())
            ids << room.id;
        return ids;
    }

    // Order matters from here down: the defaults take their path from the folder and the
    // navigation is built on the defaults, so destruction in reverse order takes the navigation
    // down first.
    TestSupport::StandInClient stand;
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
    RoomsNav nav {defaults};
};

TEST_F(RoomsNavLoading, TheFetchKeepsOnlyLiveTopLevelRoomsInServerOrder)
{
    const QString first = room("Ship the site");
    const QString archived = room("Old launch");
    archive(archived);
    // The child is live and its parent is listed, so only its parent id can be what keeps it out
    // of the result.
    room("A child board", first);
    const QString last = room("Write the docs");
    nav.setWorkspace(stand.ws);
    ASSERT_TRUE(runTask(nav.loadRoomsIfNeeded(stand.client.get(), stand.ws)));
    EXPECT_TRUE(nav.hasLoadedAnyWorkspace());
    EXPECT_EQ(roomIds(), (QStringList {first, last}));

    // The first call filled the list, so this one ends without a request and the count stays at 1.
    ASSERT_TRUE(runTask(nav.loadRoomsIfNeeded(stand.client.get(), stand.ws)));
    EXPECT_EQ(listRequests(), 1) << "a filled list is not fetched again";
    // Without a client or without a workspace the task still runs to its end and sends nothing.
    ASSERT_TRUE(runTask(nav.loadRoomsIfNeeded(nullptr, stand.ws)));
    ASSERT_TRUE(runTask(nav.loadRoomsIfNeeded(stand.client.get(), std::nullopt)));
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(RoomsNavLoading, AFailedFetchChangesNothingAndALaterOneMayTryAgain)
{
    room("Ship the site");
    // Nothing removes this fault before the second call succeeds, so the test relies on it being
    // used up by one request.
    stand.cloud->faults().add(Fault::status(500, "boom", "Down.")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/work-packages"));
    nav.setWorkspace(stand.ws);
    // The task ends normally although the server answered 500, so a caller learns of the failure
    // only from the state, which still reads as not loaded.
    ASSERT_TRUE(runTask(nav.loadRoomsIfNeeded(stand.client.get(), stand.ws)));
    EXPECT_FALSE(nav.hasLoadedAnyWorkspace());
    EXPECT_TRUE(nav.rooms().isEmpty());

    // Because the failure left the list marked as not loaded, the same call goes out again and
    // brings in the one room.
    ASSERT_TRUE(runTask(nav.loadRoomsIfNeeded(stand.client.get(), stand.ws)));
    EXPECT_TRUE(nav.hasLoadedAnyWorkspace());
    EXPECT_EQ(nav.rooms().size(), 1);
}

TEST_F(RoomsNavLoading, AListFilledWhileTheFetchWasOutWins)
{
    room("Ship the site");
    // The gate holds the server's reply back until open() is called, which fixes the order of
    // events: request out, list filled by hand, reply in.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(
        Fault::held(gate).on("GET", "/api/workspaces/" + stand.ws + "/work-packages"));
    nav.setWorkspace(stand.ws);
    auto loading
        = TestSupport::startTask(finished(nav.loadRoomsIfNeeded(stand.client.get(), stand.ws)));
    // The request must be out before setRooms runs. Were the list filled first, the load could end
    // early without a fetch and the test would pass without the race it is about.
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1; }));
    WorkPackageSummaryDTO shellRoom;
    shellRoom.id = "from-the-shell";
    nav.setRooms({shellRoom});
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return loading->has_value(); }));
    // The reply carried the room "Ship the site", yet the list still holds just the id set by
    // hand, so the load looks at the state again after its wait and not only before it.
    EXPECT_EQ(roomIds(), QStringList {"from-the-shell"});
    EXPECT_TRUE(nav.hasLoadedAnyWorkspace());
}

TEST_F(RoomsNavLoading, ALateListOfThePreviousWorkspaceIsDropped)
{
    room("Ship the site");
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(
        Fault::held(gate).on("GET", "/api/workspaces/" + stand.ws + "/work-packages"));
    // No separate load is started here: entering a workspace with a client sends the list request
    // by itself.
    auto entering
        = TestSupport::startTask(finished(nav.enterWorkspace(stand.client.get(), stand.ws)));
    // Switching before the request is out would leave no late reply to drop.
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1; }));
    // The person switches to a workspace the stand-in does not serve before the list lands.
    ASSERT_TRUE(runTask(nav.enterWorkspace(nullptr, QString("ws_elsewhere"))));
    // The first workspace's reply arrives only now, when the navigation already stands in the
    // second one.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return entering->has_value(); }));
    EXPECT_TRUE(nav.rooms().isEmpty()) << "the first workspace's rooms never show in the second";
    // Dropping the list also leaves the loaded flag alone, so the second workspace does not pass
    // for one whose rooms are known.
    EXPECT_FALSE(nav.hasLoadedAnyWorkspace());
    EXPECT_EQ(nav.workspaceID(), "ws_elsewhere");
}

} // namespace

} // namespace rooms_nav_loading_test
