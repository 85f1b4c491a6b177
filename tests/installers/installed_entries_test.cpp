// The MCP entries and hook command lines the installers write, run as the tools would run them,
// with the built helper, a stand-in runtime and a credential in the real Secret Service: each
// starts the runtime with the workspace key in its environment.
#include "api/credentials/credential_broker.h"
#include "installer_test_support.h"
#include "installers/claude_desktop_client_installer.h"
#include "installers/installer_engine.h"
#include "test_environment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace installed_entries_test {

using namespace InstallerTests;

namespace {

// Both the broker that stores the credentials and the installers' setup are given this group. They
// must agree, or the helper started from a written entry would look in the wrong place for its
// key.
const QString group = QStringLiteral("TEAM.com.tallowin.shared");

// One command as a tool would start it.
struct Launch
{
    QString program;
    QStringList arguments;
    QMap<QString, QString> environment;
};

class InstalledEntriesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A new id for each run keeps these accounts apart from others in the Secret Service,
        // which is shared with the rest of the session. The Id128 form is 32 hex digits without
        // braces or hyphens.
        workspace = QStringLiteral("ws_") + QUuid::createUuid().toString(QUuid::Id128);
        // The space in the folder name is deliberate: a hook line that doesn't quote the helper's
        // path would be split there by the shell.
        helper = placeHelperWithRuntime(home + QStringLiteral("/Tallowin Helper"));
        const CredentialBroker broker(KeychainStore::forAccessGroup(group));
        for (const QString &client :
             {QStringLiteral("claude"), QStringLiteral("cursor"), QStringLiteral("codex")}) {
            WorkspaceCredential credential;
            // Each client's key differs, so the runtime's record shows whose credential the helper
            // fetched and not just that it found one.
            credential.apiKey = QStringLiteral("key-for-") + client;
            credential.apiUrl = QStringLiteral("https://api.example/v1");
            credential.workspaceId = workspace;
            credential.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
            ASSERT_FALSE(broker.store(credential, CredentialBroker::account(workspace, client)));
            // Noted after the store has succeeded. GoogleTest runs TearDown() even when SetUp()
            // stops at a failed assertion, so the accounts stored up to then are still removed.
            accounts.append(CredentialBroker::account(workspace, client));
        }
    }

    // The credentials are in the real Secret Service and would otherwise outlast the test.
    void TearDown() override
    {
        for (const QString &account : std::as_const(accounts))
            Keyring().remove(KeychainStore::sharedService, account);
    }

    // Plans and applies one client after the other, so each plan is made with the earlier clients'
    // files already in place. A failed assertion leaves this function but not the test that called
    // it.
    void installAll()
    {
        InstallerSetup setup;
        setup.keychainGroup = group;
        setup.workspacesFolder = workspacesFolderPath();
        // The same project, workspace and helper serve all clients; the lambda below holds its own
        // copy and ignores which client asks.
        const InstallPlanContext context {QUrl::fromLocalFile(project),
                                          workspace,
                                          helper,
                                          std::nullopt,
                                          std::nullopt,
                                          std::nullopt};
        const OnboardingLiveInstallerEngine engine {
            ClientDiscovery(),
            TransactionalFileStore(std::make_shared<PosixFileSystem>(),
                                   [] { return QDateTime::currentDateTimeUtc(); }),
            clientInstallers(setup),
            [context](ClientID) { return context; },
            home,
            {}};
        for (const ClientID client : allClientIDs) {
            const auto plan = engine.plan(client);
            ASSERT_TRUE(plan);
            // An apply without failure is described by an empty string, so a failing one shows its
            // reason in the test's output.
            ASSERT_EQ(describe(engine.applyFileChanges(plan->changes)), QString());
        }
    }

    // Runs it with a clean TALLOWIN_* environment; the runtime's record ("arg=", "env=").
    QStringList run(const Launch &launch) const
    {
        // Without this, a launch that never reached the runtime could be judged by the record of
        // the one before it.
        QFile::remove(record());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Settings inherited from the developer's own session could hide one that is missing from
        // the written entry. keys() returns a list of its own, so removing names during the loop
        // doesn't disturb it.
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QLatin1String("TALLOWIN_")))
                environment.remove(name);
        }
        environment.insert(QStringLiteral("STAND_IN_RECORD"), record());
        // Put in last, so the entry's own settings win over inherited ones of the same name.
        for (auto it = launch.environment.cbegin(); it != launch.environment.cend(); ++it)
            environment.insert(it.key(), it.value());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(launch.program, launch.arguments);
        EXPECT_TRUE(process.waitForStarted());
        // Ends the standard input, so a program that reads it to the end isn't left waiting until
        // the time limit.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        // Empty lines are dropped, among them the one that a final line break would leave.
        return QString::fromUtf8(readBytes(record())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Reads the tallowin member of mcpServers. The command and the arguments must be there, while
    // the environment may be missing and then stays empty.
    Launch jsonEntry(const QString &file) const
    {
        const ConfigJSON::Object entry = objectAt(file)
                                             .at(QStringLiteral("mcpServers"))
                                             .object()
                                             .at(QStringLiteral("tallowin"))
                                             .object();
        Launch launch {entry.at(QStringLiteral("command")).text(), {}, {}};
        for (const ConfigJSON::Value &arg : entry.at(QStringLiteral("args")).array())
            launch.arguments << arg.text();
        if (const ConfigJSON::Value *env = ConfigJSON::member(entry, QStringLiteral("env"))) {
            for (const auto &[name, value] : env->object())
                launch.environment.insert(name, value.text());
        }
        return launch;
    }

    // The server table as Codex reads it: basic strings only, as the installer writes them.
    Launch tomlEntry(const QString &file) const
    {
        const QString text = QString::fromUtf8(readBytes(file));
        // Matches one quoted string and captures what is between the quotes. A backslash takes the
        // next character along, so an escaped quote doesn't end the match.
        static const QRegularExpression string(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        const auto unquote = [](QString quoted) {
            // Undoes the two escapes for quotes and backslashes; other TOML escapes would be left
            // as they stand.
            return quoted.replace(QStringLiteral("\\\""), QStringLiteral("\""))
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        };
        Launch launch;
        const qsizetype table = text.indexOf(QStringLiteral("[mcp_servers.tallowin]"));
        // Reads from the table's header to the end of the file and doesn't stop at the next
        // header, so TALLOWIN_ settings that stand under a later header are picked up too.
        for (const QString &line : text.mid(table).split(QLatin1Char('\n'))) {
            QStringList strings;
            for (const auto &match : string.globalMatch(line))
                strings << unquote(match.captured(1));
            // value(0) gives an empty string when the line holds no quoted text, so a malformed
            // line makes the launch fail instead of crashing the test.
            if (line.startsWith(QLatin1String("command = ")))
                launch.program = strings.value(0);
            else if (line.startsWith(QLatin1String("args = ")))
                launch.arguments = strings;
            else if (line.startsWith(QLatin1String("TALLOWIN_")))
                launch.environment.insert(line.section(QLatin1Char(' '), 0, 0), strings.value(0));
        }
        return launch;
    }

    // The command line of the hook the tool runs for `event`, through /bin/sh.
    Launch hook(const QString &file, const QString &event, bool grouped) const
    {
        const ConfigJSON::Object root = objectAt(file);
        const ConfigJSON::Value &list = root.at(QStringLiteral("hooks")).object().at(event);
        // In the grouped form an event lists groups, each with its own list of hooks; in the flat
        // form it lists the commands directly. The last entry is taken at either level.
        const ConfigJSON::Object &command = grouped
            ? list.array().back().object().at(QStringLiteral("hooks")).array().back().object()
            : list.array().back().object();
        // The whole line goes to the shell as one argument, so the quoting written by the
        // installer is put to the test along with the command.
        return {QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), command.at(QStringLiteral("command")).text()},
                {}};
    }

    void expectRuntimeStarted(const QStringList &lines, const QString &client,
                              const QStringList &arguments) const
    {
        QStringList args;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("arg=")))
                args << line.mid(4);
        }
        EXPECT_EQ(args, arguments);
        // The key names the client it was stored for, so an entry that asks for another client's
        // credential fails here.
        EXPECT_TRUE(lines.contains(QStringLiteral("env=TALLOWIN_API_KEY=key-for-") + client));
        EXPECT_TRUE(lines.contains(QStringLiteral("env=TALLOWIN_WORKSPACE_ID=") + workspace));
        // The keychain group must not be passed on to the runtime.
        EXPECT_FALSE(lines.contains(QStringLiteral("env=TALLOWIN_KEYCHAIN_GROUP=") + group));
    }

    QString record() const { return home + QStringLiteral("/runtime-record.txt"); }

    QString home = TestSupport::testHome();
    // The project lies inside the workspaces folder. Its ws_1 is just a folder name; the
    // credentials go by the random workspace id.
    QString project = workspacesFolderPath() + QStringLiteral("/ws_1/room");
    QString workspace;
    QString helper;
    QStringList accounts;
};

} // namespace

