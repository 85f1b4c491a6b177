// Runs the built helper as a child process, with a stand-in runtime placed beside a copy of it
// and credentials in the real Secret Service.
#include "api/credentials/credential_broker.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

// The file's own namespace: test programs compile several files as one unit.
namespace helper_program_test {

namespace {

using Kind = BrokerError::Kind;

const QString groupValue = QStringLiteral("TEAM.com.tallowin.shared");

// What a run left behind, filled in by run() after the process ended, so the outputs are complete.
struct HelperResult
{
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

struct RuntimeRecord
{
    QStringList arguments;
    QMap<QString, QString> environment;
};

enum class Runtime { Beside, Absent, NotAProgram, Folder };

class HelperProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A random id keeps the accounts apart from real ones and from other runs in the same
        // Secret Service. Id128 gives 32 hex digits without braces or hyphens.
        workspace = QStringLiteral("ws_") + QUuid::createUuid().toString(QUuid::Id128);
        helper = placeHelper(QStringLiteral("app"), Runtime::Beside);
    }

    void TearDown() override
    {
        // Goes through all that storeRaw noted, including an item whose add failed; the result of
        // remove is ignored.
        for (const auto &[service, account] : stored)
            keyring.remove(service, account);
    }

    // A copy of the helper in dir/<folder>, with the runtime as asked in dir/<folder>/runtime.
    // The helper finds its folder through /proc/self/exe, which names the real file, so it is
    // copied rather than linked.
    QString placeHelper(const QString &folder, Runtime runtime)
    {
        const QString folderPath = dir.filePath(folder);
        // Makes the folder and its runtime folder in one call, before the copy, since QFile::copy
        // creates no folders. With Runtime::Absent the runtime folder stays empty.
        QDir().mkpath(folderPath + QStringLiteral("/runtime"));
        const QString helperPath = folderPath + QStringLiteral("/tallowin-mcp-helper");
        // QFile::copy doesn't overwrite, so each folder name can be used once in a test; SetUp has
        // already taken "app".
        EXPECT_TRUE(QFile::copy(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_HELPER_PROGRAM)),
                                helperPath));
        placeRuntime(folderPath + QStringLiteral("/runtime/tallowin-mcp"), runtime);
        return helperPath;
    }

    static void placeRuntime(const QString &path, Runtime runtime)
    {
        switch (runtime) {
        case Runtime::Beside:
            // Needed when a test calls this directly for a folder that doesn't exist yet, as with
            // prefix/lib/tallowin/runtime.
            QDir().mkpath(QFileInfo(path).absolutePath());
            EXPECT_TRUE(QFile::copy(
                TestSupport::buildTreePath(QStringLiteral(STAND_IN_RUNTIME_PROGRAM)), path));
            break;
        case Runtime::Absent:
            break;
        case Runtime::NotAProgram: {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // These bytes are neither an ELF header nor a #! line, so the kernel refuses to run
            // the file, although the permissions added below make it look like a program. That
            // reaches the failure at the start itself, past a check for an executable file.
            file.write("\x01\x02 not a program\n");
            file.close();
            file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
            break;
        }
        case Runtime::Folder:
            // A folder usually has its execute bit set, so looking at permissions alone would take
            // it for a program.
            QDir().mkpath(path);
            break;
        }
    }

    void storeRaw(const QString &service, const QString &account, const QByteArray &data)
    {
        // Noted before the add, so that TearDown also tries to remove an item whose add reported a
        // failure.
        stored.append({service, account});
        ASSERT_EQ(keyring.add(service, account, QStringLiteral("Tallowin test"), data),
                  KeyringStatus::success);
    }

    // workspaceId changes only what the credential says inside, not the account it lies under.
    // That is how a test puts another workspace's credential where the helper looks for this
    // one's.
    void storeCredential(const QString &service, const QString &account, const QString &apiKey,
                         const std::optional<QString> &workspaceId = std::nullopt)
    {
        WorkspaceCredential credential;
        credential.apiKey = apiKey;
        credential.apiUrl = QStringLiteral("https://api.example/v1");
        credential.workspaceId = workspaceId.value_or(workspace);
        credential.createdAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
        storeRaw(service, account, credential.toJson());
    }

    // Runs the program to its end. The environment is the session's without TALLOWIN_ names, then
    // the record's path, then the caller's entries, which win over both.
    HelperResult run(const QString &program, const QStringList &arguments,
                     const QMap<QString, QString> &environment = {}, const QByteArray &input = {})
    {
        QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : childEnvironment.keys()) {
            if (name.startsWith(QLatin1String("TALLOWIN_")))
                childEnvironment.remove(name);
        }
        childEnvironment.insert(QStringLiteral("STAND_IN_RECORD"), recordPath());
        for (auto it = environment.begin(); it != environment.end(); ++it)
            childEnvironment.insert(it.key(), it.value());

        QProcess process;
        process.setProcessEnvironment(childEnvironment);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        // write only queues the bytes. They are sent while waitForFinished runs, which also
        // collects the output, so input and output larger than a pipe's buffer don't block each
        // other.
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(20000));
        // After a crash the exit code has no meaning, so a normal end is checked before anyone
        // relies on it.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QString recordPath() const { return dir.filePath(QStringLiteral("runtime-record.txt")); }

    std::optional<RuntimeRecord> runtimeRecord() const
    {
        QFile file(recordPath());
        // No file means that the runtime was not run. The failure tests rely on this to show that
        // the helper stopped before starting it.
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        RuntimeRecord record;
        // The empty piece after the last newline matches neither prefix and is skipped.
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(QLatin1String("arg=")))
                record.arguments.append(text.mid(4));
            else if (text.startsWith(QLatin1String("env=")))
                record.environment.insert(text.mid(4).section(QLatin1Char('='), 0, 0),
                                          text.mid(4).section(QLatin1Char('='), 1));
        }
        return record;
    }

    QTemporaryDir dir;
    Keyring keyring;
    QString workspace;
    QString helper;
    QList<std::pair<QString, QString>> stored;
};

