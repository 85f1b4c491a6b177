// A conversation against the stand-in with the real wake socket: the 5 s poll a wake cuts
// short, paging a long history, and permission asks decided from the conversation.
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "discussion/discussion_view_model.h"
#include "discussion/first_message_milestone.h"
#include "discussion/permission_asks.h"
#include "discussion/timeline_snapshot.h"
#include "discussion/transcript_cache.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "permission_requests.h"
#include "quiet_neighbours.h"
#include "quiet_roster_parts.h"
#include "realtime/realtime_wake_center.h"
#include "realtime/realtime_wake_client.h"
#include "realtime/subscription_client.h"
#include "realtime/workspace_roster_store.h"
#include "task_runner.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace conversation_live_test {

using LocalCloud::EventLog;
using LocalCloud::LocalCloudServer;
using LocalCloud::PermissionRequests;
using TallowinKit::CoordinationEvent;
using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// A conversation on a real HTTP client and wake socket, against a server inside the test. An
// appended event travels from the server's log over the socket to the wake center, which ends the
// conversation's poll wait, and the poll then reads it.
class LiveConversation : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&serverClock);
        // A fatal failure in SetUp keeps the test body from running, so tests can use the server
        // without checking it.
        ASSERT_TRUE(cloud);
        ws = cloud->state()
                 .createWorkspace("Talk", "talk", LocalCloudServer::developmentUser.id)
                 .id;
        client
            = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, serverClock);
        service = std::make_unique<DiscussionService>(*client);
        // The client's only effect on a conversation is this callback: it wakes whatever waits on
        // the center and carries no event itself.
        wakeClient = std::make_unique<RealtimeWakeClient>(
            cloud->baseUrl(), ws, tokens, [] { return true; }, [this] { center.wakeAll(); },
            serverClock, serverClock);
        wakeClient->start();
        // An event appended before the socket is connected might wake nobody, and since tests
        // rarely move the poll clock, the wait for it would then fail.
        ASSERT_TRUE(waitUntil([&] { return wakeClient->status().connected; }));
    }

    // Builds a conversation on the fixture's parts, without loading it; polling starts with
    // load(). The model uses these parts for as long as it lives, so it must not outlive the test.
    std::unique_ptr<DiscussionViewModel> model(const DiscussionMode &mode)
    {
        ConversationContext context {pollClock,   pollClock, roster,    center,
                                     transcripts, milestone, neighbours};
        return std::make_unique<DiscussionViewModel>(*service, context, ws, SendScope {mode},
                                                     QStringLiteral("dev-user"));
    }

    int eventReads() const
    {
        // Counts the reads of this workspace's events, pages and polls alike.
        return cloud->countReceived("GET", "/api/workspaces/" + ws + "/events");
    }

    // Writes straight into the server's log, past the client under test. Without a subject the
    // message belongs to the workspace's lobby, with one to that object's conversation.
    void appendAsAgent(const QString &text, const std::optional<QString> &subject = {})
    {
        EventLog::NewEvent event {
            "agent.message", "agent.message", QJsonObject {{"text", text}}, subject, {}, {},
            "codex",         "codex"};
        cloud->state().area<EventLog>().append(cloud->state(), ws, event);
    }

    // Two clocks keep the server's time apart from the poll's wait: a request can expire on the
    // server without the 5 s poll coming due.
    TestSupport::ManualClock serverClock;
    TestSupport::ManualClock pollClock;
    std::unique_ptr<LocalCloudServer> cloud;
    QString ws;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> client;
    std::unique_ptr<DiscussionService> service;
    RealtimeWakeCenter center;
    // Declared after the center and so destroyed before it, because its callback calls the center.
    std::unique_ptr<RealtimeWakeClient> wakeClient;
    TestSupport::QuietRosterParts rosterParts {serverClock};
    WorkspaceRosterStore roster {serverClock, serverClock, rosterParts.collaborators()};
    DiscussionTranscriptCache transcripts;
    FirstMessageMilestone milestone;
    TestSupport::QuietNeighbours quietNeighbours {pollClock};
    // Refers into the member above, so it has to come after it.
    ConversationNeighbours &neighbours = quietNeighbours.neighbours;
};

