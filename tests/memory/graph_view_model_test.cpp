// The graph's model against the stand-in: relationships then objects, the budget grown without
// a request, failures by case, a failed objects page, and only the newest load applying.
#include "fault_script.h"
#include "memory/graph/graph_texts.h"
#include "memory/graph/graph_view_model.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace graph_view_model_test {

using LocalCloud::Fault;
using Case = GraphViewModel::Phase::Case;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class GraphModelTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the cloud
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(cloud); }

    // Writes straight into the cloud's state, so seeding leaves no trace among the received
    // requests. The tests that count requests or look at the first one depend on that.
    void relate(const QString &source, const QString &target, const QString &type = "references")
    {
        cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, source, target,
                                                             type);
    }
    QString relationshipsPath() const { return "/api/workspaces/" + ws + "/relationships"; }
    QString objectsPath() const { return "/api/workspaces/" + ws + "/objects"; }
    // One complete load counts as 2.
    int requests() const
    {
        return cloud->countReceived("GET", relationshipsPath())
            + cloud->countReceived("GET", objectsPath());
    }
    std::unique_ptr<GraphViewModel> modelFor(const QString &root,
                                             std::optional<QString> title = std::nullopt,
                                             std::optional<QString> type = std::nullopt)
    {
        return std::make_unique<GraphViewModel>(*client, ws, root, title, type);
    }
};

} // namespace

// The first budget of 24 nodes includes the root, so 23 of the 30 neighbours fit. The next step,
// 40, has room for all 31 nodes.
TEST_F(GraphModelTest, ThirtyNeighboursShowTwentyThreeThenAllWithoutARequest)
{
    const QString root = seedObject("architecture_decision", "Auth flow");
    for (int i = 0; i < 30; ++i)
        relate(root, seedObject("note", QStringLiteral("Neighbour %1").arg(i)));
    auto model = modelFor(root);
    EXPECT_EQ(model->phase().kind, Case::Loading);
    EXPECT_EQ(model->focusedNodeId(), root);
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase().kind, Case::Loaded);
    EXPECT_EQ(GraphTexts::connectionCountText(model->graph()), "Showing 23 of 30 connections");
    EXPECT_EQ(GraphTexts::notes(model->graph()).first(),
              "Some connections are hidden to keep this graph readable.");
    EXPECT_EQ(model->graph().nodes.first().label, "Auth flow");
    EXPECT_EQ(model->graph().nodes.first().typeSlug, "architecture_decision");
    const int before = requests();
    EXPECT_EQ(before, 2);
    model->showMore();
    EXPECT_EQ(model->budget(), (GraphBudget {3, 40}));
    EXPECT_EQ(GraphTexts::connectionCountText(model->graph()), "30 connections");
    // Further calls reach 64 nodes and stop there: one more call leaves the budget unchanged.
    model->showMore();
    model->showMore();
    EXPECT_EQ(model->budget(), (GraphBudget {3, 64}));
    model->showMore();
    EXPECT_EQ(model->budget(), (GraphBudget {3, 64}));
    EXPECT_EQ(requests(), before) << "the budget grows over the cached data";
    EXPECT_TRUE(
        cloud->received().at(0).target.endsWith("/relationships?include_titles=1&limit=250"));
    EXPECT_TRUE(cloud->received().at(1).target.endsWith("/objects?limit=250&include_tasks=true"));
}

// The same model is loaded twice, so the second load has to fetch again and replace the empty
// phase with the new neighbour.
TEST_F(GraphModelTest, ALoneRootIsEmptyAndOneNeighbourIsLoaded)
{
    const QString root = seedObject("note", "Alone");
    auto model = modelFor(root);
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase().kind, Case::Empty);
    relate(root, seedObject("note", "Friend"));
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase().kind, Case::Loaded);
    EXPECT_EQ(GraphTexts::connectionCountText(model->graph()), "1 connection");
}

// The neighbour's title travels with the relationships, while its type comes from the objects page
// and is therefore unset here. The root keeps the title and type given to the constructor; "Known
// root" wins over the stored title "Root".
TEST_F(GraphModelTest, AFailedObjectsPageStillBuildsFromTheRelationshipsTitles)
{
    const QString root = seedObject("note", "Root");
    const QString friendId = seedObject("research_note", "Friend");
    relate(root, friendId);
    cloud->faults().add(Fault::status(500, "boom", "Broken.").on("GET", objectsPath()));
    auto model = modelFor(root, QString("Known root"), QString("team_note"));
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase().kind, Case::Loaded) << "no error is shown";
    EXPECT_EQ(model->graph().nodes.at(1).label, "Friend");
    EXPECT_FALSE(model->graph().nodes.at(1).typeSlug) << "no object facts";
    EXPECT_EQ(model->graph().nodes.at(0).label, "Known root");
    EXPECT_EQ(model->graph().nodes.at(0).typeSlug, "team_note");
}

