// The manage-agents model against the stand-in: listing and order, creating under a free id,
// restoring the default agents, deleting by agent id, and the coordinator.
#include "agents/adapters/coding_tools.h"
#include "agents/admin/manage_agents_view_model.h"

#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "tallowin_kit/network_reply.h"

#include "local_cloud_server.h"
#include "manual_clock.h"
#include "roster.h"
#include "roster_agents.h"
#include "task_runner.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace manage_agents_view_model_test {

using LocalCloud::Fault;
using LocalCloud::HttpRequest;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;

// An agent as the server stores it. An empty kind leaves the key out altogether, which makes a row
// that is known to the model but not listed.
QJsonObject row(const QString &agentId, const QString &name, const QString &kind)
{
    QJsonObject json {{"id", "agt_" + agentId}, {"agent_id", agentId}, {"display_name", name}};
    if (!kind.isEmpty())
        json.insert("kind", kind);
    return json;
}

QStringList namesOf(const QList<DiscussionAgent> &agents)
{
    QStringList names;
    for (const DiscussionAgent &a : agents)
        names << a.displayName;
    return names;
}

QStringList agentIdsOf(const QList<DiscussionAgent> &agents)
{
    QStringList ids;
    for (const DiscussionAgent &a : agents)
        ids << a.agentId;
    return ids;
}

// Provides the server and client but no view model: each test seeds the roster first and then
// builds its own, so its first load already sees the rows.
class ManageAgents : public ::testing::Test
{
protected:
    ManageAgents()
        : cloud(LocalCloudServer::start())
        , workspace(cloud->state()
                        .createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id)
                        .id)
        , api(cloud->baseUrl(), network, tokens, clock)
    { }
    // Ends open replies before the members go, since the network manager is still alive in the
    // destructor's body.
    ~ManageAgents() override { TallowinKit::endWaitingReplies(network); }

    // Gives direct access to the server's rows. Changes made here send no request, and a view
    // model notices them only at its next load.
    LocalCloud::Roster::Workspace &roster()
    {
        return cloud->state().area<LocalCloud::Roster>().workspaces[workspace];
    }
    // The agents a presence report of this computer keeps online.
    void reportOnline(const QStringList &agentIds)
    {
        LocalCloud::Roster::Host host;
        host.id = "host_1";
        host.sessionId = "session_1";
        host.name = "this computer";
        host.agentIds = agentIds;
        // The report is stamped with the server's present time, so it counts as fresh and its
        // agents as online.
        host.lastSeen = cloud->state().now();
        roster().hosts = {host};
    }
    // Covers all requests since the server started or since the last clearReceived, in the order
    // received, and includes the ones answered by a fault.
    QList<HttpRequest> sent(const QByteArray &method) const
    {
        QList<HttpRequest> matching;
        for (const HttpRequest &request : cloud->received()) {
            if (request.method == method)
                matching << request;
        }
        return matching;
    }

    std::unique_ptr<LocalCloudServer> cloud;
    QString workspace;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    URLSessionAPIClient api;
};

// A row is listed if its kind is one the app can run and its id is not a reserved one. Ids and
// kinds are compared trimmed and without regard to case, so " HUMAN" is refused even with a good
// kind, and " Claude " is accepted. A missing kind, "remote" and an unknown kind are all left out.
TEST(ManageAgentsRules, WhichRowsAreListed)
{
    struct Case
    {
        DiscussionAgent row;
        bool listed;
    };
    const QList<Case> cases {
        {rosterAgent("human", "human", {.rowId = "agt_human", .kind = "human"}), false},
        {rosterAgent("All ", "All ", {.rowId = "agt_All ", .kind = "claude"}), false},
        {rosterAgent(" HUMAN", " HUMAN", {.rowId = "agt_ HUMAN", .kind = "claude"}), false},
        {rosterAgent("ghost", "ghost", {.rowId = "agt_ghost"}), false},
        {rosterAgent("claude", "claude", {.rowId = "agt_claude", .kind = " Claude "}), true},
        {rosterAgent("ollama", "ollama", {.rowId = "agt_ollama", .kind = "ollama"}), true},
        {rosterAgent("gpt", "gpt", {.rowId = "agt_gpt", .kind = "openai"}), true},
        {rosterAgent("oc", "oc", {.rowId = "agt_oc", .kind = "ollama-cloud"}), true},
        {rosterAgent("local", "local", {.rowId = "agt_local", .kind = "embedded"}), true},
        {rosterAgent("hosted", "hosted", {.rowId = "agt_hosted", .kind = "tallowin"}), true},
        {rosterAgent("remote", "remote", {.rowId = "agt_remote", .kind = "remote"}), false},
        {rosterAgent("odd", "odd", {.rowId = "agt_odd", .kind = "pirate"}), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ManageAgentsViewModel::isListed(c.row), c.listed) << c.row.agentId.toStdString();
    // The kind is read normalised but not rewritten.
    const auto listed = ManageAgentsViewModel::listedAndSorted(
        {rosterAgent("claude", "claude", {.rowId = "agt_claude", .kind = " Claude "})});
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().kind, " Claude ");
}

