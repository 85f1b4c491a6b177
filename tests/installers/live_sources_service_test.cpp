/*
 * Drives LiveSourcesService against a local server, the real keyring and files under a test home,
 * then checks what reached each of them. The fixture builds the service over its own engine,
 * helper deployment, broker and clients, so a test sets its scene by touching those members: a
 * fault added to the server, a key marked revoked, a workspace deselected. Calls that return a
 * task go through runTask, whose outer optional is empty when the task did not finish and whose
 * inner value carries the error. Provisioning adds to the request log and to the presence list, so
 * a count taken after such set-up needs them cleared first.
 */
#include "api/credentials/credential_broker.h"
#include "api/setup_token_client.h"
#include "installers/helper_deployment.h"
#include "installers/installer_engine.h"
#include "installers/live_verifier.h"
#include "installers/sources/live_sources_service.h"
#include "stand_in_client.h"
#include "tallowin_kit/network_reply.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThreadPool>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace live_sources_service_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;

namespace {

// Creates the parent folders, then replaces the whole file. A failed ASSERT_TRUE returns from this
// function alone, which is why it returns void: the calling test goes on, already marked as
// failed.
void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // setPermissions replaces the whole mode, so read and write are given again beside the execute
    // bit.
    if (executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file that cannot be opened reads as empty bytes, and JSON parsed from those gives an empty
// object. A check that something is absent therefore needs one beside it that something else is
// present.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stand-in with one workspace, the real keyring under a schema of the test's own, an
// installed tree whose helper and runtime deploy in place, and the service over all of it.
struct LiveSourcesServiceTest : testing::Test
{
    // Members are destroyed in reverse order of declaration, so the service goes before the
    // engine, helper, token client, broker and server it was built over. Keep new members in that
    // order.
    TestSupport::StandInClient stand;
    const QString home = TestSupport::testHome();
    const QString tree = home + QStringLiteral("/tree");
    // A fresh schema for each test keeps its items apart from those of other tests and of runs at
    // the same time. Id128 gives the bare hex digits, without braces or hyphens.
    const QString schema = "com.tallowin.Test." + QUuid::createUuid().toString(QUuid::Id128);
    CredentialBroker broker {KeychainStore::forAccessGroup(std::nullopt), Keyring(schema)};
    // The workspace seen as chosen. The engine and the service read it through lambdas that
    // capture the fixture, so a change made after SetUp reaches objects already built.
    std::optional<QString> selected;
    // The workspace ids passed to the presence callback, in the order of the calls and with
    // repeats kept.
    QStringList presenceReads;
    // The tools whose command-line program the readiness store finds.
    QSet<ClientID> cliFound;
    std::unique_ptr<SetupTokenClient> setup;
    std::unique_ptr<HelperDeployment> helper;
    std::unique_ptr<OnboardingLiveInstallerEngine> engine;
    std::unique_ptr<LiveSourcesService> service;
    // What a call that ran to its end without a failure gives.
    const std::optional<std::optional<SourcesError>> succeeded {std::in_place};

    // The engine takes the helper, and reach() dereferences the engine, the helper and the token
    // client, so the service has to be built last.
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // server.
        ASSERT_TRUE(stand.cloud);
        selected = stand.ws;
        TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT", home);
        writeFile(tree + "/bin/tallowin-mcp-helper", "#!/bin/sh\necho ok\nexit 1\n", true);
        // helperVersion() is expected to give this number back in the activity test.
        writeFile(tree + "/bin/tallowin-info.json", R"({"CFBundleShortVersionString":"2.4.1"})");
        const QString runtime = tree + "/lib/tallowin/runtime";
        writeFile(runtime + "/tallowin-mcp", "#!/bin/sh\necho ok\nexit 1\n", true);
        writeFile(runtime + "/manifest.json", R"({"sha256":"abc","name":"tallowin-mcp"})");
        setup = std::make_unique<SetupTokenClient>(
            *stand.client, stand.cloud->baseUrl(), [] { return QStringLiteral("DEVICE-1"); },
            stand.network, stand.clock, stand.clock);
        helper = std::make_unique<HelperDeployment>(
            HelperLocations {tree + "/bin", home + "/support", std::nullopt, "1"}, std::nullopt);
        engine = std::make_unique<OnboardingLiveInstallerEngine>(
            OnboardingLiveInstallerEngine::makeDefault(
                *helper, [this] { return selected; },
                [] { return QDateTime::currentDateTimeUtc(); }));
        service = std::make_unique<LiveSourcesService>(reach());
    }

    // What the service reaches: the fixture's own stand-in, keyring and folders.
    LiveSourcesService::Reach reach() { return reach(broker); }
    // Lets a test put in a broker whose lifetime it controls. The Reach comes back by value, so a
    // test can also replace one member, such as deploy, before it builds a service of its own. The
    // lambdas capture the fixture, so nothing made from the result may be used after the fixture
    // is gone.
    LiveSourcesService::Reach reach(const CredentialBroker &over)
    {
        // The values go in by position, and the compiler cannot tell the two stand.clock entries
        // apart, so the order has to follow the members of Reach.
        return LiveSourcesService::Reach {
            *engine,
            *helper,
            over,
            *setup,
            *stand.client,
            stand.network,
            stand.clock,
            stand.clock,
            [this] { return selected; },
            home,
            [this](const QString &workspaceId, ClientID client) {
                // Asks the fixture's own broker even when over is another one. A second broker on
                // the same schema sees the same items, so the answers agree, and this one still
                // works after over is destroyed.
                return stored(workspaceId, client).has_value();
            },
            [this](const QString &workspaceId) { presenceReads.append(workspaceId); },
            {},
            [this](ClientID client) { return cliFound.contains(client); }};
    }
    // The body runs before the members are destroyed, so the network and the broker are still
    // usable. The real keyring keeps its items after the process ends, so this test's items have
    // to be removed here.
    ~LiveSourcesServiceTest() override
    {
        TallowinKit::endWaitingReplies(stand.network);
        broker.removeAll(std::nullopt);
    }

    // Reads the keyring itself, past the service. Whatever is not a credential, a broker error
    // included, comes back as nullopt.
    std::optional<WorkspaceCredential> stored(const QString &workspaceId, ClientID client) const
    {
        // The account is made from the tool's own text, without turning the desktop app into
        // Claude Code, so a test can see under which of the two an item was filed.
        const CredentialLoad loaded
            = broker.load(CredentialBroker::account(workspaceId, clientIDText(client)));
        if (const auto *credential = std::get_if<WorkspaceCredential>(&loaded))
            return *credential;
        return std::nullopt;
    }
    // Counts in the log since it was last cleared and looks at the end of the path alone, so the
    // workspace and the method play no part.
    int provisionRequests() const
    {
        int count = 0;
        for (const auto &request : stand.cloud->received())
            count += request.path.endsWith("/provision-key") ? 1 : 0;
        return count;
    }
    // Changes the server's state directly, without a request. The keyring still holds the key, so
    // the service learns of the revocation when the server refuses it. A secret that matches no
    // key changes nothing.
    void revokeAtServer(const QString &secret)
    {
        for (LocalCloud::WorkspaceKey &key : stand.cloud->state().keys()) {
            if (key.secret == secret)
                key.revoked = true;
        }
    }
    // A secret the server does not know gives false, as a live key does, so true shows both that
    // the key exists there and that it is retired.
    bool revokedAtServer(const QString &secret)
    {
        for (const LocalCloud::WorkspaceKey &key : stand.cloud->state().keys()) {
            if (key.secret == secret)
                return key.revoked;
        }
        return false;
    }
    // An unfinished task reads as never(), so callers can look at the kind without testing an
    // optional first.
    SourceVerification verify(ClientID client)
    {
        return runTask(service->verifyConnection(client)).value_or(SourceVerification::never());
    }
    // Joins the two optionals into one, so nullopt stands for success and for an unfinished task
    // alike. Where the difference matters, compare runTask's result with succeeded or look at the
    // stored key.
    std::optional<SourcesError> provision(ClientID client)
    {
        return runTask(service->provisionCredential(client)).value_or(std::nullopt);
    }
    static QString message(const std::optional<SourcesError> &error)
    {
        return error ? sourcesErrorDescription(*error) : QString();
    }
};

} // namespace

