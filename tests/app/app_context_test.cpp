// The composition root: what it builds, in which order, whom it signs in, and how the refresh
// of the selected workspace is shared between callers.
#include "api/auth/hosted_auth_client.h"
#include "api/clerk_sdk_auth_provider.h"
#include "api/credentials/credential_broker.h"
#include "api/dev_auth_provider.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "application_info_keys.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "discussion/composer/artifact_milestone.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/conversation_context.h"
#include "discussion/conversation_services.h"
#include "installers/installer_engine.h"
#include "installers/installer_services.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace app_context_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;

namespace {

// Tests that need a stored value write it to this path before building the context, which then
// opens the same file.
QString defaultsPath()
{
    return TestSupport::testHome() + QStringLiteral("/defaults.conf");
}

// Configuration from the given keys only: no info file, no process environment; keyring items
// of its own (a sign-out purges every credential of its schema).
AppContext::Environment environmentWith(QHash<QString, QString> keys = {})
{
    return {TestSupport::applicationInfoWith(std::move(keys)), defaultsPath(),
            QStringLiteral("com.tallowin.Test.context.")
                + QUuid::createUuid().toString(QUuid::Id128)};
}

// A base URL where nothing listens: a stray request fails fast and stays on this computer.
AppContext::Environment offlineEnvironment(QHash<QString, QString> keys = {})
{
    // insert() replaces an existing entry, so a base URL passed in by a caller does not survive:
    // the context stays offline whatever else is configured.
    keys.insert(ApplicationInfo::apiBaseURLKey, QStringLiteral("http://127.0.0.1:9"));
    return environmentWith(std::move(keys));
}

// "ws_a" becomes a workspace named "Workspace ws_a" with the slug "ws_a", so a test can tell from
// a recorded name which workspace a run was for.
WorkspaceDTO workspaceRecord(const QString &id)
{
    WorkspaceDTO workspace;
    workspace.id = id;
    workspace.name = QStringLiteral("Workspace ") + id;
    workspace.slug = id;
    return workspace;
}

// Records how a request ended, for the order of the context's teardown.
QCoro::Task<> askAndNote(APIClient &api, QStringList &order)
{
    const APIResult<QByteArray> outcome = co_await api.getData(QStringLiteral("/api/slow"));
    // "data" stands for a successful reply and "answered" for any other ending, so the recorded
    // word tells whether the server replied or the request was cut short.
    order << (outcome.ok() ? QStringLiteral("data") : QStringLiteral("answered"));
}

// A request still waiting when the context goes is answered first, while every service that
// could have asked is whole; answered later, its caller would run on a half-destroyed context.
TEST(AppContextTest, ARequestStillWaitingWhenTheContextGoesIsAnsweredBeforeAnyAreaGoes)
{
    const auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    // An hour is far beyond the test's run time, so the server cannot reply before the context is
    // destroyed.
    cloud->faults().add(LocalCloud::Fault::delayed(1h).on("GET", "/api/slow"));
    auto context = AppContext::makeDefault(
        environmentWith({{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}}));
    QStringList order;
    // The toasts belong to the shell area, so their destroyed signal marks the moment that area is
    // taken down.
    QObject::connect(&context->shell().toasts, &QObject::destroyed,
                     [&order] { order << QStringLiteral("shell gone"); });
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // the request is under way when this call returns.
    askAndNote(context->signIn().api, order);
    // Destroying the context before the request has reached the server would not test a waiting
    // one, so its arrival is awaited first.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        for (const auto &request : cloud->received())
            if (request.path == QLatin1String("/api/slow"))
                return true;
        return false;
    }));

    context.reset();

    // The order of the two words is the point: the caller resumes while the shell still exists. It
    // reads "answered" and not "data" because the delayed reply did not come.
    EXPECT_EQ(order.join(QStringLiteral(", ")), QStringLiteral("answered, shell gone"));
}

TEST(AppContextTest, BuildsEveryAreaAndStartsNothing)
{
    const auto context = AppContext::makeDefault(offlineEnvironment());
    // The session stays in its loading state until start() is called, and building the context
    // does not call it.
    EXPECT_EQ(context->signIn().session.state(), AuthState::loading());
    EXPECT_TRUE(context->signIn().workspace.workspaces().isEmpty());
    EXPECT_FALSE(context->signIn().workspace.selected());
}

