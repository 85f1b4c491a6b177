/*
 * Runs SetupTokenClient over HTTP against a local cloud server and keeps the resulting credentials
 * in a keyring under a random schema. A test usually provisions a key, then compares three views
 * of it: the requests the server received, the credential the broker loads, and what a separate
 * process reads from the keyring. Faults added to the server stand for refusals and odd replies,
 * and other local servers stand for hosts that flood or hang up. The URL table at the end needs
 * none of this and calls a static function.
 */
#include "api/credentials/provider_key_store.h"
#include "api/dev_auth_provider.h"
#include "api/setup_token_client.h"
#include "api/url_session_api_client.h"
#include "flood_server.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace setup_token_client_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

class SetupTokenClientTest : public testing::Test
{
protected:
    // The order matters: the workspace and both clients need the running server, and setup is
    // built on the API client.
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Keys", "keys", LocalCloudServer::developmentUser.id)
                          .id;
        client = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        setup = std::make_unique<SetupTokenClient>(
            *client, cloud->baseUrl(), [] { return QStringLiteral("DEVICE-1"); }, network, clock,
            clock);
    }

    // Keyring items outlive the process, so each test removes its own credentials.
    void TearDown() override { broker.removeAll(std::nullopt); }

    // Reads an account from another process, as the helper program would.
    QString readInSecondProcess(const QString &account)
    {
        QProcess reader;
        // Gets just the schema and the account, so it can find the key only through the keyring.
        // It prints "found", the workspace and the key id, or "missing".
        reader.start(TestSupport::buildTreePath(QStringLiteral(CREDENTIAL_READER_PROGRAM)),
                     {schema, account});
        EXPECT_TRUE(reader.waitForFinished(10'000));
        return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
    }

    // Folds every other load result, a missing item as well as a record that does not decode, into
    // no value. A test that cares about the difference calls broker.load itself.
    std::optional<WorkspaceCredential> stored(const QString &account) const
    {
        const CredentialLoad loaded = broker.load(account);
        if (const auto *credential = std::get_if<WorkspaceCredential>(&loaded))
            return *credential;
        return std::nullopt;
    }

    // Counts by the end of the path, so requests for workspace keys and agent keys are both
    // included, from the start or from the last clearReceived.
    int provisionRequests() const
    {
        int count = 0;
        for (const auto &request : cloud->received())
            count += request.path.endsWith("/provision-key") ? 1 : 0;
        return count;
    }

    // Members are destroyed in reverse order, so setup goes before client, and both go before the
    // clock, tokens and network they were built with.
    std::unique_ptr<LocalCloudServer> cloud;
    QString workspaceId;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    std::unique_ptr<URLSessionAPIClient> client;
    std::unique_ptr<SetupTokenClient> setup;
    // Declared before broker, whose initialiser uses it.
    const QString schema = "com.tallowin.Test." + QUuid::createUuid().toString(QUuid::Id128);
    CredentialBroker broker {KeychainStore::forAccessGroup(std::nullopt), Keyring(schema)};
};

TEST_F(SetupTokenClientTest, aProvisionedKeyIsStoredReadBackByAnotherProcessAndReused)
{
    ASSERT_EQ(*runTask(setup->provisionIfNeeded(workspaceId, ClientID::Codex, broker)),
              std::nullopt);
    // The account of a workspace key is the workspace id, a colon and the client's name.
    const QString account = workspaceId + ":codex";
    const std::optional<WorkspaceCredential> credential = stored(account);
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->client, "codex");
    EXPECT_EQ(credential->apiUrl, cloud->baseUrl().toString());
    EXPECT_EQ(credential->schemaVersion, 2);
    EXPECT_EQ(cloud->received().last().jsonBody(),
              (QJsonObject {{"client", "codex"}, {"device_id", "DEVICE-1"}}));
    // Another process shares no memory with this one, so its answer shows that the key really is
    // in the keyring.
    EXPECT_EQ(readInSecondProcess(account), "found " + workspaceId + ' ' + *credential->keyId);

    ASSERT_EQ(*runTask(setup->provisionIfNeeded(workspaceId, ClientID::Codex, broker)),
              std::nullopt);
    // Still one request after two calls: the second found the stored key and reused it.
    EXPECT_EQ(provisionRequests(), 1);
}

