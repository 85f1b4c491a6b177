// The built helper run as Claude Code and Codex run their hooks (the installed command line's
// arguments, the hook's JSON on standard input), with the runtime beside it and the workspace
// credential in the real Secret Service, against the stand-in on 127.0.0.1. Each hook answers one
// JSON object in the shape its tool reads; a permission hook waits for the workspace's decision.
#include "api/credentials/credential_broker.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "permission_requests.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <gtest/gtest.h>

namespace helper_hooks_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;

namespace {

// The one agent for the key minted in SetUp, the account it is stored under, the --agent argument
// and the agent_id the posted request must carry. If one of them differed, the helper would look
// for another account.
const QString agent = QStringLiteral("coder");

// What the tools send their hooks, as their documentation and their runs show it.
QByteArray hookInput(const QString &event, QJsonObject extra = {})
{
    // insert replaces a value already there, so these four fields win over fields of the same name
    // in extra.
    extra.insert(QStringLiteral("session_id"), QStringLiteral("9d3c2f7e-1b6a-4c1e-9a51-0f2d"));
    extra.insert(QStringLiteral("transcript_path"), QStringLiteral("/tmp/session.jsonl"));
    extra.insert(QStringLiteral("cwd"), TestSupport::testHome());
    extra.insert(QStringLiteral("hook_event_name"), event);
    // Compact JSON holds no raw line break, so the hook gets exactly one line, ended by this
    // newline.
    return QJsonDocument(extra).toJson(QJsonDocument::Compact) + '\n';
}

// Fixture for a hook's whole run. SetUp starts the server and stores one agent key per client,
// startHook launches the helper without waiting for its end, and answerOf waits and reads the
// answer. Between the last two a test can look at requests() and call decide(), which a blocking
// run would not allow.
class HelperHooks : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        LocalCloud::CloudState &state = cloud->state();
        workspace
            = state.createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id).id;
        // One credential serves both clients, with only apiKey changing in the loop. Its apiUrl is
        // how the helper learns the server's address, since startHook passes none and removes
        // inherited TALLOWIN_ variables.
        WorkspaceCredential credential;
        credential.workspaceId = workspace;
        credential.apiUrl = cloud->baseUrl().toString();
        credential.createdAt = QDateTime::currentDateTimeUtc();
        for (const QString &client : {QStringLiteral("claude"), QStringLiteral("codex")}) {
            credential.apiKey
                = state.mintKey(workspace, LocalCloudServer::developmentUser.id, client, agent, {})
                      .secret;
            // The account is built from the same workspace, client and agent that startHook passes
            // as arguments, so that the helper finds this key.
            const QString account = CredentialBroker::account(workspace, client, agent);
            // store gives back an error, so a false result means success. A failure ends SetUp
            // here, and the account is listed for removal only after it was stored.
            ASSERT_FALSE(broker.store(credential, account));
            accounts << account;
        }
    }

    void TearDown() override
    {
        // The Secret Service outlives the test process, so the items must be taken out by hand.
        // TearDown also runs when SetUp stopped early, and then removes just what accounts lists.
        for (const QString &account : std::as_const(accounts))
            Keyring().remove(KeychainStore::developmentService, account);
    }

    // The helper as the tool starts it for `hookWord`; its answer once it ended.
    QProcess *startHook(const QString &client, const QString &hookWord, const QByteArray &input,
                        const QMap<QString, QString> &environment = {})
    {
        // The child inherits the session, including the bus address of the Secret Service, but
        // none of the TALLOWIN_ variables, so a developer's own settings can't change the result.
        // The test's variables go in after that loop, as it would drop them too.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : env.keys()) {
            if (name.startsWith(QLatin1String("TALLOWIN_")))
                env.remove(name);
        }
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        // The server is the parent, so the process object goes when the fixture's server does.
        // QProcess kills a child still running as it is destroyed, so a test that leaves early at
        // an ASSERT leaves no waiting hook behind.
        auto *process = new QProcess(cloud.get());
        process->setProcessEnvironment(env);
        process->start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_HELPER_PROGRAM)),
                       {"--workspace", workspace, "--client", client, "--agent", agent, hookWord});
        // EXPECT rather than ASSERT, because googletest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(process->waitForStarted(10000));
        process->write(input);
        // Closing the channel sends end of file once the input is written; a hook that reads to
        // the end would otherwise wait on.
        process->closeWriteChannel();
        return process;
    }

    // The one JSON object the hook printed.
    static std::optional<QJsonObject> answerOf(QProcess *process)
    {
        // Polls instead of calling waitForFinished, which would hold up this thread's event loop,
        // and the server object was created on this thread.
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return process->state() == QProcess::NotRunning; }, 30s));
        // The status is 0 for a denial too: the decision is in the JSON, not in the exit code.
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        const QByteArray output = process->readAllStandardOutput();
        // One newline in all, so a stray log line on standard output fails the test even if the
        // JSON is right.
        EXPECT_EQ(output.count('\n'), 1) << output.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(output, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << output.toStdString();
        // Text that doesn't parse gives a null document, so it ends here too, as does an array.
        // The callers assert on the optional before they read it.
        if (!document.isObject())
            return std::nullopt;
        return document.object();
    }

    // Read straight from the server's state. A workspace without an entry gives an empty list, so
    // isEmpty() means that nothing was posted.
    QList<QJsonObject> requests() const
    {
        return cloud->state().area<LocalCloud::PermissionRequests>().requests.value(workspace);
    }

    // The person's decision, through the call the approvals make.
    void decide(const QString &id, const QString &decision)
    {
        // The path starts with a slash, so resolved() keeps only the scheme, host and port of the
        // base URL.
        QNetworkRequest request(cloud->baseUrl().resolved(
            QUrl("/api/workspaces/" + workspace + "/permission-requests/" + id + "/decide")));
        // The user's token, not the agent's key: the decision is the person's, while the request
        // came from the agent.
        request.setRawHeader("Authorization",
                             "Bearer " + LocalCloudServer::developmentToken.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply
            = network.post(request, QJsonDocument(QJsonObject {{"decision", decision}}).toJson());
        // A timeout leaves only decide(), not the calling test, which then goes on to wait for the
        // hook's answer.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }

    std::unique_ptr<LocalCloudServer> cloud;
    QString workspace;
    CredentialBroker broker {KeychainStore::forAccessGroup(std::nullopt)};
    QStringList accounts;
    QNetworkAccessManager network;
};

// hookWord is the helper's last argument, while event and extra go into the JSON on standard
// input. name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct QuietHookCase
{
    const char *name;
    const char *client;
    const char *hookWord;
    const char *event;
    QJsonObject extra;
};

// WithParamInterface and not TestWithParam, because HelperHooks already derives from testing::Test
// and a second such base would be ambiguous.
class HelperQuietHooks
    : public HelperHooks
    , public testing::WithParamInterface<QuietHookCase>
{
};

// The hooks with nothing to add answer an empty object: the tool goes on as it would.
TEST_P(HelperQuietHooks, AnswersAnEmptyObject)
{
    const QuietHookCase &c = GetParam();
    QProcess *hook = startHook(c.client, c.hookWord, hookInput(c.event, c.extra));
    const auto answer = answerOf(hook);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, QJsonObject {});
    // Checked after answerOf, when the hook has ended and can post nothing more.
    EXPECT_TRUE(requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, HelperQuietHooks,
    testing::Values(
        QuietHookCase {"ClaudeSessionStart",
                       "claude",
                       "context-hook",
                       "SessionStart",
                       {{"source", "startup"}}},
        QuietHookCase {"ClaudePromptSubmit",
                       "claude",
                       "recall-hook",
                       "UserPromptSubmit",
                       {{"prompt", "fix the login bug"}}},
        QuietHookCase {
            "ClaudeStop", "claude", "reply-guard-hook", "Stop", {{"stop_hook_active", false}}},
        QuietHookCase {
            "CodexSessionStart", "codex", "context-hook", "SessionStart", {{"source", "startup"}}},
        QuietHookCase {"CodexPromptSubmit",
                       "codex",
                       "recall-hook",
                       "UserPromptSubmit",
                       {{"prompt", "fix the login bug"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// decision is the word sent to the workspace and expected the whole object the hook must then
// print, in the form of the client's own tool.
struct PermissionCase
{
    const char *name;
    const char *client;
    const char *event;
    const char *decision;
    QJsonObject expected;
};

class HelperPermissionHook
    : public HelperHooks
    , public testing::WithParamInterface<PermissionCase>
{
};

// The permission hook posts the tool's request to the workspace for the approvals and answers
// the decision made there.
TEST_P(HelperPermissionHook, AnswersTheWorkspacesDecision)
{
    const PermissionCase &c = GetParam();
    const QJsonObject toolInput {{"command", "rm -rf build"}};
    QProcess *hook
        = startHook(c.client, "permission-hook",
                    hookInput(c.event, {{"tool_name", "Bash"}, {"tool_input", toolInput}}));
    // The hook can't end before a decision, so the request showing up in the server's state is the
    // sign to go on. If it doesn't come, the hook's error output explains why.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !requests().isEmpty(); }, 30s))
        << hook->readAllStandardError().toStdString();
    const QJsonObject asked = requests().first();
    EXPECT_EQ(asked.value("agent_id").toString(), agent);
    // The action is made from tool_name: "Bash" gives "Allow Bash".
    EXPECT_EQ(asked.value("action").toString(), "Allow Bash");
    // detail is a string that contains JSON, not a nested object. It is parsed before comparing,
    // so spacing and key order don't matter.
    EXPECT_EQ(QJsonDocument::fromJson(asked.value("detail").toString().toUtf8()).object(),
              toolInput);
    // Has to stand between the arrival of the request and decide(): only there does a running
    // process show that the hook is held up by the missing decision.
    EXPECT_EQ(hook->state(), QProcess::Running) << "the hook waits for the decision";
    decide(asked.value("id").toString(), c.decision);
    const auto answer = answerOf(hook);
    ASSERT_TRUE(answer);
    // Compares whole objects, so an extra field fails as well, such as a reason on an allowed
    // call.
    EXPECT_EQ(*answer, c.expected);
}

// Claude's form: the decision is a plain string, and the event name is that of the hook that
// asked.
const QJsonObject claudeAllowed {
    {"hookSpecificOutput",
     QJsonObject {{"hookEventName", "PreToolUse"}, {"permissionDecision", "allow"}}}};
const QJsonObject claudeDenied {
    {"hookSpecificOutput",
     QJsonObject {{"hookEventName", "PreToolUse"},
                  {"permissionDecision", "deny"},
                  {"permissionDecisionReason", "Denied in Tallowin."}}}};
// Codex's form: the decision is an object with a behavior, and a denial puts its text in message
// instead of permissionDecisionReason.
const QJsonObject codexAllowed {{"hookSpecificOutput",
                                 QJsonObject {{"hookEventName", "PermissionRequest"},
                                              {"decision", QJsonObject {{"behavior", "allow"}}}}}};
const QJsonObject codexDenied {
    {"hookSpecificOutput",
     QJsonObject {
         {"hookEventName", "PermissionRequest"},
         {"decision", QJsonObject {{"behavior", "deny"}, {"message", "Denied in Tallowin."}}}}}};

// approve and allow_always lead to the same answer for Claude: the hook reports only that this
// call is allowed, and nothing about later ones.
INSTANTIATE_TEST_SUITE_P(
    Decisions, HelperPermissionHook,
    testing::Values(
        PermissionCase {"ClaudeApproved", "claude", "PreToolUse", "approve", claudeAllowed},
        PermissionCase {"ClaudeAlwaysAllowed", "claude", "PreToolUse", "allow_always",
                        claudeAllowed},
        PermissionCase {"ClaudeDenied", "claude", "PreToolUse", "deny", claudeDenied},
        PermissionCase {"CodexApproved", "codex", "PermissionRequest", "approve", codexAllowed},
        PermissionCase {"CodexDenied", "codex", "PermissionRequest", "deny", codexDenied}),
    [](const auto &info) { return std::string(info.param.name); });

// The program's gate probe is answered at once and asks the person nothing; with approvals
// turned off the tool keeps its own prompt.
TEST_F(HelperHooks, TheGateProbeAndApprovalsOffPostNothing)
{
    const QByteArray probe = hookInput(
        "PreToolUse",
        {{"tool_name", "Read"}, {"tool_input", QJsonObject {{"file_path", "/dev/null"}}}});
    // Nobody calls decide() in this test, so an answer within the time limit already shows that
    // the hook didn't wait.
    const auto probed
        = answerOf(startHook("claude", "permission-hook", probe, {{"TALLOWIN_GATE_PROBE", "1"}}));
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->value("hookSpecificOutput").toObject().value("permissionDecision"), "allow");
    // The same input as the probe, so only the environment variable accounts for the change from
    // "allow" to "ask".
    const auto off = answerOf(
        startHook("claude", "permission-hook", probe, {{"TALLOWIN_APPROVAL_MODE", "off"}}));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->value("hookSpecificOutput").toObject().value("permissionDecision"), "ask");
    // Both runs have ended by now, so the one check covers them both.
    EXPECT_TRUE(requests().isEmpty());
}

} // namespace

} // namespace helper_hooks_test
