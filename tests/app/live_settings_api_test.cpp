// The live settings API against the stand-in: the prune's request, its count, and the client's
// errors passed on unchanged.
#include "app/settings/live_settings_api.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace live_settings_api_test {

using LocalCloud::Fault;
using TestSupport::runTask;

class LiveSettingsAPITest : public testing::Test
{
protected:
    // A fatal failure here keeps googletest from running the test body, so the bodies can
    // dereference stand.cloud without checking it again.
    void SetUp() override { ASSERT_TRUE(stand.cloud); }

    // Appends the key directly to the cloud's state, without a request, so the received list holds
    // what the API under test sent. The key belongs to stand.ws, the workspace the tests prune.
    void addKey(const QString &id, bool revoked)
    {
        stand.cloud->state().keys().append(
            LocalCloud::WorkspaceKey {.keyId = id,
                                      .secret = "secret-" + id,
                                      .workspaceId = stand.ws,
                                      .userId = LocalCloud::LocalCloudServer::developmentUser.id,
                                      .client = "claude",
                                      .revoked = revoked});
    }

    TestSupport::StandInClient stand;
};

TEST_F(LiveSettingsAPITest, PruningPostsTheWorkspaceAndReturnsHowManyKeysWent)
{
    addKey("k1", true);
    addKey("k2", true);
    addKey("k3", false);
    LiveSettingsAPI api(*stand.client);
    const auto pruned = runTask(api.pruneAPIKeys(stand.ws));
    ASSERT_TRUE(pruned && pruned->ok());
    EXPECT_EQ(pruned->value(), 2);
    const LocalCloud::HttpRequest &sent = stand.cloud->received().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/api-keys/prune");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
              (QJsonObject {{"workspace_id", stand.ws}}));
    // Two of the three keys were revoked, so 3 - 2 = 1 remains: the prune removed keys and did not
    // just count them.
    EXPECT_EQ(stand.cloud->state().keys().size(), 1);

    // With no revoked key left, the prune is still a success, with the value 0 and no error.
    const auto again = runTask(api.pruneAPIKeys(stand.ws));
    ASSERT_TRUE(again && again->ok());
    EXPECT_EQ(again->value(), 0);
}

TEST_F(LiveSettingsAPITest, TheClientsErrorsComeBackUnchanged)
{
    LiveSettingsAPI api(*stand.client);
    const auto unknown = runTask(api.pruneAPIKeys("ws_nowhere"));
    ASSERT_TRUE(unknown && !unknown->ok());
    EXPECT_EQ(unknown->error().kind(), APIError::Kind::NotFound);

    // The fault is tied to this method and path. The last step needs it spent by a single call,
    // because the next prune must get a different reply.
    stand.cloud->faults().add(
        Fault::status(500, "prune_failed", "Keys are busy.").on("POST", "/api/api-keys/prune"));
    const auto failed = runTask(api.pruneAPIKeys(stand.ws));
    ASSERT_TRUE(failed && !failed->ok());
    EXPECT_EQ(failed->error().kind(), APIError::Kind::Server);
    EXPECT_EQ(failed->error().code(), "prune_failed");
    EXPECT_EQ(failed->error().message(), "Keys are busy.");

    // Status 200 and valid JSON, but the count is a string. The failure must therefore come from
    // reading the body, not from the status.
    stand.cloud->faults().add(Fault::reply(200, R"({"data": {"revoked": "two"},
                                                   "meta": {"request_id": "r"}})")
                                  .on("POST", "/api/api-keys/prune"));
    const auto unreadable = runTask(api.pruneAPIKeys(stand.ws));
    ASSERT_TRUE(unreadable && !unreadable->ok());
    EXPECT_EQ(unreadable->error().kind(), APIError::Kind::Decoding);
}

} // namespace live_settings_api_test
