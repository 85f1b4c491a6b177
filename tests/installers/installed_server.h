#pragma once

#include "api/credentials/credential_broker.h"
#include "installer_test_support.h"
#include "installers/installer_engine.h"
#include "local_cloud_server.h"
#include "mcp_server_entry.h"
#include "test_environment.h"

#include <QDir>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>

namespace InstallerTests {

// The stand-in cloud with a workspace, and the agent's managed working folder in it.
class InstalledServer : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        workspace = cloud->state()
                        .createWorkspace("Harbour", "harbour",
                                         LocalCloud::LocalCloudServer::developmentUser.id)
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
    void provision(const TestSupport::McpServerEntry &entry)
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
        credential.apiKey
            = cloud->state()
                  .mintKey(workspace, LocalCloud::LocalCloudServer::developmentUser.id,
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

    // Plans the tool's configuration for the agent's folder, with the helper (the built one
    // unless given), and writes it as the application does.
    void install(ClientID client, const QString &helper = builtHelper())
    {
        InstallerSetup setup;
        setup.workspacesFolder = workspacesFolderPath();
        // As the composition root reads it: the session this test runs in, with its private bus.
        setup.sessionBus = sessionBusVariables(QProcessEnvironment::systemEnvironment());
        const InstallPlanContext context {QUrl::fromLocalFile(project),
                                          workspace,
                                          helper,
                                          QStringLiteral("critic"),
                                          std::nullopt,
                                          project + QStringLiteral("/.tallowin-scope.json")};
        const auto plan = clientInstallers(setup).at(client)->plan(context);
        ASSERT_TRUE(plan) << qPrintable(failureDescription(plan.failure()));
        const TransactionalFileStore store(std::make_shared<PosixFileSystem>(),
                                           [] { return QDateTime::currentDateTimeUtc(); });
        for (const ConfigChange &change : plan->changes) {
            if (!change.isNoOp())
                ASSERT_EQ(describe(store.apply(change)), QString()) << qPrintable(change.path);
        }
    }

    // The environment of a process the test starts, without anything of ours in it.
    static QProcessEnvironment cleanEnvironment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QLatin1String("TALLOWIN_")))
                environment.remove(name);
        }
        return environment;
    }

    // The tallowin server in a tool's config file: a "~/" path is in the home, any other in the
    // project.
    std::optional<TestSupport::McpServerEntry> installedEntry(const char *file) const
    {
        const QString path = QString::fromLatin1(file);
        return TestSupport::readMcpServerEntry(path.startsWith(QLatin1String("~/"))
                                                   ? TestSupport::testHome() + path.mid(1)
                                                   : project + QLatin1Char('/') + path);
    }

    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    QString workspace;
    QString project;
    Keyring keyring;
    CredentialBroker broker {KeychainStore::forAccessGroup(std::nullopt), keyring};
    QStringList accounts;
};

} // namespace InstallerTests
