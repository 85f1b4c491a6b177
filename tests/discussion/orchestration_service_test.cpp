// The orchestration service against the local stand-in.
#include "discussion/orchestration_service.h"
#include "orchestration_records.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace orchestration_service_test {

using LocalCloud::OrchestrationRecords;
using TestSupport::runTask;

namespace {

// Builds a decision as the server would send it. With an empty discussion the key is left out
// altogether, which is what must decode to nullopt; the room is written even when empty, and no
// rationale is ever given.
QJsonObject decision(const QString &id, const QString &discussion, const QString &room)
{
    QJsonObject record {{"id", id},
                        {"title", "Use SQLite"},
                        {"status", "active"},
                        {"created_at", "2026-01-02T03:04:05.000Z"},
                        {"updated_at", "2026-01-02T03:04:05.000Z"},
                        {"room", room}};
    if (!discussion.isEmpty())
        record.insert("discussion_id", discussion);
    return record;
}

class Orchestration
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        service = std::make_unique<OrchestrationService>(*client);
        // d1 and d3 share a discussion, while d1 alone is in the room "a b&c", whose space and
        // ampersand only survive in a query when escaped.
        records().decisions[ws] = {decision("d1", "disc_1", "a b&c"), decision("d2", "", "other"),
                                   decision("d3", "disc_1", "other")};
    }

    OrchestrationRecords &records() { return cloud->state().area<OrchestrationRecords>(); }

    // The target as it was sent, escapes included, so the tests can compare exact encoding. At
    // least one request must have been received before this is called.
    QByteArray lastTarget() const { return cloud->received().last().target; }

    // Built on the inherited client. Members of the derived class are destroyed before its bases,
    // so the service goes before the client it uses.
    std::unique_ptr<OrchestrationService> service;
};

TEST_F(Orchestration, DecisionsAreFilteredByDiscussionOrByOneRoomParameter)
{
    // The star takes the task's result out of runTask; what remains can still be a failed call, so
    // it is checked before the list is read.
    const auto all = *runTask(service->decisions(ws, std::nullopt));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3);
    EXPECT_EQ(lastTarget(), ("/api/workspaces/" + ws + "/decisions?limit=100").toUtf8());
    // d2 was stored without a discussion and without a rationale: absent keys read as nullopt, not
    // as empty strings.
    EXPECT_EQ(all->at(1).discussionId, std::nullopt);
    EXPECT_EQ(all->at(1).rationale, std::nullopt);

    const auto discussion = *runTask(service->decisions(ws, QString("disc_1")));
    ASSERT_TRUE(discussion);
    EXPECT_EQ(discussion->size(), 2);

    const auto room = *runTask(service->decisionsForRoom(ws, "a b&c"));
    ASSERT_TRUE(room);
    ASSERT_EQ(room->size(), 1);
    EXPECT_EQ(room->first().id, QString("d1"));
    // Unescaped, the ampersand would end the room's value at "a b" and start another parameter.
    // Escaped, the query holds exactly two items, as counted below.
    EXPECT_EQ(lastTarget(),
              ("/api/workspaces/" + ws + "/decisions?room=a%20b%26c&limit=100").toUtf8());
    EXPECT_EQ(cloud->received().last().query.queryItems().size(), 2) << "one room, one page size";
}

TEST_F(Orchestration, ADecisionWithoutItsTitleCostsItselfAndNotTheList)
{
    QJsonObject broken = decision("d4", "", "");
    broken.remove("title");
    // Placed between d1 and d2, so that d2 moving up to index 1 shows the broken record was
    // dropped and not replaced by an empty one.
    records().decisions[ws].insert(1, broken);
    const auto listed = *runTask(service->decisions(ws, std::nullopt));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3);
    EXPECT_EQ(listed->at(1).id, QString("d2"));
}

TEST_F(Orchestration, TemplatesDecodeStrictlyAndApplySendsOnlyTheDiscussion)
{
    // The slash and question mark in the id would change the path if sent as they are: "t/1?x" has
    // to travel as "t%2F1%3Fx" to stay one path segment.
    const QJsonObject full {
        {"id", "t/1?x"},
        {"name", "Review"},
        {"coordinator_agent_id", "ondrel"},
        {"role_assignments",
         QJsonArray {QJsonObject {{"agent_id", "codex"}, {"roles", QJsonArray {"reviewer"}}}}},
        {"default_mentions", QJsonArray {"codex"}}};
    records().templates[ws] = {full};
    const auto listed = *runTask(service->dispatchTemplates(ws));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->first().roleAssignments,
              (QList<DispatchTemplateRoleAssignment> {{"codex", {"reviewer"}}}));
    EXPECT_EQ(listed->first().purpose, std::nullopt);

    ASSERT_TRUE(runTask(service->applyDispatchTemplate(ws, "t/1?x", "disc_1"))->ok());
    EXPECT_EQ(lastTarget(),
              ("/api/workspaces/" + ws + "/dispatch-templates/t%2F1%3Fx/apply").toUtf8());
    ASSERT_EQ(records().applied.size(), 1);
    // The workspace and the template are already named in the path, so the body carries the
    // discussion id and nothing else.
    EXPECT_EQ(records().applied.first().body, (QJsonObject {{"discussion_id", "disc_1"}}));
    // An unknown template comes back as a failed result with its kind, which the caller can tell
    // apart from other errors.
    const auto unknown = *runTask(service->applyDispatchTemplate(ws, "nope", "disc_1"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().kind(), APIError::Kind::NotFound);

    // Two near-identical templates separate a missing key from an empty list: an empty role list
    // is a valid template, a missing one is not. Listed together they give one entry, not a failed
    // list.
    QJsonObject withoutRoles = full;
    withoutRoles.remove("role_assignments");
    QJsonObject emptyRoles = full;
    emptyRoles.insert("role_assignments", QJsonArray());
    records().templates[ws] = {emptyRoles};
    EXPECT_TRUE(*runTask(service->dispatchTemplates(ws)));
    // A template without its roles does not read, and costs itself alone.
    records().templates[ws] = {emptyRoles, withoutRoles};
    const auto kept = *runTask(service->dispatchTemplates(ws));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1);
}

} // namespace

} // namespace orchestration_service_test
