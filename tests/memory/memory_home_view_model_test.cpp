// The memory home's model against the stand-in: both lists in one load, a failed facts request
// left unshown, failures by case with the earlier lists kept, and an overtaken load dropped.
#include "facts.h"
#include "fault_script.h"
#include "memory/memory_home_view_model.h"
#include "memory_objects.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace memory_home_view_model_test {

using LocalCloud::Fault;
using Phase = MemoryHomeViewModel::Phase;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class MemoryHomeModelTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure here makes the test framework skip the test body, so no test goes on to use
    // a null `cloud`.
    void SetUp() override { ASSERT_TRUE(cloud); }

    void fact(const QString &key, const QJsonValue &value)
    {
        cloud->state().area<LocalCloud::Facts>().put(
            ws, key,
            QJsonObject {{"key", key},
                         {"value", value},
                         {"object_id", "obj_" + key},
                         {"updated_at", "2026-01-01T00:00:00.000Z"}});
    }

    QString objectsPath() const { return "/api/workspaces/" + ws + "/objects"; }
    QString factsPath() const { return "/api/workspaces/" + ws + "/facts"; }

    MemoryHomeViewModel model {*client, ws};
};

TEST_F(MemoryHomeModelTest, BothListsLoadTogetherTasksIncluded)
{
    seedObject("architecture_decision", "Keyring decision");
    seedObject("task", "Card");
    fact("region", "eu-west");
    // A model that was never loaded has the default phase, which is neither Loaded nor Empty.
    EXPECT_EQ(model.phase(), Phase {});
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase().kind, Phase::Case::Loaded);
    ASSERT_EQ(model.objects().size(), 2) << "tasks are asked for";
    EXPECT_EQ(model.objects().at(1).type, "task");
    ASSERT_EQ(model.facts().size(), 1);
    EXPECT_EQ(model.facts().first().valueText(), "eu-west");
    // Collects the query of each received request for one path, in order of arrival. A target
    // without a question mark would come back whole, since indexOf gives -1 and the cut then
    // starts at 0.
    const auto queries = [&](const QString &path) {
        QStringList found;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.path == path)
                found << QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1));
        }
        return found;
    };
    // Comparing the whole list also proves that one load sends a single request to each path.
    EXPECT_EQ(queries(objectsPath()), QStringList({"limit=250&include_tasks=true"}));
    EXPECT_EQ(queries(factsPath()), QStringList({"limit=250"}));
}

// The two requests don't weigh the same: a failed facts request leaves an empty facts list and the
// phase Loaded, while a failed objects request fails the load.
TEST_F(MemoryHomeModelTest, AFailedFactsRequestIsNoFactsAndNotShown)
{
    seedObject("note", "One");
    seedObject("note", "Two");
    fact("region", "eu-west");
    cloud->faults().add(Fault::status(500, "boom", "Facts are down.").on("GET", factsPath()));
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase().kind, Phase::Case::Loaded);
    EXPECT_TRUE(model.facts().isEmpty());
    EXPECT_EQ(model.objects().size(), 2);
}

// Both requests succeed here. An answer with nothing in it has its own phase, apart from Loaded
// and from a failure.
TEST_F(MemoryHomeModelTest, NothingAtAllIsEmpty)
{
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase().kind, Phase::Case::Empty);
}

TEST_F(MemoryHomeModelTest, OfflineAfterAGoodLoadFailsAndKeepsTheLists)
{
    seedObject("note", "One");
    fact("region", "eu-west");
    ASSERT_TRUE(runTask(model.load()));
    // The network layer sends a dropped request again, once or (on a second kept-alive
    // connection) twice: every attempt is dropped.
    cloud->faults().add(Fault::drop().on("GET", objectsPath()).times(8));
    // The task still runs to its end when the request fails; the failure shows only in the phase.
    ASSERT_TRUE(runTask(model.load()));
    // The one object and one fact of the first load stay readable beside the failed phase, so a
    // caller can't take a failure to mean empty lists.
    EXPECT_EQ(model.phase(),
              Phase::failed("You're offline. Reconnect to load what the AI remembers."));
    EXPECT_EQ(model.objects().size(), 1);
    EXPECT_EQ(model.facts().size(), 1);
}