// The stored key is refused on the read, so the service provisions a replacement, stores it over
// the old one and probes again.
TEST_F(LiveSourcesServiceTest, AFirstProbeRefusedAsUnauthorizedReprovisionsAndVerifiesOnce)
{
    ASSERT_EQ(provision(ClientID::Cursor), std::nullopt);
    const QString firstKey = stored(stand.ws, ClientID::Cursor)->apiKey;
    revokeAtServer(firstKey);
    // The set-up above has already sent one provisioning request. With the log cleared, the count
    // below is that of the check alone: 1, not 2.
    stand.cloud->clearReceived();

    const SourceVerification result = verify(ClientID::Cursor);
    EXPECT_EQ(result.kind, SourceVerification::Kind::Verified);
    EXPECT_EQ(provisionRequests(), 1);
    const std::optional<WorkspaceCredential> now = stored(stand.ws, ClientID::Cursor);
    ASSERT_TRUE(now);
    EXPECT_NE(now->apiKey, firstKey);
    // Two reads: the refused one, then the one with the new key; no second retry.
    EXPECT_EQ(stand.cloud->countReceived("GET", "/api/workspaces/" + stand.ws + "/objects"), 2);
}

TEST_F(LiveSourcesServiceTest, AKeyStillRefusedAfterReprovisioningFailsWithTheProbesWords)
{
    // The fault answers two reads, the first probe and the one after reprovisioning. A third read
    // would get through and verify, so the Failed kind also shows that the service stops after one
    // retry.
    stand.cloud->faults().add(Fault::status(401, "unauthorized", "no")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/objects")
                                  .times(2));
    // No key is stored yet, so the check provisions one before its first probe.
    const SourceVerification result = verify(ClientID::Codex);
    EXPECT_EQ(result.kind, SourceVerification::Kind::Failed);
    EXPECT_TRUE(result.reason.startsWith("read=unauthorized")) << qPrintable(result.reason);
    // The first provisioning and the one retry.
    EXPECT_EQ(provisionRequests(), 2);
}

