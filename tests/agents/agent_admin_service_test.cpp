// Roster row changes against the stand-in, and the role labels.
#include "agents/admin/agent_admin_service.h"
#include "agents/admin/role_labels.h"

#include "api/token_providing.h"
#include "api/url_session_api_client.h"

#include "local_cloud_server.h"
#include "manual_clock.h"
#include "roster.h"
#include "task_runner.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace agent_admin_service_test {

using LocalCloud::LocalCloudServer;
using TestSupport::runTask;

TEST(AgentAdminService, EachChangeIsOnePatchOfTheRowAndAnUnknownAgentFails)
{
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString workspace
        = cloud->state().createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id).id;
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

    ASSERT_TRUE(*runTask(admin.updateModel("rex", "claude-new")));
    ASSERT_TRUE(*runTask(admin.updateReasoningEffort("agt_1", "high")));
    ASSERT_TRUE(*runTask(admin.updateKind("rex", "codex")));
    ASSERT_TRUE(*runTask(admin.update("rex", QJsonObject {{"display_name", "Rex II"}})));
    const QJsonObject row
        = cloud->state().area<LocalCloud::Roster>().workspaces[workspace].agents.first();
    EXPECT_EQ(row.value("model").toString(), "claude-new");
    EXPECT_EQ(row.value("reasoning_effort").toString(), "high");
    EXPECT_EQ(row.value("kind").toString(), "codex");
    EXPECT_EQ(row.value("display_name").toString(), "Rex II");
    EXPECT_EQ(row.value("agent_id").toString(), "rex");

    const auto missing = runTask(admin.updateModel("nobody", "x"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->ok());
}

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
    const auto &rows = cloud->state().area<LocalCloud::Roster>().workspaces[workspace].agents;

    const AgentAdminService::NewAgent ada {"ada", "Ada", "claude", "claude-x", "#112233", ""};
    const auto created = runTask(admin.create(ada));
    ASSERT_TRUE(created && created->ok());
    EXPECT_EQ(created->value().value("agent_id").toString(), "ada");
    EXPECT_EQ(cloud->received().last().jsonBody()->keys(),
              (QStringList {"agent_id", "avatar_color", "display_name", "kind", "model",
                            "reasoning_effort"}));
    AgentAdminService::NewAgent renamed = ada;
    renamed.displayName = "Ada Two";
    const auto again = runTask(admin.create(renamed));
    ASSERT_TRUE(again && again->ok());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("display_name").toString(), "Ada Two");

    const qsizetype sent = cloud->received().size();
    const auto refused = runTask(admin.remove(".."));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok());
    EXPECT_EQ(cloud->received().size(), sent) << "an id that is no path segment is not sent";
    const auto removed = runTask(admin.remove("ada"));
    ASSERT_TRUE(removed && removed->ok());
    EXPECT_TRUE(rows.isEmpty());
    const auto gone = runTask(admin.remove("ada"));
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->ok());
}

TEST(RoleLabels, TheTableNamesKnownRolesAndCapitalisesOthers)
{
    EXPECT_EQ(roleDisplayName("research"), "Researcher");
    EXPECT_EQ(roleDisplayName("coordinator"), "Coordinator / Project Manager");
    EXPECT_EQ(roleDisplayName("devils-advocate"), "Devil's Advocate");
    EXPECT_EQ(roleDisplayName("ops-lead"), "Ops-Lead");
    EXPECT_EQ(roleDisplayName("RELEASE manager"), "Release Manager");
    EXPECT_EQ(roleDisplayName(""), "");
}

} // namespace agent_admin_service_test
