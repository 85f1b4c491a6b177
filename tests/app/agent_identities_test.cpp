// Agents' identities and switching against the stand-in: retiring agents, the one-shot clean-up
// of superseded seats, display names, the switch and deep links, credential presence and the
// live-services stop before anything was bootstrapped.
#include "api/credentials/credential_broker.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "app/credential_presence.h"
#include "app/shell_services.h"
#include "app/status/deep_link_route.h"
#include "app/workspace_realtime.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "foundation/user_defaults.h"
#include "installers/helper_deployment.h"
#include "realtime/workspace_roster_store.h"
#include "teams/recipe_store.h"

#include "application_info_keys.h"
#include "local_cloud_server.h"
#include "log_lines.h"
#include "recipe_records.h"
#include "roster.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QUuid>

#include <gtest/gtest.h>

namespace agent_identities_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using namespace std::chrono_literals;

namespace {

// The row id and the agent id differ: agentRow("codex") has id "agt_codex" but agent_id "codex",
// and the request paths in these tests use the agent_id. The display name equals the agent id, so
// a test about renaming has to replace it first.
QJsonObject agentRow(const QString &agentId)
{
    return {{"id", "agt_" + agentId},
            {"agent_id", agentId},
            {"display_name", agentId},
            {"kind", "claude"},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

} // namespace

// Each test gets its own local server with two workspaces, a context pointed at it and a keyring
// schema of its own. SetUp builds the context but does not sign in, so a test can seed roster rows
// and recipe records first. What is in place when signIn() runs decides what the bootstrap finds.
class AgentIdentities : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        const QString dev = LocalCloudServer::developmentUser.id;
        harbour = cloud->state().createWorkspace("Harbour", "harbour", dev).id;
        quay = cloud->state().createWorkspace("Quay", "quay", dev).id;
        const QString defaults = TestSupport::testHome() + "/defaults.conf";
        {
            // The selection has to be in the file before the context is built, because that is how
            // harbour becomes the workspace the first bootstrap loads. The inner scope ends this
            // writer before the context opens the same path.
            UserDefaults stored(defaults);
            stored.setValue(WorkspaceSession::selectedWorkspaceIdKey, harbour);
            stored.sync();
        }
        AppContext::Environment environment {
            TestSupport::applicationInfoWith(
                {{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}}),
            defaults, keyringSchema};
        context = AppContext::makeDefault(std::move(environment));
        // Deployment finishes at once with a default result, so the bootstrap does not depend on a
        // helper program lying beside the test binary.
        context->setHelperDeploy([]() -> QCoro::Task<HelperDeployResult> { co_return {}; });
        context->setBootstrapObserver([this](const QString &step) { steps << step; });
    }

    void TearDown() override
    {
        // GoogleTest still runs TearDown after a fatal failure in SetUp, and the server assertion
        // there can end it before the context exists. The purge clears the credentials kept under
        // this test's schema.
        if (context)
            TestSupport::runTask(context->useCases().purge.run());
    }

    // Signs in and loads the list, which bootstraps the stored workspace.
    void signIn()
    {
        ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
        const auto loaded = TestSupport::runTask(context->signIn().workspace.reload());
        ASSERT_TRUE(loaded && *loaded);
        // Reaching this point needs the delivery service, a sync time and a finished refresh, but
        // further requests may still follow, which the loop below waits out.
        ASSERT_TRUE(bootstrapped(harbour));
        // The reconciliation's own roster reads and renames settle first.
        QElapsedTimer waited;
        waited.start();
        // No list size equals -1, so at least one 300 ms window is waited through.
        qsizetype seen = -1;
        // The loop ends after a window in which no request arrived. With 12 requests on entry and
        // 15 after the first window it goes round again, and stops once 15 is still 15. The 30 s
        // limit bounds it. Without this wait, a late roster read would land in the counts that the
        // tests take right after signing in.
        while (cloud->received().size() != seen && waited.elapsed() < 30'000) {
            seen = cloud->received().size();
            TestSupport::processEventsFor(300ms);
        }
    }

