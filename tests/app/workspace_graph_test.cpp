// The coordinator directory as the per-workspace graph composes it, against the local stand-in.
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "app/workspace_graph.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "no_room_knowledge.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "task_runner.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace workspace_graph_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

// Server, client, roster store and graph share one manual clock, so time moves only when a test
// advances it. A test changes the workspace by request or through the roster, refreshes the
// directory, then reads what the directory kept. The graph is declared last, so it is destroyed
// before the roster and client it was built with.
class WorkspaceGraphTest : public testing::Test
{
protected:
    // Each step feeds the next: the server's state gives the workspace id, its address goes to the
    // client, and the roster is started with both before the graph receives it.
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        workspaceId
            = cloud->state()
                  .createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id)
                  .id;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        roster.start(workspaceId, *api);
        graph = std::make_unique<WorkspaceGraph>(workspaceId, *api, roster, clock,
                                                 noRooms.collaborators());
    }

    // The outer optional is runTask's own, the inner one the request's result. If either is empty
    // the test is marked failed but goes on with a default T.
    template<typename T> T post(const QString &path, const QJsonObject &body)
    {
        const auto reply = runTask(api->requestData<T>(
            APIRequest::withJson(HTTPMethod::Post, "/api/workspaces/" + workspaceId + path, body)));
        EXPECT_TRUE(reply && *reply);
        return reply && *reply ? reply->value() : T {};
    }

    CoordinatorDirectory &directory() { return graph->directory(); }

    TestSupport::ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    QString workspaceId;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> api;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<WorkspaceGraph> graph;
};

// The id " Claude-MCP " comes back as "claude": trimmed, in lower case and without its suffix. The
// second discussion names no coordinator, so the map holds one entry.
TEST_F(WorkspaceGraphTest, ADiscussionCreatedWithACoordinatorIsItsScopesCoordinator)
{
    const Discussion created = post<Discussion>(
        "/discussions",
        {{"name", "Launch"}, {"coordinator_agent_id", " Claude-MCP "}, {"purpose", "Ship it"}});
    post<Discussion>("/discussions", {{"name", "Chatter"}});
    // Creating the discussion does not reach the directory by itself; it answers from its last
    // refresh.
    EXPECT_EQ(directory().coordinator(created.id), std::nullopt);

    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().coordinator(created.id),
              (CoordinatorInfo {"claude", "Ship it", "Launch"}));
    EXPECT_EQ(directory().coordinatorByScope().size(), 1);
}

TEST_F(WorkspaceGraphTest, ClearingTheWorkspaceCoordinatorDropsTheLobby30sLater)
{
    runTask(roster.setCoordinator(QStringLiteral("Codex")));
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().coordinator(std::nullopt),
              (CoordinatorInfo {"codex", std::nullopt, "Lobby"}));

    runTask(roster.setCoordinator(std::nullopt));
    // The roster has already dropped the coordinator, so the Lobby seen below is kept by the
    // directory itself.
    ASSERT_EQ(roster.coordinator(), WorkspaceCoordinator::none());
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().coordinator(std::nullopt)->name, "Lobby") << "within 30 s";

    clock.advance(29s);
    runTask(directory().refreshCoordinators());
    EXPECT_TRUE(directory().coordinator(std::nullopt));
    // 29 s and 1 s make exactly 30 s, at which the entry is already gone.
    clock.advance(1s);
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().coordinator(std::nullopt), std::nullopt);
}

TEST_F(WorkspaceGraphTest, AFailingAgentsListKeepsTheLastRoster)
{
    post<QJsonObject>("/agents",
                      {{"agent_id", "claude"}, {"display_name", "Ada"}, {"kind", "claude"}});
    post<QJsonObject>("/agents",
                      {{"agent_id", "codex"}, {"display_name", "Kit"}, {"kind", "codex"}});
    ASSERT_TRUE(runTask(directory().refreshRoster()).value_or(false));
    EXPECT_EQ(directory().lastRoster().size(), 2);

    const QString agentsPath = "/api/workspaces/" + workspaceId + "/agents";
    // The high count makes repeated requests within one refresh fail as well.
    cloud->faults().add(Fault::status(503, "down", "Down").on("GET", agentsPath).times(1000));
    clock.advance(30s);
    const int before = cloud->countReceived("GET", agentsPath);
    // The fallback is true here and false above, so a task that gives no result fails both checks.
    EXPECT_FALSE(runTask(directory().refreshRoster()).value_or(true));
    EXPECT_GT(cloud->countReceived("GET", agentsPath), before) << "it did ask";
    EXPECT_EQ(directory().lastRoster().size(), 2);
    EXPECT_EQ(directory().displayName("codex"), "Kit");
    EXPECT_TRUE(directory().isLaunchable("claude"));
}

} // namespace

} // namespace workspace_graph_test