TEST_F(SetupTokenClientTest, overlappingProvisioningsOfOneClientShareOneRequest)
{
    // A QCoro task starts when it is called, so all three provisionings are under way before the
    // first is waited for.
    QCoro::Task<std::optional<ProvisionError>> first
        = setup->provisionIfNeeded(workspaceId, ClientID::Cursor, broker);
    QCoro::Task<std::optional<ProvisionError>> second
        = setup->provisionIfNeeded(workspaceId, ClientID::Cursor, broker);
    // Another client runs alongside.
    QCoro::Task<std::optional<ProvisionError>> other
        = setup->provisionIfNeeded(workspaceId, ClientID::Codex, broker);
    EXPECT_EQ(*runTask(std::move(first)), std::nullopt);
    EXPECT_EQ(*runTask(std::move(second)), std::nullopt);
    EXPECT_EQ(*runTask(std::move(other)), std::nullopt);
    // Three calls make two requests: the two for Cursor share one, and Codex has its own. The
    // server likewise holds two keys, not three.
    EXPECT_EQ(provisionRequests(), 2);
    EXPECT_EQ(cloud->state().keys().size(), 2);
}

TEST_F(SetupTokenClientTest, aJoinedProvisioningSharesTheFailure)
{
    // Bound to this method and path, so the fault hits the provisioning request and no other.
    cloud->faults().add(Fault::status(403, "forbidden", "no")
                            .on("POST", "/api/workspaces/" + workspaceId + "/provision-key"));
    QCoro::Task<std::optional<ProvisionError>> first
        = setup->provisionIfNeeded(workspaceId, ClientID::Cursor, broker);
    QCoro::Task<std::optional<ProvisionError>> second
        = setup->provisionIfNeeded(workspaceId, ClientID::Cursor, broker);
    const std::optional<ProvisionError> failed = *runTask(std::move(first));
    ASSERT_TRUE(failed);
    const std::optional<ProvisionError> joined = *runTask(std::move(second));
    ASSERT_TRUE(joined);
    EXPECT_EQ(provisionErrorDescription(*joined).toStdString(),
              provisionErrorDescription(*failed).toStdString());
    // The second call joined the first and made no attempt of its own, even though the first
    // failed.
    EXPECT_EQ(provisionRequests(), 1);
    // Once settled, the next call provisions anew.
    cloud->faults().clear();
    EXPECT_EQ(*runTask(setup->provisionIfNeeded(workspaceId, ClientID::Cursor, broker)),
              std::nullopt);
    // The failure was not remembered: once the shared attempt had ended, a new call sent a second
    // request.
    EXPECT_EQ(provisionRequests(), 2);
}

TEST_F(SetupTokenClientTest, aStoredCredentialWithoutKeyIdIsReplaced)
{
    // keyId is left unset. Everything else fits this server and workspace, so the missing id is
    // what keeps the credential from being reused.
    WorkspaceCredential old;
    old.apiKey = "legacy";
    old.apiUrl = cloud->baseUrl().toString();
    old.workspaceId = workspaceId;
    old.createdAt = clock.now();
    ASSERT_EQ(broker.store(old, workspaceId + ":cursor"), std::nullopt);
    ASSERT_EQ(*runTask(setup->provisionIfNeeded(workspaceId, ClientID::Cursor, broker)),
              std::nullopt);
    EXPECT_EQ(provisionRequests(), 1);
    EXPECT_TRUE(stored(workspaceId + ":cursor")->keyId);
}

TEST_F(SetupTokenClientTest, theReplysWorkspaceNamesTheAccountAndTheAskedClientIsStored)
{
    cloud->faults().add(Fault::reply(
        200,
        R"({"data":{"api_key":"k","api_url":"http://x","workspace_id":"ws_moved","client":"other","key_id":"key_1"},)"
        R"("meta":{"request_id":"r"}})"));
    // The reply names workspace "ws_moved" and client "other". The first is followed and the
    // second is not: the account becomes "ws_moved:claude-desktop", with the client that was asked
    // for.
    ASSERT_EQ(*runTask(setup->provisionIfNeeded(workspaceId, ClientID::ClaudeDesktop, broker)),
              std::nullopt);
    EXPECT_FALSE(stored(workspaceId + ":claude-desktop"));
    const auto credential = stored("ws_moved:claude-desktop");
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->client, "claude-desktop");
}

TEST_F(SetupTokenClientTest, aRefusedProvisioningReachesTheCallerAndStoresNothing)
{
    cloud->faults().add(Fault::status(403, "insufficient_role", "Members only."));
    const auto failure = *runTask(setup->provisionIfNeeded(workspaceId, ClientID::Claude, broker));
    ASSERT_TRUE(failure);
    // std::get throws when the error is of another kind, so this line also checks that the
    // server's refusal arrives as an APIError.
    EXPECT_EQ(std::get<APIError>(*failure).code(), "insufficient_role");
    EXPECT_FALSE(stored(workspaceId + ":claude"));
}

