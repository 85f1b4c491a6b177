/*
 * Drives a SessionController through start, sign-in, sign-out, an unauthorized reply and provider
 * signals, against a provider whose answers are plain fields. Tests set those fields first and
 * then call start, which derives the state from them. The flush and purge callbacks write into the
 * same call list as the provider, so one list shows the order across all three. The clock advances
 * by itself, so polling costs no real time, and runTask runs each coroutine to its end before the
 * test looks at the result.
 */
#include "api/credentials/keyring.h"
#include "api/dev_auth_provider.h"
#include "api/session_controller.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace session_controller_test {

using TestSupport::runTask;

namespace {

// A provider whose answers the test sets, recording what the session asked of it.
class FakeProvider final : public AuthenticationProvider
{
public:
    // Without a scripted outcome the sign-in counts as cancelled, so a test that forgets to set
    // one does not sign anybody in.
    QCoro::Task<APIResult<AuthUser>> signIn() override
    {
        calls.append("signIn");
        if (signInOutcome)
            co_return APIResult<AuthUser>(*signInOutcome);
        co_return APIError::cancelled();
    }
    QCoro::Task<> signOut() override
    {
        calls.append("provider.signOut");
        // Forgetting the user makes any later question about the current user answer that nobody
        // is signed in. The token is left as the test set it.
        user.reset();
        co_return;
    }
    QCoro::Task<std::optional<QString>> sessionToken() override
    {
        // Returns a copy, so the field keeps its value for later calls.
        co_return std::optional<QString>(token);
    }
    QCoro::Task<TokenRefreshResult> refreshSessionToken() override
    {
        co_return TokenRefreshResult(refresh);
    }
    QCoro::Task<> restoreSession() override { co_return; }
    QCoro::Task<std::optional<AuthUser>> currentUser() override
    {
        co_return std::optional<AuthUser>(user);
    }
    QCoro::Task<bool> isLoaded() override
    {
        // Counts the questions so that a test can compare them with the number of polls.
        ++loadedQuestions;
        co_return loaded;
    }
    // A copy of a stream shares its queue: a test keeps one handle, puts another in this field,
    // and what it pushes through its own reaches the session.
    AuthSignalStream authEvents() override { return events; }

    std::optional<AuthUser> user;
    bool loaded = true;
    int loadedQuestions = 0;
    std::optional<APIResult<AuthUser>> signInOutcome;
    std::optional<QString> token;
    TokenRefreshResult refresh = TokenRefreshResult::noToken();
    // Tests that send signals replace this stream before they make the session.
    AuthSignalStream events = AuthSignalStream::finishedQueue();
    QStringList calls;
};

const AuthUser alice {"user-a", "a@example.com"};
const AuthUser bob {"user-b", "b@example.com"};

class SessionControllerTest : public testing::Test
{
protected:
    // The random part of the keyring's name keeps the items of one test apart from those of
    // another test or run.
    SessionControllerTest()
        : defaults(QDir(TestSupport::testHome()).filePath("defaults.ini"))
        , keyring(QStringLiteral("com.tallowin.test.")
                  + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // No test here moves the clock by hand, so a sleep has to finish by itself or start would
        // hang while polling.
        clock.setAutoAdvance(true);
    }

    // The provider is taken by reference and must outlive the session, so tests declare a provider
    // of their own before the session. The session also uses the fixture's store, defaults,
    // keyring and clock.
    std::unique_ptr<SessionController> makeSession(AuthenticationProvider &auth)
    {
        auto session
            = std::make_unique<SessionController>(auth, tokenStore, defaults, keyring, clock);
        // The callback holds a plain pointer to the session that stores it. Capturing the local
        // unique_ptr by reference would dangle once it is returned.
        session->setOnPurgeIdentity([this, s = session.get()]() -> QCoro::Task<> {
            // Keeps the state as it was during the purge, so a test can tell whether the new user
            // was already published by then.
            purgeCalls.append(s->state());
            this->provider.calls.append("purge");
            co_return;
        });
        return session;
    }