TEST_F(LiveConversation, PollsEveryFiveSecondsAndAWakeBringsAnAgentsMessageAtOnce)
{
    auto lobby = model(DiscussionMode::workspace());
    ASSERT_TRUE(runTask(lobby->load()));
    // The read count alone is not enough: the sleeper shows that the poll has begun its 5 s wait.
    // Advancing earlier would move the time before that wait was measured.
    ASSERT_TRUE(waitUntil([&] { return eventReads() == 2 && pollClock.pendingSleepers() == 1; }))
        << "the newest page, then the first poll at once";
    pollClock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return eventReads() == 3 && pollClock.pendingSleepers() == 1; }));

    appendAsAgent("woken");
    ASSERT_TRUE(waitUntil([&] { return lobby->events().size() == 1; }))
        << "the wake cut the wait short; the poll clock did not move";
    EXPECT_EQ(lobby->events().first().source, "codex");

    lobby->stopPolling();
    const int reads = eventReads();
    // Enough for twelve polls if the loop were still running. The event after it tries the other
    // way in, the wake.
    pollClock.advance(60s);
    appendAsAgent("unheard");
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(eventReads(), reads) << "a stopped conversation sends nothing";
    EXPECT_EQ(lobby->events().size(), 1);
}

TEST_F(LiveConversation, PagesFourHundredEventsWithinItsWindow)
{
    // The events get seq 1 to 400 in a new workspace, so the newest page of 50 begins at 400 - 50
    // + 1 = 351.
    for (int i = 1; i <= 400; ++i)
        appendAsAgent(QString::number(i), QString("room"));
    auto room = model(DiscussionMode::object("room"));
    ASSERT_TRUE(runTask(room->load()));
    // Ends the polling, so the counts below change only through the calls made here.
    room->stopPolling();
    ASSERT_EQ(room->events().size(), 50);
    EXPECT_TRUE(room->hasOlder());
    EXPECT_EQ(room->events().first().seq, 351);

    // Older pages of 200 events: the second reaches the first event, and the window keeps its
    // oldest 250, the newest let go.
    room->setFollowingTail(false);
    // Adds 151 to 350 in front of the 50 already held: 250 events, just what the window can take,
    // so nothing newer is dropped.
    ASSERT_TRUE(runTask(room->loadOlder()));
    EXPECT_EQ(room->events().size(), 250);
    EXPECT_EQ(room->events().first().seq, 151);
    EXPECT_FALSE(room->hasNewer());
    // Only 1 to 150 are left to fetch. Together with 151 to 400 that makes 400 events, so 251 to
    // 400 are let go and hasNewer turns true.
    ASSERT_TRUE(runTask(room->loadOlder()));
    EXPECT_EQ(room->events().size(), 250);
    EXPECT_EQ(room->events().first().seq, 1);
    EXPECT_EQ(room->events().last().seq, 250);
    EXPECT_TRUE(room->hasNewer());
    EXPECT_FALSE(room->hasOlder());

    ASSERT_TRUE(runTask(room->jumpToLatest()));
    EXPECT_EQ(room->events().size(), 50);
    EXPECT_EQ(room->events().last().seq, 400);
    EXPECT_FALSE(room->hasNewer());
    EXPECT_EQ(room->pagedOlderCount(), 0);

    ASSERT_TRUE(runTask(room->loadOlder()));
    EXPECT_EQ(room->events().size(), 250);
    // The paged count is set to zero before the trim, which then takes the window from 250 events
    // back to the newest 50, starting at 351 again.
    room->resetPagedOlderCount();
    room->trimWindow(true);
    EXPECT_EQ(room->events().size(), 50);
    EXPECT_EQ(room->oldestSeq(), 351);
    EXPECT_TRUE(room->hasOlder());
}