TEST_F(LiveSourcesServiceTest, AProbeWhoseCleanupFailsStillVerifies)
{
    // The probe's id is not known beforehand, so the fault matches DELETE by prefix instead of by
    // a full path.
    stand.cloud->faults().add(
        Fault::status(500, "boom", "no").on("DELETE", {}, Fault::PathMatch::Prefix));
    EXPECT_EQ(verify(ClientID::Claude).kind, SourceVerification::Kind::Verified);
}

TEST_F(LiveSourcesServiceTest, AHelperThatDoesNotDeployFailsTheCheckWithItsOwnText)
{
    LiveSourcesService::Reach reach = this->reach();
    const HelperDeployError missing(HelperDeployError::Kind::MissingBundledHelper);
    // A coroutine lambda keeps its captures in the closure, not in the coroutine's frame, so the
    // closure has to outlive the task. Here reach and failing both live to the end of the test.
    reach.deploy = [missing]() -> QCoro::Task<HelperDeployResult> {
        HelperDeployResult result;
        result.failure = missing;
        co_return result;
    };
    LiveSourcesService failing(reach);
    const std::optional<SourceVerification> result
        = runTask(failing.verifyConnection(ClientID::Cursor));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, SourceVerification::Kind::Failed);
    EXPECT_EQ(result->reason, missing.description());
    // Deployment comes before the key: when it fails, no key is asked for.
    EXPECT_EQ(provisionRequests(), 0);
}

TEST_F(LiveSourcesServiceTest, TheDesktopAppSharesClaudeCodesCredential)
{
    ASSERT_EQ(provision(ClientID::ClaudeDesktop), std::nullopt);
    EXPECT_TRUE(stored(stand.ws, ClientID::Claude));
    EXPECT_FALSE(stored(stand.ws, ClientID::ClaudeDesktop));
    EXPECT_TRUE(service->hasCredential(ClientID::ClaudeDesktop));
    EXPECT_EQ(service->hasCredential(ClientID::ClaudeDesktop),
              service->hasCredential(ClientID::Claude));
    // The desktop app's call filed its key under Claude Code's account, so this one finds it and
    // sends nothing. The requests stay at 1 while the presence reads go to 2.
    ASSERT_EQ(provision(ClientID::Claude), std::nullopt);
    EXPECT_EQ(provisionRequests(), 1);
    // The presence is read again after each provisioning.
    EXPECT_EQ(presenceReads, (QStringList {stand.ws, stand.ws}));
}