TEST(AppContextTest, TheHydratedUserNotifiesOnlyOnAChange)
{
    const auto context = AppContext::makeDefault(offlineEnvironment());
    QSignalSpy hydrated(context.get(), &AppContext::hydratedUserIdChanged);
    // The first call changes the unset id to "dev-user" and notifies; the second brings the same
    // id and must stay silent, which leaves the count at 1.
    for (int i = 0; i < 2; ++i)
        context->setHydratedUserId(QStringLiteral("dev-user"));
    EXPECT_EQ(hydrated.count(), 1);
    context->setHydratedUserId(std::nullopt);
    // Going back to no user is a change as well, so the count rises to 2.
    EXPECT_EQ(hydrated.count(), 2);
}

// An empty optional leaves the key out of the configuration altogether, which is a different case
// from a key that is present but blank.
struct SignInCase
{
    const char *name;
    std::optional<QString> publishableKey;
    AuthState::Kind stateAfterStart;
};

class SignInProvider : public testing::TestWithParam<SignInCase>
{
};

TEST_P(SignInProvider, FollowsThePublishableKey)
{
    QHash<QString, QString> keys;
    if (GetParam().publishableKey)
        keys.insert(ApplicationInfo::clerkPublishableKeyKey, *GetParam().publishableKey);
    const auto context = AppContext::makeDefault(offlineEnvironment(keys));
    EXPECT_EQ(context->signIn().hostedAuth, nullptr);
    EXPECT_TRUE(dynamic_cast<DevAuthProvider *>(context->signIn().authProvider.get()));
    // Nothing listens at the configured base URL, yet this succeeds: signing in the development
    // user does not need an answer from the API.
    ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
    const AuthState &state = context->signIn().session.state();
    EXPECT_EQ(state.kind, GetParam().stateAfterStart);
    // The user is read only in the signed-in state, so a case that ends in another state fails on
    // the kind and does not dereference a missing user.
    if (state.kind == AuthState::Kind::SignedIn) {
        EXPECT_EQ(state.user->id, QStringLiteral("dev-user"));
    }
    // The development sign-in keeps its token under a service name of its own ending in ".dev",
    // without an access group.
    EXPECT_EQ(context->signIn().tokenStore.serviceId(),
              QStringLiteral("com.tallowin.session.v1.dev"));
    EXPECT_FALSE(context->signIn().tokenStore.accessGroup());
}

// The case's own name becomes the suffix of the test's name, so names must be unique within the
// suite and hold only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignInProvider,
    testing::Values(
        SignInCase {"NoKeySignsInTheDevelopmentUser", std::nullopt, AuthState::Kind::SignedIn},
        SignInCase {"BlankKeyCountsAsNoKey", QStringLiteral("  \t"), AuthState::Kind::SignedIn}),
    [](const testing::TestParamInfo<SignInCase> &info) { return std::string(info.param.name); });

TEST(SignInProviderHosted, AKeyBuildsTheHostedClientAndNeverFallsBackToTheDevelopmentUser)
{
    const auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    // The key has a space on either side and must still be recognised. The API address stays the
    // offline one; the local server serves the hosted sign-in alone.
    const auto context = AppContext::makeDefault(offlineEnvironment(
        {{ApplicationInfo::clerkPublishableKeyKey, " " + cloud->publishableKey() + " "}}));
    ASSERT_NE(context->signIn().hostedAuth, nullptr);
    EXPECT_TRUE(dynamic_cast<ClerkSDKAuthProvider *>(context->signIn().authProvider.get()));
    EXPECT_TRUE(cloud->received().isEmpty()) << "nothing loads before the start-up bootstrap";
    // Loading is asked for explicitly, as the previous check showed that building the context does
    // not do it. The session is started only after the client reports that it has loaded.
    context->signIn().hostedAuth->load();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return context->signIn().hostedAuth->isLoaded(); }));
    ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
    // No one has signed in with the hosted client, so the outcome is signed out. A silent fallback
    // would show up here as signed in.
    EXPECT_EQ(context->signIn().session.state().kind, AuthState::Kind::SignedOut);
    EXPECT_EQ(cloud->countReceived("GET", QStringLiteral("/api/workspaces")), 0);
}