// One answer to the objects request and the text the page must show for it. The name becomes part
// of the test's name, so it must be unique and hold no spaces or punctuation.
struct FailureCase
{
    const char *name;
    int status;
    const char *text;
};

class MemoryHomeFailure
    : public MemoryHomeModelTest
    , public testing::WithParamInterface<FailureCase>
{
};

// The same server message, with markup and a line break in it, goes out with each status. Statuses
// 401, 403, 404 and 429 replace it with the model's own text; 503 shows it with the break turned
// into a space and the tags left as plain characters.
TEST_P(MemoryHomeFailure, AFailedObjectsRequestShowsItsText)
{
    cloud->faults().add(Fault::status(GetParam().status, "code", "The <b>store</b> is\nresting.")
                            .on("GET", objectsPath()));
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase(), Phase::failed(QString::fromUtf8(GetParam().text)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryHomeFailure,
    testing::Values(
        FailureCase {"Unauthorized", 401, "Your session expired. Sign in to view this."},
        FailureCase {"Forbidden", 403, "You don't have access to this workspace's memory."},
        FailureCase {"NotFound", 404, "This workspace no longer exists."},
        FailureCase {"RateLimited", 429, "Too many requests. Try again in a moment."},
        FailureCase {"ServerWordsOnOneLine", 503, "The <b>store</b> is resting."}),
    [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

// The answer has status 200, but its only item has a number as its id. With no readable item in a
// list that isn't empty, the load fails instead of counting as Empty.
TEST_F(MemoryHomeModelTest, AnUnreadableListFails)
{
    cloud->faults().add(Fault::reply(200, R"({"data": [{"id": 3}], "meta": {"request_id": "r"}})")
                            .on("GET", objectsPath()));
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase(), Phase::failed("This memory couldn't be read."));
}

TEST_F(MemoryHomeModelTest, AnUnreadableObjectCostsItselfAndNotTheList)
{
    auto &objects = cloud->state().area<LocalCloud::MemoryObjects>();
    const QJsonObject first = objects.create(cloud->state(), ws, "note", "One", QJsonObject {}, {});
    const QJsonObject second
        = objects.create(cloud->state(), ws, "note", "Two", QJsonObject {}, {});
    // A copy of a good record with only the id spoiled, so the id alone decides. It stands between
    // two good records to show that reading goes on after it: of three items, two remain and "Two"
    // moves to index 1.
    QJsonObject unreadable = first;
    unreadable.insert("id", 3);
    const QJsonObject page {{"data", QJsonArray {first, unreadable, second}},
                            {"meta", QJsonObject {{"request_id", "r"}}}};
    cloud->faults().add(Fault::reply(200, QJsonDocument(page).toJson()).on("GET", objectsPath()));
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase().kind, Phase::Case::Loaded);
    ASSERT_EQ(model.objects().size(), 2);
    EXPECT_EQ(model.objects().at(1).title, "Two");
}

// Two loads overlap and the later one must win, whichever reply comes last. The gate holds the
// first reply until the second load has finished.
TEST_F(MemoryHomeModelTest, AnOvertakenLoadIsDropped)
{
    seedObject("note", "Old");
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", objectsPath()));
    QCoro::Task<> first = model.load();
    // Waiting for the first request to arrive makes sure that it is the one held, and that it was
    // sent before "New" is stored.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("GET", objectsPath()) == 1; }));
    seedObject("note", "New");
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.objects().size(), 2);
    gate->open();
    // Only now can the first load end, as its reply was held until the gate opened. The task is
    // moved because a coroutine task can't be copied.
    ASSERT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(model.objects().size(), 2) << "the first load's one object is dropped";
    EXPECT_EQ(model.phase().kind, Phase::Case::Loaded);
}

} // namespace

} // namespace memory_home_view_model_test