TEST_F(HelperProgramTest, TheRuntimeGetsTheEnvironmentOfTheTablesAndTheHookWordOnly)
{
    // The account has the client in lower case although the argument is "Cursor". The inherited
    // agent id " cursor " is the client's own name once trimmed, and the key without an agent part
    // is the one expected.
    storeCredential(KeychainStore::sharedService, workspace + QStringLiteral(":cursor"),
                    QStringLiteral("key-123"));

    const QByteArray input("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\"}\n");
    // Both scope values carry white space that must be gone in the runtime's environment. Two
    // pairs compete here: "--full-access" holds against "--recall-only", and "recall-hook" comes
    // before "context-hook" and wins.
    const HelperResult result = run(
        helper,
        {"--workspace", workspace, "--client", "Cursor", "--scope", " room_1 \n", "--scope-file",
         " /tmp/scope.json\t", "--full-access", "--recall-only", "recall-hook", "context-hook"},
        {{"TALLOWIN_KEYCHAIN_GROUP", groupValue},
         {"TALLOWIN_AGENT_ID", " cursor "},
         {"TALLOWIN_UNRELATED", "kept"}},
        input);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, input);
    const auto record = runtimeRecord();
    ASSERT_TRUE(record);
    // The options reach the runtime as environment variables, and the hook word is the only
    // argument left.
    EXPECT_EQ(record->arguments, QStringList {"recall-hook"});
    // TALLOWIN_KEYCHAIN_GROUP was given but is not here: it is meant for the helper and is not
    // passed on. The inherited agent id keeps its spaces, as trimming serves only the search for
    // the key.
    const QMap<QString, QString> expected {
        {"TALLOWIN_API_KEY", "key-123"},
        {"TALLOWIN_API_URL", "https://api.example/v1"},
        {"TALLOWIN_WORKSPACE_ID", workspace},
        {"TALLOWIN_CLIENT", "Cursor"},
        {"TALLOWIN_SOURCE_PROVIDER", "cursor-mcp"},
        {"TALLOWIN_SCOPE_ID", "room_1"},
        {"TALLOWIN_SCOPE_FILE", "/tmp/scope.json"},
        {"TALLOWIN_ACCESS", "full"},
        {"TALLOWIN_AGENT_ID", " cursor "},
        {"TALLOWIN_UNRELATED", "kept"},
    };
    // The whole map is compared, so a variable too many fails as well.
    EXPECT_EQ(record->environment, expected);
}