    FakeProvider provider;
    KeychainTokenStore tokenStore;
    UserDefaults defaults;
    Keyring keyring;
    TestSupport::ManualClock clock;
    QList<AuthState> purgeCalls;
};

TEST_F(SessionControllerTest, theDevelopmentProviderIsSignedInFromTheStartWithoutPolling)
{
    DevAuthProvider dev(DevAuthProvider::developmentUserId, "dev@example.com", "tmp-grantab");
    auto session = makeSession(dev);
    ASSERT_TRUE(runTask(session->start()));
    EXPECT_EQ(session->state(), AuthState::signedIn({"dev-user", "dev@example.com"}));
    // No sleep request means that the provider counted as loaded without any waiting.
    EXPECT_TRUE(clock.sleepRequests().isEmpty());
    // The star unwraps the result of runTask; what is left is the task's own answer, itself an
    // optional token.
    EXPECT_EQ(*runTask(session->currentToken()), "tmp-grantab");
}

TEST_F(SessionControllerTest, theDevelopmentProviderAfterSignOutHasNoUserNoTokenAndIsLoaded)
{
    DevAuthProvider dev(DevAuthProvider::developmentUserId, "dev@example.com", "tmp-grantab");
    auto session = makeSession(dev);
    runTask(session->start());
    runTask(session->signOut());
    EXPECT_EQ(session->state(), AuthState::signedOut());
    EXPECT_EQ(*runTask(dev.currentUser()), std::nullopt);
    EXPECT_EQ(*runTask(session->currentToken()), std::nullopt);
    // A refresh after sign-out must not bring the token back, or the client could go on making
    // calls as the old user.
    EXPECT_EQ(*runTask(session->refreshToken()), TokenRefreshResult::noToken());
    // Sign-out is not final: the same provider and session can sign in again.
    runTask(session->signIn());
    EXPECT_EQ(session->state(), AuthState::signedIn({"dev-user", "dev@example.com"}));
}

TEST_F(SessionControllerTest, aProviderThatNeverLoadsIsAskedFiftyTimesThenShowsLoading)
{
    provider.loaded = false;
    auto session = makeSession(provider);
    ASSERT_TRUE(runTask(session->start()));
    // The session asks once per poll and once more when it derives the state. With 50 polls that
    // would be 51 questions but 50 sleeps of 100 ms, as the list below requires.
    EXPECT_EQ(provider.loadedQuestions,
              SessionController::readinessPolls + 1); // the last from refreshState
    EXPECT_EQ(clock.sleepRequests(),
              QList<TallowinKit::Milliseconds>(SessionController::readinessPolls,
                                               std::chrono::milliseconds(100)));
    EXPECT_EQ(session->state(), AuthState::loading());
}

struct PurgeCase
{
    const char *name;
    // No value leaves the defaults entry unwritten, while a null QString writes an entry. Neither
    // may cause a purge.
    std::optional<QString> storedId;
    int purges;
};

void PrintTo(const PurgeCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds the parameter to the existing fixture. TestWithParam would bring in a
// second testing::Test base.
class IdentityPurge
    : public SessionControllerTest
    , public testing::WithParamInterface<PurgeCase>
{
};

TEST_P(IdentityPurge, runsOnlyWhenAnotherAccountWasSignedInBefore)
{
    if (GetParam().storedId)
        defaults.setValue(SessionController::lastSignedInUserIdKey, *GetParam().storedId);
    provider.user = bob;
    auto session = makeSession(provider);
    runTask(session->start());
    EXPECT_EQ(purgeCalls.size(), GetParam().purges);
    for (const AuthState &stateDuringPurge : purgeCalls)
        EXPECT_NE(stateDuringPurge, AuthState::signedIn(bob)); // purged before B is published
    EXPECT_EQ(session->state(), AuthState::signedIn(bob));
    // The id is stored whether or not a purge ran, so the next start compares against this user.
    EXPECT_EQ(defaults.stringValue(SessionController::lastSignedInUserIdKey), bob.id);
}

// Ids are compared with case: "USER-B" is not "user-b", so that case purges once, just as "user-a"
// does.
INSTANTIATE_TEST_SUITE_P(Table, IdentityPurge,
                         testing::Values(PurgeCase {"first_sign_in", std::nullopt, 0},
                                         PurgeCase {"stored_empty", QString(), 0},
                                         PurgeCase {"same_user", bob.id, 0},
                                         PurgeCase {"case_differs", QStringLiteral("USER-B"), 1},
                                         PurgeCase {"other_user", alice.id, 1}),
                         [](const testing::TestParamInfo<PurgeCase> &info) {
                             return std::string(info.param.name);
                         });

struct SignInCase
{
    const char *name;
    APIResult<AuthUser> outcome;
    AuthState expected;
};

void PrintTo(const SignInCase &c, std::ostream *os)
{
    *os << c.name;
}

class InteractiveSignIn
    : public SessionControllerTest
    , public testing::WithParamInterface<SignInCase>
{
};

TEST_P(InteractiveSignIn, publishesTheUserRederivesOnCancelOrShowsTheFixedMessage)
{
    provider.signInOutcome = GetParam().outcome;
    auto session = makeSession(provider);
    QList<AuthState> seen;
    // Connected before signIn so that the passing authenticating state is caught. Each entry is
    // the state at the moment of the signal, not the final one.
    QObject::connect(session.get(), &SessionController::stateChanged, session.get(),
                     [&] { seen.append(session->state()); });
    runTask(session->signIn());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), AuthState::authenticating());
    EXPECT_EQ(session->state(), GetParam().expected);
}

