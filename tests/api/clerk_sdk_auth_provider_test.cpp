/*
 * Drives ClerkSDKAuthProvider against a scripted fake client and checks what comes out: the result
 * of a sign-in, of a token refresh, of the event stream and of a sign-out. The two larger groups
 * are tables whose single body runs once for each row. The sign-in body starts the coroutine
 * without waiting for it and then plays the steps between turns of the event loop, while the
 * refresh body sets the fake's answer before it asks. In each test the fake is declared before the
 * provider that refers to it, so it is destroyed after it.
 */
#include "api/clerk_sdk_auth_provider.h"
#include "fake_hosted_auth_client.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace clerk_sdk_auth_provider_test {

using TestSupport::runTask;
using Event = HostedAuthClient::EventKind;
using Outcome = HostedAuthClient::TokenResult::Outcome;

namespace {

using TestSupport::FakeHostedAuthClient;

// One step of a scripted sign-in: the user the client holds, then the event it reports.
struct Step
{
    // Set on the client before the event goes out, so the provider finds this user when it reacts.
    std::optional<HostedAuthClient::User> user;
    std::optional<Event> event; // none: the event stream ends
};

struct SignInCase
{
    const char *name;
    QList<Step> steps;
    std::optional<AuthUser> expected; // none: cancelled
    int stepsUntilDone;
};

// gtest finds this by argument-dependent lookup and prints the name in failure messages instead of
// the raw bytes of the row.
void PrintTo(const SignInCase &c, std::ostream *os)
{
    *os << c.name;
}

class HostedSignIn : public testing::TestWithParam<SignInCase>
{
};

TEST_P(HostedSignIn, waitsForACompletedSignInOrSignUpWithAUser)
{
    FakeHostedAuthClient client;
    ClerkSDKAuthProvider provider(client);
    // Shared with the coroutine, so the slot for the result lives as long as either side needs it.
    auto outcome = std::make_shared<std::optional<APIResult<AuthUser>>>();
    // The lambda captures nothing on purpose. A coroutine keeps its parameters in its own frame,
    // but captures would stay in the closure, which is gone once this statement ends.
    [](ClerkSDKAuthProvider &p,
       std::shared_ptr<std::optional<APIResult<AuthUser>>> out) -> QCoro::Task<> {
        out->emplace(co_await p.signIn());
    }(provider, outcome);

    int step = 0;
    for (const Step &s : GetParam().steps) {
        // Gives the coroutine time to act on the previous step. The check below then shows that no
        // step before the last one has ended the sign-in.
        TestSupport::processEventsFor(std::chrono::milliseconds(5));
        EXPECT_FALSE(outcome->has_value()) << "finished before step " << step;
        client.user = s.user;
        if (s.event)
            client.emitEvent(*s.event);
        else
            client.endEvents();
        ++step;
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome->has_value(); }));
    if (GetParam().expected)
        EXPECT_EQ((*outcome)->value(), *GetParam().expected);
    else
        EXPECT_EQ((*outcome)->error(), APIError::cancelled());
}

const HostedAuthClient::User ann {"u1", QStringLiteral("ann@example.com")};
const HostedAuthClient::User noEmail {"u2", std::nullopt};

// A completed event counts only when the client also holds a user: in
// "completed_before_user_then_again" the first one has none, so the wait goes on to the second. A
// user without an email still signs in, with an empty address. Session and token events end
// nothing even while a user is present; the end of the stream does, as a cancellation.
INSTANTIATE_TEST_SUITE_P(
    Table, HostedSignIn,
    testing::Values(
        SignInCase {"another_step_then_completed",
                    {{std::nullopt, Event::SignInNeedsAnotherStep}, {ann, Event::SignInCompleted}},
                    AuthUser {"u1", "ann@example.com"},
                    2},
        SignInCase {"sign_up_completed",
                    {{ann, Event::SignUpCompleted}},
                    AuthUser {"u1", "ann@example.com"},
                    1},
        SignInCase {"completed_before_user_then_again",
                    {{std::nullopt, Event::SignInCompleted}, {ann, Event::SignInCompleted}},
                    AuthUser {"u1", "ann@example.com"},
                    2},
        SignInCase {
            "user_without_email", {{noEmail, Event::SignInCompleted}}, AuthUser {"u2", ""}, 1},
        SignInCase {"other_events_ignored_until_stream_ends",
                    {{ann, Event::SessionChanged},
                     {ann, Event::TokenRefreshed},
                     {std::nullopt, std::nullopt}},
                    std::nullopt,
                    3}),
    [](const testing::TestParamInfo<SignInCase> &info) { return std::string(info.param.name); });