struct FailureCase
{
    const char *name;
    int status;
    const char *code;
    // The test dereferences this without a check, so a row must set it.
    std::optional<QString> text;
};

// The base fixture is already a test class, so the parameter is added through the interface alone.
class GraphFailureTable
    : public GraphModelTest
    , public testing::WithParamInterface<FailureCase>
{
};

TEST_P(GraphFailureTable, TheRelationshipsFailureIsShownByCase)
{
    const QString root = seedObject("note", "Root");
    cloud->faults().add(Fault::status(GetParam().status, GetParam().code, "The server's words.")
                            .on("GET", relationshipsPath()));
    auto model = modelFor(root);
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase(), GraphViewModel::Phase::failed(*GetParam().text));
    // Growing the budget needs loaded data, so after a failure the call must leave the budget at
    // its default. The objects are not asked for either once the relationships have failed.
    model->showMore();
    EXPECT_EQ(model->budget(), GraphBudget()) << "nothing grows while failed";
    EXPECT_EQ(cloud->countReceived("GET", objectsPath()), 0);
}

// The cloud sends the same message in all four rows, but it is shown for status 500 alone. The
// other three replace it with fixed texts.
INSTANTIATE_TEST_SUITE_P(
    Errors, GraphFailureTable,
    testing::Values(FailureCase {"Forbidden", 403, "forbidden",
                                 "You don't have access to this graph."},
                    FailureCase {"NotFound", 404, "not_found", "This object no longer exists."},
                    FailureCase {"RateLimited", 429, "rate_limited",
                                 "Too many requests. Try again in a moment."},
                    FailureCase {"Server", 500, "boom", "The server's words."}),
    [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

TEST_F(GraphModelTest, WithTheFirstReplyHeldOnlyTheNewestLoadApplies)
{
    const QString root = seedObject("note", "Root");
    relate(root, seedObject("note", "First"));
    auto model = modelFor(root);
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", relationshipsPath()));
    // The task is kept in a variable because its reply is held: waiting for it here would not end
    // before the gate opens.
    QCoro::Task<> first = model->load();
    // The held fault must be taken by the first load, so the second may not start until the cloud
    // has seen the first request.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("GET", relationshipsPath()) == 1; }));
    relate(root, seedObject("note", "Second"));
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->graph().nodes.size(), 3);
    // The older reply arrives last and must be dropped; applied, it would shrink the graph to two
    // nodes. The single objects request shows that the older load stops before its second step.
    gate->open();
    ASSERT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(model->graph().nodes.size(), 3) << "the held answer held one neighbour";
    EXPECT_EQ(cloud->countReceived("GET", objectsPath()), 1);
}

TEST_F(GraphModelTest, AFocusTheGraphNoLongerHoldsGoesBackToTheRoot)
{
    const QString root = seedObject("note", "Root");
    const QString kept = seedObject("note", "Kept");
    relate(root, kept);
    auto model = modelFor(root);
    ASSERT_TRUE(runTask(model->load()));
    model->setFocusedNodeId(kept);
    // showMore rebuilds the graph and then checks the focus against its nodes: "kept" is still
    // there and stays focused, while an unknown id falls back to the root.
    model->showMore();
    EXPECT_EQ(model->focusedNodeId(), kept);
    model->setFocusedNodeId(QString("elsewhere"));
    model->showMore();
    EXPECT_EQ(model->focusedNodeId(), root);
}

// Later sources overwrite earlier ones, but only with what they have. For r, "Server root" gives
// way to "Object root", and the passed type "decision" replaces "task". No title is passed, so the
// object's stays, and its kind is untouched by the new type.
TEST(GraphNodeInfo, TitlesFromRelationshipsThenObjectsThenTheRoot)
{
    RelationshipDTO relationship;
    relationship.sourceObjectId = "r";
    relationship.targetObjectId = "a";
    relationship.sourceTitle = "Server root";
    relationship.targetTitle = "From the edge";
    MemoryObjectDTO untitled;
    untitled.id = "a";
    untitled.type = "note";
    MemoryObjectDTO root;
    root.id = "r";
    root.type = "task";
    root.kind = "work";
    root.title = "Object root";
    const auto info = GraphViewModel::buildNodeInfo({relationship}, {untitled, root}, "r",
                                                    std::nullopt, QString("decision"));
    EXPECT_EQ(info.value("a").title, "From the edge") << "an empty title keeps the edge's";
    EXPECT_EQ(info.value("a").typeSlug, "note");
    EXPECT_EQ(info.value("r").title, "Object root");
    EXPECT_EQ(info.value("r").typeSlug, "decision");
    EXPECT_EQ(info.value("r").kind, "work");
}

} // namespace graph_view_model_test