TEST_F(HelperProgramTest,
       AgentKeyFromTheFallbackScopeBytesPassThroughAndTheRuntimesStatusIsReturned)
{
    // Only the development scope holds the agent's key; the shared scope is searched first.
    storeCredential(KeychainStore::developmentService,
                    workspace + QStringLiteral(":codex:agent:agent_7"),
                    QStringLiteral("agent-key"));
    // The workspace's key for the tool lies in the scope searched first. Taking the first key
    // found there, instead of looking for the agent's in both scopes, would give "tool-key".
    storeCredential(KeychainStore::sharedService, workspace + QStringLiteral(":codex"),
                    QStringLiteral("tool-key"));

    // Each round adds a line followed by a zero byte and 0xff, which is not valid UTF-8, so
    // handling the stream as text or as a C string would damage it. The explicit length 4 keeps
    // the zero byte. The rounds add up to 26890 bytes: 20000 fixed ones and 6890 digits.
    QByteArray input;
    for (int i = 0; i < 2000; ++i)
        input += QByteArray("{\"id\":") + QByteArray::number(i) + QByteArray("}\n\0\xff", 4);
    // "Agent_7" must find the account ending in "agent_7", so the name is lowered for the search.
    // The scope is blank after trimming and must count as not given.
    const HelperResult result
        = run(helper, {"--workspace", workspace, "--client", "Codex", "--scope", " \n "},
              {{"TALLOWIN_KEYCHAIN_GROUP", ""},
               {"TALLOWIN_AGENT_ID", "Agent_7"},
               {"TALLOWIN_SCOPE_ID", "inherited"},
               {"STAND_IN_EXIT_STATUS", "3"}},
              input);

    // The number asked for through STAND_IN_EXIT_STATUS, so the helper hands on the runtime's
    // status instead of its own.
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.standardOutput, input);
    const auto record = runtimeRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, QStringList {});
    EXPECT_EQ(record->environment.value("TALLOWIN_API_KEY"), "agent-key");
    // Without "--full-access" the runtime is told "recall".
    EXPECT_EQ(record->environment.value("TALLOWIN_ACCESS"), "recall");
    // The blank option did not replace the inherited scope.
    EXPECT_EQ(record->environment.value("TALLOWIN_SCOPE_ID"), "inherited");
    EXPECT_EQ(record->environment.value("TALLOWIN_SOURCE_PROVIDER"), "codex-mcp");
    EXPECT_FALSE(record->environment.contains("TALLOWIN_KEYCHAIN_GROUP"));
    // An option that wasn't given leaves no variable at all, not even an empty one.
    EXPECT_FALSE(record->environment.contains("TALLOWIN_SCOPE_FILE"));
}

// A tool ends its MCP server with SIGTERM to the process it started: the runtime holding the
// key must end with it, not live on adopted by init.
TEST_F(HelperProgramTest, ATerminateSentToTheHelperEndsTheRuntime)
{
    storeCredential(KeychainStore::developmentService, workspace + QStringLiteral(":claude"),
                    QStringLiteral("key"));
    const QString pidFile = dir.filePath(QStringLiteral("runtime.pid"));
    // run() can't be used here, because it waits for the end, and this test needs the helper and
    // the runtime alive to send the signal.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STAND_IN_HANG"), QStringLiteral("1"));
    environment.insert(QStringLiteral("STAND_IN_PID_FILE"), pidFile);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(helper, {"--workspace", workspace, "--client", "claude"});
    ASSERT_TRUE(process.waitForStarted(10000));
    // The file can exist before its content is complete. The newline at the end shows that the
    // whole number has been written; without that check a part of it could be taken for the pid.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        QFile file(pidFile);
        return file.open(QIODevice::ReadOnly) && file.readAll().endsWith('\n');
    }));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t runtime = file.readAll().trimmed().toInt();
    // toInt gives 0 for text that isn't a number, and kill with pid 0 addresses the test's own
    // process group, so the check below would say nothing about the runtime.
    ASSERT_GT(runtime, 0);
    // terminate sends SIGTERM to the started process alone, so the runtime's end must come about
    // through the helper.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    // Signal 0 is not delivered; it only tells whether the pid exists. It is polled because the
    // runtime may take a moment longer to disappear than the helper.
    EXPECT_TRUE(TestSupport::waitUntil([runtime] { return ::kill(runtime, 0) != 0; }));
}