struct RefreshCase
{
    const char *name;
    HostedAuthClient::TokenResult result;
    TokenRefreshResult expected;
    // None for a refusal and for a network failure alike, so only the refresh result tells those
    // two apart.
    std::optional<QString> sessionToken;
};

void PrintTo(const RefreshCase &c, std::ostream *os)
{
    *os << c.name;
}

class HostedRefresh : public testing::TestWithParam<RefreshCase>
{
};

TEST_P(HostedRefresh, keepsServiceRefusalsApartFromOtherFailures)
{
    FakeHostedAuthClient client;
    client.tokenResult = GetParam().result;
    ClerkSDKAuthProvider provider(client);
    EXPECT_EQ(*runTask(provider.refreshSessionToken()), GetParam().expected);
    EXPECT_EQ(*runTask(provider.sessionToken()), GetParam().sessionToken);
    ASSERT_TRUE(client.lastOptions);
    EXPECT_EQ(client.lastOptions->tokenTemplate, std::nullopt);
    EXPECT_TRUE(client.lastOptions->allowCachedToken);
    EXPECT_EQ(client.lastOptions->expirationBuffer, std::chrono::seconds(10));
}

// A refusal by the service and a missing session both mean there is no token to be had. Only
// Failed maps to unreachable.
INSTANTIATE_TEST_SUITE_P(
    Table, HostedRefresh,
    testing::Values(
        RefreshCase {"token", {Outcome::Token, "t1"}, TokenRefreshResult::refreshed("t1"), "t1"},
        RefreshCase {
            "no_session", {Outcome::NoToken, {}}, TokenRefreshResult::noToken(), std::nullopt},
        RefreshCase {"refused",
                     {Outcome::RefusedByService, {}},
                     TokenRefreshResult::noToken(),
                     std::nullopt},
        RefreshCase {"network_down",
                     {Outcome::Failed, {}},
                     TokenRefreshResult::unreachable(),
                     std::nullopt}),
    [](const testing::TestParamInfo<RefreshCase> &info) { return std::string(info.param.name); });

TEST(HostedAuthEvents, everyClientEventIsOneSignalUntilTheStreamEnds)
{
    FakeHostedAuthClient client;
    ClerkSDKAuthProvider provider(client);
    AuthSignalStream stream = provider.authEvents();
    // Nothing reads the stream while these go out, so the count of two also shows that it holds
    // events until a reader comes.
    client.emitEvent(Event::SessionChanged);
    client.emitEvent(Event::SignedOut);
    client.endEvents();
    int signalCount = 0;
    auto drain = [](AuthSignalStream s, int *count) -> QCoro::Task<> {
        // next() gives a false value once the stream has ended, which is what stops this loop.
        while (co_await s.next())
            ++*count;
    };
    ASSERT_TRUE(runTask(drain(stream, &signalCount)));
    EXPECT_EQ(signalCount, 2);
}

TEST(HostedAuthSignOut, aFailedClientSignOutIsIgnored)
{
    FakeHostedAuthClient client;
    ClerkSDKAuthProvider provider(client);
    EXPECT_TRUE(runTask(provider.signOut()));
    EXPECT_EQ(client.signOuts, 1);
}

} // namespace

} // namespace clerk_sdk_auth_provider_test
