// The road of one message in the running program, with its real composition: the person's post
// from the lobby's composer, the wake, delivery into a real pane running the fake agent CLI,
// the echo check, the agent's tool calls through the helper (which reads the real Secret
// Service) and the runtime against the stand-in, and the reply on screen. Each wait names the
// hop it waits for, so a broken road fails there.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/remote_agent_action.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "discussion/discussion_view_model.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/tallowin_app.h"

#include "board_objects.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "roster.h"
#include "started_program.h"
#include "task_board.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

namespace message_road_test {

using LocalCloud::LocalCloudServer;
using namespace std::chrono_literals;

class MessageRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        LocalCloud::CloudState &state = cloud->state();
        workspace
            = state.createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id).id;
        state.area<LocalCloud::Roster>().workspaces[workspace].agents
            << QJsonObject {{"id", "agt_critic"},
                            {"agent_id", "critic"},
                            {"display_name", "Critic"},
                            {"kind", "claude"},
                            {"created_at", "2026-03-01T12:00:00Z"}};
        card = state.area<LocalCloud::TaskBoard>()
                   .create(state, workspace, "Say hello", "", "manual")
                   .value("id")
                   .toString();
        // The helper and its runtime where a deployment puts them: this program's own folder
        // holds neither.
        const QString deployed = AppPaths::applicationSupportPath() + "/helper/current";
        ASSERT_TRUE(QDir().mkpath(deployed + "/runtime"));
        ASSERT_TRUE(QFile::copy(TestSupport::buildTreePath(TALLOWIN_HELPER_PROGRAM),
                                deployed + "/tallowin-mcp-helper"));
        ASSERT_TRUE(QFile::copy(TestSupport::buildTreePath(TALLOWIN_MCP_RUNTIME_PROGRAM),
                                deployed + "/runtime/tallowin-mcp"));
        cli.setScenario("claude", "turn = agent\n");
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(WorkspaceSession::selectedWorkspaceIdKey, workspace);
        stored.sync();
        app = TestSupport::startProgram(cloud->baseUrl());
    }

    void TearDown() override
    {
        if (!app)
            return;
        app->context().terminals().terminateAll(QStringLiteral("test over"));
        TestSupport::waitUntil([&] { return app->context().terminals().liveAgentIDs().isEmpty(); });
    }

    // Waits for one hop of the road; a failure names it.
    static ::testing::AssertionResult hop(const char *name, const std::function<bool()> &reached)
    {
        if (TestSupport::waitUntil(reached, 30s))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the road broke at the hop: " << name;
    }

    QList<QJsonObject> events(const QString &type, const QString &source = {}) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspace)) {
            if (event.value("type").toString() == type
                && (source.isEmpty() || event.value("source").toString() == source))
                found.append(event);
        }
        return found;
    }

    bool cliLogged(const QString &kind, const QByteArray &containing) const
    {
        for (const TestSupport::FakeCliFolder::LogEntry &line : cli.log("claude")) {
            if (line.kind == kind && line.payload.contains(containing))
                return true;
        }
        return false;
    }

    // What the CLI logged of its server and what the helper said on standard error.
    QByteArray mcpTrouble() const
    {
        QByteArray said;
        for (const TestSupport::FakeCliFolder::LogEntry &line : cli.log("claude")) {
            if (line.kind == "mcp")
                said += line.payload + '\n';
        }
        QFile errors(qEnvironmentVariable("FAKE_CLI_HOME") + "/claude.mcp-stderr");
        if (errors.open(QIODevice::ReadOnly))
            said += errors.readAll();
        return said;
    }

    QList<DispatchLifecycleRecord> dispatchRecords()
    {
        std::optional<QList<DispatchLifecycleRecord>> records;
        app->context().telemetry().recentRecords(
            200, [&records](QList<DispatchLifecycleRecord> recent) { records = recent; });
        TestSupport::waitUntil([&] { return records.has_value(); });
        return records.value_or(QList<DispatchLifecycleRecord>());
    }

    TestSupport::FakeCliFolder cli;
    std::unique_ptr<LocalCloudServer> cloud;
    QString workspace;
    QString card;
    std::unique_ptr<TallowinApp> app;
};

