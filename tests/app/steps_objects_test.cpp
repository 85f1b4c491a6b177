// The Steps lists published as "steps" workspace objects through the shared reconcile, one cycle
// at a time through the Steps sync gate, against the stand-in.
#include "app/workspace_objects/steps_objects_member.h"
#include "teams/steps/steps_sync_gate.h"
#include "teams/steps/workflow_recipe_folder_store.h"

#include "fault_script.h"
#include "log_lines.h"
#include "stand_in_client.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace steps_objects_test {

namespace {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::LogLines;
using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;
using Counts = WorkspaceObjectReconcile::Counts;

// The user every publish runs as, and the value expected in published_by.
const QString me = LocalCloudServer::developmentUser.id;

// Each test starts with three lists in the store: the saved weekly-report and the store's own
// standard-ticket and bugfix-fast. Nothing is published until a test calls publish() or drives a
// gate.
class StepsObjectsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        // Other objects come first in the listing.
        for (int i = 0; i < 300; ++i)
            stand.seedObject(QStringLiteral("note"), QStringLiteral("Note %1").arg(i));
        // The second field, the name, is left empty on purpose: the first test expects the
        // object's title to fall back to the id while the content keeps the empty name.
        WorkflowRecipe weekly {
            QStringLiteral("weekly-report"),
            QString(),
            QStringLiteral("Once a week."),
            {{QUuid::createUuid(), QStringLiteral("Gather"), QStringLiteral("All of it")},
             {QUuid::createUuid(), QStringLiteral("Send"), QString()}}};
        store.saveCustom(weekly);
        // Armed for room_b before room_a, so that the sorted scopes the first test expects cannot
        // come from the order of arming.
        store.arm(*store.recipe(QStringLiteral("standard-ticket")), QStringLiteral("room_b"));
        store.arm(*store.recipe(QStringLiteral("standard-ticket")), QStringLiteral("room_a"));
        store.arm(weekly, QStringLiteral("__general__"));
    }

    // Runs one cycle and flattens two optionals: the outer one from runTask under its 30 second
    // limit, the inner one from the cycle itself. Either being empty gives nullopt, so a caller
    // sees no counts but not which of the two was missing.
    std::optional<Counts> publish(const QString &ws)
    {
        const std::optional<std::optional<Counts>> counts
            = runTask(StepsObjectsMember::publish({*stand.client, ws, me, true}, store), 30s);
        return counts ? *counts : std::nullopt;
    }
    // The published steps objects by their list id.
    QMap<QString, QList<QJsonObject>> published(const QString &ws)
    {
        // Keeps a list of objects per id rather than one object, so that a duplicate shows up as a
        // size of 2 instead of overwriting the first copy.
        QMap<QString, QList<QJsonObject>> byList;
        for (const QJsonObject &object :
             stand.cloud->state().area<LocalCloud::MemoryObjects>().objects(ws))
            if (object.value("type") == QStringLiteral("steps"))
                byList[object.value("content").toObject().value("steps_id").toString()].append(
                    object);
        return byList;
    }
    // Counts GETs whose path is exactly the workspace's object listing, which the gate test uses
    // as its measure of cycles. A request for a single object below that path is not counted.
    int listings(const QString &ws) const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received())
            count
                += request.method == "GET" && request.path == "/api/workspaces/" + ws + "/objects";
        return count;
    }
    // Counts every request that is not a GET since the server started or since clearReceived(), so
    // a test that has already published must clear first.
    int writes() const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received())
            count += request.method != "GET";
        return count;
    }

    TestSupport::StandInClient stand;
    QTemporaryDir folder;
    WorkflowRecipeFolderStore store {folder.path(), stand.clock};
    LogLines logs {QString()};
};

} // namespace

// Two cycles over an unchanged store: the first must create everything, the second must recognise
// its own objects and send nothing.
TEST_F(StepsObjectsTest, PublishesEveryListOnceWithItsSortedScopesThenFindsThemUnchanged)
{
    const std::optional<Counts> first = publish(stand.ws);
    ASSERT_TRUE(first);
    // The fields run in the order of the log line below: steps, wrote, unchanged, retired,
    // deduped, published. The last is 0 because it counts what was found in the workspace before
    // this cycle wrote.
    EXPECT_EQ(*first, (Counts {3, 3, 0, 0, 0, 0}));
    const QMap<QString, QList<QJsonObject>> lists = published(stand.ws);
    // QMap returns its keys sorted, so this order says nothing about the order of publishing.
    ASSERT_EQ(lists.keys(), (QStringList {"bugfix-fast", "standard-ticket", "weekly-report"}));
    for (const QList<QJsonObject> &copies : lists)
        EXPECT_EQ(copies.size(), 1);
    const QJsonObject standard = lists.value("standard-ticket").first();
    EXPECT_EQ(standard.value("title").toString(), "Standard ticket");
    EXPECT_EQ(standard.value("content").toObject().value("active_scopes").toArray(),
              (QJsonArray {"room_a", "room_b"}));
    EXPECT_EQ(standard.value("content").toObject().value("steps").toArray().first().toObject(),
              (QJsonObject {{"title", "Gather requirements"},
                            {"detail",
                             "Read the ticket, list open questions, confirm the scope "
                             "with the human before building."}}));
    const QJsonObject weekly = lists.value("weekly-report").first();
    EXPECT_EQ(weekly.value("title").toString(), "weekly-report") << "no name: the id";
    // Comparing the whole object also proves what is left out: the steps were given UUIDs in
    // SetUp, and none of them is published.
    EXPECT_EQ(weekly.value("content").toObject(),
              (QJsonObject {{"steps_id", "weekly-report"},
                            {"name", ""},
                            {"summary", "Once a week."},
                            {"steps",
                             QJsonArray {QJsonObject {{"title", "Gather"}, {"detail", "All of it"}},
                                         QJsonObject {{"title", "Send"}, {"detail", ""}}}},
                            {"active_scopes", QJsonArray {"__general__"}},
                            {"published_by", me}}));
    // A list armed nowhere must still carry an empty array. A missing key would read as undefined
    // and fail the comparison.
    EXPECT_EQ(lists.value("bugfix-fast").first().value("content").toObject().value("active_scopes"),
              QJsonArray());

    // Drops the first cycle's writes, so that the zero below speaks for the second cycle alone.
    stand.cloud->clearReceived();
    // Now published is 3, the objects left by the first cycle, and all three are unchanged. An
    // empty optional would not equal these counts, so a skipped cycle fails here too.
    EXPECT_EQ(publish(stand.ws), (Counts {3, 0, 3, 0, 0, 3}));
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(
        logs.lines().contains("sync steps=3 wrote=0 unchanged=3 retired=0 deduped=0 published=3"));
}