// Names are ordered without regard to case inside each group: "aardvark" comes before "Aaron"
// because d sorts before o, where a plain comparison would put the capital first. The status
// itself is compared exactly, so "Online" does not count as online and Aaron falls into the second
// group.
TEST(ManageAgentsRules, OnlineFirstThenByNameIgnoringCase)
{
    const QList<DiscussionAgent> rows {
        rosterAgent("a", "aardvark", {.rowId = "agt_a", .kind = "claude"}),
        rosterAgent("b", "beta", {.rowId = "agt_b", .kind = "claude", .status = "online"}),
        rosterAgent("c", "Aaron", {.rowId = "agt_c", .kind = "claude", .status = "Online"}),
        rosterAgent("d", "Alpha", {.rowId = "agt_d", .kind = "claude", .status = "online"}),
    };
    EXPECT_EQ(namesOf(ManageAgentsViewModel::listedAndSorted(rows)),
              (QStringList {"Alpha", "beta", "aardvark", "Aaron"}));
}

TEST(ManageAgentsRules, DefaultAgentsAndBackends)
{
    ASSERT_EQ(defaultAgentSeeds().size(), 3);
    EXPECT_TRUE(defaultAgentSeeds().contains(DefaultAgentSeed {"cursor", "Cursor", "#3b82f6"}));
    EXPECT_EQ(defaultAgentIDs(), (QSet<QString> {"claude", "cursor", "codex"}));
    // The backends are the coding tools' table's, in its order.
    QStringList tools;
    // Builds the expected list from the table itself, so a tool added there but missing from the
    // backends is noticed. The literal list below then fixes the order and content.
    for (const CodingTool &tool : CodingTools::all())
        tools.append(tool.kind);
    EXPECT_EQ(cliBackendKinds(), tools);
    EXPECT_EQ(cliBackendKinds(),
              (QStringList {"claude", "codex", "cursor", "antigravity", "ollama"}));
}

// A failed load changes the phase and sets a message but leaves the agents on show. Later success
// restores the phase, not the message.
TEST_F(ManageAgents, LoadingListsRealAgentsOnlineFirstAndKeepsTheListWhenAReloadFails)
{
    roster().agents << LocalCloud::Roster::serverRows(cloud->state().timestamp());
    roster().agents << row("zed", "Zed", "codex") << row("amy", "amy", "claude")
                    << row("bo", "Bo", "openai");
    reportOnline({"zed"});
    ManageAgentsViewModel model(api, workspace);
    EXPECT_EQ(model.phase(), ManageAgentsViewModel::Phase::Loading);
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase(), ManageAgentsViewModel::Phase::Ready);
    // zed leads because it is online. Among the others amy comes before Bo, which a comparison by
    // case would turn round. The server's own rows are absent here.
    EXPECT_EQ(agentIdsOf(model.agents()), (QStringList {"zed", "amy", "bo"}));
    // Hidden rows are still remembered by id, because a new agent must not take an id that is in
    // use.
    EXPECT_TRUE(model.replyAgentIDs().contains("unkinded"));
    EXPECT_FALSE(model.errorMessage());

    cloud->faults().add(
        Fault::status(503, "down", "Down.").on("GET", "/api/workspaces/" + workspace + "/agents"));
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase(), ManageAgentsViewModel::Phase::Failed);
    EXPECT_EQ(model.errorMessage(), "Couldn't load agents.");
    EXPECT_EQ(model.agents().size(), 3);

    // The fault answered one request only, so this load reaches the server again.
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.phase(), ManageAgentsViewModel::Phase::Ready);
    EXPECT_EQ(model.errorMessage(), "Couldn't load agents.") << "only the screen clears it";
}