TEST_F(LiveSourcesServiceTest, TwoOverlappingProvisioningsOfOneToolSendOneRequest)
{
    // A QCoro task starts running when it is called, up to its first suspension, so the first
    // provisioning is under way when the second begins. Running the first to its end before making
    // the second would test two calls in a row instead.
    QCoro::Task<std::optional<SourcesError>> first = service->provisionCredential(ClientID::Cursor);
    QCoro::Task<std::optional<SourcesError>> second
        = service->provisionCredential(ClientID::Cursor);
    EXPECT_EQ(runTask(std::move(first)), succeeded);
    EXPECT_EQ(runTask(std::move(second)), succeeded);
    EXPECT_EQ(provisionRequests(), 1);
    // One key at the server as well: the second call shares the first one's outcome.
    EXPECT_EQ(stand.cloud->state().keys().size(), 1);
}

TEST_F(LiveSourcesServiceTest, TheProgramsOwnFilesShowNoToolAndTheReadinessStoresAnswerDoes)
{
    // The program's skill, written through the engine, is all ~/.codex holds.
    const QString skill = home + "/.codex/skills/twx/SKILL.md";
    // The result is empty on success, hence ASSERT_FALSE.
    ASSERT_FALSE(
        engine->applyFileChanges({ConfigChange {skill, std::nullopt, "# twx\n", "skill"}}));
    ASSERT_TRUE(QFileInfo::exists(skill));
    // The .codex folder exists now, but with nothing in it except the program's own skill it is no
    // sign of the tool.
    EXPECT_EQ(service->detectedInstallPath(ClientID::Codex), std::nullopt);
    const std::optional<SourcesResult<ConfigPlan>> refused
        = runTask(service->repairPlan(ClientID::Codex));
    // Two layers: the task finished, and its result holds an error in place of a plan.
    ASSERT_TRUE(refused && !*refused);
    EXPECT_EQ(sourcesErrorDescription(refused->error()), "client not detected");

    // The login shell finds Codex's command: detected, and planned.
    cliFound = {ClientID::Codex, ClientID::ClaudeDesktop};
    // Found by its command alone, the tool is given by the command's name and not by a folder,
    // unlike Cursor in the next test.
    EXPECT_EQ(service->detectedInstallPath(ClientID::Codex), "codex");
    const std::optional<SourcesResult<ConfigPlan>> plan
        = runTask(service->repairPlan(ClientID::Codex));
    ASSERT_TRUE(plan && *plan);
    EXPECT_TRUE(plan->value().hasEffectiveChanges());
    // A desktop app has no command to find.
    EXPECT_EQ(service->detectedInstallPath(ClientID::ClaudeDesktop), std::nullopt);
}

TEST_F(LiveSourcesServiceTest, ConnectingWritesBesideAnotherServerAndThenNeedsNoPlan)
{
    const QString cursorFile = home + "/.cursor/mcp.json";
    writeFile(cursorFile, R"({"mcpServers":{"other":{"command":"other-mcp"}}})");
    EXPECT_EQ(service->detectedInstallPath(ClientID::Cursor), home + "/.cursor");
    // Cursor's own file without our entry: never connected.
    EXPECT_EQ(runTask(service->configurationStatus(ClientID::Cursor))->kind,
              ClientInstallStatus::Kind::NotInstalled);

    const std::optional<SourcesResult<ConfigPlan>> plan
        = runTask(service->repairPlan(ClientID::Cursor));
    ASSERT_TRUE(plan && *plan);
    ASSERT_TRUE(plan->value().hasEffectiveChanges());
    EXPECT_EQ(plan->value().changes.first().path, cursorFile);
    EXPECT_EQ(runTask(service->applyPlan(plan->value())), succeeded);
    // Parsed instead of compared as text, so the order of keys and the layout of the file do not
    // matter.
    const QJsonObject servers
        = QJsonDocument::fromJson(readFile(cursorFile)).object().value("mcpServers").toObject();
    EXPECT_TRUE(servers.contains("other"));
    EXPECT_TRUE(servers.contains("tallowin"));
    // Replacing a file that exists leaves a copy of it in the same folder, under its name with
    // .bak- and a suffix.
    EXPECT_FALSE(QDir(home + "/.cursor").entryList({"mcp.json.bak-*"}, QDir::Files).isEmpty());
    EXPECT_EQ(runTask(service->configurationStatus(ClientID::Cursor))->kind,
              ClientInstallStatus::Kind::Configured);

    // Files that already match: a plan with nothing to do, and the tool verifies.
    const std::optional<SourcesResult<ConfigPlan>> again
        = runTask(service->repairPlan(ClientID::Cursor));
    ASSERT_TRUE(again && *again);
    EXPECT_FALSE(again->value().hasEffectiveChanges());
    EXPECT_EQ(verify(ClientID::Cursor).kind, SourceVerification::Kind::Verified);

    // The removal plan takes out our entry alone.
    const std::optional<SourcesResult<ConfigPlan>> removal
        = runTask(service->disconnectPlan(ClientID::Cursor));
    ASSERT_TRUE(removal && *removal);
    ASSERT_EQ(runTask(service->applyPlan(removal->value())), succeeded);
    const QJsonObject left
        = QJsonDocument::fromJson(readFile(cursorFile)).object().value("mcpServers").toObject();
    EXPECT_TRUE(left.contains("other"));
    EXPECT_FALSE(left.contains("tallowin"));
}

