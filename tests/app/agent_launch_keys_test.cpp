// The composition root's launch of an agent with the stand-in and the Secret Service: keys of
// the agent's own, its folder and scope file, and a refused key.
#include "api/credentials/credential_broker.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "installers/helper_deployment.h"
#include "installers/installer_services.h"

#include "application_info_keys.h"
#include "fault_script.h"
#include "local_cloud_server.h"
#include "mcp_server_entry.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

namespace agent_launch_keys_test {

using LocalCloud::LocalCloudServer;

namespace {

// Takes the place of the real console windows: it opens nothing and keeps a copy of each request,
// so a test can check both how many panes were asked for and with what settings.
class RecordedConsoles final : public AgentConsoleWindows
{
public:
    QList<TerminalLaunchRequest> opened;
    void openWindow(const TerminalLaunchRequest &request) override { opened << request; }
};

} // namespace

// SetUp goes as far as a signed-in session with a selected workspace, then swaps in the helper
// deployment, the consoles and the toast sink. A test can therefore launch straight away, and a
// launch leaves its traces in three places: the server's request list, the recorded consoles and
// the toasts.
class AgentLaunchKeys : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        workspace = cloud->state()
                        .createWorkspace("Keys", "keys", LocalCloudServer::developmentUser.id)
                        .id;
        const QString defaults = TestSupport::testHome() + "/defaults.conf";
        {
            // Stored before the context is built, so that reloading the workspaces selects this
            // one; the assertion on the selected id below checks it. The launch derives the
            // agent's folder and its helper arguments from that id.
            UserDefaults stored(defaults);
            stored.setValue(WorkspaceSession::selectedWorkspaceIdKey, workspace);
            stored.sync();
        }
        context = AppContext::makeDefault(
            {TestSupport::applicationInfoWith(
                 {{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}}),
             defaults, schema});
        ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
        const auto loaded = TestSupport::runTask(context->signIn().workspace.reload());
        ASSERT_TRUE(loaded && *loaded);
        ASSERT_EQ(context->selectedWorkspaceId(), workspace);
        // The helper deploys, as in an installed program (a test program has none beside it).
        context->setHelperDeploy(
            []() -> QCoro::Task<HelperDeployResult> { co_return HelperDeployResult {}; });
        // The lifecycle controller is given a plain pointer to a member of this fixture and does
        // not own it.
        context->agentControl().lifecycle.setConsoleWindows(&consoles);
        context->agentControl().lifecycle.showToast
            = [this](const QString &text) { toasts << text; };
    }

    void TearDown() override
    {
        // The consoles are declared after the context and so are destroyed before it. Taking the
        // pointer back here keeps the controller from holding one to a destroyed object.
        context->agentControl().lifecycle.setConsoleWindows(nullptr);
        TestSupport::runTask(context->useCases().purge.run());
    }

    // A task that yields no value counts as a failed launch, so callers need to check a single
    // boolean.
    bool launch(const DiscussionAgent &agent, std::optional<QString> room = std::nullopt)
    {
        return TestSupport::runTask(context->agentControl().lifecycle.launch(agent, true, room))
            .value_or(false);
    }

    int provisions(const QString &suffix) const
    {
        int count = 0;
        // Matches the end of the path. "/agents/rex/provision-key" counts the keys of one agent,
        // while "/provision-key" counts those and the workspace's own key together.
        for (const auto &request : cloud->received())
            count += request.path.endsWith(suffix) ? 1 : 0;
        return count;
    }

    // A schema of its own for each test, so the purge at the end cannot touch the credentials of
    // another.
    const QString schema = "com.tallowin.Test.launch." + QUuid::createUuid().toString(QUuid::Id128);
    std::unique_ptr<LocalCloudServer> cloud;
    QString workspace;
    std::unique_ptr<AppContext> context;
    RecordedConsoles consoles;
    QStringList toasts;
};