TEST_F(SetupTokenClientTest, agentAndWorkspaceScopeAccountsAreApartAndDeletingAllLeavesNone)
{
    ASSERT_EQ(*runTask(setup->provisionIfNeeded(workspaceId, ClientID::Claude, broker)),
              std::nullopt);
    ASSERT_EQ(*runTask(setup->provisionAgentKey(workspaceId, "Claude-2", ClientID::Claude, broker)),
              std::nullopt);
    const auto workspaceKey = stored(workspaceId + ":claude");
    // The agent's name is lowercased in the account: "Claude-2" is stored under
    // "claude:agent:claude-2" after the workspace id.
    const auto agentKey = stored(workspaceId + ":claude:agent:claude-2");
    ASSERT_TRUE(workspaceKey);
    ASSERT_TRUE(agentKey);
    // Different ids show that the agent got a key of its own and not a copy of the workspace's.
    EXPECT_NE(workspaceKey->keyId, agentKey->keyId);
    EXPECT_EQ(agentKey->apiUrl, cloud->baseUrl().toString());
    EXPECT_EQ(readInSecondProcess(workspaceId + ":claude:agent:claude-2"),
              "found " + workspaceId + ' ' + *agentKey->keyId);

    broker.removeAll(std::nullopt);
    EXPECT_FALSE(stored(workspaceId + ":claude"));
    EXPECT_FALSE(stored(workspaceId + ":claude:agent:claude-2"));
    // Asks from outside as well, so a removal that merely changed this process's view would be
    // noticed.
    EXPECT_EQ(readInSecondProcess(workspaceId + ":claude"), "missing");
}

// What the check of a stored key meets: acceptance, a 401, or no answer at all.
enum class StoredKeyState { Working, Revoked, Unreachable };

struct AgentKeyCase
{
    const char *name;
    StoredKeyState state;
    bool replaced;
};