TEST_F(LiveSourcesServiceTest, ARepairPlanOfAToolNotOnThisComputerIsRefusedBeforePlanning)
{
    ASSERT_FALSE(service->detectedInstallPath(ClientID::ClaudeDesktop));
    const std::optional<SourcesResult<ConfigPlan>> plan
        = runTask(service->repairPlan(ClientID::ClaudeDesktop));
    ASSERT_TRUE(plan);
    ASSERT_FALSE(*plan);
    EXPECT_EQ(sourcesErrorMessage(plan->error()),
              InstallerError::io("client not detected").description());
}

TEST_F(LiveSourcesServiceTest, RevokingRetiresTheKeyAtTheServerThenDeletesTheItem)
{
    ASSERT_EQ(provision(ClientID::Cursor), std::nullopt);
    // Taken before the revocation, because the item is gone afterwards and the secret is still
    // needed to ask the server about it.
    const QString key = stored(stand.ws, ClientID::Cursor)->apiKey;
    // Provisioning has already added one presence read; cleared, the list holds the one from the
    // revocation.
    presenceReads.clear();
    EXPECT_EQ(runTask(service->revokeCredential(stand.ws, ClientID::Cursor)), succeeded);
    EXPECT_FALSE(stored(stand.ws, ClientID::Cursor));
    EXPECT_TRUE(revokedAtServer(key));
    EXPECT_EQ(presenceReads, QStringList {stand.ws});
    // The stand-in now refuses the key.
    OnboardingLiveVerifier verifier(std::make_shared<ToolKeyAPIClient>(stand.cloud->baseUrl(), key,
                                                                       stand.network, stand.clock));
    // The verifier is built on the old key directly. The service's own check would provision a new
    // key on the refusal and pass.
    EXPECT_TRUE(runTask(verifier.verify(stand.ws))->unauthorized);
    // Nothing stored: nothing to retire, and deleting succeeds.
    EXPECT_EQ(runTask(service->revokeCredential(stand.ws, ClientID::Cursor)), succeeded);
}

TEST_F(LiveSourcesServiceTest, ARevocationTheServerRefusesFailsAndKeepsTheItem)
{
    ASSERT_EQ(provision(ClientID::Codex), std::nullopt);
    stand.cloud->faults().add(
        Fault::status(500, "boom", "no").on("POST", "/api/api-keys/self/revoke"));
    const std::optional<std::optional<SourcesError>> failed
        = runTask(service->revokeCredential(stand.ws, ClientID::Codex));
    ASSERT_TRUE(failed && *failed);
    // The first dereference takes the finished task's value and the second the error inside it;
    // the ASSERT above covers both.
    EXPECT_EQ(sourcesErrorMessage(**failed),
              "Could not retire legacy credential. (credential_revoke_failed)");
    // The item has to stay, since its key is what a later attempt at revoking needs.
    EXPECT_TRUE(stored(stand.ws, ClientID::Codex));
}

TEST_F(LiveSourcesServiceTest, AKeyTheServerAlreadyRefusesIsDisconnectedAndItsItemDeleted)
{
    ASSERT_EQ(provision(ClientID::Cursor), std::nullopt);
    revokeAtServer(stored(stand.ws, ClientID::Cursor)->apiKey);
    // A key the server already refuses counts as retired, so the item may go. The 500 in the test
    // above says nothing about the key, so there the item stays.
    EXPECT_EQ(runTask(service->revokeCredential(stand.ws, ClientID::Cursor)), succeeded);
    EXPECT_FALSE(stored(stand.ws, ClientID::Cursor));
}

