/*
 * Checks how Discussion values are decoded from JSON and how DiscussionThreadService lists them
 * over HTTP. The decode cases need no server: each pairs a JSON text with the value or nullopt it
 * must give. The service tests start a LocalCloudServer, create a workspace straight in its state,
 * then post discussions through the same client the service reads with. Every request goes through
 * runTask, whose result has two layers: whether the task finished, then whether the API call
 * succeeded.
 */
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "discussion/discussion_thread_service.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_thread_service_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;

namespace {

struct DecodeCase
{
    const char *name;
    const char *json;
    std::optional<Discussion> expected;
};

class DiscussionDecodeTest : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DiscussionDecodeTest, Decodes)
{
    // Text that does not parse turns into an empty object in this line, so a case that expects
    // nullopt must still be well-formed JSON to show that the missing or mistyped field was the
    // cause.
    const QJsonValue value = QJsonDocument::fromJson(GetParam().json).object();
    EXPECT_EQ(Discussion::fromJson(value), GetParam().expected);
}

// An unknown key such as "extra" is ignored and null optionals become nullopt, but a coordinator
// of the wrong type (7) rejects the whole discussion instead of dropping that one field.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscussionDecodeTest,
    testing::Values(
        DecodeCase {
            "Full",
            R"({"id":"d1","workspace_id":"w","name":"Launch","coordinator_agent_id":"claude",
                        "purpose":"Ship it","created_at":"t1","updated_at":"t2","extra":1})",
            Discussion {"d1", "w", "Launch", "claude", "Ship it", "t1", "t2"}},
        DecodeCase {"NullOptionals",
                    R"({"id":"d1","workspace_id":"w","name":"Launch","coordinator_agent_id":null,
                        "purpose":null,"created_at":"t1","updated_at":"t2"})",
                    Discussion {"d1", "w", "Launch", std::nullopt, std::nullopt, "t1", "t2"}},
        DecodeCase {"WithoutName", R"({"id":"d1","workspace_id":"w","created_at":"t",
                                       "updated_at":"t"})",
                    std::nullopt},
        DecodeCase {"WithoutTimestamps", R"({"id":"d1","workspace_id":"w","name":"n"})",
                    std::nullopt},
        DecodeCase {"CoordinatorOfAnotherType",
                    R"({"id":"d1","workspace_id":"w","name":"n","coordinator_agent_id":7,
                        "created_at":"t","updated_at":"t"})",
                    std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

class DiscussionThreadServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        // The fatal check stops the set-up before cloud is dereferenced for the workspace and the
        // base URL.
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Talk", "talk", LocalCloudServer::developmentUser.id)
                          .id;
        client = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
    }

    void create(const QJsonObject &body)
    {
        const auto created = runTask(client->requestData<Discussion>(APIRequest::withJson(
            HTTPMethod::Post, "/api/workspaces/" + workspaceId + "/discussions", body)));
        // A fatal assertion in a helper leaves only the helper: the calling test runs on and fails
        // later at its own size check.
        ASSERT_TRUE(created && *created);
    }

    std::unique_ptr<LocalCloudServer> cloud;
    QString workspaceId;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    // Declared last, so it is destroyed before the network manager, token provider and clock it
    // was built with.
    std::unique_ptr<URLSessionAPIClient> client;
};

TEST_F(DiscussionThreadServiceTest, ListsTheDiscussionsWithCoordinatorAndPurposeInOrder)
{
    create({{"name", "Launch"}, {"coordinator_agent_id", "claude"}, {"purpose", "Ship it"}});
    create({{"name", "Chatter"}});
    DiscussionThreadService service(*client);
    const auto listed = runTask(service.listDiscussions(workspaceId));
    ASSERT_TRUE(listed && *listed);
    const QList<Discussion> discussions = listed->value();
    ASSERT_EQ(discussions.size(), 2);
    EXPECT_EQ(discussions.at(0).name, "Launch");
    EXPECT_EQ(discussions.at(0).coordinatorAgentId, "claude");
    EXPECT_EQ(discussions.at(0).purpose, "Ship it");
    EXPECT_EQ(discussions.at(1).name, "Chatter");
    EXPECT_EQ(discussions.at(1).coordinatorAgentId, std::nullopt);
    EXPECT_FALSE(discussions.at(0).id.isEmpty());
}

TEST_F(DiscussionThreadServiceTest, AFailedListIsAnError)
{
    cloud->faults().add(Fault::status(500, "boom", "Broken").on("GET", {}));
    DiscussionThreadService service(*client);
    const auto listed = runTask(service.listDiscussions(workspaceId));
    // The task must finish even though the call fails; only the inner result carries the error.
    // Testing both in one condition could not tell a hung request from a refused one.
    ASSERT_TRUE(listed);
    EXPECT_FALSE(*listed);
}

} // namespace

} // namespace discussion_thread_service_test