    // Writes into the context's own recipe store, so it needs a finished SetUp. Passing empty
    // records leaves nothing to derive a name from, which the rename test uses for its quiet run.
    void keep(const TestSupport::RecipeRecords &records) { records.keep(context->teams().recipes); }
    // "seat-old" was cast as the critic, whom no deployed team seats any more.
    void supersededSeat()
    {
        TestSupport::RecipeRecords records;
        // The critic's persona has the same text as the one recorded for "seat-old" below; that
        // ties the seat to a known persona although no seat entry names it.
        records.custom
            = {AgentRecipe {.id = "critic", .name = "Critic", .persona = "You critique."}};
        records.personaTexts = {{"seat-old", "You critique."}};
        // The one deployed team lists "claude" alone, so "claude" is still in use and "seat-old"
        // is not.
        records.deployed = {DeployedTeam {.id = "t1", .name = "Night", .agentIds = {"claude"}}};
        keep(records);
    }

    // Waits for all three signs together. The workspace id is compared because after a switch the
    // service or the sync time could still belong to the workspace left behind.
    bool bootstrapped(const QString &workspace)
    {
        return TestSupport::waitUntil(
            [&] {
                // The pointer is null until something was bootstrapped, so it is tested before its
                // workspace id is read.
                const AgentDeliveryService *delivery = context->deliveryService();
                return delivery && delivery->workspaceId() == workspace
                    && context->lastSyncedAt().isValid() && !context->isRefreshing(workspace);
            },
            30s);
    }

    // Returns a reference into the server's state: tests seed rows through it and later read what
    // the server was left with. A change made here is unknown to the context until its roster is
    // refreshed.
    QList<QJsonObject> &rows(const QString &workspace)
    {
        return cloud->state().area<LocalCloud::Roster>().workspaces[workspace].agents;
    }

    // Counts reads of the workspace resource, which is where the roster comes from. Tests note the
    // number before an action and compare afterwards, since signing in has already caused some
    // reads.
    int rowReads(const QString &workspace) const
    {
        return cloud->countReceived("GET", "/api/workspaces/" + workspace);
    }

    // The encoded targets of the requests of a method received since `from`.
    QStringList targets(const QByteArray &method, qsizetype from = 0) const
    {
        // The received list grows at its end, so its size noted just before an action is the index
        // of the first request that action causes.
        QStringList seen;
        for (qsizetype i = from; i < cloud->received().size(); ++i) {
            // The target is kept as it was sent, still percent-encoded, so that an id such as
            // "a/b" shows up as "a%2Fb" and not as two path segments.
            if (cloud->received().at(i).method == method)
                seen << QString::fromLatin1(cloud->received().at(i).target);
        }
        return seen;
    }

    // The Id128 form is 32 hex digits without braces or dashes. A fresh value for each fixture
    // object keeps the keyring items of one test out of another's lookups.
    const QString keyringSchema
        = "com.tallowin.Test.identities." + QUuid::createUuid().toString(QUuid::Id128);
    // Declared before the context and therefore destroyed after it, so the server is still there
    // while the context goes down.
    std::unique_ptr<LocalCloudServer> cloud;
    QString harbour;
    QString quay;
    std::unique_ptr<AppContext> context;
    // Names of the bootstrap steps in the order they were reported. Signing in fills it, so a test
    // that looks for new steps clears it first.
    QStringList steps;
    // Collects from the construction of the fixture on, so lines logged by the bootstrap inside
    // signIn() count too. A test with several phases clears it between them.
    TestSupport::LogLines retired {"[identity] retired"};
};

