// Roster row changes against the stand-in, and the role labels.
#include "agents/admin/agent_admin_service.h"

#include "api/token_providing.h"
#include "api/url_session_api_client.h"

#include "local_cloud_server.h"
#include "manual_clock.h"
#include "roster.h"
#include "task_runner.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace agent_admin_service_test {

using LocalCloud::HttpRequest;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;

// Looks at the effect on the server's row, not at the requests. Each of the four calls changes a
// different field, so the final row also shows that a later change leaves the earlier ones alone.
TEST(AgentAdminService, EachChangeIsOnePatchOfTheRowAndAnUnknownAgentFails)
{
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString workspace
        = cloud->state().createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id).id;
    // The row has two identifiers, and the service is addressed by agent_id, "rex", not by id. It
    // starts without a reasoning_effort, so that update has to add the key.
    cloud->state().area<LocalCloud::Roster>().workspaces[workspace].agents.append(
        QJsonObject {{"id", "agt_1"},
                     {"agent_id", "rex"},
                     {"display_name", "Rex"},
                     {"kind", "claude"},
                     {"model", "claude-old"}});
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    URLSessionAPIClient api(cloud->baseUrl(), network, tokens, clock);
    AgentAdminService admin(api, workspace);

    // The star unwraps what runTask gives back, so the assertion judges the outcome of the change
    // itself.
    ASSERT_TRUE(*runTask(admin.updateModel("rex", "claude-new")));
    ASSERT_TRUE(*runTask(admin.updateReasoningEffort("rex", "high")));
    ASSERT_TRUE(*runTask(admin.updateKind("rex", "codex")));
    ASSERT_TRUE(*runTask(admin.patch("rex", QJsonObject {{"display_name", "Rex II"}})));
    // Read only after all four changes: a QJsonObject is a value, and a copy taken earlier would
    // keep the old fields.
    const QJsonObject row
        = cloud->state().area<LocalCloud::Roster>().workspaces[workspace].agents.first();
    EXPECT_EQ(row.value("model").toString(), "claude-new");
    EXPECT_EQ(row.value("reasoning_effort").toString(), "high");
    EXPECT_EQ(row.value("kind").toString(), "codex");
    EXPECT_EQ(row.value("display_name").toString(), "Rex II");
    EXPECT_EQ(row.value("agent_id").toString(), "rex");

    // Two levels are checked: that the task gave a result at all, which must hold before it is
    // dereferenced, and that this result is a failure.
    const auto missing = runTask(admin.updateModel("nobody", "x"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->ok());
}

// Follows one agent through its life: created, announced again under the same id, deleted, and
// deleted once more.
TEST(AgentAdminService, CreatingAnswersTheRowAnAgainAnnouncedIdUpdatesItAndDeletingRemovesIt)
{
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString workspace
        = cloud->state().createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id).id;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    URLSessionAPIClient api(cloud->baseUrl(), network, tokens, clock);
    AgentAdminService admin(api, workspace);
    // Bound by reference, so each later check sees the server's rows as they are then.
    const auto &rows = cloud->state().area<LocalCloud::Roster>().workspaces[workspace].agents;

    const AgentAdminService::NewAgent ada {"ada", "Ada", "claude", "claude-x", "#112233", ""};
    const auto created = runTask(admin.create(ada));
    ASSERT_TRUE(created && created->ok());
    EXPECT_EQ(created->value().agentId, "ada");
    // QJsonObject gives its keys in sorted order, hence the order of this list. The reasoning
    // effort is an empty string in `ada`, yet its key is sent.
    EXPECT_EQ(cloud->received().last().jsonBody()->keys(),
              (QStringList {"agent_id", "avatar_color", "display_name", "kind", "model",
                            "reasoning_effort"}));
    // Same agent id, other display name: the server must end with one row carrying the new name,
    // not with two rows.
    AgentAdminService::NewAgent renamed = ada;
    renamed.displayName = "Ada Two";
    const auto again = runTask(admin.create(renamed));
    ASSERT_TRUE(again && again->ok());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("display_name").toString(), "Ada Two");

    // In a URL path ".." steps up one level, so a DELETE of agents/.. would name the workspace
    // itself. The id must be refused before a request is made, which the unchanged count shows.
    const qsizetype sent = cloud->received().size();
    const auto refused = runTask(admin.remove(".."));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok());
    EXPECT_EQ(cloud->received().size(), sent) << "an id that is no path segment is not sent";
    const auto removed = runTask(admin.remove("ada"));
    ASSERT_TRUE(removed && removed->ok());
    EXPECT_TRUE(rows.isEmpty());
    // Deleting what is already gone is reported as a failure, not as a silent success.
    const auto gone = runTask(admin.remove("ada"));
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->ok());
}