// Pairs a configured team id with the keychain service and access group that must follow from it.
// The service and group change together: with a team both are the shared ones, without one both
// are the development ones.
struct CredentialScopeCase
{
    const char *name;
    std::optional<QString> teamID;
    QString service;
    std::optional<QString> accessGroup;
};

class CredentialScope : public testing::TestWithParam<CredentialScopeCase>
{
};

TEST_P(CredentialScope, FollowsTheTeamIdentifier)
{
    QHash<QString, QString> keys;
    if (GetParam().teamID)
        keys.insert(ApplicationInfo::teamIDKey, *GetParam().teamID);
    const auto context = AppContext::makeDefault(offlineEnvironment(keys));
    EXPECT_EQ(context->signIn().credentials.keychain().serviceId, GetParam().service);
    EXPECT_EQ(context->signIn().credentials.keychain().accessGroup, GetParam().accessGroup);
    // The entries written for the tools send the helper where the broker stores credentials.
    EXPECT_EQ(context->installers().helperDeployment.keychainGroup(), GetParam().accessGroup);
}

// A value still reading "$(TEAM_ID)" counts as no team. With "ABCDE12345" the service loses its
// ".dev" ending and the group is the id put before ".com.tallowin.shared".
INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialScope,
    testing::Values(CredentialScopeCase {"NoTeamIsTheDevelopmentScope", std::nullopt,
                                         "com.tallowin.credential.v1.dev", std::nullopt},
                    CredentialScopeCase {"UnexpandedBuildVariableIsNoTeam",
                                         QStringLiteral("$(TEAM_ID)"),
                                         "com.tallowin.credential.v1.dev", std::nullopt},
                    CredentialScopeCase {"TeamIsTheSharedScope", QStringLiteral("ABCDE12345"),
                                         "com.tallowin.credential.v1",
                                         QStringLiteral("ABCDE12345.com.tallowin.shared")}),
    [](const testing::TestParamInfo<CredentialScopeCase> &info) {
        return std::string(info.param.name);
    });

TEST(AppContextTest, TalksToTheCloudOnlyOnceSignedInAndThenLoadsTheUsersWorkspaces)
{
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString owner = LocalCloudServer::developmentUser.id;
    cloud->state().createWorkspace(QStringLiteral("Harbour"), QStringLiteral("harbour"), owner);
    const QString second
        = cloud->state().createWorkspace(QStringLiteral("Quay"), QStringLiteral("quay"), owner).id;
    // Belongs to another user and must be missing from the list that is checked below.
    cloud->state().createWorkspace(QStringLiteral("Someone else's"), QStringLiteral("other"),
                                   QStringLiteral("user_other"));
    {
        // Stores the second workspace on purpose: had the context simply taken the first one in
        // the list, the last check would see Harbour.
        UserDefaults before(defaultsPath());
        before.setValue(WorkspaceSession::selectedWorkspaceIdKey, second);
        before.sync();
    }

    const auto context = AppContext::makeDefault(
        environmentWith({{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}}));
    EXPECT_EQ(context->signIn().api.baseURL(), cloud->baseUrl());
    // Gives requests that were queued during construction time to reach the server; checking at
    // once could miss them.
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(cloud->received().isEmpty()) << "building the services sends nothing";

    ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
    ASSERT_TRUE(context->signIn().session.isSignedIn());
    const auto loaded = TestSupport::runTask(context->signIn().workspace.reload());
    ASSERT_TRUE(loaded && *loaded);
    QStringList names;
    for (const WorkspaceDTO &workspace : context->signIn().workspace.workspaces())
        names << workspace.name;
    // Checks the order as well as the names, and through the exact list also that the third
    // workspace was left out.
    EXPECT_EQ(names, QStringList({QStringLiteral("Harbour"), QStringLiteral("Quay")}));
    EXPECT_EQ(context->selectedWorkspaceId(), second) << "the stored selection is kept";
}

