// The road of one message in the running program, with its real composition: the person's post
// from the lobby's composer, the wake, delivery into a real pane running the fake agent CLI,
// the echo check, the agent's tool calls through the helper (which reads the real Secret
// Service) and the runtime against the stand-in, and the reply on screen. Each wait names the
// hop it waits for, so a broken road fails there.
#include "coordination/coordination_services.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/discussion_view_model.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "message_road.h"
#include "task_board.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace message_road_test {

using namespace std::chrono_literals;

class MessageRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(road.start(TALLOWIN_HELPER_PROGRAM, TALLOWIN_MCP_RUNTIME_PROGRAM));
        LocalCloud::CloudState &state = road.cloud->state();
        card = state.area<LocalCloud::TaskBoard>()
                   .create(state, road.workspace, "Say hello", "", "manual")
                   .value("id")
                   .toString();
    }

    // Waits for one hop of the road; a failure names it.
    static ::testing::AssertionResult hop(const char *name, const std::function<bool()> &reached)
    {
        // The condition may be called many times before it holds, so it should only look at state
        // or repeat a harmless step. After 30 seconds the failure carries the hop's name, and
        // callers stream further evidence onto it.
        if (TestSupport::waitUntil(reached, 30s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the road broke at the hop: " << name;
    }

    static void shoot(QWidget *widget, const QString &name)
    {
        TestSupport::MessageRoadSetup::shoot(widget, name);
    }

    // Turns the telemetry's callback into a plain return value. The optional tells an empty answer
    // from no answer yet. If none comes in time the list is empty, which a polling caller treats
    // as "not there yet" and asks again.
    QList<DispatchLifecycleRecord> dispatchRecords()
    {
        std::optional<QList<DispatchLifecycleRecord>> records;
        road.app->context().coordination().telemetry.recentRecords(
            200, [&records](QList<DispatchLifecycleRecord> recent) { records = recent; });
        TestSupport::waitUntil([&] { return records.has_value(); });
        return records.value_or(QList<DispatchLifecycleRecord>());
    }

    TestSupport::MessageRoadSetup road;
    QString card;
};

TEST_F(MessageRoad, APostToAnAgentComesBackAsItsReplyOnTheScreen)
{
    road.startAgent();
    ASSERT_TRUE(hop("the agent's CLI starts in a pane", [&] { return road.paneUp(); }));
    ASSERT_TRUE(hop("the CLI connects to its tallowin server (helper, keyring, runtime)", [&] {
        return road.connected();
    })) << road.mcpTrouble().constData();

    DiscussionView *lobby = road.openLobby();
    ASSERT_TRUE(lobby);
    QWidget *window = lobby->window();
    DiscussionViewModel &conversation = lobby->feedPane()->model();
    // The text below names the agent as "@Critic", and the event is later expected to mention the
    // id "critic", so the post waits until the conversation knows that agent.
    ASSERT_TRUE(hop("the conversation lists the agent the person mentions", [&] {
        const QList<DiscussionAgent> &agents = conversation.agents();
        return std::any_of(agents.begin(), agents.end(),
                           [](const DiscussionAgent &agent) { return agent.agentId == "critic"; });
    }));
    // The person writes about the card, so the post hands it over. The lobby window opens no
    // card's conversation yet: the card comes in as the embedding screen's input.
    DiscussionScreenInputs inputs = lobby->controller().inputs();
    inputs.taskID = card;
    // The inputs were copied from the controller and only the task id was changed, so setting them
    // back leaves the others as they were. This has to come before the key press for the post to
    // carry the card.
    lobby->controller().setInputs(inputs);
    lobby->composerModel().setText(QStringLiteral("@Critic please say hello"));
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);

    ASSERT_TRUE(hop("the person's post reaches the workspace's events",
                    [&] { return !road.events("human.message").isEmpty(); }));
    // The wait above makes first() valid here. The event's id is the thread root for the agent's
    // reply and also the dispatch id in the lifecycle records.
    const QJsonObject posted = road.events("human.message").first();
    const QString postedId = posted.value("id").toString();
    window->resize(760, 720);
    shoot(window, "conversation-before-reply.png");
    EXPECT_EQ(posted.value("payload").toObject().value("mentions").toArray(),
              QJsonArray {"critic"});
    EXPECT_EQ(posted.value("payload").toObject().value("task_id").toString(), card);
    // Read from the CLI's own log, so it shows that the text was submitted at the receiving end,
    // not only that the program sent it.
    ASSERT_TRUE(hop("delivery types the dispatch into the agent's pane",
                    [&] { return road.cliLogged("submit", "please say hello"); }));
    // Typing and verification are separate phases: a submitted dispatch counts here only once a
    // record with this post's id has reached InputVerified.
    ASSERT_TRUE(hop("the echo check verifies the typed dispatch", [&] {
        for (const DispatchLifecycleRecord &record : dispatchRecords()) {
            if (record.dispatchId == postedId && record.phase == DispatchPhase::InputVerified)
                return true;
        }
        return false;
    }));
    // The agent's answer in the post's thread (its ready line comes before, in no thread).
    const auto answer = [&]() -> std::optional<QJsonObject> {
        // Matching on parent_id is what skips the ready line: it is an agent message too, but its
        // parent is not the post.
        for (const QJsonObject &event : road.events("agent.message", "critic")) {
            if (event.value("parent_id").toString() == postedId)
                return event;
        }
        return std::nullopt;
    };
    // On failure the last 400 bytes the CLI received are printed, which helps tell a dispatch that
    // never arrived from a reply that was lost on its way back.
    ASSERT_TRUE(hop("the agent's reply arrives through the helper and the runtime", [&] {
        return answer().has_value();
    })) << road.cli.received("claude").right(400).constData();
    const QJsonObject reply = *answer();
    EXPECT_EQ(reply.value("payload").toObject().value("text").toString(),
              "Hello! You asked: \u201C@Critic please say hello\u201D");
    // The event log already holds the reply; this waits for the same event id to reach the model
    // behind the open conversation.
    ASSERT_TRUE(hop("the conversation shows the reply", [&] {
        for (const TallowinKit::CoordinationEvent &event : conversation.events()) {
            if (event.id == reply.value("id").toString())
                return true;
        }
        return false;
    }));
    EXPECT_EQ(conversation.knownAgentNames().value("critic"), "Critic");
    shoot(window, "conversation-after-reply.png");
    if (!qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR")) {
        road.app->agentWindows().reveal("critic",
                                        TerminalConsoleVisibility::RevealReason::Reattach);
        shoot(road.app->agentWindows().window("critic"), "agent-console.png");
    }

    // Filters by agent as well as by post, and keeps the order in which the telemetry returns the
    // records, since that order is compared below.
    const auto phasesOfThePost = [&] {
        QList<DispatchPhase> phases;
        for (const DispatchLifecycleRecord &record : dispatchRecords()) {
            if (record.agentId == "critic" && record.dispatchId == postedId)
                phases.append(record.phase);
        }
        return phases;
    };
    // Responded is the last phase expected, so waiting for it first keeps the exact comparison
    // from running on a list that is still growing.
    ASSERT_TRUE(hop("the dispatch lifecycle records the reply",
                    [&] { return phasesOfThePost().contains(DispatchPhase::Responded); }));
    const QList<DispatchPhase> phases = phasesOfThePost();
    // The whole list is compared, so a repeated phase fails as well as a missing one: a second
    // DeliveredToTransport would make five entries instead of four.
    EXPECT_EQ(phases,
              (QList<DispatchPhase> {DispatchPhase::Queued, DispatchPhase::DeliveredToTransport,
                                     DispatchPhase::InputVerified, DispatchPhase::Responded}));
    QStringList moves;
    // Only task events whose source is the agent are gathered, in log order, so steps by others on
    // the board do not count as its moves.
    for (const QJsonObject &event :
         road.cloud->state().area<LocalCloud::EventLog>().events(road.workspace)) {
        if (event.value("source").toString() == "critic"
            && event.value("type").toString().startsWith("task."))
            moves.append(event.value("type").toString());
    }
    EXPECT_EQ(moves,
              (QStringList {"task.claimed", "task.started", "task.heartbeat", "task.completed"}))
        << road.cli.received("claude").right(600).constData();
    EXPECT_EQ(road.cloud->state()
                  .area<LocalCloud::TaskBoard>()
                  .task(road.workspace, card)
                  ->value("content")
                  .toObject()
                  .value("status")
                  .toString(),
              "completed");
    window->close();
}