TEST_F(AgentIdentities, RetiringDeletesOneAfterAnotherCountsWhatWentAndRefreshesTheRosterOnce)
{
    // Seeded before signing in, so the bootstrap's roster read already knows all four agents.
    rows(harbour) << agentRow("claude") << agentRow("codex") << agentRow("cursor")
                  << agentRow("a/b");
    signIn();
    // Only the deletion of "codex" is refused. It sits in the middle of the three so that the test
    // shows the run going on to "cursor" after a failure.
    cloud->faults().add(Fault::status(500, "boom", "No.")
                            .on("DELETE", "/api/workspaces/" + harbour + "/agents/codex"));
    // Both marks are taken after signIn() has settled; what comes on top of them belongs to the
    // retirement.
    const int reads = rowReads(harbour);
    const qsizetype from = cloud->received().size();

    TestSupport::runTask(context->useCases().identities.retire(
        {{"claude", "r1"}, {"codex", "r2"}, {"cursor", "r3"}}, {"ghost"}, "team deleted"));

    // Three were asked for and one was refused, hence 2/3. "ghost" is passed as unexplained: it
    // adds the last part of the line but gets no request, as the next check shows.
    EXPECT_EQ(retired.lines(),
              QStringList {"[identity] retired 2/3 agents — team deleted; left 1 unexplained"});
    const QString agents = "/api/workspaces/" + harbour + "/agents/";
    EXPECT_EQ(targets("DELETE", from),
              QStringList({agents + "claude", agents + "codex", agents + "cursor"}));
    EXPECT_EQ(rowReads(harbour), reads + 1) << "one roster refresh with its coordinator";
    QStringList left;
    for (const DiscussionAgent &agent : context->realtime().roster().agents())
        left << agent.agentId;
    // Sorted so that the comparison does not depend on the order in which the roster holds its
    // agents.
    left.sort();
    // "codex" stays because its deletion failed, "a/b" because it was not among the retirees.
    EXPECT_EQ(left, QStringList({"a/b", "codex"}));

    // An id with a slash is one encoded segment; a dot-only or empty one sends nothing.
    retired.clear();
    const qsizetype later = cloud->received().size();
    TestSupport::runTask(context->useCases().identities.retire({{"a/b", ""}, {"..", ""}, {"", ""}},
                                                               {}, "persona removed"));
    EXPECT_EQ(targets("DELETE", later), QStringList {agents + "a%2Fb"});
    // All three ids count towards the total even though two of them sent nothing. The line ends
    // after the reason, as no unexplained agents were passed.
    EXPECT_EQ(retired.lines(), QStringList {"[identity] retired 1/3 agents — persona removed"});
    // Of the four rows, "claude", "cursor" and now "a/b" are gone; the refused "codex" is the one
    // left.
    EXPECT_EQ(rows(harbour).size(), 1);
}

TEST_F(AgentIdentities, RetiringWithoutRetireesOrWithoutASelectedWorkspaceSendsNothing)
{
    signIn();
    const qsizetype from = cloud->received().size();
    // An unexplained agent alone is no reason to act: with no retirees there is neither a request
    // nor a log line.
    TestSupport::runTask(context->useCases().identities.retire({}, {"ghost"}, "team deleted"));
    // The second call has a retiree but no workspace to address. The mark was taken before both
    // calls, so the checks below cover the two together.
    context->signIn().workspace.clear();
    TestSupport::runTask(
        context->useCases().identities.retire({{"claude", ""}}, {}, "team deleted"));
    EXPECT_TRUE(targets("DELETE", from).isEmpty());
    EXPECT_TRUE(retired.lines().isEmpty());
}

TEST_F(AgentIdentities, SupersededSeatsWaitForALoadedRosterThenRunOnceEvenWhenDeletionsFail)
{
    const QString marker = "tw.personaMigration.v4.staleSeats";
    // The records are complete before the bootstrap runs, so what holds the clean-up back is the
    // empty roster and not a lack of superseded seats.
    supersededSeat();
    signIn();
    // The bootstrap found no agents: nothing retired, the marker unset.
    EXPECT_TRUE(retired.lines().isEmpty());
    // Asks whether the key exists, because reading it as a boolean would not tell an unset marker
    // from a stored false.
    EXPECT_FALSE(context->defaults().contains(marker));

    // At the next bootstrap the roster has loaded; the deletion fails, the marker is set.
    rows(harbour) << agentRow("seat-old");
    cloud->faults().add(Fault::status(500, "boom", "No.")
                            .on("DELETE", "/api/workspaces/" + harbour + "/agents/seat-old"));
    // The row was put straight into the server's state, so the context must read the roster again
    // before the clean-up can see it.
    TestSupport::runTask(context->realtime().roster().refresh(true));
    TestSupport::runTask(context->useCases().identities.cleanUpSupersededSeats());
    EXPECT_EQ(retired.lines(),
              QStringList {"[identity] retired 0/1 agents — superseded seat (one-shot cleanup)"});
    // The marker records that the clean-up ran, not that it succeeded: it is set although the log
    // line says 0/1.
    EXPECT_TRUE(context->defaults().boolValue(marker));
    // The refused deletion left "seat-old" on the server, so a second run would still have
    // something to retire. It is the marker that stops it.
    TestSupport::runTask(context->useCases().identities.cleanUpSupersededSeats());
    EXPECT_EQ(retired.lines().size(), 1) << "one shot";
}

TEST_F(AgentIdentities, TheBootstrapsReconciliationCleansUpSupersededSeatsOnceTheRosterHasAgents)
{
    // With rows present before signing in, the bootstrap itself has to do the clean-up; the test
    // does not call it.
    rows(harbour) << agentRow("seat-old") << agentRow("claude");
    supersededSeat();
    signIn();
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return context->defaults().boolValue("tw.personaMigration.v4.staleSeats"); }, 30s));
    // "claude" survives because the deployed team still seats it.
    EXPECT_EQ(rows(harbour).size(), 1);
}