void PrintTo(const AgentKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class AgentKeyRenewal
    : public SetupTokenClientTest
    , public testing::WithParamInterface<AgentKeyCase>
{
};

// The first call stores a key, the case then changes how its check will turn out, and the second
// call has to decide. No answer says nothing about the key, so only a 401 may replace it.
TEST_P(AgentKeyRenewal, replacesTheStoredKeyOnlyWhenItsCheckIs401)
{
    const QString account = workspaceId + ":codex:agent:codex-2";
    ASSERT_EQ(*runTask(setup->provisionAgentKey(workspaceId, "codex-2", ClientID::Codex, broker)),
              std::nullopt);
    WorkspaceCredential first = *stored(account);
    if (GetParam().state == StoredKeyState::Revoked) {
        // Changes the server's own records. The stored credential stays as it was, so the client
        // learns of the revocation only by checking.
        for (auto &key : cloud->state().keys())
            key.revoked = true;
    } else if (GetParam().state == StoredKeyState::Unreachable) {
        // Listening makes the system pick a free port; closing it again leaves an address where
        // the connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        first.apiUrl = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        // Stored again because the second call reads the address from the keyring. The key id is
        // unchanged, so the comparison at the end still holds.
        ASSERT_EQ(broker.store(first, account), std::nullopt);
    }
    // Forgets the first provisioning, so the count below is that of the second call.
    cloud->clearReceived();
    ASSERT_EQ(*runTask(setup->provisionAgentKey(workspaceId, "codex-2", ClientID::Codex, broker)),
              std::nullopt);
    EXPECT_EQ(provisionRequests(), GetParam().replaced ? 1 : 0);
    EXPECT_EQ(stored(account)->keyId != first.keyId, GetParam().replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AgentKeyRenewal,
    testing::Values(AgentKeyCase {"working_key_kept", StoredKeyState::Working, false},
                    AgentKeyCase {"rejected_key_replaced", StoredKeyState::Revoked, true},
                    AgentKeyCase {"unreachable_check_keeps_key", StoredKeyState::Unreachable,
                                  false}),
    [](const testing::TestParamInfo<AgentKeyCase> &info) { return std::string(info.param.name); });

TEST_F(SetupTokenClientTest, verifyAndRevokeSendTheKeyAsHeaderToTheCredentialsHostOnly)
{
    ASSERT_EQ(*runTask(setup->provisionIfNeeded(workspaceId, ClientID::Codex, broker)),
              std::nullopt);
    WorkspaceCredential credential = *stored(workspaceId + ":codex");
    // A path on the stored address must not show up in the request: the target checked below
    // starts at "/api", not at "/some/path".
    credential.apiUrl += "/some/path";
    EXPECT_EQ(*runTask(setup->verifyKey(credential, workspaceId)), 200);
    const auto &check = cloud->received().last();
    EXPECT_EQ(check.target, "/api/workspaces/" + workspaceId.toUtf8() + "/objects?limit=1");
    EXPECT_EQ(check.header("x-api-key"), credential.apiKey.toUtf8());
    // The workspace key travels alone; the user's session token is not sent with it.
    EXPECT_FALSE(check.headers.contains("authorization"));

    EXPECT_TRUE(*runTask(setup->revokeLegacyKey(credential)));
    EXPECT_EQ(cloud->received().last().path, "/api/api-keys/self/revoke");
    // A rejected key is an answer, so verifyKey returns the status 401. It returns no value when
    // no answer came.
    EXPECT_EQ(*runTask(setup->verifyKey(credential, workspaceId)), 401);

    // A key the server no longer knows is refused as such: it works nowhere any more.
    const auto refused = *runTask(setup->revokeLegacyKey(credential));
    EXPECT_EQ(refused.error(), APIError::unauthorized());

    // The server's "boom" does not reach the caller: a failure other than the refusal above
    // becomes one fixed code and message.
    cloud->faults().add(Fault::status(500, "boom", "no").on("POST", "/api/api-keys/self/revoke"));
    const auto failed = *runTask(setup->revokeLegacyKey(credential));
    EXPECT_EQ(failed.error(),
              APIError::server("credential_revoke_failed", "Could not retire legacy credential.",
                               "migration"));
}

// A key check whose answer never ends gives up near its small cap: no answer, and the key is
// kept, instead of taking in the whole flood.
TEST_F(SetupTokenClientTest, aKeyCheckAnsweredWithAnEndlessBodyGivesNoAnswerWithinItsCap)
{
    TestSupport::FloodServer flood(256LL * 1024 * 1024);
    WorkspaceCredential credential;
    credential.apiKey = QStringLiteral("twk_flooded");
    credential.apiUrl = flood.baseUrl().toString();
    // Started without waiting, so the test can work the server while the check is running.
    const auto status = TestSupport::startTask(setup->verifyKey(credential, workspaceId));
    flood.holdTheReaderOnce();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return status->has_value(); }, 60s));
    // The first star reaches the task's result and the second its answer, which is no status at
    // all.
    EXPECT_EQ(**status, std::nullopt);
    // The server counts what it sent, including bytes still in socket buffers that the client
    // never read. The 16 MiB of slack allow for those and stay far below the 256 MiB the server
    // was given.
    EXPECT_LT(flood.bytesSent(), SetupTokenClient::keyCheckBodyBytes + 16 * 1024 * 1024);
}

