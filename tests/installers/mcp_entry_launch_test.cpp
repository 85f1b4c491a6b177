// What each AI tool would run: its configuration file as the installer wrote it is read back, its
// "tallowin" server command is started exactly as written (command, arguments, environment),
// and the MCP runtime's tools are listed and one is called through it. The desktop app's entry
// lives in the home folder, which is never managed: it reads only. The command is the built
// helper, which reads the credential from the real Secret Service and starts the runtime built
// beside it, against the stand-in cloud on 127.0.0.1.
#include "board_objects.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "installed_server.h"
#include "mcp_session.h"
#include "task_board.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace mcp_entry_launch_test {

using namespace InstallerTests;
using LocalCloud::LocalCloudServer;
using TestSupport::McpServerEntry;
using TestSupport::McpSession;

struct ToolCase
{
    const char *name;
    ClientID client;
    const char *file; // relative to the project root; "~/" for the home folder
    bool writes; // the entry gives full access (a managed project), not recall only
};

void PrintTo(const ToolCase &tool, std::ostream *out)
{
    *out << tool.name;
}

class ConfiguredServerCommand
    : public InstalledServer
    , public testing::WithParamInterface<ToolCase>
{
};

TEST_P(ConfiguredServerCommand, StartsAsWrittenAndListsTheRuntimesTools)
{
    const ToolCase tool = GetParam();
    ASSERT_NO_FATAL_FAILURE(install(tool.client));
    const std::optional<McpServerEntry> entry = installedEntry(tool.file);
    ASSERT_TRUE(entry) << "no tallowin server in " << tool.file;
    provision(*entry);

    // The tool's own environment plus what the entry adds.
    QProcessEnvironment environment = cleanEnvironment();
    for (auto it = entry->env.begin(); it != entry->env.end(); ++it)
        environment.insert(it.key(), it.value());
    McpSession session;
    ASSERT_TRUE(session.start(entry->command, entry->args, environment));
    const std::optional<QJsonObject> init = session.initialize();
    ASSERT_TRUE(init) << session.standardError().constData();
    EXPECT_EQ(init->value("serverInfo").toObject().value("name").toString(), "tallowin-mcp");
    const QStringList tools = session.toolNames();
    EXPECT_EQ(tools.contains("tallowin_publish_event"), tool.writes) << qPrintable(tools.join(' '));
    EXPECT_EQ(tools.contains("tallowin_claim_task"), tool.writes);
    EXPECT_TRUE(tools.contains("tallowin_list_events"));

    // The key the helper read from the keyring reaches the workspace.
    const std::optional<QJsonObject> reached
        = session.callTool("tallowin_get_workspace_context", {});
    ASSERT_TRUE(reached);
    EXPECT_FALSE(reached->value("isError").toBool())
        << qPrintable(McpSession::resultData(*reached).toString());
    EXPECT_EQ(McpSession::resultData(*reached).toObject().value("workspace_id").toString(),
              workspace);
    EXPECT_EQ(session.closeInput(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachTool, ConfiguredServerCommand,
    testing::Values(ToolCase {"ClaudeCode", ClientID::Claude, ".mcp.json", true},
                    ToolCase {"Cursor", ClientID::Cursor, ".cursor/mcp.json", true},
                    ToolCase {"Codex", ClientID::Codex, ".codex/config.toml", true},
                    ToolCase {"ClaudeDesktop", ClientID::ClaudeDesktop,
                              "~/.config/Claude/claude_desktop_config.json", false}),
    [](const testing::TestParamInfo<ToolCase> &info) { return std::string(info.param.name); });

struct FilteringTool
{
    const char *name;
    ClientID client;
    const char *file; // as in ToolCase
    const QStringList &(*kept)(); // the variables of its own the tool hands its servers
    bool writes;
};

void PrintTo(const FilteringTool &tool, std::ostream *out)
{
    *out << tool.name;
}

class FilteredServerCommand
    : public InstalledServer
    , public testing::WithParamInterface<FilteringTool>
{
};

// A tool that starts its servers with a few of its own variables and the entry's: the helper
// still reaches the keyring over the session bus and the runtime answers.
TEST_P(FilteredServerCommand, ReachesTheKeyringWithOnlyTheToolsVariablesAndTheEntrys)
{
    const FilteringTool tool = GetParam();
    ASSERT_NO_FATAL_FAILURE(install(tool.client));
    const std::optional<McpServerEntry> entry = installedEntry(tool.file);
    ASSERT_TRUE(entry) << "no tallowin server in " << tool.file;
    provision(*entry);

    const QProcessEnvironment environment
        = TestSupport::serverEnvironment(cleanEnvironment(), tool.kept(), *entry);
    McpSession session;
    ASSERT_TRUE(session.start(entry->command, entry->args, environment));
    ASSERT_TRUE(session.initialize()) << session.standardError().constData();
    const QStringList tools = session.toolNames();
    EXPECT_TRUE(tools.contains("tallowin_list_events")) << qPrintable(tools.join(' '));
    EXPECT_EQ(tools.contains("tallowin_publish_event"), tool.writes);
    const std::optional<QJsonObject> reached
        = session.callTool("tallowin_get_workspace_context", {});
    ASSERT_TRUE(reached);
    EXPECT_EQ(McpSession::resultData(*reached).toObject().value("workspace_id").toString(),
              workspace);
    EXPECT_EQ(session.closeInput(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachTool, FilteredServerCommand,
    testing::Values(FilteringTool {"Codex", ClientID::Codex, ".codex/config.toml",
                                   &TestSupport::codexServerVariables, true},
                    FilteringTool {"ClaudeDesktop", ClientID::ClaudeDesktop,
                                   "~/.config/Claude/claude_desktop_config.json",
                                   &TestSupport::mcpLibraryServerVariables, false}),
    [](const testing::TestParamInfo<FilteringTool> &info) { return std::string(info.param.name); });

// The fake CLI acting as the agent: it starts the server its configuration names (the helper,
// which reads the keyring and starts the runtime), and answers a dispatch typed into it by
// moving the card it was handed and publishing its reply in the thread, quoting the request.
TEST_F(InstalledServer, TheFakeAgentAnswersADispatchThroughTheHelperAndTheRuntime)
{
    ASSERT_NO_FATAL_FAILURE(install(ClientID::Claude));
    const std::optional<McpServerEntry> entry
        = TestSupport::readMcpServerEntry(project + QStringLiteral("/.mcp.json"));
    ASSERT_TRUE(entry);
    provision(*entry);
    LocalCloud::CloudState &state = cloud->state();
    const QString room = state.area<LocalCloud::BoardObjects>()
                             .createWorkPackage(state, workspace, {"Greet people", "Greeting", {}})
                             .value("id")
                             .toString();
    QFile scope(project + QStringLiteral("/.tallowin-scope.json"));
    ASSERT_TRUE(scope.open(QIODevice::WriteOnly));
    scope.write(QJsonDocument(QJsonObject {{"roomId", room}}).toJson());
    scope.close();
    const QString card = state.area<LocalCloud::TaskBoard>()
                             .create(state, workspace, "Say hello", "", "manual")
                             .value("id")
                             .toString();
    const QString asked = state.area<LocalCloud::EventLog>()
                              .append(state, workspace,
                                      {"agent.message",
                                       "human.message",
                                       QJsonObject {{"text", "@Critic please say hello"}},
                                       {},
                                       {},
                                       {},
                                       "manual",
                                       LocalCloudServer::developmentUser.id,
                                       {}})
                              .value("id")
                              .toString();

    TestSupport::FakeCliFolder cli;
    cli.setScenario("claude", "turn = agent\n");
    QProcess agent;
    agent.setWorkingDirectory(project);
    agent.setProcessEnvironment(cleanEnvironment());
    agent.start(cli.programPath("claude"), {});
    ASSERT_TRUE(agent.waitForStarted(30'000));
    const auto logged = [&](const QByteArray &prefix) {
        for (const TestSupport::FakeCliFolder::LogEntry &line : cli.log("claude")) {
            if (line.payload.startsWith(prefix))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logged("connected 34 tools"); },
                                       std::chrono::seconds(30)))
        << agent.readAllStandardOutput().constData();

    const QString dispatch
        = QStringLiteral(
              "@Critic please say hello  \u2014  (Reply on the Tallowin channel with "
              "tallowin_publish_event on topic \"agent.message\" so the sender sees it.)  (Reply "
              "in "
              "this thread: set parentId \"%1\" on your tallowin_publish_event so your reply nests "
              "under the message you're answering.)  (THIS IS A CARD HAND-OFF \u2014 the card is "
              "%2. "
              "Take it now: tallowin_claim_task {taskId: \"%2\", agentId: \"<your agent id>\"})")
              .arg(asked, card);
    agent.write(dispatch.toUtf8() + "\r");
    const auto reply = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : state.area<LocalCloud::EventLog>().events(workspace)) {
            if (event.value("source").toString() == "critic"
                && event.value("type").toString() == "agent.message")
                return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return reply().has_value(); }, std::chrono::seconds(30)))
        << agent.readAllStandardOutput().constData();
    EXPECT_EQ(reply()->value("payload").toObject().value("text").toString(),
              "Hello! You asked: \u201C@Critic please say hello\u201D");
    EXPECT_EQ(reply()->value("parent_id").toString(), asked);
    EXPECT_EQ(reply()->value("payload").toObject().value("room_id").toString(), room);
    const QJsonObject moved = *state.area<LocalCloud::TaskBoard>().task(workspace, card);
    EXPECT_EQ(moved.value("content").toObject().value("status").toString(), "completed");
    QStringList moves;
    for (const QJsonObject &event : state.area<LocalCloud::EventLog>().events(workspace)) {
        if (event.value("type").toString().startsWith("task.")
            && event.value("source").toString() == "critic")
            moves.append(event.value("type").toString());
    }
    EXPECT_EQ(moves,
              (QStringList {"task.claimed", "task.started", "task.heartbeat", "task.completed"}));
    agent.write("\x04");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return agent.state() == QProcess::NotRunning; },
                                       std::chrono::seconds(30)))
        << cli.received("claude").right(40).toHex().constData();
}

} // namespace mcp_entry_launch_test
