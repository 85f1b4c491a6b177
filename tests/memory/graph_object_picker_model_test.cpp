// The object picker's model against the stand-in: every page, 100 a page, filtered here by display
// title and type label, the excluded ids left out, and every failure the same.
#include "fault_script.h"
#include "memory/graph/graph_object_picker_model.h"
#include "memory_objects.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace graph_object_picker_model_test {

using LocalCloud::Fault;
using Phase = GraphObjectPickerModel::Phase;
using TestSupport::runTask;

namespace {

class PickerModelTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override { ASSERT_TRUE(cloud); }

    QStringList titles(const GraphObjectPickerModel &model) const
    {
        QStringList out;
        for (const MemoryObjectDTO &object : model.filteredObjects())
            out << object.displayTitle();
        return out;
    }
};

TEST_F(PickerModelTest, TheQueryMatchesDisplayTitlesAndTypeLabels)
{
    seedObject("architecture_decision", "Store sessions");
    seedObject("team_note", "Weekly sync");
    seedObject("research_note", "");
    const QString hidden = seedObject("note", "Decide the keyring");
    GraphObjectPickerModel model(*client, ws, {hidden});
    EXPECT_EQ(model.phase(), Phase::Loading);
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase(), Phase::Ready);
    EXPECT_EQ(titles(model), QStringList({"Store sessions", "Weekly sync", "Untitled research"}));
    const auto found = [&](const QString &query) {
        model.setQuery(query);
        return titles(model);
    };
    EXPECT_EQ(found("  DEC \n"), QStringList({"Store sessions"})) << "by its label Decision";
    EXPECT_EQ(found("team note"), QStringList({"Weekly sync"}));
    EXPECT_EQ(found("team_note"), QStringList());
    EXPECT_EQ(found("untitled"), QStringList({"Untitled research"}));
    EXPECT_EQ(found("   "), QStringList({"Store sessions", "Weekly sync", "Untitled research"}));
    EXPECT_EQ(found("keyring"), QStringList()) << "excluded whatever it matches";
    EXPECT_EQ(cloud->received().last().target,
              ("/api/workspaces/" + ws + "/objects?limit=100").toUtf8())
        << "the query never goes to the server";
}

// More objects than a page: every one is listed and found, the pages read a hundred at a time.
TEST_F(PickerModelTest, AnObjectPastTheFirstPageIsListedAndFound)
{
    for (int i = 0; i < 150; ++i)
        seedObject("note", QStringLiteral("Object %1").arg(i));
    GraphObjectPickerModel model(*client, ws, {});
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.filteredObjects().size(), 150);
    model.setQuery("Object 120");
    EXPECT_EQ(titles(model), QStringList {"Object 120"});
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces/" + ws + "/objects"), 2);
}

TEST_F(PickerModelTest, AFailureIsFailedAndARetryKeepsTheQuery)
{
    seedObject("note", "Only");
    GraphObjectPickerModel model(*client, ws, {});
    model.setQuery("on");
    cloud->faults().add(
        Fault::status(404, "gone", "Gone.").on("GET", "/api/workspaces/" + ws + "/objects"));
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase(), Phase::Failed);
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase(), Phase::Ready);
    EXPECT_EQ(titles(model), QStringList({"Only"}));
}

} // namespace

} // namespace graph_object_picker_model_test