TEST_F(LiveConversation, APermissionAskIsDecidedAndThePollBringsTheDecision)
{
    auto &requests = cloud->state().area<PermissionRequests>();
    // The number is the request's lifetime in seconds on the server's clock: 300 here, while the
    // later one with 60 has expired after 61.
    const QString id
        = requests.create(cloud->state(), ws, "codex", "Run", "rm -rf build", 300, QString("room"))
              .value("id")
              .toString();
    QStringList delivered;
    // Stands in for the delivery of a decision and notes which ids reach it.
    neighbours.permissionDecidedHook
        = [&delivered](const QString &decided) { delivered << decided; };
    auto room = model(DiscussionMode::object("room"));
    ASSERT_TRUE(runTask(room->load()));
    // Built anew at each call from the events held at that moment, so the same lambda shows the
    // ask before and after its decision.
    const auto snapshot = [&] {
        return DiscussionTimelineSnapshot::build(room->events(), room->agents(), {}, {},
                                                 room->currentUserId(), {}, room->knownAgentNames(),
                                                 serverClock.now());
    };
    ASSERT_EQ(snapshot().parsedRequests.size(), 1);
    const ParsedPermissionRequest ask = snapshot().parsedRequests.value(0);
    EXPECT_EQ(ask.permId, id);
    EXPECT_EQ(ask.detail, "rm -rf build");
    EXPECT_EQ(ask.options, QStringList({"approve", "allow_always", "deny"}));
    EXPECT_FALSE(ask.isExpired(std::nullopt, serverClock.now()));

    EXPECT_EQ(runTask(room->decidePermissionWithOutcome(id, "approve", QString("fine")))->outcome,
              PermissionDecisionOutcome::Recorded);
    EXPECT_EQ(delivered, QStringList({id}));
    // The poll clock has not moved, so the second event can only have come through the wake.
    ASSERT_TRUE(waitUntil([&] { return room->events().size() == 2; })) << "the decision's wake";
    const auto decisions = snapshot().permissionDecisions;
    EXPECT_EQ(snapshot().drawnRows, 1) << "the decision row is not drawn";
    EXPECT_EQ(decisions.value(id),
              (PermissionDecision {"approve", "decided", QString("fine"),
                                   LocalCloudServer::developmentUser.id}));

    // Both callers of the endpoint tell an already decided and an expired request apart.
    SubscriptionClient subscriptions(*client);
    EXPECT_EQ(runTask(room->decidePermissionWithOutcome(id, "deny", {}))->outcome,
              PermissionDecisionOutcome::AlreadyDecided);
    EXPECT_EQ(runTask(subscriptions.decidePermission(ws, id, "deny"))->error().code(),
              "already_decided");
    const QString late
        = requests.create(cloud->state(), ws, "codex", "Run", "x", 60).value("id").toString();
    // Passes the 60 s of the late request only; the poll clock stands still.
    serverClock.advance(61s);
    EXPECT_EQ(runTask(room->decidePermissionWithOutcome(late, "approve", {}))->outcome,
              PermissionDecisionOutcome::Expired);
    // The plain call gives true for an expired request as well. A caller that must tell the two
    // apart needs decidePermissionWithOutcome.
    EXPECT_TRUE(*runTask(room->decidePermission(late, "approve", {})));
    EXPECT_EQ(runTask(subscriptions.decidePermission(ws, late, "approve"))->error().code(),
              "expired");
    EXPECT_EQ(delivered, QStringList({id})) << "only the recorded decision reached delivery";
    room->stopPolling();
}

TEST_F(LiveConversation, APermAskWithADotIdNeverReachesAnotherPath)
{
    auto room = model(DiscussionMode::object("room"));
    // Forgets what connecting sent, so the loop below sees only requests made from here on.
    cloud->clearReceived();
    // An agent wrote the ask "perm:..": its rest is the id the card would decide.
    EXPECT_FALSE(*runTask(room->decidePermission("..", "approve", {})));
    for (const LocalCloud::HttpRequest &request : cloud->received())
        EXPECT_FALSE(request.path.contains("permission")) << request.path.toStdString();
}

TEST_F(LiveConversation, AMessageThePollAlsoDeliversAppearsOnce)
{
    auto room = model(DiscussionMode::object("room"));
    ASSERT_TRUE(runTask(room->load()));
    EXPECT_TRUE(*runTask(room->send("hello @codex", {"codex"}, {})));
    // Checked right after send() returns, with no wait: the message is in the window before any
    // poll needs to bring it.
    ASSERT_EQ(room->events().size(), 1);
    // The send's own wake makes the poll read past it; the window keeps one copy.
    appendAsAgent("reply", QString("room"));
    // Two events, the sent message and the reply. A second copy of the message from the poll would
    // make three.
    ASSERT_TRUE(waitUntil([&] { return room->events().size() == 2; }));
    EXPECT_EQ(room->events().first().type, "human.message");
    // The sent message becomes the milestone's anchor, and the agent's later message in the same
    // conversation counts as its reply.
    EXPECT_EQ(milestone.anchor()->seq, room->events().first().seq);
    EXPECT_TRUE(milestone.replyReceived());
    room->stopPolling();
}

} // namespace

} // namespace conversation_live_test