TEST_F(AgentLaunchKeys, AnAgentNamedOtherThanItsKindGetsAKeyAndAFolderOfItsOwn)
{
    // The agent id "rex" differs from its kind "claude", and that difference is what calls for a
    // key and a folder of its own.
    ASSERT_TRUE(launch(rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude"}),
                       "obj_00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(provisions("/agents/rex/provision-key"), 1);
    // The account carries the agent id as a third part, which keeps this key apart from the one
    // stored for the tool.
    const CredentialLoad stored
        = context->signIn().credentials.load(CredentialBroker::account(workspace, "claude", "rex"));
    EXPECT_TRUE(std::holds_alternative<WorkspaceCredential>(stored));
    // Fatal, because the next line takes the first request and an empty list has none.
    ASSERT_EQ(consoles.opened.size(), 1);
    const TerminalLaunchRequest request = consoles.opened.first();
    EXPECT_TRUE(request.startHidden);
    EXPECT_TRUE(request.cwd->endsWith("/workspaces/" + AppPaths::idFileStem(workspace) + "/rex"));
    QFile scope(*request.cwd + "/.tallowin-scope.json");
    ASSERT_TRUE(scope.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(scope.readAll()).object().value("roomId").toString(),
              "obj_00000000-0000-4000-8000-000000000001");

    // The CLI finds its "tallowin" server in the folder: the helper for this agent, its room
    // and its scope file, with full access.
    const std::optional<TestSupport::McpServerEntry> entry
        = TestSupport::readMcpServerEntry(*request.cwd + "/.mcp.json");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->command, context->installers().helperDeployment.currentHelperURL());
    // Returns the argument that follows a name: for "--agent", "rex" it gives "rex". A missing
    // name gives an empty string, and so does a name at the very end, since value() is
    // bounds-checked. Either way the comparison fails without reading past the list.
    const auto option = [&entry](const QString &name) {
        const qsizetype at = entry->args.indexOf(name);
        return at >= 0 ? entry->args.value(at + 1) : QString();
    };
    EXPECT_EQ(option("--workspace"), workspace);
    EXPECT_EQ(option("--agent"), "rex");
    EXPECT_EQ(option("--scope"), "obj_00000000-0000-4000-8000-000000000001");
    // Compared with the file opened above, so the helper is pointed at the very scope file whose
    // room was just checked.
    EXPECT_EQ(option("--scope-file"), scope.fileName());
    EXPECT_TRUE(entry->args.contains("--full-access"));
    // Claude Code runs it: the other tools' files are not written for it.
    for (const char *file : {"/.cursor/mcp.json", "/.codex/config.toml"})
        EXPECT_FALSE(QFileInfo::exists(*request.cwd + file)) << file;

    // "claude" itself has the tool's key only; ollama needs none.
    ASSERT_TRUE(launch(rosterAgent("claude", "Claude", {.rowId = "agt_claude", .kind = "claude"})));
    EXPECT_EQ(provisions("/provision-key"), 2) << "one workspace key, one agent key";
    // The shared suffix would count a key of either sort, so an unchanged 2 shows that this launch
    // asked for none at all.
    ASSERT_TRUE(launch(rosterAgent("llama", "Llama", {.rowId = "agt_llama", .kind = "ollama"})));
    EXPECT_EQ(provisions("/provision-key"), 2);
}

TEST_F(AgentLaunchKeys, ARefusedKeyOfItsOwnOpensNoPane)
{
    // Refuses the agent's own key alone; other key requests are not affected by this fault.
    cloud->faults().add(
        LocalCloud::Fault::status(403, "forbidden", "No keys for you")
            .on("POST", "/api/workspaces/" + workspace + "/agents/ada/provision-key"));
    EXPECT_FALSE(launch(rosterAgent("ada", "Ada", {.rowId = "agt_ada", .kind = "codex"})));
    // The refusal must stop the launch before a console opens, so that no agent sits in a pane
    // unable to answer.
    EXPECT_TRUE(consoles.opened.isEmpty());
    ASSERT_EQ(toasts.size(), 1);
    // Only the beginning is compared, which leaves room for details after it.
    EXPECT_TRUE(toasts.first().startsWith(
        "⛔ Couldn't start Ada — Dizuri couldn't give it a workspace key of its own, so it would "
        "come up unable to reply."));
}

} // namespace agent_launch_keys_test