TEST_F(AgentIdentities, TheBootstrapsReconciliationMigratesPersonasOnceTheRosterHasRows)
{
    const QString flag = "tw.personaMigration.v2.completed";
    signIn();
    // The flag must stay unset here. Had the empty roster counted as migrated, rows that load
    // later would be passed over.
    EXPECT_FALSE(context->defaults().contains(flag)) << "an empty roster leaves it for later";

    QJsonObject ghost = agentRow("ghost");
    // Without a kind this row is the one the migration removes; "claude" keeps its kind and stays.
    ghost.remove("kind");
    rows(harbour) << ghost << agentRow("claude");
    TestSupport::runTask(context->realtime().roster().refresh(true));
    TestSupport::runTask(context->useCases().identities.migratePersonas(harbour));
    EXPECT_TRUE(context->defaults().boolValue(flag));
    ASSERT_EQ(rows(harbour).size(), 1) << "the row without a kind went";
    EXPECT_EQ(context->realtime().roster().agents().size(), 1) << "the roster was read again";
    const qsizetype from = cloud->received().size();
    // With the flag set and no row without a kind left, a repeated call deletes nothing.
    TestSupport::runTask(context->useCases().identities.migratePersonas(harbour));
    EXPECT_TRUE(targets("DELETE", from).isEmpty());
}

TEST_F(AgentIdentities, RenamesAreSentOneAfterAnotherThenTheRosterIsReadOnce)
{
    // Each agent still carries the name it was minted with; its persona has a new one.
    TestSupport::RecipeRecords seated;
    // For i = 3 this makes agent "agent-3" named "Agent", a persona "p-3" named "Agent 3", and a
    // seat entry for "p-3" in team "t1" that points at "agent-3". The new name is reached through
    // that chain.
    for (int i = 0; i < 10; ++i) {
        const QString id = QStringLiteral("agent-%1").arg(i);
        QJsonObject row = agentRow(id);
        row.insert("display_name", "Agent");
        rows(harbour) << row;
        const QString persona = QStringLiteral("p-%1").arg(i);
        seated.custom << AgentRecipe {.id = persona, .name = QStringLiteral("Agent %1").arg(i)};
        seated.seats.insert(TestSupport::RecipeRecords::seatKey(persona, "t1"), id);
    }
    // Signing in comes before the records are kept, so the bootstrap finds nothing to rename and
    // the PATCH requests all fall within the measured part.
    signIn();
    keep(seated);
    cloud->faults().add(Fault::status(500, "boom", "No.")
                            .on("PATCH", "/api/workspaces/" + harbour + "/agents/agent-2"));
    const int reads = rowReads(harbour);
    const qsizetype from = cloud->received().size();

    TestSupport::runTask(context->useCases().identities.syncDisplayNames(harbour));

    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << "/api/workspaces/" + harbour + "/agents/agent-" + QString::number(i);
    // The refused "agent-2" is in the list as well, since its request was sent. The fixed order
    // shows that the remaining seven still follow it.
    EXPECT_EQ(targets("PATCH", from), expected);
    int renamed = 0;
    // The trailing space matters: the old name "Agent" does not match, while "Agent 3" does. With
    // "agent-2" refused, nine of ten match.
    for (const QJsonObject &row : rows(harbour))
        renamed += row.value("display_name").toString().startsWith("Agent ") ? 1 : 0;
    EXPECT_EQ(renamed, 9);
    EXPECT_EQ(rowReads(harbour), reads + 1);

    // Nothing to rename: no request at all.
    keep({});
    const qsizetype quiet = cloud->received().size();
    TestSupport::runTask(context->useCases().identities.syncDisplayNames(harbour));
    EXPECT_TRUE(targets("PATCH", quiet).isEmpty());
    // Still one above the first mark, so a run without renames does not refresh the roster either.
    EXPECT_EQ(rowReads(harbour), reads + 1);
}