TEST_F(HelperProgramTest, ABlankAgentOptionMeansTheWorkspaceKeyAndTheEnvironmentIsNotConsulted)
{
    // The last word "--client" has no value, so the client is "unknown", and that name is used in
    // the account as well.
    storeCredential(KeychainStore::developmentService, workspace + QStringLiteral(":unknown"),
                    QStringLiteral("tool-key"));

    // An "--agent" that is given but blank still keeps TALLOWIN_AGENT_ID from being read. If it
    // were read, the helper would look for a key for "reviewer", find none and fail.
    const HelperResult result = run(helper, {"--workspace", workspace, "--agent", "  ", "--client"},
                                    {{"TALLOWIN_AGENT_ID", "reviewer"}});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    ASSERT_TRUE(runtimeRecord());
    EXPECT_EQ(runtimeRecord()->environment.value("TALLOWIN_API_KEY"), "tool-key");
    EXPECT_EQ(runtimeRecord()->environment.value("TALLOWIN_CLIENT"), "unknown");
    EXPECT_EQ(runtimeRecord()->environment.value("TALLOWIN_SOURCE_PROVIDER"), "claude-mcp");
}

TEST_F(HelperProgramTest, TheInstalledDataFolderIsTheSecondPlaceForTheRuntime)
{
    storeCredential(KeychainStore::developmentService, workspace + QStringLiteral(":claude"),
                    QStringLiteral("key"));
    // The first place, prefix/bin/runtime, exists but is empty, so the search has to go on to the
    // second.
    const QString installed = placeHelper(QStringLiteral("prefix/bin"), Runtime::Absent);
    placeRuntime(dir.filePath(QStringLiteral("prefix/lib/tallowin/runtime/tallowin-mcp")),
                 Runtime::Beside);

    const HelperResult result = run(installed, {"--workspace", workspace, "--client", "claude"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(runtimeRecord());
}

TEST_F(HelperProgramTest, TheRuntimeIsLookedForBesideTheRealExecutableNotBesideArgvZero)
{
    storeCredential(KeychainStore::developmentService, workspace + QStringLiteral(":claude"),
                    QStringLiteral("key"));
    const QString bare = placeHelper(QStringLiteral("bare"), Runtime::Absent);
    // A folder of the caller's choosing with a program named like the runtime, and a link there
    // to the helper: argv[0] names this folder, the kernel names the real one.
    const QString decoyFolder = dir.filePath(QStringLiteral("decoy"));
    placeRuntime(decoyFolder + QStringLiteral("/runtime/tallowin-mcp"), Runtime::Beside);
    const QString link = decoyFolder + QStringLiteral("/tallowin-mcp-helper");
    // The link points at the copy in "bare", which has no runtime beside it, so looking beside the
    // real file must fail.
    ASSERT_TRUE(QFile::link(bare, link));

    const HelperResult result = run(link, {"--workspace", workspace, "--client", "claude"});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(QJsonDocument::fromJson(result.standardError).object().value("code").toString(),
              "helper_missing_runtime");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_FALSE(runtimeRecord());
}

// --- failures ---

enum class Stored { Nothing, WorkspaceKey, UndecodableWorkspaceKey, OtherWorkspacesKey, EmptyKey };

// One way for the helper to stop before the runtime starts: its words and environment, what the
// Secret Service holds and what lies at the runtime's path.
struct FailureCase
{
    const char *name;
    QStringList arguments; // "@ws" stands for the test's workspace
    // "@dir" in a value stands for the test's temporary folder.
    QMap<QString, QString> environment;
    // What is put under the account for the client claude in the development service before the
    // run.
    Stored stored;
    Runtime runtime;
    std::optional<BrokerError> error; // none: exit 0 in silence
};

class HelperFailureTest
    : public HelperProgramTest
    , public testing::WithParamInterface<FailureCase>
{
};

// Sets up the case, runs the helper once, and checks first what holds for each case, then either
// the silent end or the error line.
TEST_P(HelperFailureTest, ReportsOneJsonLineAndNeverWritesToStandardOutput)
{
    const FailureCase &c = GetParam();
    const QString account = workspace + QStringLiteral(":claude");
    switch (c.stored) {
    case Stored::Nothing:
        break;
    case Stored::WorkspaceKey:
        storeCredential(KeychainStore::developmentService, account, QStringLiteral("key"));
        break;
    case Stored::UndecodableWorkspaceKey:
        // The JSON is well formed and has a key, but "yesterday" is no date, so decoding must fail
        // as a whole instead of using the key.
        storeRaw(KeychainStore::developmentService, account,
                 "{\"apiKey\":\"key\",\"createdAt\":\"yesterday\"}");
        break;
    case Stored::EmptyKey:
        // The item is there but its key is empty, which must be reported like a missing item.
        storeCredential(KeychainStore::developmentService, account, QString());
        break;
    case Stored::OtherWorkspacesKey:
        // Stored under this workspace's account but naming another workspace inside, so only
        // comparing the content can reveal it.
        storeCredential(KeychainStore::developmentService, account, QStringLiteral("key"),
                        workspace + QStringLiteral("_other"));
        break;
    }
    // A second copy beside the one from SetUp, which always has a working runtime; here the case
    // decides.
    const QString program = placeHelper(QStringLiteral("case"), c.runtime);
    QStringList arguments = c.arguments;
    // The table is built before SetUp makes the random id, so the real workspace can only be put
    // in now, in a copy of the constant parameter.
    arguments.replaceInStrings(QStringLiteral("@ws"), workspace);
    QMap<QString, QString> environment = c.environment;
    for (QString &value : environment)
        value.replace(QStringLiteral("@dir"), dir.path());

    const HelperResult result = run(program, arguments, environment, "{\"jsonrpc\":\"2.0\"}\n");

    // Standard output belongs to the tool's protocol, so an error may appear only on standard
    // error.
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_FALSE(runtimeRecord());
    // The silent end: the tool sees a hook that succeeded and had nothing to say.
    if (!c.error) {
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError, "");
        return;
    }
    EXPECT_EQ(result.exitCode, 1);
    // One newline, and at the end, means exactly one complete line.
    EXPECT_EQ(result.standardError.count('\n'), 1);
    EXPECT_TRUE(result.standardError.endsWith('\n'));
    // code and recovery come from the BrokerError, so this checks that the helper picked the right
    // error and printed its own texts. The message is the same for each failure.
    const QJsonObject expected {{"status", "error"},
                                {"code", c.error->code()},
                                {"message", "Tallowin MCP helper could not start."},
                                {"recovery", c.error->recoveryText()}};
    EXPECT_EQ(QJsonDocument::fromJson(result.standardError).object(), expected)
        << result.standardError.constData();
}

const QStringList claudeArguments {"--workspace", "@ws", "--client", "claude"};

// words is a copy, so claudeArguments stays as it is for the other cases.
QStringList plus(QStringList words, const QStringList &more)
{
    return words << more;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelperFailureTest,
    testing::Values(FailureCase {"NoArguments",
                                 {},
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 BrokerError(Kind::InvalidConfiguration)},
                    FailureCase {"WorkspaceWithoutValue",
                                 {"--client", "claude", "--workspace"},
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 BrokerError(Kind::InvalidConfiguration)},
                    FailureCase {"EmptyWorkspace",
                                 {"--workspace", ""},
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 BrokerError(Kind::InvalidConfiguration)},
                    FailureCase {"EmptyKey",
                                 claudeArguments,
                                 {},
                                 Stored::EmptyKey,
                                 Runtime::Beside,
                                 BrokerError(Kind::CredentialMissing)},
                    FailureCase {"NoCredential",
                                 claudeArguments,
                                 {},
                                 Stored::Nothing,
                                 Runtime::Beside,
                                 BrokerError(Kind::CredentialMissing)},
                    FailureCase {"NoWorkspaceKeyWithAFailOpenHook",
                                 plus(claudeArguments, {"capture-hook"}),
                                 {},
                                 Stored::Nothing,
                                 Runtime::Beside,
                                 BrokerError(Kind::CredentialMissing)},
                    FailureCase {"NoSharedOrDevelopmentKey",
                                 claudeArguments,
                                 {{"TALLOWIN_KEYCHAIN_GROUP", "TEAM.com.tallowin.shared"}},
                                 Stored::Nothing,
                                 Runtime::Beside,
                                 BrokerError(Kind::CredentialMissing)},
                    FailureCase {"AgentKeyMissing",
                                 plus(claudeArguments, {"--agent", "Reviewer"}),
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 BrokerError(Kind::AgentCredentialMissing)},
                    FailureCase {"AgentFromEnvironmentKeyMissing",
                                 claudeArguments,
                                 {{"TALLOWIN_AGENT_ID", "Reviewer"}},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 BrokerError(Kind::AgentCredentialMissing)},
                    FailureCase {"AgentKeyMissingPermissionHook",
                                 plus(claudeArguments, {"--agent", "Reviewer", "permission-hook"}),
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 BrokerError(Kind::AgentCredentialMissing)},
                    FailureCase {"AgentKeyMissingContextHook",
                                 plus(claudeArguments, {"--agent", "Reviewer", "context-hook"}),
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 std::nullopt},
                    FailureCase {"AgentKeyMissingRecallHook",
                                 plus(claudeArguments, {"recall-hook", "--agent", "Reviewer"}),
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 std::nullopt},
                    FailureCase {"AgentKeyMissingCaptureHook",
                                 plus(claudeArguments, {"capture-hook"}),
                                 {{"TALLOWIN_AGENT_ID", "Reviewer"}},
                                 Stored::Nothing,
                                 Runtime::Beside,
                                 std::nullopt},
                    FailureCase {"AgentKeyMissingReplyGuardHook",
                                 plus(claudeArguments, {"--agent", "Reviewer", "reply-guard-hook"}),
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 std::nullopt},
                    FailureCase {"UndecodableItem",
                                 claudeArguments,
                                 {},
                                 Stored::UndecodableWorkspaceKey,
                                 Runtime::Beside,
                                 BrokerError::keychainUnavailable(-67671)},
                    FailureCase {"AnotherWorkspacesCredential",
                                 claudeArguments,
                                 {},
                                 Stored::OtherWorkspacesKey,
                                 Runtime::Beside,
                                 BrokerError(Kind::WorkspaceMismatch)},
                    FailureCase {"NoRuntime",
                                 claudeArguments,
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Absent,
                                 BrokerError(Kind::HelperMissingRuntime)},
                    FailureCase {"RuntimeIsAFolder",
                                 claudeArguments,
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::Folder,
                                 BrokerError(Kind::HelperMissingRuntime)},
                    FailureCase {"RuntimeFailsToStart",
                                 claudeArguments,
                                 {},
                                 Stored::WorkspaceKey,
                                 Runtime::NotAProgram,
                                 BrokerError(Kind::HelperMissingRuntime)},
                    FailureCase {"NoSecretService",
                                 claudeArguments,
                                 {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=@dir/no-bus"}},
                                 Stored::WorkspaceKey,
                                 Runtime::Beside,
                                 BrokerError::keychainUnavailable(KeyringStatus::notAvailable)}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace helper_program_test