// Fills the drafts, an armed answer, a prefill and the artifact flag in one workspace, checks that
// they do not show in another, then signs out and in again and expects all of them empty.
TEST(AppContextTest, SigningOutEmptiesEveryWorkspacesDraftsPrefillsAnswersAndTheArtifactFlag)
{
    auto cloud = LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString owner = LocalCloudServer::developmentUser.id;
    const QString harbour
        = cloud->state()
              .createWorkspace(QStringLiteral("Harbour"), QStringLiteral("harbour"), owner)
              .id;
    const QString quay
        = cloud->state().createWorkspace(QStringLiteral("Quay"), QStringLiteral("quay"), owner).id;
    const auto context = AppContext::makeDefault(
        environmentWith({{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}}));
    ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
    ComposerDraftStore &drafts = context->conversations().drafts;
    ComposerPrefill &prefill = context->conversations().prefill;
    // No discussion id means the lobby of the workspace. The binding joins both shared stores, so
    // what is typed through it lands in the draft store that is read directly further down.
    ComposerDraftBinding lobby(drafts, prefill, harbour, std::nullopt,
                               ComposerDraftBinding::Prefills::Taken);
    lobby.open();
    lobby.textEdited(QStringLiteral("for the harbour only"));
    prefill.arm(harbour, std::nullopt, QStringLiteral("req_1"));
    // Goes to the discussion "disc_1" and not to the lobby, so signing out has to clear entries of
    // both sorts.
    prefill.write(harbour, QStringLiteral("disc_1"), QStringLiteral("> quoted"));
    // The other workspace's lobby shows none of it.
    ComposerDraftBinding otherLobby(drafts, prefill, quay, std::nullopt,
                                    ComposerDraftBinding::Prefills::Taken);
    EXPECT_EQ(otherLobby.open(), QString());
    EXPECT_EQ(prefill.armedAnswer(quay, std::nullopt), std::nullopt);
    TallowinKit::CoordinationEvent shared;
    shared.type = QStringLiteral("artifact.created");
    // One event of the type "artifact.created" is enough to set the flag.
    context->conversations().neighbours.observeArtifacts({shared});
    EXPECT_TRUE(context->conversations().artifactMilestone.hasOccurred());

    ASSERT_TRUE(TestSupport::runTask(context->signIn().session.signOut()));
    // The same development user comes back, so anything that had outlived the sign-out would be
    // visible again.
    ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
    ASSERT_TRUE(context->signIn().session.isSignedIn());
    ComposerDraftBinding reopened(drafts, prefill, harbour, QStringLiteral("disc_1"),
                                  ComposerDraftBinding::Prefills::Taken);
    // Opening this discussion would show the "> quoted" prefill if it had been kept; the lobby's
    // draft and its armed answer are checked after it.
    EXPECT_EQ(reopened.open(), QString());
    EXPECT_EQ(drafts.draft(harbour, std::nullopt), QString());
    EXPECT_EQ(prefill.armedAnswer(harbour, std::nullopt), std::nullopt);
    EXPECT_FALSE(context->conversations().artifactMilestone.hasOccurred());
}

// An empty optional means the preference was not written before, which must read differently from
// a stored false.
struct DeliveryDefaultCase
{
    const char *name;
    std::optional<bool> stored;
    bool expected;
};

class AppManagedDelivery : public testing::TestWithParam<DeliveryDefaultCase>
{
};

TEST_P(AppManagedDelivery, DefaultsOnWithoutOverridingTheUser)
{
    // Written before the context is built, so that the context meets the user's choice when it
    // supplies its default.
    if (GetParam().stored) {
        UserDefaults before(defaultsPath());
        before.setValue(QStringLiteral("tallowin.prefs.appManagedDelivery"), *GetParam().stored);
        before.sync();
    }
    const auto context = AppContext::makeDefault(offlineEnvironment());
    // Read through the context, as the default of true for a missing key comes from there.
    EXPECT_EQ(context->defaults().boolValue(QStringLiteral("tallowin.prefs.appManagedDelivery")),
              GetParam().expected);
}

// The second case guards the user's choice: a default written over the stored value would turn its
// false into true.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppManagedDelivery,
    testing::Values(DeliveryDefaultCase {"FreshDefaultsReadTrue", std::nullopt, true},
                    DeliveryDefaultCase {"StoredFalseStaysFalse", false, false}),
    [](const testing::TestParamInfo<DeliveryDefaultCase> &info) {
        return std::string(info.param.name);
    });

