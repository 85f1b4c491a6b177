// What each AI tool would run: its configuration file as the installer wrote it is read back, its
// "tallowin" server command is started exactly as written (command, arguments, environment),
// and the MCP runtime's tools are listed and one is called through it. The desktop app's entry
// lives in the home folder, which is never managed: it reads only. The command is the built
// helper, which reads the credential from the real Secret Service and starts the runtime built
// beside it, against the stand-in cloud on 127.0.0.1.
#include "api/credentials/credential_broker.h"
#include "installer_test_support.h"
#include "installers/installer_engine.h"
#include "local_cloud_server.h"
#include "mcp_server_entry.h"
#include "mcp_session.h"
#include "test_environment.h"

#include <QDir>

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

class ConfiguredServerCommand : public testing::TestWithParam<ToolCase>
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        workspace = cloud->state()
                        .createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id)
                        .id;
        project
            = workspacesFolderPath() + QStringLiteral("/") + workspace + QStringLiteral("/critic");
        ASSERT_TRUE(QDir().mkpath(project));
    }

    void TearDown() override
    {
        for (const QString &account : std::as_const(accounts))
            keyring.remove(KeychainStore::developmentService, account);
    }

    // The credential the application provisions for the client and agent the entry names.
    void provision(const McpServerEntry &entry)
    {
        const auto option = [&entry](const QString &name) -> std::optional<QString> {
            const qsizetype at = entry.args.indexOf(name);
            if (at < 0 || at + 1 >= entry.args.size())
                return std::nullopt;
            return entry.args.at(at + 1);
        };
        const QString client = option("--client").value_or(QString());
        const std::optional<QString> agent = option("--agent");
        WorkspaceCredential credential;
        credential.apiKey = cloud->state()
                                .mintKey(workspace, LocalCloudServer::developmentUser.id,
                                         agent ? QStringLiteral("agent") : client, agent, {})
                                .secret;
        credential.apiUrl = cloud->baseUrl().toString();
        credential.workspaceId = workspace;
        credential.client = client;
        credential.createdAt = QDateTime::currentDateTimeUtc();
        const QString account = CredentialBroker::account(
            workspace, client,
            CredentialBroker::usesAgentScope(agent, client) ? agent : std::nullopt);
        ASSERT_EQ(broker.store(credential, account), std::nullopt);
        accounts.append(account);
    }

    std::unique_ptr<LocalCloudServer> cloud;
    QString workspace;
    QString project;
    Keyring keyring;
    CredentialBroker broker {KeychainStore::forAccessGroup(std::nullopt), keyring};
    QStringList accounts;
};

TEST_P(ConfiguredServerCommand, StartsAsWrittenAndListsTheRuntimesTools)
{
    const ToolCase tool = GetParam();
    InstallerSetup setup;
    setup.workspacesFolder = workspacesFolderPath();
    const InstallPlanContext context {QUrl::fromLocalFile(project),
                                      workspace,
                                      builtHelper(),
                                      QStringLiteral("critic"),
                                      std::nullopt,
                                      project + QStringLiteral("/.tallowin-scope.json")};
    const auto plan = clientInstallers(setup).at(tool.client)->plan(context);
    ASSERT_TRUE(plan) << qPrintable(failureDescription(plan.failure()));
    const TransactionalFileStore store(std::make_shared<PosixFileSystem>(),
                                       [] { return QDateTime::currentDateTimeUtc(); });
    for (const ConfigChange &change : plan->changes) {
        if (!change.isNoOp())
            ASSERT_EQ(describe(store.apply(change)), QString()) << qPrintable(change.path);
    }

    const QString file = QString::fromLatin1(tool.file);
    const QString path = file.startsWith(QLatin1String("~/"))
        ? TestSupport::testHome() + file.mid(1)
        : project + QLatin1Char('/') + file;
    const std::optional<McpServerEntry> entry = TestSupport::readMcpServerEntry(path);
    ASSERT_TRUE(entry) << "no tallowin server in " << qPrintable(path);
    provision(*entry);

    // The tool's own environment, without anything of ours, plus what the entry adds.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("TALLOWIN_")))
            environment.remove(name);
    }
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

} // namespace mcp_entry_launch_test