TEST_F(LiveSourcesServiceTest, WithoutAWorkspaceNothingIsContacted)
{
    selected.reset();
    writeFile(home + "/.cursor/mcp.json", "{}");
    EXPECT_EQ(runTask(service->configurationStatus(ClientID::Cursor))->kind,
              ClientInstallStatus::Kind::NotInstalled);
    EXPECT_FALSE(service->hasCredential(ClientID::Cursor));
    EXPECT_EQ(message(provision(ClientID::Cursor)),
              InstallerError::io("no workspace").description());
    const SourceVerification result = verify(ClientID::Cursor);
    EXPECT_EQ(result.kind, SourceVerification::Kind::Failed);
    EXPECT_EQ(result.reason, "No workspace selected");
    // Taking the entry out of a tool's files needs no workspace, so a plan still comes back.
    const std::optional<SourcesResult<ConfigPlan>> removal
        = runTask(service->disconnectPlan(ClientID::Cursor));
    EXPECT_TRUE(removal && *removal);
    EXPECT_EQ(runTask(service->ensureClientCredentials()), succeeded);
    EXPECT_TRUE(stand.cloud->received().isEmpty());
}

TEST_F(LiveSourcesServiceTest,
       EnsuringCredentialsProvisionsTheSharedClaudeKeyOnceAndRetiresTheLegacyOne)
{
    // Claude Code and the desktop app both configured, through their plans.
    writeFile(home + "/.claude/settings.json", "{}");
    writeFile(home + "/.config/Claude/claude_desktop_config.json", "{}");
    for (const ClientID client : {ClientID::Claude, ClientID::ClaudeDesktop}) {
        const auto plan = runTask(service->repairPlan(client));
        ASSERT_TRUE(plan && *plan) << qPrintable(clientIDText(client));
        ASSERT_EQ(runTask(service->applyPlan(plan->value())), succeeded);
    }
    // Minted in the server's state, so the server knows this key and can mark it revoked when the
    // service retires it.
    const QString legacyKey
        = stand.cloud->state()
              .mintKey(stand.ws, LocalCloudServer::developmentUser.id, "claude", std::nullopt, {})
              .secret;
    WorkspaceCredential legacy;
    legacy.apiKey = legacyKey;
    legacy.apiUrl = stand.cloud->baseUrl().toString();
    legacy.workspaceId = stand.ws;
    legacy.createdAt = stand.clock.now();
    // A legacy item is filed under the bare workspace id, while a tool's item goes under an
    // account made of workspace and tool.
    ASSERT_EQ(broker.store(legacy, stand.ws), std::nullopt);

    EXPECT_EQ(runTask(service->ensureClientCredentials()), succeeded);
    // Two tools are configured but share one account, so one request serves both.
    EXPECT_EQ(provisionRequests(), 1);
    EXPECT_TRUE(stored(stand.ws, ClientID::Claude));
    EXPECT_TRUE(revokedAtServer(legacyKey));
    EXPECT_TRUE(std::holds_alternative<BrokerError>(broker.load(stand.ws)));
}

// The program quitting while the first tool's check runs off the main thread: the call ends at
// its next step and reads nothing of the gone service.
TEST_F(LiveSourcesServiceTest, EnsuringCredentialsEndsQuietlyWhenTheServiceGoesMidCheck)
{
    QDir().mkpath(home + "/.claude");
    // The call runs to its first suspension before it returns, so the service is destroyed with
    // the call half done.
    auto running = service->ensureClientCredentials();
    service.reset();
    // The task belongs to the test and not to the service, so it can still be run to its end.
    // Stopping early counts as success, not as an error.
    EXPECT_EQ(runTask(std::move(running)), succeeded);
    EXPECT_EQ(provisionRequests(), 0);
}