// In the first case provider.user stays unset, so the signed-in state must come from the sign-in
// result itself. In the cancelled case the state is derived from the provider, which has no user,
// hence signed out.
INSTANTIATE_TEST_SUITE_P(
    Table, InteractiveSignIn,
    testing::Values(SignInCase {"succeeds", alice, AuthState::signedIn(alice)},
                    SignInCase {"stream_ended", APIError::cancelled(), AuthState::signedOut()},
                    SignInCase {
                        "fails", APIError::offline(),
                        AuthState::error(QStringLiteral("Sign-in didn't complete. Try again."))}),
    [](const testing::TestParamInfo<SignInCase> &info) { return std::string(info.param.name); });

TEST_F(SessionControllerTest, signOutRunsFlushProviderKeyringPurgeThenPublishesSignedOut)
{
    provider.user = alice;
    auto session = makeSession(provider);
    runTask(session->start());
    // Both services get both session accounts, so sign-out has four items to remove.
    const QString devService = tokenStore.serviceId();
    for (const QString &service : {devService, QStringLiteral("com.tallowin.session.v1")}) {
        for (const QString &account :
             {QStringLiteral("clerk-session-token"), QStringLiteral("clerk-session-id")})
            ASSERT_EQ(keyring.add(service, account, "Tallowin session", "leftover"),
                      KeyringStatus::success);
    }
    // Shares a service with the session items. It must survive, which shows that sign-out deletes
    // by account and does not empty the service.
    ASSERT_EQ(keyring.add(devService, "unrelated", "Tallowin other", "keep"),
              KeyringStatus::success);
    session->setOnSignOutFlush([this]() -> QCoro::Task<> {
        provider.calls.append("flush");
        co_return;
    });
    // Drops whatever start recorded, so the list compared below holds sign-out's calls alone.
    provider.calls.clear();
    QStringList stateAtChange;
    // Looks at the defaults inside the signal. A single "id removed" afterwards proves that the
    // state was published once, and after the stored id was gone.
    QObject::connect(session.get(), &SessionController::stateChanged, session.get(), [&] {
        stateAtChange.append(
            defaults.contains(SessionController::lastSignedInUserIdKey) ? "id kept" : "id removed");
    });

    runTask(session->signOut());

    EXPECT_EQ(provider.calls, (QStringList {"flush", "provider.signOut", "purge"}));
    EXPECT_EQ(stateAtChange, QStringList {"id removed"});
    EXPECT_EQ(session->state(), AuthState::signedOut());
    for (const QString &service : {devService, QStringLiteral("com.tallowin.session.v1")}) {
        EXPECT_EQ(keyring.find(service, "clerk-session-token").status, KeyringStatus::itemNotFound);
        EXPECT_EQ(keyring.find(service, "clerk-session-id").status, KeyringStatus::itemNotFound);
    }
    EXPECT_EQ(keyring.find(devService, "unrelated").data, QByteArray("keep"));
    // The unrelated item outlived the sign-out, so the test removes it itself.
    keyring.removeAll(devService);
}

