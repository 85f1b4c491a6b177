// The activity model against the stand-in: the three requests together, the objects deciding
// the outcome, and a cancelled load whose late answers are dropped.
#include "collections.h"
#include "fault_script.h"
#include "memory/collections/activity_view_model.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <gtest/gtest.h>

namespace activity_view_model_test {

using LocalCloud::Fault;
using TestSupport::runTask;
using namespace std::chrono_literals;

class ActivityModel
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a null
        // cloud.
        ASSERT_TRUE(cloud);
        plan = seedObject("implementation_plan", "Plan", QJsonObject {},
                          QJsonObject {{"source", "claude"}});
        // Moving the clock between the writes gives each record its own time. The plan is the
        // oldest, the decision one minute newer and the link two minutes newer, which fixes the
        // merged order the tests expect.
        clock.advance(1min);
        decision = seedObject("architecture_decision", "Decision");
        clock.advance(1min);
        cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, decision, plan,
                                                             "informs");
        // The only source row has a null last write, so it adds no entry to the feed.
        cloud->state().area<LocalCloud::SourceActivity>().replaceRows(
            ws,
            {QJsonObject {{"provider", "cursor-mcp"},
                          {"status", "active"},
                          {"last_write_at", QJsonValue::Null},
                          {"items_count_24h", 0},
                          {"items_count_total", 0},
                          {"updated_at", "x"}}});
    }

    QString objectsPath() const { return "/api/workspaces/" + ws + "/objects"; }

    QString plan;
    QString decision;
};

TEST_F(ActivityModel, MergesTheThreeListsNewestFirstAndAsksForMaxEntriesObjects)
{
    ActivityViewModel model(*client, ws, 100, clock);
    // One load fetches objects, links and sources. The seed of two objects and one link comes out
    // as three entries, with the link first because it was written last.
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.state(), FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
    ASSERT_EQ(model.entries().size(), 3) << "a source that never wrote gives no entry";
    EXPECT_EQ(model.entries()[0].kind, ActivityKind::RelationshipLinked);
    ASSERT_TRUE(model.entries()[1].object && model.entries()[2].object);
    EXPECT_EQ(model.entries()[1].object->title, "Decision");
    EXPECT_EQ(model.entries()[2].object->title, "Plan");
    EXPECT_EQ(cloud->countReceived("GET", objectsPath()), 1);
    // The whole log is searched for the query, so the test does not depend on which of the three
    // requests arrived first. The limit of 100 is the cap given to the model's constructor.
    bool limited = false;
    for (const LocalCloud::HttpRequest &request : cloud->received())
        limited |= request.target.endsWith("/objects?limit=100");
    EXPECT_TRUE(limited);
}

TEST_F(ActivityModel, OnlyTheObjectsFailureCounts)
{
    ActivityViewModel model(*client, ws, 100, clock);
    // With links and sources both failing, the load still ends as Loaded and shows just the two
    // seeded objects.
    cloud->faults().add(Fault::status(500, "boom", "No links.")
                            .on("GET", "/api/workspaces/" + ws + "/relationships"));
    cloud->faults().add(Fault::status(500, "boom", "No sources.")
                            .on("GET", "/api/workspaces/" + ws + "/source-activity"));
    runTask(model.load());
    EXPECT_EQ(model.entries().size(), 2);
    EXPECT_EQ(model.state().kind(), FeatureLoadState::Case::Loaded);

    // A refusal of the objects request does decide the state, but the two entries from the load
    // before stay in place.
    cloud->faults().add(Fault::status(403, "forbidden", "No.").on("GET", objectsPath()));
    runTask(model.load());
    EXPECT_EQ(model.state(), FeatureLoadState::permissionDenied());
    EXPECT_EQ(model.entries().size(), 2) << "kept";
    cloud->faults().add(Fault::status(500, "boom", "Down.").on("GET", objectsPath()));
    runTask(model.load());
    EXPECT_EQ(model.state().kind(), FeatureLoadState::Case::ServerError);
    // Only the start of the message is compared, since the reference after "(ref: " is not fixed
    // by the test.
    EXPECT_TRUE(model.state().message().startsWith("Down. (ref: "));
}

TEST_F(ActivityModel, ACancelledLoadShowsLoadingAndDropsItsLateAnswers)
{
    ActivityViewModel model(*client, ws, 100, clock);
    // The gate holds back the objects reply until open() is called. It is shared because the fault
    // and the test both need it.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", objectsPath()));
    QCoro::Task<> load = model.load();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return cloud->countReceived("GET", objectsPath()) == 1; }));
    model.cancel();
    // The cancelled task has to finish while its reply is still held, so cancelling must not wait
    // for the server.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return load.isReady(); }));
    EXPECT_EQ(model.state(), FeatureLoadState::initialLoading());
    EXPECT_TRUE(model.entries().isEmpty());
    gate->open();
    // Gives the released reply time to arrive. Without this pause the last check would pass even
    // if a late answer could still fill the list.
    TestSupport::processEventsFor(100ms);
    EXPECT_TRUE(model.entries().isEmpty());
}

TEST_F(ActivityModel, NothingWrittenIsEmpty)
{
    TestSupport::StandInClient other(QStringLiteral("Quiet"));
    ASSERT_TRUE(other.cloud);
    ActivityViewModel model(*other.client, other.ws, 100, other.clock);
    runTask(model.load());
    EXPECT_EQ(model.state(), FeatureLoadState::empty());
}

} // namespace activity_view_model_test