// Sets up both kinds of clean-up in one cycle: an object whose list has gone, and two objects for
// one list.
TEST_F(StepsObjectsTest, ADeletedListIsRetiredAndADuplicateSettled)
{
    ASSERT_TRUE(publish(stand.ws));
    // Remembered so that the end of the test can tell which of the two copies survived, which
    // their equal content could not show.
    const QString kept
        = published(stand.ws).value("standard-ticket").first().value("id").toString();
    QJsonObject copy
        = published(stand.ws).value("standard-ticket").first().value("content").toObject();
    const QString duplicate
        = stand.seedObject(QStringLiteral("steps"), QStringLiteral("Standard ticket"), copy);
    // Dates the seeded copy far back, which makes the published one the later of the two and so
    // the one to keep. Without it the copy seeded second would not be the older one.
    stand.cloud->state()
        .area<LocalCloud::MemoryObjects>()
        .find(stand.ws, duplicate)
        ->insert("updated_at", "2000-01-01T00:00:00.000Z");
    // Leaves weekly-report published without a list behind it, which is what the next cycle must
    // retire.
    store.deleteCustom(QStringLiteral("weekly-report"));

    const std::optional<Counts> counts = publish(stand.ws);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->retired, 1);
    EXPECT_EQ(counts->deduped, 1);
    EXPECT_FALSE(published(stand.ws).contains("weekly-report"));
    ASSERT_EQ(published(stand.ws).value("standard-ticket").size(), 1);
    EXPECT_EQ(published(stand.ws).value("standard-ticket").first().value("id").toString(), kept);
}

// Holds a cycle open at its listing, sends further requests meanwhile, then counts the listings to
// see how many cycles followed.
TEST_F(StepsObjectsTest, RequestsDuringACycleCauseOneMoreForTheLatestWorkspace)
{
    const QString other = stand.cloud->state()
                              .createWorkspace(QStringLiteral("Other"), QStringLiteral("other"), me)
                              .id;
    // Stands in for the app's publishing. The counts are dropped, because the test judges by the
    // requests and objects that reach the server.
    StepsSyncGate gate([this](QString workspaceId) -> QCoro::Task<> {
        QCoro::Task<std::optional<Counts>> publishing
            = StepsObjectsMember::publish({*stand.client, workspaceId, me, true}, store);
        co_await std::move(publishing);
    });
    // Shared between the test and the fault: the listing's reply waits until the test opens it,
    // which keeps the cycle running for as long as the test needs.
    auto held = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(
        Fault::held(held).on("GET", "/api/workspaces/" + stand.ws + "/objects"));

    gate.request(stand.ws);
    // Waiting for the listing to arrive makes sure the first cycle has begun, so the three
    // requests below really fall inside it.
    ASSERT_TRUE(waitUntil([&] { return listings(stand.ws) == 1; }));
    gate.request(stand.ws);
    gate.request(stand.ws);
    gate.request(stand.ws);
    held->open();
    ASSERT_TRUE(waitUntil([&] { return !gate.isRunning(); }, 30s));
    // Four requests give two listings: one for the first cycle and one for the three requests made
    // during it.
    EXPECT_EQ(listings(stand.ws), 2);
    EXPECT_EQ(published(stand.ws).size(), 3);

    // A switch during a cycle publishes the workspace switched to.
    held = std::make_shared<LocalCloud::ReplyGate>();
    // Needs a fresh gate, since the earlier one is already open and would hold nothing back.
    stand.cloud->faults().add(
        Fault::held(held).on("GET", "/api/workspaces/" + stand.ws + "/objects"));
    gate.request(stand.ws);
    // The third listing of this workspace, after the two above, shows that the new cycle is under
    // way before the switch.
    ASSERT_TRUE(waitUntil([&] { return listings(stand.ws) == 3; }));
    gate.request(other);
    held->open();
    ASSERT_TRUE(waitUntil([&] { return !gate.isRunning(); }, 30s));
    // Still 3, so the follow-up cycle went to the other workspace and did not list this one again.
    EXPECT_EQ(listings(stand.ws), 3);
    EXPECT_EQ(published(other).size(), 3);
}

// A failed listing must not be taken for an empty workspace, which would make the cycle publish
// all three lists.
TEST_F(StepsObjectsTest, AFailingPageSendsNothing)
{
    stand.cloud->faults().add(Fault::status(500, "internal", "Broken")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/objects"));
    EXPECT_FALSE(publish(stand.ws));
    // Nothing was cleared before this, so it covers every request since the server started;
    // SetUp's seeding does not count as writes.
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(logs.lines().contains("sync skipped: could not read published steps"));
}

} // namespace steps_objects_test