// The id is made from the display name in lower case with a hyphen for the space. As "my-agent"
// belongs to a row the list does not show, the next free id is "my-agent-2".
TEST_F(ManageAgents, ANewAgentTakesNoIdOfTheLastReplyHiddenRowsIncluded)
{
    roster().agents << row("my-agent", "Old", "");
    ManageAgentsViewModel model(api, workspace);
    ASSERT_TRUE(runTask(model.load()));
    ASSERT_TRUE(model.agents().isEmpty());
    // The outer optional tells whether the task finished, the inner value whether the creation
    // succeeded, so both are checked.
    const auto made = runTask(model.create("My Agent", "claude", "claude-x", "#112233", "high"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(*made);
    const QList<HttpRequest> posts = sent("POST");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(*posts.first().jsonBody(),
              (QJsonObject {{"agent_id", "my-agent-2"},
                            {"display_name", "My Agent"},
                            {"kind", "claude"},
                            {"model", "claude-x"},
                            {"avatar_color", "#112233"},
                            {"reasoning_effort", "high"}}));
    EXPECT_EQ(roster().agents.first().value("display_name"), "Old") << "the hidden row is kept";
    // A successful creation reloads the list, so the agent appears without a call to load here.
    EXPECT_EQ(agentIdsOf(model.agents()), (QStringList {"my-agent-2"}));

    cloud->faults().add(
        Fault::status(500, "boom", "Boom.").on("POST", "/api/workspaces/" + workspace + "/agents"));
    // Earlier loads are part of the history, so the count is taken before the failure and compared
    // afterwards.
    const qsizetype gets = sent("GET").size();
    const auto failed = runTask(model.create("Other", "codex", "", "", ""));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(*failed);
    EXPECT_EQ(model.errorMessage(), "That didn't work. Check your connection and try again.");
    EXPECT_EQ(sent("GET").size(), gets) << "a failed change does not reload";
}

TEST_F(ManageAgents, RestoringCreatesOnlyTheMissingDefaultAgents)
{
    roster().agents << row("claude", "Claude", "claude") << row("codex", "Codex", "codex");
    ManageAgentsViewModel model(api, workspace);
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(model.missingDefaultAgents(),
              (QList<DefaultAgentSeed> {{"cursor", "Cursor", "#3b82f6"}}));
    // Only cursor is missing from the loaded list, so one request is sent. Its model and effort go
    // out as empty strings rather than being left out.
    const auto restored = runTask(model.restoreDefaultAgents());
    ASSERT_TRUE(restored);
    EXPECT_TRUE(*restored);
    const QList<HttpRequest> posts = sent("POST");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(*posts.first().jsonBody(),
              (QJsonObject {{"agent_id", "cursor"},
                            {"kind", "cursor"},
                            {"display_name", "Cursor"},
                            {"avatar_color", "#3b82f6"},
                            {"model", ""},
                            {"reasoning_effort", ""}}));
    EXPECT_TRUE(model.missingDefaultAgents().isEmpty());

    cloud->clearReceived();
    // With nothing missing the call succeeds without a request. The history was cleared so that
    // the earlier POST does not count.
    const auto nothing = runTask(model.restoreDefaultAgents());
    ASSERT_TRUE(nothing && *nothing);
    EXPECT_TRUE(sent("POST").isEmpty());
}

// The defaults are created one after the other, and the first failure ends the series without
// undoing what was made.
TEST_F(ManageAgents, WhenTheSecondDefaultCreateFailsTheFirstStaysAndTheThirdIsNotTried)
{
    ManageAgentsViewModel model(api, workspace);
    ASSERT_TRUE(runTask(model.load()));
    // The first POST passes and the second is answered with the error. Two requests in all
    // therefore prove that the third agent was not tried.
    cloud->faults().add(Fault::status(500, "boom", "Boom.")
                            .on("POST", "/api/workspaces/" + workspace + "/agents")
                            .nth(2));
    const auto restored = runTask(model.restoreDefaultAgents());
    ASSERT_TRUE(restored);
    EXPECT_FALSE(*restored);
    EXPECT_EQ(sent("POST").size(), 2);
    ASSERT_EQ(roster().agents.size(), 1);
    EXPECT_EQ(roster().agents.first().value("agent_id"), "claude");
    EXPECT_EQ(model.errorMessage(), "That didn't work. Check your connection and try again.");
    // The list is reloaded only after full success, so the agent that was created stays out of
    // sight until the explicit load below.
    EXPECT_TRUE(model.agents().isEmpty()) << "unchanged until the next load";
    ASSERT_TRUE(runTask(model.load()));
    EXPECT_EQ(agentIdsOf(model.agents()), (QStringList {"claude"}));
}

// The agent id goes into the path, not the row id, and success depends on what the reply says, not
// on its status of 200.
TEST_F(ManageAgents, DeletingGoesByAgentIdAndAReplyOfFalseKeepsTheRow)
{
    // An id with a space and a letter outside ASCII shows whether it is encoded on its way into
    // the address.
    const QString odd = QString::fromUtf8("José bot");
    roster().agents << row(odd, "José", "claude") << row("rex", "Rex", "codex");
    ManageAgentsViewModel model(api, workspace);
    ASSERT_TRUE(runTask(model.load()));
    ASSERT_EQ(model.agents().size(), 2);
    const DiscussionAgent jose = model.agents().first();
    ASSERT_EQ(jose.agentId, odd);

    const QString path = "/api/workspaces/" + workspace + "/agents/" + odd;
    cloud->faults().add(
        Fault::reply(200, R"({"data": {"deleted": false}, "meta": {"request_id": "r"}})")
            .on("DELETE", path));
    const auto refused = runTask(model.remove(jose));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(*refused);
    EXPECT_EQ(model.errorMessage(), "That didn't work. Check your connection and try again.");
    EXPECT_EQ(model.agents().size(), 2);
    const QList<HttpRequest> deletes = sent("DELETE");
    ASSERT_EQ(deletes.size(), 1);
    // The raw target holds the UTF-8 bytes in percent form: é becomes %C3%A9 and the space %20.
    // The fault above is matched by the decoded path.
    EXPECT_EQ(deletes.first().target,
              "/api/workspaces/" + workspace.toUtf8() + "/agents/Jos%C3%A9%20bot");

    // Cleared by hand, as the screen would do; the model leaves its message in place.
    model.setErrorMessage(std::nullopt);
    cloud->faults().add(
        Fault::reply(200, R"({"data": {}, "meta": {"request_id": "r"}})").on("DELETE", path));
    const auto unread = runTask(model.remove(jose));
    ASSERT_TRUE(unread);
    EXPECT_FALSE(*unread) << "a reply without \"deleted\" is no success";

    // Both faults are used up, so this request reaches the server, which really deletes the row.
    // The list is then reloaded and only rex remains.
    const auto removed = runTask(model.remove(jose));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(*removed);
    EXPECT_EQ(agentIdsOf(model.agents()), (QStringList {"rex"}));
    ASSERT_EQ(roster().agents.size(), 1);
}

// Creating the local agent and naming it coordinator are two separate calls; the first does not
// change the workspace.
TEST_F(ManageAgents, TheLocalAgentIsEmbeddedAndBecomesCoordinator)
{
    ManageAgentsViewModel model(api, workspace);
    ASSERT_TRUE(runTask(model.load()));
    const auto made = runTask(model.createLocalAgent("Local Coordinator", "org/model-4bit"));
    ASSERT_TRUE(made && *made);
    // Here the inner value is the agent made, not a bool, so the caller learns which id was given
    // to it.
    EXPECT_EQ((*made)->agentId, "local-coordinator");
    // The caller passes only a name and a model. The kind, the colour and the effort are set by
    // the view model.
    EXPECT_EQ(*sent("POST").first().jsonBody(),
              (QJsonObject {{"agent_id", "local-coordinator"},
                            {"display_name", "Local Coordinator"},
                            {"kind", "embedded"},
                            {"model", "org/model-4bit"},
                            {"avatar_color", "#8B5CF6"},
                            {"reasoning_effort", "medium"}}));
    EXPECT_EQ(agentIdsOf(model.agents()), (QStringList {"local-coordinator"}));

    const auto set = runTask(model.setCoordinator("local-coordinator"));
    ASSERT_TRUE(set && *set);
    // The last PATCH is taken, and its body holds the coordinator alone, so other settings of the
    // workspace are not sent along.
    const HttpRequest patch = sent("PATCH").last();
    EXPECT_EQ(patch.path, "/api/workspaces/" + workspace);
    EXPECT_EQ(*patch.jsonBody(), (QJsonObject {{"coordinator_agent_id", "local-coordinator"}}));
    EXPECT_EQ(cloud->state().workspace(workspace)->coordinatorAgentId, "local-coordinator");

    cloud->faults().add(
        Fault::status(500, "boom", "Boom.").on("PATCH", "/api/workspaces/" + workspace));
    const auto unset = runTask(model.setCoordinator("other"));
    ASSERT_TRUE(unset);
    EXPECT_FALSE(*unset);
    EXPECT_EQ(model.errorMessage(), "That didn't work. Check your connection and try again.");
}

// The coroutine outlives the model it was started on and has to notice that when it continues.
TEST_F(ManageAgents, TheModelGoneMidRequestIsNotTouched)
{
    auto model = std::make_unique<ManageAgentsViewModel>(api, workspace);
    // A QCoro task starts running when it is called and pauses at its first wait. No events are
    // handled before the reset below, so the reply cannot arrive while the model still exists.
    QCoro::Task<bool> pending = model->restoreDefaultAgents();
    model.reset();
    const auto outcome = runTask(std::move(pending));
    ASSERT_TRUE(outcome);
    // The task still finishes, with false, instead of hanging or reporting a success nobody can
    // see.
    EXPECT_FALSE(*outcome);
}

} // namespace manage_agents_view_model_test