TEST_F(MessageRoad, APostToAnAgentComesBackAsItsReplyOnTheScreen)
{
    AppContext &context = app->context();
    const DiscussionAgent critic = *DiscussionAgent::fromJson(
        cloud->state().area<LocalCloud::Roster>().workspaces.value(workspace).agents.first());
    context.notificationHub().post(
        ShellNotification::remoteAgentAction,
        RemoteAgentAction {critic, RemoteAgentAction::Action::start, std::nullopt}.toPayload());
    ASSERT_TRUE(hop("the agent's CLI starts in a pane", [&] {
        TerminalRuntime *pane = context.terminals().runtime("critic");
        return pane && pane->session();
    }));
    ASSERT_TRUE(hop("the CLI connects to its tallowin server (helper, keyring, runtime)", [&] {
        return cliLogged("mcp", "connected 12 tools");
    })) << mcpTrouble().constData();

    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    DiscussionViewModel &conversation = lobby->feedPane()->model();
    ASSERT_TRUE(hop("the conversation lists the agent the person mentions", [&] {
        const QList<DiscussionAgent> &agents = conversation.agents();
        return std::any_of(agents.begin(), agents.end(),
                           [](const DiscussionAgent &agent) { return agent.agentId == "critic"; });
    }));
    // The person writes about the card, so the post hands it over. The lobby window opens no
    // card's conversation yet: the card comes in as the embedding screen's input.
    DiscussionScreenInputs inputs = lobby->controller().inputs();
    inputs.taskID = card;
    lobby->controller().setInputs(inputs);
    lobby->composerModel().setText(QStringLiteral("@Critic please say hello"));
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);

    ASSERT_TRUE(hop("the person's post reaches the workspace's events",
                    [&] { return !events("human.message").isEmpty(); }));
    const QJsonObject posted = events("human.message").first();
    const QString postedId = posted.value("id").toString();
    EXPECT_EQ(posted.value("payload").toObject().value("mentions").toArray(),
              QJsonArray {"critic"});
    EXPECT_EQ(posted.value("payload").toObject().value("task_id").toString(), card);
    ASSERT_TRUE(hop("delivery types the dispatch into the agent's pane",
                    [&] { return cliLogged("submit", "please say hello"); }));
    ASSERT_TRUE(hop("the echo check verifies the typed dispatch", [&] {
        for (const DispatchLifecycleRecord &record : dispatchRecords()) {
            if (record.dispatchId == postedId && record.phase == DispatchPhase::InputVerified)
                return true;
        }
        return false;
    }));
    // The agent's answer in the post's thread (its ready line comes before, in no thread).
    const auto answer = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : events("agent.message", "critic")) {
            if (event.value("parent_id").toString() == postedId)
                return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(hop("the agent's reply arrives through the helper and the runtime", [&] {
        return answer().has_value();
    })) << cli.received("claude").right(400).constData();
    const QJsonObject reply = *answer();
    EXPECT_EQ(reply.value("payload").toObject().value("text").toString(),
              "Hello! You asked: \u201C@Critic please say hello\u201D");
    ASSERT_TRUE(hop("the conversation shows the reply", [&] {
        for (const TallowinKit::CoordinationEvent &event : conversation.events()) {
            if (event.id == reply.value("id").toString())
                return true;
        }
        return false;
    }));
    EXPECT_EQ(conversation.knownAgentNames().value("critic"), "Critic");

    const auto phasesOfThePost = [&] {
        QList<DispatchPhase> phases;
        for (const DispatchLifecycleRecord &record : dispatchRecords()) {
            if (record.agentId == "critic" && record.dispatchId == postedId)
                phases.append(record.phase);
        }
        return phases;
    };
    ASSERT_TRUE(hop("the dispatch lifecycle records the reply",
                    [&] { return phasesOfThePost().contains(DispatchPhase::Responded); }));
    const QList<DispatchPhase> phases = phasesOfThePost();
    EXPECT_EQ(phases,
              (QList<DispatchPhase> {DispatchPhase::Queued, DispatchPhase::DeliveredToTransport,
                                     DispatchPhase::InputVerified, DispatchPhase::Responded}));
    QStringList moves;
    for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(workspace)) {
        if (event.value("source").toString() == "critic"
            && event.value("type").toString().startsWith("task."))
            moves.append(event.value("type").toString());
    }
    EXPECT_EQ(moves,
              (QStringList {"task.claimed", "task.started", "task.heartbeat", "task.completed"}))
        << cli.received("claude").right(600).constData();
    EXPECT_EQ(cloud->state()
                  .area<LocalCloud::TaskBoard>()
                  .task(workspace, card)
                  ->value("content")
                  .toObject()
                  .value("status")
                  .toString(),
              "completed");
    window->close();
}

} // namespace message_road_test