// The MCP entries must start the runtime without arguments, while each hook passes the name of the
// one it stands for.
TEST_F(InstalledEntriesTest, EveryWrittenEntryAndHookStartsTheRuntimeWithTheKey)
{
    installAll();

    expectRuntimeStarted(run(jsonEntry(project + QStringLiteral("/.mcp.json"))),
                         QStringLiteral("claude"), {});
    expectRuntimeStarted(run(jsonEntry(project + QStringLiteral("/.cursor/mcp.json"))),
                         QStringLiteral("cursor"), {});
    // Claude Desktop has no credential of its own in this test and is expected to use the one
    // stored for claude.
    expectRuntimeStarted(run(jsonEntry(ClaudeDesktopClientInstaller::configPath())),
                         QStringLiteral("claude"), {});
    // The record is kept in a variable because the Codex entry has one more setting to check, its
    // access level.
    const QStringList codex = run(tomlEntry(project + QStringLiteral("/.codex/config.toml")));
    expectRuntimeStarted(codex, QStringLiteral("codex"), {});
    EXPECT_TRUE(codex.contains(QStringLiteral("env=TALLOWIN_ACCESS=full")));

    const QString settings = project + QStringLiteral("/.claude/settings.local.json");
    expectRuntimeStarted(run(hook(settings, QStringLiteral("UserPromptSubmit"), true)),
                         QStringLiteral("claude"), {QStringLiteral("recall-hook")});
    expectRuntimeStarted(run(hook(settings, QStringLiteral("PreToolUse"), true)),
                         QStringLiteral("claude"), {QStringLiteral("permission-hook")});
    expectRuntimeStarted(run(hook(project + QStringLiteral("/.codex/hooks.json"),
                                  QStringLiteral("SessionStart"), true)),
                         QStringLiteral("codex"), {QStringLiteral("context-hook")});
    // Cursor's hooks file has the flat form, hence false here; the Claude and Codex files above
    // are read as grouped.
    expectRuntimeStarted(run(hook(project + QStringLiteral("/.cursor/hooks.json"),
                                  QStringLiteral("beforeShellExecution"), false)),
                         QStringLiteral("cursor"), {QStringLiteral("permission-hook")});
}

} // namespace installed_entries_test