TEST_F(AgentIdentities, SwitchingAndDeepLinks)
{
    signIn();
    // Signing in has reported its own steps; without clearing them the next check could not show
    // that switching to the current workspace starts nothing.
    steps.clear();
    WorkspaceSwitch &switching = context->useCases().workspaceSwitch;
    TestSupport::runTask(switching.switchTo(harbour));
    EXPECT_TRUE(steps.isEmpty()) << "the selected workspace is not refreshed";
    // An id that is not in the loaded list leaves the selection as it was.
    TestSupport::runTask(switching.switchTo("not-loaded"));
    EXPECT_EQ(context->selectedWorkspaceId(), harbour);

    // A task link into another workspace switches and bootstraps it.
    EXPECT_EQ(*TestSupport::runTask(switching.openDeepLinkTarget(
                  {DeepLinkRoute::Target::Task, quay, "task-1", "work"})),
              std::optional<QString>());
    EXPECT_EQ(context->selectedWorkspaceId(), quay);
    // Selecting is not enough: the delivery service has to be the one for quay and its refresh has
    // to be over.
    EXPECT_TRUE(bootstrapped(quay));

    // An object link switches back, then names the object to centre the graph on.
    EXPECT_EQ(*TestSupport::runTask(switching.openDeepLinkTarget(
                  {DeepLinkRoute::Target::Object, harbour, "obj-7", "objects"})),
              std::optional<QString>("obj-7"));
    EXPECT_EQ(context->selectedWorkspaceId(), harbour);
    EXPECT_TRUE(bootstrapped(harbour));

    // Workspace and artifact links are the caller's.
    EXPECT_EQ(*TestSupport::runTask(switching.openDeepLinkTarget(
                  {DeepLinkRoute::Target::Artifact, quay, "art-1", "files"})),
              std::optional<QString>());
    EXPECT_EQ(*TestSupport::runTask(switching.openDeepLinkTarget(
                  {DeepLinkRoute::Target::Workspace, quay, {}, "home"})),
              std::optional<QString>());
    // Both links named quay, yet harbour is still selected, so these two kinds of target neither
    // switch nor return an object.
    EXPECT_EQ(context->selectedWorkspaceId(), harbour);
}

TEST_F(AgentIdentities, CredentialPresenceIsReadFromTheDevelopmentServiceOffTheMainThread)
{
    signIn();
    // The starting point: nothing reads as present before a credential is stored, so the later
    // true comes from the store and refresh below.
    for (const ClientID client : allClientIDs)
        EXPECT_FALSE(
            context->shell().credentialPresence.has(context->selectedWorkspaceId(), client));
    WorkspaceCredential credential;
    credential.apiKey = "twk_secret";
    credential.apiUrl = cloud->baseUrl().toString();
    credential.workspaceId = harbour;
    credential.client = "codex";
    credential.createdAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    const QString account = CredentialBroker::account(harbour, "codex");
    // A true result would stand for a failure here, hence the negated assertion.
    ASSERT_FALSE(context->signIn().credentials.store(credential, account));
    // Looks in the keyring directly, under the fixture's schema, so the place of storage is proved
    // without going through the broker that wrote it.
    ASSERT_TRUE(
        Keyring(keyringSchema).find(KeychainStore::developmentService, account).data.has_value())
        << "no team id: the development service";

    context->shell().credentialPresence.refresh(harbour);
    // The refresh returns before the keyring has been read, so the answer has to be waited for.
    // The two checks after it then show that a key for one client does not mark the others.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return context->shell().credentialPresence.has(context->selectedWorkspaceId(),
                                                       ClientID::Codex);
    }));
    EXPECT_FALSE(
        context->shell().credentialPresence.has(context->selectedWorkspaceId(), ClientID::Claude));
    EXPECT_FALSE(
        context->shell().credentialPresence.has(context->selectedWorkspaceId(), ClientID::Cursor));

    // No workspace selected: no client reads as connected; the purge forgets them all.
    context->signIn().workspace.clear();
    EXPECT_FALSE(
        context->shell().credentialPresence.has(context->selectedWorkspaceId(), ClientID::Codex));
    TestSupport::runTask(context->useCases().purge.run());
    // Asks for harbour by its id. With the selection cleared, asking through it would give false
    // even if the presence had been kept. TearDown purges once more, so a purge must also work
    // with nothing left to remove.
    EXPECT_FALSE(context->shell().credentialPresence.has(harbour, ClientID::Codex));
}

TEST_F(AgentIdentities, StoppingTheLiveServicesWithNothingBootstrappedSendsNoPresenceReport)
{
    // Starts the session without loading the workspaces, unlike signIn(), so no bootstrap follows
    // and there is no delivery service to stop.
    ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
    EXPECT_EQ(context->deliveryService(), nullptr);
    TestSupport::runTask(context->useCases().stops.stopLiveServices());
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces/" + harbour + "/agents/presence"), 0);
}

} // namespace agent_identities_test