TEST(AppContextTest, TheInstallerEnginePlansForTheSelectedWorkspace)
{
    // Set before the context is built; the planned path below lies under this root.
    TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT",
                            TestSupport::testHome() + QStringLiteral("/p"));
    const auto context = AppContext::makeDefault(offlineEnvironment());
    const OnboardingLiveInstallerEngine &engine = context->installers().engine;
    // Without a selection the engine still answers, with an empty workspace id. The same engine is
    // asked again after the selection, so it must follow the session and not keep what it saw
    // first.
    EXPECT_EQ(engine.context(ClientID::Cursor).workspaceId, QString());
    context->signIn().workspace.select(workspaceRecord(QStringLiteral("ws_a")));
    const auto plan = engine.plan(ClientID::Cursor);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->changes.first().path,
              TestSupport::testHome() + QStringLiteral("/p/.cursor/mcp.json"));
    // The quotes are part of the search, so the id has to stand as a complete JSON string and not
    // as a piece of a longer one.
    EXPECT_TRUE(plan->changes.first().after.contains(QStringLiteral("\"ws_a\"")));
}

TEST(AppContextTest, RefreshWithoutASelectedWorkspaceStartsNothing)
{
    const auto context = AppContext::makeDefault(offlineEnvironment());
    int runs = 0;
    // Replaces the real refresh with a counter, so the test sees whether a run was started without
    // any network traffic.
    context->setWorkspaceRefresh([&](WorkspaceDTO) -> QCoro::Task<> {
        ++runs;
        co_return;
    });
    // The call still completes without a selection; a caller that awaits it does not hang.
    EXPECT_TRUE(TestSupport::runTask(context->refresh()));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(context->isRefreshing(QString()));
}

// Both references must outlive the coroutine, whose task the caller drops. The counter rises once
// the awaited refresh has ended, so it tells how many callers have been released.
QCoro::Task<> refreshAndCount(AppContext &context, int &returned)
{
    co_await context.refresh();
    ++returned;
}

TEST(AppContextTest, RefreshesOfTheSameWorkspaceShareOneRunAndOthersRunAlongside)
{
    const auto context = AppContext::makeDefault(offlineEnvironment());
    // Time moves only when the test advances it, so both runs stay suspended at their sleep while
    // the calls below pile up.
    TestSupport::ManualClock clock;
    QStringList started;
    context->setWorkspaceRefresh([&](WorkspaceDTO workspace) -> QCoro::Task<> {
        started << workspace.name;
        co_await clock.sleep(1s);
    });
    int returned = 0;
    context->signIn().workspace.select(workspaceRecord(QStringLiteral("ws_a")));
    refreshAndCount(*context, returned);
    refreshAndCount(*context, returned);
    context->signIn().workspace.select(workspaceRecord(QStringLiteral("ws_b")));
    refreshAndCount(*context, returned);
    // Back to the first workspace while its run is still waiting: this caller must join that run,
    // although another workspace was selected in between.
    context->signIn().workspace.select(workspaceRecord(QStringLiteral("ws_a")));
    refreshAndCount(*context, returned);

    // Four calls led to two runs. The second and the fourth joined the run for "ws_a", and the one
    // for "ws_b" started without waiting for it.
    EXPECT_EQ(started,
              QStringList({QStringLiteral("Workspace ws_a"), QStringLiteral("Workspace ws_b")}));
    EXPECT_TRUE(context->isRefreshing(QStringLiteral("ws_a")));
    EXPECT_TRUE(context->isRefreshing(QStringLiteral("ws_b")));
    // No caller is released early, including those that only joined a run.
    EXPECT_EQ(returned, 0);

    // Both sleeps end on the same advance, and then all four callers return: three from the shared
    // run and one from the other.
    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return returned == 4; }));
    EXPECT_FALSE(context->isRefreshing(QStringLiteral("ws_a")));
    EXPECT_FALSE(context->isRefreshing(QStringLiteral("ws_b")));

    // Once the run has ended, the next refresh runs again.
    refreshAndCount(*context, returned);
    // A finished run is not reused: the third start is a new run for "ws_a", which is still
    // selected. It waits on the clock again, so time has to be advanced once more before the fifth
    // caller returns.
    EXPECT_EQ(started.size(), 3);
    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return returned == 5; }));
}

} // namespace

} // namespace app_context_test