// Every line any category writes while the calls run, debug lines included.
class LogCapture
{
public:
    // A message handler is a plain function pointer, so the lambda cannot capture this object and
    // writes to a static list. Two captures at once would therefore mix their lines, and each new
    // one starts by clearing it. The previous handler is not called, so nothing is printed
    // meanwhile.
    LogCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context,
                                               const QString &message) {
            // The category may be null. It is put before the message, so the search for secrets
            // covers both.
            s_lines << QString::fromUtf8(context.category ? context.category : "") + u' ' + message;
        });
    }
    ~LogCapture()
    {
        // Puts the earlier handler back so that later tests log as before.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    const QStringList &lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(SetupTokenClientTest, noTokenOrKeyIsEverLogged)
{
    // Has to exist before the calls below, or their lines would be missed.
    LogCapture capture;
    // The session token on every request, a provisioned workspace key, and a provider key.
    ASSERT_EQ(*runTask(setup->provisionIfNeeded(workspaceId, ClientID::Codex, broker)),
              std::nullopt);
    const WorkspaceCredential credential = *stored(workspaceId + ":codex");
    EXPECT_EQ(*runTask(setup->verifyKey(credential, workspaceId)), 200);
    cloud->faults().add(Fault::status(401, "expired", "Expired."));
    EXPECT_FALSE(*runTask(client->getData("/api/workspaces")));
    // Has a service name of its own, so the removeAll below does not touch the workspace
    // credentials in the same schema.
    KeychainProviderKeyStore providers(std::nullopt, "com.tallowin.test.providers." + schema,
                                       Keyring(schema));
    const QString providerKey = QStringLiteral("sk-provider-0123456789abcdef");
    ASSERT_EQ(providers.setKey(providerKey, QStringLiteral("openai")), std::nullopt);
    EXPECT_EQ(providers.key(QStringLiteral("openai")), providerKey);
    providers.removeAll();

    // A stored record that no longer decodes is reported, never shown.
    const QString brokenKey = QStringLiteral("twk_undecodable_0123456789");
    // Gives the service and account that the broker itself would use, so the raw item lands where
    // load looks for it.
    const KeychainStore::Query broken = broker.keychain().baseQuery(workspaceId + ":broken");
    // Well-formed JSON that holds the key and nothing else, so decoding fails while the secret is
    // in the bytes. An error report that quoted its input would reveal it.
    ASSERT_EQ(Keyring(schema).add(broken.service, broken.account, QStringLiteral("broken"),
                                  R"({"apiKey":")" + brokenKey.toUtf8() + R"("})"),
              KeyringStatus::success);
    EXPECT_TRUE(std::holds_alternative<CredentialDecodeError>(broker.load(broken.account)));

    // Every string contains the empty string, so an empty key would make every line below look
    // like a leak.
    ASSERT_FALSE(credential.apiKey.isEmpty());
    ASSERT_FALSE(capture.lines().isEmpty()) << "nothing was logged to check";
    for (const QString &line : capture.lines()) {
        for (const QString &secret :
             {LocalCloudServer::developmentToken, credential.apiKey, providerKey, brokenKey})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST_F(SetupTokenClientTest, aSchemelessApiUrlIsCalledOverHttpsByVerifyAndRevokeAlike)
{
    // Stands where the TLS server would be: takes the client's first bytes and hangs up.
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost));
    QList<QByteArray> firstBytes;
    QObject::connect(&host, &QTcpServer::newConnection, &host, [&] {
        QTcpSocket *socket = host.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&firstBytes, socket] {
            // One byte is enough to tell TLS from plain HTTP, where a request would begin with the
            // first letter of its method.
            firstBytes.append(socket->readAll().left(1));
            socket->abort();
            socket->deleteLater();
        });
    });
    WorkspaceCredential credential;
    credential.apiKey = "key";
    // No scheme here, which is the point: if the clients fell back to http, the first byte would
    // be a letter.
    credential.apiUrl = QStringLiteral("127.0.0.1:%1").arg(host.serverPort());
    credential.workspaceId = workspaceId;

    EXPECT_EQ(*runTask(setup->verifyKey(credential, workspaceId)), std::nullopt);
    const auto revoked = *runTask(setup->revokeLegacyKey(credential));
    ASSERT_FALSE(revoked);
    // The call has to fail because the connection broke. A decoding error would mean that some
    // reply had been taken for an answer.
    EXPECT_NE(revoked.error().kind(), APIError::Kind::Decoding);
    // Both opened a TLS handshake (a record starting 0x16) at the credential's host.
    EXPECT_EQ(firstBytes, (QList<QByteArray> {"\x16", "\x16"}));
}

struct ApiUrlCase
{
    const char *name;
    QString apiUrl;
    // No value means that the address is refused.
    std::optional<QString> expected;
};

void PrintTo(const ApiUrlCase &c, std::ostream *os)
{
    *os << c.name;
}

// Does without the server fixture, because normalisedApiUrl is static and needs no client.
class ApiUrlNormalisation : public testing::TestWithParam<ApiUrlCase>
{
};

TEST_P(ApiUrlNormalisation, addsHttpsToASchemelessUrlForVerifyAndRevokeAlike)
{
    const std::optional<QUrl> url = SetupTokenClient::normalisedApiUrl(GetParam().apiUrl);
    // Compared as text, so a lost path or an added slash would show up as a difference.
    EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, GetParam().expected);
}

// An http address stays http: the scheme is added when missing, not upgraded. A path is kept too,
// so it is not this step that drops it from key checks. The space in "exa mple" cannot be part of
// a host name.
INSTANTIATE_TEST_SUITE_P(
    Table, ApiUrlNormalisation,
    testing::Values(
        ApiUrlCase {"schemeless", "api.example.com", QString("https://api.example.com")},
        ApiUrlCase {"http_kept", "http://127.0.0.1:8080", QString("http://127.0.0.1:8080")},
        ApiUrlCase {"https_with_path", "https://api.example.com/v1",
                    QString("https://api.example.com/v1")},
        ApiUrlCase {"empty", "", std::nullopt}, ApiUrlCase {"garbage", "exa mple", std::nullopt}),
    [](const testing::TestParamInfo<ApiUrlCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace setup_token_client_test