// With the debug mirror switched on, a plain client of its event stream sees the road: the
// person's post as a workspace event, the dispatch's phases, the typed input and the pane's
// output.
TEST_F(MessageRoad, WhileTheMirrorIsOnItsStreamShowsTheRoad)
{
    // The mirror is started directly on the program's service, with no stored preference involved.
    DebugMirror &mirror = road.app->context().diagnostics().debugMirror;
    mirror.start();
    ASSERT_TRUE(
        hop("the mirror has the loopback server's address", [&] { return mirror.running(); }));
    QTcpSocket stream;
    QByteArray frames;
    // Data arrives in pieces of any size, so everything is appended to one buffer and the checks
    // below search the whole of it.
    QObject::connect(&stream, &QTcpSocket::readyRead, [&] { frames += stream.readAll(); });
    stream.connectToHost(QHostAddress::LocalHost, quint16(mirror.serverURL()->port()));
    ASSERT_TRUE(stream.waitForConnected(5000));
    stream.write("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The agent starts only after the mirror counts this client as a viewer, so the start-up and
    // the dispatch happen while the stream is listening.
    ASSERT_TRUE(hop("the stream is open", [&] { return mirror.localViewers() == 1; }));

    road.startAgent();
    ASSERT_TRUE(hop("the agent's CLI starts in a pane", [&] { return road.paneUp(); }));
    ASSERT_TRUE(hop("the CLI connects to its tallowin server", [&] { return road.connected(); }))
        << road.mcpTrouble().constData();
    DiscussionView *lobby = road.openLobby();
    ASSERT_TRUE(lobby);
    DiscussionViewModel &conversation = lobby->feedPane()->model();
    ASSERT_TRUE(hop("the conversation lists the agent", [&] {
        const QList<DiscussionAgent> &agents = conversation.agents();
        return std::any_of(agents.begin(), agents.end(),
                           [](const DiscussionAgent &agent) { return agent.agentId == "critic"; });
    }));
    lobby->composerModel().setText(QStringLiteral("@Critic please say hello"));
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
    ASSERT_TRUE(hop("delivery types the dispatch into the agent's pane",
                    [&] { return road.cliLogged("submit", "please say hello"); }));

    // Matches the quoted JSON field, so "input" is found only as "kind":"input" and not as a word
    // in some terminal text.
    const auto streamed
        = [&](const QByteArray &kind) { return frames.contains("\"kind\":\"" + kind + "\""); };
    // Each kind gets its own wait and a non-fatal check, so one missing kind does not hide the
    // result for the others.
    for (const QByteArray kind : {"event", "lifecycle", "input", "pty", "terminal"})
        EXPECT_TRUE(hop(kind.constData(), [&] { return streamed(kind); })) << kind.constData();
    EXPECT_TRUE(frames.contains("please say hello"));
    EXPECT_TRUE(frames.contains("\"agentId\":\"critic\""));
    // Nothing is ever removed from the buffer, so it still begins with the response's status line
    // and first header.
    EXPECT_TRUE(frames.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream"));

    mirror.stop();
    // The client never closes its socket, so reaching the unconnected state shows that the
    // mirror's side ended the stream.
    EXPECT_TRUE(hop("switching the mirror off closes the stream",
                    [&] { return stream.state() == QAbstractSocket::UnconnectedState; }));
    lobby->window()->close();
}

} // namespace message_road_test
