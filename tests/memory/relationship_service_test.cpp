// The relationship endpoints against the stand-in: a relationship created as given, the whole
// list with titles, and failures as the client's errors.
#include "fault_script.h"
#include "memory/relationship_service.h"
#include "memory_objects.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace relationship_service_test {

using TestSupport::runTask;

namespace {

class RelationshipServiceTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure here makes the framework skip the test body, so no test dereferences a
    // missing cloud.
    void SetUp() override { ASSERT_TRUE(cloud); }

    QString object(const QString &title)
    {
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, "note", title, QJsonValue())
            .value("id")
            .toString();
    }
};

// A link from an object to itself with an empty type shows that the service does not judge its
// input: both go out as given and come back in the record.
TEST_F(RelationshipServiceTest, CreateSendsTheThreeTextsUncheckedAndReturnsTheRecord)
{
    RelationshipService service(*client, ws);
    const auto made = runTask(service.create("obj_a", "obj_a", ""));
    // The first half guards the second, since the result can only be asked for its outcome if
    // there is one.
    ASSERT_TRUE(made && made->ok());
    EXPECT_EQ(made->value().sourceObjectId, "obj_a");
    EXPECT_EQ(made->value().targetObjectId, "obj_a");
    EXPECT_EQ(made->value().type, "");
    const LocalCloud::HttpRequest &sent = cloud->received().last();
    EXPECT_EQ(sent.path, "/api/workspaces/" + ws + "/relationships");
    // Comparing whole objects also rules out extra keys in the body. The parentheses around the
    // expected object keep the macro from splitting it at its commas.
    EXPECT_EQ(
        QJsonDocument::fromJson(sent.body).object(),
        (QJsonObject {{"source_object_id", "obj_a"}, {"target_object_id", "obj_a"}, {"type", ""}}));
}

// An empty workspace gives a successful empty list, not an error.
TEST_F(RelationshipServiceTest, TheListIsWholeWithTitlesWhereTheEndsExist)
{
    RelationshipService service(*client, ws);
    const auto none = runTask(service.list());
    ASSERT_TRUE(none && none->ok());
    EXPECT_TRUE(none->value().isEmpty());

    const QString plan = object("Plan");
    auto &relationships = cloud->state().area<LocalCloud::Relationships>();
    // The first link points at an id that no object was created for, so its source title is Plan
    // and its target title is unset. The other 59 link the plan to itself.
    for (int i = 0; i < 60; ++i)
        relationships.add(cloud->state(), ws, plan, i == 0 ? "obj_gone" : plan, "references");
    const auto listed = runTask(service.list());
    ASSERT_TRUE(listed && listed->ok());
    // Sixty links fit under the limit of 250 in the request below, so one answer holds them all.
    ASSERT_EQ(listed->value().size(), 60) << "one page";
    EXPECT_EQ(listed->value().at(0).sourceTitle, "Plan");
    EXPECT_FALSE(listed->value().at(0).targetTitle);
    EXPECT_EQ(cloud->received().last().target,
              "/api/workspaces/" + ws.toUtf8() + "/relationships?include_titles=1&limit=250");
}

// The service adds no wording of its own: a 500 arrives as the client's Server kind with the
// message the server sent.
TEST_F(RelationshipServiceTest, FailuresAreTheClientsErrors)
{
    cloud->faults().add(LocalCloud::Fault::status(500, "boom", "Relationships are down."));
    RelationshipService service(*client, ws);
    const auto failed = runTask(service.list());
    ASSERT_TRUE(failed && !failed->ok());
    EXPECT_EQ(failed->error().kind(), APIError::Kind::Server);
    EXPECT_EQ(failed->error().message(), "Relationships are down.");
}

} // namespace

} // namespace relationship_service_test
