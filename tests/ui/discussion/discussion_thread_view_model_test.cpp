// A reply thread against the local stand-in: its first page, replies posted under the root and
// shown once, the 3 s poll a wake cuts short, and no requests once closed (also when the first
// page arrives after the close).
#include "agents/live_state/agent_thinking_state.h"
#include "discussion/discussion_service.h"
#include "discussion_doubles.h"
#include "event_log.h"
#include "screen_world.h"
#include "task_runner.h"
#include "ui/discussion/models/discussion_thread_view_model.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_thread_view_model_test {

using LocalCloud::EventLog;
using TallowinKit::CoordinationEvent;
using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// Calls are kept in order, so a test can compare whole lists: a second begin or end for the same
// agent would fail the comparison too.
struct ThreadThinking final : AgentThinkingState
{
    QStringList begun;
    QStringList ended;
    void begin(const QString &agentId) override { begun << agentId; }
    void end(const QString &agentId) override { ended << agentId; }
};

class ReplyThread
    : public testing::Test
    , public TestSupport::ScreenWorld
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        service = std::make_unique<DiscussionService>(*client);
        rootId = log()
                     .injectAsAgent(cloud->state(), ws, "alpha", "agent.message", "agent.message",
                                    {{"text", "Done with the import"}})
                     .value("id")
                     .toString();
    }

    EventLog &log() { return cloud->state().area<EventLog>(); }

    std::unique_ptr<DiscussionThreadViewModel> thread()
    {
        DiscussionMessage root;
        root.id = rootId;
        root.role = DiscussionRole::Agent;
        root.agentID = "alpha";
        DiscussionAgent alpha {
            .agentId = "alpha", .displayName = "Alpha", .effectiveStatus = "online"};
        roster.roster = {alpha};
        // The clock fills two of the slots, so one advance() moves both. The model is built from
        // fixture members and is local to each test, so it is gone before they are.
        const DiscussionThreadViewModel::Services services {
            *service, wake,    clock,  clock,      roster,       marks,
            steps,    recipes, boards, sendLedger, hostedStamps, [](const auto &) {}};
        return std::make_unique<DiscussionThreadViewModel>(
            services, ws, root, QStringLiteral("dev-user"), QList<DiscussionAgent> {alpha},
            std::nullopt);
    }

    void replyAsAgent(const QString &text)
    {
        // Position decides the meaning here: rootId stands fifth, as the parent, and that makes
        // the event a reply. The fourth value, the subject, stays empty.
        EventLog::NewEvent event {
            "agent.message", "agent.message", QJsonObject {{"text", text}}, {}, rootId, {},
            "alpha",         "alpha"};
        log().append(cloud->state(), ws, event);
    }

    int replyReads() const
    {
        // Tests compare this with a count taken earlier, so the number of reads the first load
        // needs does not matter.
        return cloud->countReceived("GET", "/api/workspaces/" + ws + "/events");
    }

    std::unique_ptr<DiscussionService> service;
    WakeDouble wake;
    RosterListDouble roster;
    ThreadThinking marks;
    QString rootId;
};

TEST_F(ReplyThread, PostsUnderTheRootAndAWakePollsAtOnce)
{
    // Stored before the model exists, so it can only come in with the first page.
    replyAsAgent("an older reply");
    auto model = thread();
    ASSERT_TRUE(model->loading());
    runTask(model->load());
    EXPECT_FALSE(model->loading());
    ASSERT_EQ(model->replies().size(), 1);
    EXPECT_EQ(marks.ended, QStringList {"alpha"}) << "an arrived agent reply ends its mark";
    EXPECT_TRUE(model->isPolling());
    EXPECT_EQ(model->threadAgentID(), "alpha");

    // Text of white space alone is refused: nothing is added to the replies and no thinking mark
    // begins, as the counts below show.
    EXPECT_EQ(runTask(model->send(" \n ", {})), false);
    EXPECT_EQ(runTask(model->send("thanks", {})), true);
    ASSERT_EQ(model->replies().size(), 2);
    const QJsonObject stored = log().events(ws).last();
    EXPECT_EQ(stored.value("parent_id").toString(), rootId);
    // The text names nobody, yet the thread's agent is mentioned; the same agent gets the one
    // thinking mark.
    EXPECT_EQ(stored.value("payload").toObject().value("mentions").toArray(), QJsonArray {"alpha"});
    EXPECT_FALSE(stored.value("payload").toObject().contains("room_id"));
    EXPECT_EQ(marks.begun, QStringList {"alpha"});

    replyAsAgent("you're welcome");
    // The baseline is taken after the reply is stored and before the wake, so one poll must
    // account for both the new read and the third reply.
    const int reads = replyReads();
    wake.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return model->replies().size() == 3; }))
        << "the wake cut the 3 s wait short; the clock did not move";
    EXPECT_EQ(replyReads(), reads + 1);
    // With the wake's read counted as one, a full wait of 3 s on the test clock brings the second.
    clock.advance(3s);
    ASSERT_TRUE(waitUntil([&] { return replyReads() == reads + 2; }));
    EXPECT_EQ(model->replies().size(), 3) << "each reply once";

    model->stop();
    EXPECT_FALSE(model->wakeToken());
    const int closed = replyReads();
    wake.wakeAll();
    clock.advance(30s);
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(replyReads(), closed) << "no request after closing";
}

TEST_F(ReplyThread, AFirstPageArrivingAfterTheCloseStartsNoPolling)
{
    auto model = thread();
    // The task is held while stop() runs, so the load can finish only after the close.
    auto loading = model->load();
    model->stop();
    runTask(std::move(loading));
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->isPolling());
    EXPECT_FALSE(model->wakeToken());
    // No callback stays registered, so a later wake has nothing to call in the closed model.
    EXPECT_TRUE(wake.callbacks.isEmpty());
    const int reads = replyReads();
    // More than three poll waits, so a poll started by the late page would show up in the count.
    clock.advance(10s);
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(replyReads(), reads);
}

} // namespace

} // namespace discussion_thread_view_model_test