TEST(AgentAdminService, PathsTakeTheAgentIdListsDecodeAndTheFullUpdateIsOnePatch)
{
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString workspace
        = cloud->state().createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id).id;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    URLSessionAPIClient api(cloud->baseUrl(), network, tokens, clock);
    AgentAdminService admin(api, workspace);

    const auto empty = runTask(admin.list());
    ASSERT_TRUE(empty && empty->ok());
    // A workspace without agents is a successful, empty list, not an error.
    EXPECT_TRUE(empty->value().isEmpty());

    auto &rows = cloud->state().area<LocalCloud::Roster>().workspaces[workspace].agents;
    rows.append(QJsonObject {
        {"id", "agt_1"}, {"agent_id", "rex"}, {"display_name", "Rex"}, {"kind", "claude"}});
    // The row exists, but "agt_1" is its id and not its agent_id, so the path built from it finds
    // nothing.
    const auto byRowId = runTask(admin.updateModel("agt_1", "x"));
    ASSERT_TRUE(byRowId);
    EXPECT_FALSE(byRowId->ok()) << "a row id names no agent";

    // An empty model is a value to store, not a sign for "leave unchanged": the body must hold the
    // key with an empty string, and no other key.
    const auto cleared = runTask(admin.updateModel("rex", ""));
    ASSERT_TRUE(cleared && cleared->ok());
    EXPECT_EQ(*cloud->received().last().jsonBody(), (QJsonObject {{"model", ""}}));
    EXPECT_EQ(cleared->value().model, "");

    const auto updated = runTask(admin.update("rex", "Rex II", "codex", "gpt-5", "#abcdef", "low"));
    ASSERT_TRUE(updated && updated->ok());
    const HttpRequest patch = cloud->received().last();
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(patch.path, "/api/workspaces/" + workspace + "/agents/rex");
    // Comparing whole objects makes a missing field fail as well as an extra one; the order of the
    // keys does not matter.
    EXPECT_EQ(*patch.jsonBody(),
              (QJsonObject {{"display_name", "Rex II"},
                            {"kind", "codex"},
                            {"model", "gpt-5"},
                            {"avatar_color", "#abcdef"},
                            {"reasoning_effort", "low"}}));
    EXPECT_EQ(updated->value().displayName, "Rex II");
    EXPECT_EQ(updated->value().agentId, "rex");

    const auto listed = runTask(admin.list());
    ASSERT_TRUE(listed && listed->ok());
    ASSERT_EQ(listed->value().size(), 1);
    EXPECT_EQ(listed->value().first().kind, "codex");
    // The row was never given a status, and such an agent is expected to be listed as offline.
    EXPECT_EQ(listed->value().first().effectiveStatus, "offline");

    // The id is percent-encoded as UTF-8: the space becomes %20, and U+00D1, two bytes in UTF-8,
    // becomes %C3%91.
    EXPECT_EQ(admin.agentPath(QString::fromUtf8("Ana \u00d1")),
              "/api/workspaces/" + workspace + "/agents/Ana%20%C3%91");
}

TEST(AgentAdminService, TheCoordinatorIsAPatchOfTheWorkspaceAndAnyReplyDataWillDo)
{
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString workspace
        = cloud->state().createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id).id;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    URLSessionAPIClient api(cloud->baseUrl(), network, tokens, clock);
    AgentAdminService admin(api, workspace);

    // No agent was added to the roster, so the change has to succeed without a row for "rex".
    const auto set = runTask(admin.setCoordinator("rex"));
    ASSERT_TRUE(set && set->ok());
    const HttpRequest patch = cloud->received().last();
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(patch.path, "/api/workspaces/" + workspace);
    EXPECT_EQ(*patch.jsonBody(), (QJsonObject {{"coordinator_agent_id", "rex"}}));
    EXPECT_EQ(cloud->state().workspace(workspace)->coordinatorAgentId, "rex");

    // The reply's data is an array of a number and a string, nothing like a workspace. The call
    // must still succeed, so its success cannot depend on decoding that data.
    cloud->faults().add(
        LocalCloud::Fault::reply(200, R"({"data": [1, "two"], "meta": {"request_id": "r"}})")
            .on("PATCH", "/api/workspaces/" + workspace));
    const auto odd = runTask(admin.setCoordinator("sam"));
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->ok());

    // Having no coordinator is written as an explicit null, since a body without the key would not
    // say that the field is to be cleared. The request is only built here, not sent.
    EXPECT_EQ(*AgentAdminService::coordinatorRequest(workspace, std::nullopt).body,
              QByteArray(R"({"coordinator_agent_id":null})"));
}

// Every reply below has status 200, so the service can tell success from failure only by the body.
TEST(AgentAdminService, OnlyADeletedTrueReplyIsSuccess)
{
    struct Case
    {
        QByteArray data;
        bool ok;
    };
    // Only the JSON value true counts. A false, a missing key and the string "yes" are all
    // failures.
    const QList<Case> cases {
        {R"({"deleted": true})", true},
        {R"({"deleted": false})", false},
        {R"({})", false},
        {R"({"deleted": "yes"})", false},
    };
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString workspace
        = cloud->state().createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id).id;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    URLSessionAPIClient api(cloud->baseUrl(), network, tokens, clock);
    AgentAdminService admin(api, workspace);
    for (const Case &c : cases) {
        // The roster holds no "rex" in this test; the prepared reply alone decides each outcome,
        // and it has to be added before the call that meets it.
        cloud->faults().add(LocalCloud::Fault::reply(
                                200, R"({"data": )" + c.data + R"(, "meta": {"request_id": "r"}})")
                                .on("DELETE", "/api/workspaces/" + workspace + "/agents/rex"));
        const auto removed = runTask(admin.remove("rex"));
        ASSERT_TRUE(removed);
        EXPECT_EQ(removed->ok(), c.ok) << c.data.toStdString();
    }
}

} // namespace agent_admin_service_test