TEST_F(SessionControllerTest, twoSignOutsBackToBackRunTheSequenceOnce)
{
    provider.user = alice;
    auto session = makeSession(provider);
    runTask(session->start());
    AsyncQueue<int> gate; // holds the first sign-out inside its flush
    // The copy in the callback shares the queue with the test, so the push below wakes the waiting
    // flush.
    session->setOnSignOutFlush([gate]() -> QCoro::Task<> { co_await gate.next(); });
    provider.calls.clear();
    // A QCoro task starts running when it is called, so this sign-out is already waiting in its
    // flush before the second one begins.
    auto first = session->signOut();
    // Finishes while the first is still held: the second call neither waits for it nor repeats its
    // steps.
    ASSERT_TRUE(runTask(session->signOut()));
    gate.producer().push(1);
    ASSERT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(provider.calls.count("provider.signOut"), 1);
}

struct UnauthorizedCase
{
    const char *name;
    std::optional<AuthUser> providerUser;
    // Signs out before the unauthorized reply arrives, so that there is no session left to expire.
    bool signedOutAlready;
    int providerSignOuts;
};

void PrintTo(const UnauthorizedCase &c, std::ostream *os)
{
    *os << c.name;
}

class HandleUnauthorized
    : public SessionControllerTest
    , public testing::WithParamInterface<UnauthorizedCase>
{
};

TEST_P(HandleUnauthorized, signsOutAsExpiredOnlyWhenTheProviderLostTheUser)
{
    provider.user = alice;
    auto session = makeSession(provider);
    runTask(session->start());
    if (GetParam().signedOutAlready)
        runTask(session->signOut());
    // Set after the optional sign-out, whose own flush must not be counted.
    session->setOnSignOutFlush([this]() -> QCoro::Task<> {
        provider.calls.append("flush");
        co_return;
    });
    // Assigned after the optional sign-out because the fake's signOut resets the user.
    provider.user = GetParam().providerUser;
    provider.calls.clear();
    runTask(session->handleUnauthorized());
    EXPECT_EQ(provider.calls.count("provider.signOut"), GetParam().providerSignOuts);
    // Holds in every case, also when the provider is signed out: an expired session skips the
    // flush.
    EXPECT_EQ(provider.calls.count("flush"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandleUnauthorized,
    testing::Values(UnauthorizedCase {"provider_still_has_user", alice, false, 0},
                    UnauthorizedCase {"session_gone", std::nullopt, false, 1},
                    UnauthorizedCase {"already_signed_out", std::nullopt, true, 0}),
    [](const testing::TestParamInfo<UnauthorizedCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(SessionControllerTest, aProviderSignalRederivesTheState)
{
    AuthSignalStream events;
    // Has to happen before start, which begins listening to the stream that the provider holds
    // then.
    provider.events = events;
    auto session = makeSession(provider);
    runTask(session->start());
    EXPECT_EQ(session->state(), AuthState::signedOut());
    provider.user = alice;
    // The signal carries no data; it makes the session ask the provider again. That happens
    // asynchronously, so the test waits for the new state.
    events.producer().push(AuthSignal {});
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return session->state() == AuthState::signedIn(alice); }));
    provider.user.reset();
    // With no user and an unloaded provider the state is loading, not signed out: a missing user
    // means nothing until the provider has loaded.
    provider.loaded = false;
    events.producer().push(AuthSignal {});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session->state() == AuthState::loading(); }));
}

TEST_F(SessionControllerTest, aDestroyedControllerStopsListeningToTheProvider)
{
    // Outlives the inner scope without being a listener, so it can report whether anybody still
    // listens.
    std::optional<AuthSignalStream::Producer> producer;
    {
        AuthSignalStream events;
        producer = events.producer();
        provider.events = events;
    }
    auto session = makeSession(provider);
    runTask(session->start());
    // Takes the provider's handle away. The test's own went with the scope above, so the session's
    // observation is what keeps the stream listened to.
    provider.events = AuthSignalStream::finishedQueue();
    // Without this check the final expectation could pass although the session had never listened.
    ASSERT_TRUE(producer->isListened());

    // Its observation would otherwise wait for the next signal for ever, holding the stream.
    session.reset();
    EXPECT_FALSE(producer->isListened());
}

} // namespace

} // namespace session_controller_test