// The program quitting while a keyring read waits for a thread of the pool: the read holds a
// broker of its own, so the program's may go first.
TEST_F(LiveSourcesServiceTest, AKeyringReadWaitingForThePoolOutlivesTheBroker)
{
    // On the fixture's schema, but owned here so that it can be destroyed in the middle of a call.
    auto owned = std::make_unique<CredentialBroker>(KeychainStore::forAccessGroup(std::nullopt),
                                                    Keyring(schema));
    LiveSourcesService over(reach(*owned));
    QThreadPool &pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    // Held by each thread too: a thread woken by the release may run on after the test is over.
    struct Gates
    {
        QSemaphore started;
        QSemaphore released;
    };
    const auto gates = std::make_shared<Gates>();
    // One blocker for each thread of the pool leaves none free, so the keyring read has to queue.
    for (int i = 0; i < threads; ++i)
        pool.start([gates] {
            gates->started.release();
            gates->released.acquire();
        });
    // Waits until each thread is held. Without this the read could get a thread before the
    // blockers fill the pool.
    gates->started.acquire(threads);

    // The order is the test: the read is queued, the broker goes, and then the threads are let
    // loose. Nothing up to the release may return early, or the blockers would hold the global
    // pool for good.
    auto revoking = over.revokeCredential(stand.ws, ClientID::Claude);
    owned.reset();
    gates->released.release(threads);
    const std::optional<std::optional<SourcesError>> revoked = runTask(std::move(revoking));
    ASSERT_TRUE(revoked);
    EXPECT_FALSE(*revoked) << message(*revoked).toStdString()
                           << ": no key stored, so none to retire";
    // The presence is read again even though there was no key to retire.
    EXPECT_EQ(presenceReads, QStringList {stand.ws});
}

TEST_F(LiveSourcesServiceTest, AFailedLegacyRetirementThrowsAndKeepsTheLegacyItem)
{
    writeFile(home + "/.cursor/mcp.json", "{}");
    const auto plan = runTask(service->repairPlan(ClientID::Cursor));
    ASSERT_TRUE(plan && *plan);
    ASSERT_EQ(runTask(service->applyPlan(plan->value())), succeeded);
    WorkspaceCredential legacy;
    // The fault below answers the retire request, so this secret need not be one the server has
    // minted.
    legacy.apiKey = "legacy-key";
    legacy.apiUrl = stand.cloud->baseUrl().toString();
    legacy.workspaceId = stand.ws;
    legacy.createdAt = stand.clock.now();
    ASSERT_EQ(broker.store(legacy, stand.ws), std::nullopt);
    stand.cloud->faults().add(
        Fault::status(500, "boom", "no").on("POST", "/api/api-keys/self/revoke"));

    const auto failed = runTask(service->ensureClientCredentials());
    ASSERT_TRUE(failed && *failed);
    EXPECT_EQ(sourcesErrorMessage(**failed),
              "Could not retire legacy credential. (credential_revoke_failed)");
    EXPECT_TRUE(std::holds_alternative<WorkspaceCredential>(broker.load(stand.ws)));
    // The tool's new key is stored before the legacy one is retired, and a failed retirement does
    // not undo it.
    EXPECT_TRUE(stored(stand.ws, ClientID::Cursor));
}

TEST_F(LiveSourcesServiceTest, ActivityIsReadAndAnUnreachableServerIsOffline)
{
    const auto activity = runTask(service->sourceActivity(stand.ws));
    ASSERT_TRUE(activity && *activity);
    EXPECT_EQ(service->helperVersion(), "2.4.1");
    // The fixture's destructor does not touch stand.cloud, so a test may drop the server early.
    // The failure then arrives as an error in the result, not as an unfinished task.
    stand.cloud.reset();
    const auto offline = runTask(service->sourceActivity(stand.ws));
    ASSERT_TRUE(offline && !*offline);
    EXPECT_EQ(offline->error().kind(), APIError::Kind::Offline);
}

TEST_F(LiveSourcesServiceTest, AnAgentsKeyIsProvisionedUnderItsOwnAccountAndABlankIdIsSkipped)
{
    // Spaces and a newline trim to nothing, so the call succeeds without a request.
    EXPECT_EQ(runTask(service->provisionAgentCredential(ClientID::Claude, "  \n")), succeeded);
    EXPECT_TRUE(stand.cloud->received().isEmpty());
    // The name is trimmed to "Ada" and the desktop app becomes "claude", which gives the account
    // looked up below.
    EXPECT_EQ(runTask(service->provisionAgentCredential(ClientID::ClaudeDesktop, " Ada ")),
              succeeded);
    EXPECT_TRUE(std::holds_alternative<WorkspaceCredential>(
        broker.load(CredentialBroker::account(stand.ws, "claude", QStringLiteral("Ada")))));
}

} // namespace live_sources_service_test
