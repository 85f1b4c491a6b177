// An agent's workspace tools in the program laid out as a run from the build tree lays it out:
// this test program's folder holds the helper and, in "runtime/", the MCP runtime the build
// makes, as "bin/" holds them beside the program. The program deploys the helper there in place,
// provisions the tool's workspace key and the agent's own when the agent starts, and the agent's
// CLI (the fake, starting its server as the real CLI does, Codex with its few variables) gets the
// workspace's tools through the helper its folder's configuration names, and lists them in its
// console when asked there. That command, started by the test as the tool starts it, lists them
// too.
#include "api/credentials/credential_broker.h"
#include "api/sign_in_services.h"
#include "app/shell_services.h"
#include "app/shell_toast_center.h"
#include "installers/helper_deployment.h"
#include "installers/installer_services.h"
#include "ui/terminal/agent_terminal_windows.h"
#include "ui/terminal/terminal_view.h"

#include "log_lines.h"
#include "mcp_server_entry.h"
#include "mcp_session.h"
#include "message_road.h"

#include <QTest>

#include <gtest/gtest.h>

namespace build_tree_road_test {

using namespace std::chrono_literals;

struct ToolCase
{
    const char *name;
    const char *kind; // the agent's tool, and the fake CLI's persona
    const char *configFile; // in the agent's folder
    const QStringList &(*kept)(); // what of its own environment the tool hands its server
};

void PrintTo(const ToolCase &tool, std::ostream *out)
{
    *out << tool.name;
}

const QStringList &everything()
{
    static const QStringList all;
    return all;
}

class BuildTreeRoad : public testing::TestWithParam<ToolCase>
{
};

TEST_P(BuildTreeRoad, TheAgentsToolsAnswerThroughTheHelperBesideTheProgram)
{
    const ToolCase tool = GetParam();
    const QString kind = QString::fromLatin1(tool.kind);
    TestSupport::LogLines bootstrap(QStringLiteral("[bootstrap]"));
    TestSupport::MessageRoadSetup road(
        {QStringLiteral("critic"), QStringLiteral("Critic"), kind, kind, "turn = agent\n", {}});
    ASSERT_TRUE(road.startBesideItsHelper());
    AppContext &context = road.app->context();
    QStringList toasts;
    ShellToastCenter &toastCenter = context.shell().toasts;
    QObject::connect(&toastCenter, &ShellToastCenter::currentChanged, &toastCenter, [&] {
        if (toastCenter.current())
            toasts << toastCenter.current()->text;
    });

    // The helper beside the program is the one the tools run; nothing was copied.
    const QString programFolder
        = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    const HelperDeployment &deployment = context.installers().helperDeployment;
    EXPECT_EQ(deployment.locations().bundledRuntimeFolder().value_or(QString()).toStdString(),
              (programFolder + "/runtime").toStdString());
    EXPECT_EQ(deployment.currentHelperURL().toStdString(),
              (programFolder + "/tallowin-mcp-helper").toStdString());
    EXPECT_FALSE(QFileInfo::exists(AppPaths::applicationSupportPath() + "/helper"));
    for (const QString &line : bootstrap.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("not deployed"))) << qPrintable(line);

    road.startAgent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return road.connected(); }, 60s))
        << road.mcpTrouble().constData();
    for (const QString &text : std::as_const(toasts))
        EXPECT_FALSE(text.contains(QStringLiteral("preparing access"))) << qPrintable(text);
    const CredentialBroker &broker = context.signIn().credentials;
    EXPECT_TRUE(std::holds_alternative<WorkspaceCredential>(
        broker.load(CredentialBroker::account(road.workspace, kind))));
    EXPECT_TRUE(std::holds_alternative<WorkspaceCredential>(
        broker.load(CredentialBroker::account(road.workspace, kind, road.agentId))));

    // The command of the agent's folder, as the tool starts it.
    QString folder;
    for (const TestSupport::FakeCliFolder::LogEntry &line : road.cli.log(kind)) {
        if (line.kind == "cwd")
            folder = QString::fromLocal8Bit(line.payload);
    }
    const std::optional<TestSupport::McpServerEntry> entry
        = TestSupport::readMcpServerEntry(folder + '/' + QString::fromLatin1(tool.configFile));
    ASSERT_TRUE(entry) << qPrintable(folder);
    EXPECT_EQ(entry->command.toStdString(), (programFolder + "/tallowin-mcp-helper").toStdString());
    TestSupport::McpSession session;
    ASSERT_TRUE(session.start(entry->command, entry->args,
                              TestSupport::serverEnvironment(
                                  QProcessEnvironment::systemEnvironment(), tool.kept(), *entry)));
    ASSERT_TRUE(session.initialize()) << session.standardError().constData();
    const QStringList tools = session.toolNames();
    for (const char *name : {"tallowin_publish_event", "tallowin_claim_task",
                             "tallowin_list_events", "tallowin_get_workspace_context"})
        EXPECT_TRUE(tools.contains(QLatin1String(name)))
            << name << ": " << qPrintable(tools.join(' '));
    EXPECT_EQ(session.closeInput(), 0);

    // The agent's console: the CLI's own list of its servers, asked with keys typed there.
    road.app->agentWindows().toggle(road.agentId);
    AgentConsoleWindow *console = road.app->agentWindows().window(road.agentId);
    ASSERT_TRUE(console && QTest::qWaitForWindowExposed(console));
    console->resize(1000, 640);
    auto *view = console->findChild<TerminalView *>();
    ASSERT_TRUE(view && TestSupport::waitUntil([&] { return view->isVisible(); }));
    QTest::keyClicks(view, QStringLiteral("/mcp"));
    QTest::keyClick(view, Qt::Key_Return);
    const TerminalSurface &surface
        = context.terminals().registry.runtime(road.agentId)->session()->surface();
    const auto listed = [&] {
        return surface.visibleRows().join('\n').contains(
            QStringLiteral("tallowin: connected (34 tools)"));
    };
    EXPECT_TRUE(TestSupport::waitUntil(listed, 30s))
        << qPrintable(surface.visibleRows().join('\n'));
    TestSupport::MessageRoadSetup::shoot(console,
                                         QStringLiteral("build-tree-%1-console-mcp.png").arg(kind));
}

INSTANTIATE_TEST_SUITE_P(
    EachTool, BuildTreeRoad,
    testing::Values(ToolCase {"ClaudeCode", "claude", ".mcp.json", &everything},
                    ToolCase {"Codex", "codex", ".codex/config.toml",
                              &TestSupport::codexServerVariables}),
    [](const testing::TestParamInfo<ToolCase> &info) { return std::string(info.param.name); });

} // namespace build_tree_road_test
