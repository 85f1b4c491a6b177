// The sign-in sheet's state and operations without a window, over a scripted client: what each
// sign-in and sign-up status leads to, the wait for the client, and the guarded runner.
#include "fake_hosted_auth_client.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "ui/auth/auth_sheet_controller.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace auth_sheet_controller_test {

using namespace std::chrono_literals;
using AuthSheet::Field;
using AuthSheet::Step;
using HostedAuth::AuthError;
using HostedAuth::Factor;
using HostedAuth::SignIn;
using HostedAuth::SignUp;
using HostedAuth::Strategy;
using TestSupport::FakeHostedAuthClient;

namespace {

// Handed to the controllers in these tests; it turns up again in the messages that send the user
// to the site for a new password or to verify the device.
const QString host = QStringLiteral("example.org");

Factor factor(const QString &strategy)
{
    // The id is derived from the strategy so that the client's call log shows which factor was
    // picked: factor("email_code") leads to "prepareEmailCode(idn_email_code)".
    const QString id = QStringLiteral("idn_") + strategy;
    return Factor {Strategy(strategy), id, id, QStringLiteral("ann@x.com")};
}

// A missing factor list and an empty one are different inputs: std::nullopt leaves the field
// unset, while QList<Factor> {} says that there are no factors. The status goes through fromWire
// as plain text, so a table can also pass one the controller does not know, such as
// "needs_something_new".
SignIn signInWith(const QString &status, std::optional<QList<Factor>> first = std::nullopt,
                  std::optional<QList<Factor>> second = std::nullopt,
                  std::optional<QString> session = std::nullopt)
{
    SignIn signIn;
    signIn.id = QStringLiteral("sia_1");
    signIn.status = HostedAuth::SignInStatus::fromWire(status);
    signIn.identifier = QStringLiteral("ann@x.com");
    signIn.supportedFirstFactors = std::move(first);
    signIn.supportedSecondFactors = std::move(second);
    signIn.createdSessionId = std::move(session);
    return signIn;
}

// Without a session the attempt can still be "complete"; the tables use that to reach the message
// about a missing session.
SignUp signUpWith(const QString &status, QStringList unverified = {},
                  std::optional<QString> session = std::nullopt)
{
    SignUp signUp;
    signUp.id = QStringLiteral("sua_1");
    signUp.status = HostedAuth::SignUpStatus::fromWire(status);
    signUp.unverifiedFields = std::move(unverified);
    signUp.createdSessionId = std::move(session);
    return signUp;
}

// A controller over the scripted client, past its load (providers: Google).
class ControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The callback and the finished signal are counted apart, because a sheet that ends has to
        // do both, and each exactly once.
        controller
            = std::make_unique<AuthSheetController>(client, clock, host, [this] { ++completions; });
        QObject::connect(controller.get(), &AuthSheetController::finished, [this] { ++closes; });
        ASSERT_TRUE(TestSupport::runTask(controller->prepareSignIn()));
        // Drops whatever the load logged, so that a test's expected calls start with its own first
        // action.
        client.calls.clear();
    }

    void settle()
    {
        // Waits for the controller's own idle state instead of a fixed time. A wait that runs out
        // fails the test but does not stop it, so the later checks still report.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !controller->isWorking(); }));
    }

    TestSupport::ManualClock clock;
    FakeHostedAuthClient client;
    // Declared after the clock and the client it is given, so it is destroyed before them.
    std::unique_ptr<AuthSheetController> controller;
    int completions = 0;
    int closes = 0;
};

// One answer to createSignIn and what has to follow from it. The defaults describe a dead end: the
// sheet stays open with the identifier field focused, so rows of that kind can leave out the last
// members.
struct SignInCase
{
    const char *name;
    SignIn attempt;
    Step step;
    std::optional<QString> message;
    QStringList calls; // after the sign-in was created
    bool finished = false;
    std::optional<Field> focus = Field::Identifier;
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const SignInCase &c, std::ostream *os)
{
    *os << c.name;
}

// ControllerTest is already a testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class HandleSignIn
    : public ControllerTest
    , public testing::WithParamInterface<SignInCase>
{
};

TEST_P(HandleSignIn, continuesByTheAttemptsStatus)
{
    const SignInCase &c = GetParam();
    // The script ignores the attempt it is passed and returns the row's answer. Holding the row by
    // reference is fine, since the parameter outlives the test body.
    client.signInScripts.insert("createSignIn", [&](const SignIn &) { return c.attempt; });
    // A provider's page signs in straight away.
    client.transferScripts.insert("authenticateWithProvider", [] {
        // Matters only for the row with a provider factor: the "sess_2" given here is the session
        // which that row expects to see activated.
        return HostedAuthClient::Result<HostedAuth::TransferResult>(
            signInWith("complete", std::nullopt, std::nullopt, "sess_2"));
    });
    controller->setIdentifier(QStringLiteral(" ann@x.com\n"));
    controller->submitIdentifier();
    settle();
    EXPECT_EQ(controller->identifier(), "ann@x.com") << "trimmed and written back";
    // Stops here if nothing was called, since takeFirst() must not be used on an empty list.
    // Taking off the creating call leaves just what the status led to, which is what the row
    // lists.
    ASSERT_FALSE(client.calls.isEmpty());
    EXPECT_EQ(client.calls.takeFirst(), "createSignIn(ann@x.com)");
    EXPECT_EQ(client.calls, c.calls);
    EXPECT_EQ(controller->step(), c.step);
    EXPECT_EQ(controller->errorMessage(), c.message);
    // Compares exact counts, so a sheet that finishes twice fails as well as one that does not
    // finish.
    EXPECT_EQ(completions, c.finished ? 1 : 0);
    EXPECT_EQ(closes, c.finished ? 1 : 0);
    // The focus is checked only while the sheet is still open; rows that finish leave the member
    // at its default, where it says nothing.
    if (!c.finished)
        EXPECT_EQ(controller->focusedField(), c.focus);
}

// Expected when the status offers no factor the sheet can use: no identifier accepted, only a
// passkey, or an unknown status without factors. The provider it names is the one the fixture
// loads.
const QString onGoogle
    = QStringLiteral("This account uses social sign-in. Tap Continue with Google above.");

// Some rows fix a preference and not just a mapping. With email_code listed before totp, the sheet
// still asks for the authenticator code, and for device verification it passes over phone_code,
// listed first, to take email_code. Device verification goes by e-mail only, so a totp factor
// alone ends in the same message as an empty list. An unknown status is judged by its factors:
// with a password factor it goes on to the password step, without factors it ends in the social
// sign-in message. Codes by e-mail or phone need a prepare call first; totp and backup codes need
// none.
INSTANTIATE_TEST_SUITE_P(
    Table, HandleSignIn,
    testing::Values(
        SignInCase {"complete_activates_and_finishes",
                    signInWith("complete", std::nullopt, std::nullopt, "sess_1"),
                    Step::Identifier,
                    std::nullopt,
                    {"activateSession(sess_1)"},
                    true},
        SignInCase {"complete_without_session", signInWith("complete"), Step::Identifier,
                    "Clerk completed sign in without creating a session."},
        SignInCase {"needs_identifier", signInWith("needs_identifier"), Step::Identifier, onGoogle},
        SignInCase {"password",
                    signInWith("needs_first_factor", QList {factor("password")}),
                    Step::Password,
                    std::nullopt,
                    {},
                    false,
                    Field::Password},
        SignInCase {"email_code",
                    signInWith("needs_first_factor", QList {factor("email_code")}),
                    Step::FirstFactorCode,
                    std::nullopt,
                    {"prepareEmailCode(idn_email_code)"},
                    false,
                    Field::Code},
        SignInCase {"email_link_notice",
                    signInWith("needs_first_factor", QList {factor("email_link")}),
                    Step::Identifier,
                    "Check your email for a sign-in link and open it on this computer.",
                    {"prepareEmailLink(idn_email_link)"},
                    false,
                    Field::Identifier /* unchanged */},
        // Mended: a passkey account is not sent to the first social provider.
        SignInCase {"passkey_only_says_unsupported",
                    signInWith("needs_first_factor", QList {factor("passkey")}), Step::Identifier,
                    onGoogle},
        SignInCase {"provider_factor_opens_its_page",
                    signInWith("needs_first_factor", QList {factor("oauth_github")}),
                    Step::Identifier,
                    std::nullopt,
                    {"authenticateWithProvider(github)", "activateSession(sess_2)"},
                    true},
        SignInCase {"totp_before_email_code",
                    signInWith("needs_second_factor", std::nullopt,
                               QList {factor("email_code"), factor("totp")}),
                    Step::MfaTotp,
                    std::nullopt,
                    {},
                    false,
                    Field::Code},
        SignInCase {"phone_code_is_sent",
                    signInWith("needs_second_factor", std::nullopt, QList {factor("phone_code")}),
                    Step::MfaPhoneCode,
                    std::nullopt,
                    {"prepareSecondFactor(phone_code, idn_phone_code)"},
                    false,
                    Field::Code},
        SignInCase {"backup_code",
                    signInWith("needs_second_factor", std::nullopt, QList {factor("backup_code")}),
                    Step::MfaBackupCode,
                    std::nullopt,
                    {},
                    false,
                    Field::Code},
        SignInCase {"second_factor_unsupported",
                    signInWith("needs_second_factor", std::nullopt, QList {factor("passkey")}),
                    Step::Identifier,
                    "That verification method isn't supported here. Try another factor."},
        SignInCase {"new_password", signInWith("needs_new_password"), Step::Identifier,
                    "Set a new password at example.org, then sign in here."},
        SignInCase {"device_verification_by_email",
                    signInWith("needs_client_trust", std::nullopt,
                               QList {factor("phone_code"), factor("email_code")}),
                    Step::MfaEmailCode,
                    std::nullopt,
                    {"prepareSecondFactor(email_code, idn_email_code)"},
                    false,
                    Field::Code},
        SignInCase {"device_verification_without_factors",
                    signInWith("needs_client_trust", std::nullopt, QList<Factor> {}),
                    Step::Identifier, "Verify this device at example.org, then try again."},
        SignInCase {"device_verification_by_authenticator_only",
                    signInWith("needs_client_trust", std::nullopt, QList {factor("totp")}),
                    Step::Identifier, "Verify this device at example.org, then try again."},
        SignInCase {"unknown_status_with_factors",
                    signInWith("needs_something_new", QList {factor("password")}),
                    Step::Password,
                    std::nullopt,
                    {},
                    false,
                    Field::Password},
        SignInCase {"unknown_status_without_factors", signInWith("needs_something_new"),
                    Step::Identifier, onGoogle}),
    [](const testing::TestParamInfo<SignInCase> &info) { return std::string(info.param.name); });

// The counterpart for createSignUp. There is no focus member; what the test checks in addition
// depends on the step.
struct SignUpCase
{
    const char *name;
    SignUp attempt;
    Step step;
    std::optional<QString> message;
    QStringList calls; // after the sign-up was created
    bool finished = false;
};

void PrintTo(const SignUpCase &c, std::ostream *os)
{
    *os << c.name;
}

class HandleSignUp
    : public ControllerTest
    , public testing::WithParamInterface<SignUpCase>
{
};

TEST_P(HandleSignUp, continuesByTheAttemptsStatus)
{
    const SignUpCase &c = GetParam();
    client.signUpScripts.insert("createSignUp", [&](const SignUp &) { return c.attempt; });
    // Brings up the sign-up form before the fields are filled, as a switch clears part of what was
    // typed.
    controller->switchMode(true);
    controller->setIdentifier(QStringLiteral(" new@x.com\n"));
    // The spaces are deliberate: the identifier is trimmed, but a password may contain spaces at
    // its ends and has to arrive unchanged.
    controller->setPassword(QStringLiteral(" pass word "));
    // A leftover from an earlier step, there to show that a dead end empties the code field.
    controller->setCode(QStringLiteral("left over"));
    controller->setAgreedToTerms(true);
    controller->createAccount();
    settle();
    ASSERT_FALSE(client.calls.isEmpty());
    // The log separates arguments with a comma and a space, so the password's own leading space
    // makes two in a row, and its trailing space stands before the next comma.
    EXPECT_EQ(client.calls.takeFirst(), "createSignUp(new@x.com,  pass word , true)");
    EXPECT_EQ(client.calls, c.calls);
    EXPECT_EQ(controller->step(), c.step);
    EXPECT_EQ(controller->errorMessage(), c.message);
    EXPECT_EQ(completions, c.finished ? 1 : 0);
    // In this table the identifier step means that the sheet could not go on and went back to the
    // sign-in form. The address and the agreement survive, while the password and the code are
    // wiped.
    if (c.step == Step::Identifier) {
        EXPECT_EQ(controller->identifier(), "new@x.com");
        EXPECT_TRUE(controller->password().isEmpty());
        EXPECT_TRUE(controller->code().isEmpty());
        EXPECT_TRUE(controller->signUp().has_value()) << "a dead end keeps the attempt";
        EXPECT_TRUE(controller->agreedToTerms());
    }
}

// The first two rows differ only in whether the e-mail address is among the unverified fields. If
// it is, it gets verified first, even with phone_number still open; if only phone_number is left,
// the sheet cannot help and says so. A complete sign-up keeps the details step whether or not it
// has a session: with one it is activated and the sheet finishes, without one only the message
// appears. An abandoned attempt and an unknown status end alike.
INSTANTIATE_TEST_SUITE_P(
    Table, HandleSignUp,
    testing::Values(
        SignUpCase {"email_to_verify",
                    signUpWith("missing_requirements", {"email_address", "phone_number"}),
                    Step::SignUpEmailCode,
                    std::nullopt,
                    {"prepareSignUpEmailVerification"}},
        SignUpCase {"more_than_the_email", signUpWith("missing_requirements", {"phone_number"}),
                    Step::Identifier,
                    "This account needs more details than Dizuri can collect here. Finish "
                    "creating it in a browser, then sign in."},
        SignUpCase {"complete",
                    signUpWith("complete", {}, "sess_9"),
                    Step::SignUpDetails,
                    std::nullopt,
                    {"activateSession(sess_9)"},
                    true},
        SignUpCase {"complete_without_session", signUpWith("complete"), Step::SignUpDetails,
                    "Clerk completed sign-up without creating a session."},
        SignUpCase {"abandoned", signUpWith("abandoned"), Step::Identifier,
                    "Finish creating your account in a browser, then try signing in here again."},
        SignUpCase {"unknown", signUpWith("on_hold"), Step::Identifier,
                    "Finish creating your account in a browser, then try signing in here again."}),
    [](const testing::TestParamInfo<SignUpCase> &info) { return std::string(info.param.name); });

TEST_F(ControllerTest, theSignUpCodeStepStartsEmptyAndSendsTheCodeTrimmed)
{
    client.signUpScripts.insert("createSignUp", [](const SignUp &) {
        return HostedAuthClient::Result<SignUp>(
            signUpWith("missing_requirements", {"email_address"}));
    });
    controller->switchMode(true);
    controller->setIdentifier(QStringLiteral("new@x.com"));
    controller->setPassword(QStringLiteral("pw"));
    controller->setCode(QStringLiteral("old"));
    controller->createAccount();
    settle();
    // Neither the "old" code nor anything else typed earlier may be taken for the code that was
    // just sent.
    EXPECT_EQ(controller->code(), QString());
    EXPECT_EQ(controller->focusedField(), Field::Code);

    // Accepted, but the e-mail address is still unverified: a new code, an empty field.
    controller->setCode(QStringLiteral("  123456 "));
    controller->submit();
    settle();
    // Skips the two calls made so far, creating the account and sending the first code. The code
    // went out without its spaces, and a second code was then requested.
    EXPECT_EQ(
        client.calls.mid(2),
        QStringList({"attemptSignUpEmailVerification(123456)", "prepareSignUpEmailVerification"}));
    EXPECT_EQ(controller->code(), QString());

    // From here on the same call completes the sign-up, so the next submit ends the sheet instead
    // of asking for another code.
    client.signUpScripts.insert("attemptSignUpEmailVerification", [](const SignUp &) {
        return HostedAuthClient::Result<SignUp>(signUpWith("complete", {}, "sess_3"));
    });
    controller->setCode(QStringLiteral(" 654321\n"));
    controller->submit();
    settle();
    // Four calls came before: create, prepare, attempt and prepare again.
    EXPECT_EQ(client.calls.mid(4),
              QStringList({"attemptSignUpEmailVerification(654321)", "activateSession(sess_3)"}));
    // Only the copy that is sent gets trimmed. This differs from the identifier, which is written
    // back to its field in trimmed form.
    EXPECT_EQ(controller->code(), " 654321\n") << "the field keeps what was typed";
    EXPECT_EQ(completions, 1);
}

TEST_F(ControllerTest, verifyingWithoutASignUpAsksToStartAgain)
{
    controller->switchMode(true);
    // Called directly, without createAccount() before it, so the controller holds no attempt to
    // verify. It has to answer with the message and leave both the step and the client alone.
    controller->verifySignUpCode();
    settle();
    EXPECT_EQ(controller->errorMessage(), "Start creating your account again.");
    EXPECT_EQ(controller->step(), Step::SignUpDetails);
    EXPECT_TRUE(client.calls.isEmpty());
}

// Sign-in codes are treated unlike sign-up codes: they are sent with their spaces, as are
// passwords. The test walks one account through three steps using the same submit() call, whose
// meaning depends on the current step.
TEST_F(ControllerTest, codesAndPasswordsGoOutAsTypedAndSecondFactorsByStep)
{
    client.signInScripts.insert("createSignIn", [](const SignIn &) {
        return HostedAuthClient::Result<SignIn>(
            signInWith("needs_first_factor", QList {factor("password")}));
    });
    // The password is accepted but a second factor is asked for, which moves the sheet from the
    // password to the authenticator step.
    client.signInScripts.insert("attemptPassword", [](const SignIn &) {
        return HostedAuthClient::Result<SignIn>(
            signInWith("needs_second_factor", std::nullopt, QList {factor("totp")}));
    });
    controller->setIdentifier(QStringLiteral("ann@x.com"));
    controller->submit();
    settle();
    controller->setPassword(QStringLiteral(" secret "));
    controller->submit();
    settle();
    EXPECT_EQ(controller->step(), Step::MfaTotp);
    controller->setCode(QStringLiteral(" 12 34 "));
    controller->submit();
    settle();
    // The three submits became three different calls. The strategy "totp" comes from the step, and
    // the double space before 12 is the separator followed by the code's own leading space.
    EXPECT_EQ(client.calls,
              QStringList({"createSignIn(ann@x.com)", "attemptPassword( secret )",
                           "attemptSecondFactor(totp,  12 34 )"}));
}

TEST_F(ControllerTest, aFailureShowsItsDescriptionAndACancellationNothing)
{
    client.transferScripts.insert("signInWithProvider", [] {
        // Closing the provider's page is the user's choice and not a failure, so no message may
        // appear.
        return HostedAuthClient::Result<HostedAuth::TransferResult>(AuthError::cancelled());
    });
    const HostedAuth::SocialProvider google {QStringLiteral("google"), QStringLiteral("Google")};
    controller->continueWithProvider(google);
    settle();
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    // The mark for the provider in progress has to go even when the attempt came to nothing.
    EXPECT_EQ(controller->activeOAuthProvider(), std::nullopt);

    // Takes the place of the cancelling script, so that the same button now meets an error of the
    // service, whose text is shown word for word.
    client.transferScripts.insert("signInWithProvider", [] {
        return HostedAuthClient::Result<HostedAuth::TransferResult>(
            AuthError::service(QStringLiteral("That account is locked.")));
    });
    controller->continueWithProvider(google);
    settle();
    EXPECT_EQ(controller->errorMessage(), "That account is locked.");
    // Two entries show that the cancelled attempt did not keep the second one from reaching the
    // client.
    EXPECT_EQ(client.calls,
              QStringList({"signInWithProvider(google)", "signInWithProvider(google)"}));
}

TEST_F(ControllerTest, aProviderSignInForANewAccountContinuesAsASignUp)
{
    client.transferScripts.insert("signInWithProvider", [] {
        // The answer to a sign-in is a sign-up here, which is why a transfer result can hold
        // either. It is handled by the sign-up rules, so its session is activated and the sheet
        // finishes.
        return HostedAuthClient::Result<HostedAuth::TransferResult>(
            signUpWith("complete", {}, "sess_5"));
    });
    controller->continueWithProvider({QStringLiteral("google"), QStringLiteral("Google")});
    settle();
    EXPECT_EQ(client.calls, QStringList({"signInWithProvider(google)", "activateSession(sess_5)"}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(controller->step(), Step::Identifier) << "the sign-up form was never shown";
}

TEST_F(ControllerTest, backAndSwitchClearTheAttemptsButKeepTheIdentifier)
{
    client.signInScripts.insert("createSignIn", [](const SignIn &) {
        return HostedAuthClient::Result<SignIn>(
            signInWith("needs_first_factor", QList {factor("password")}));
    });
    controller->setIdentifier(QStringLiteral("ann@x.com"));
    controller->submit();
    settle();
    controller->setPassword(QStringLiteral("typed"));
    // Going back takes effect within the call, so no settle is needed. It forgets the attempt and
    // the password but keeps the address, which the user would otherwise have to type again.
    controller->backToIdentifier();
    EXPECT_EQ(controller->step(), Step::Identifier);
    EXPECT_FALSE(controller->signIn());
    EXPECT_TRUE(controller->password().isEmpty());
    EXPECT_EQ(controller->identifier(), "ann@x.com");

    controller->switchMode(true);
    // The agreement belongs to one visit to the sign-up form: it is set there and has to be gone
    // after switching back to sign-in.
    controller->setAgreedToTerms(true);
    controller->switchMode(false);
    EXPECT_FALSE(controller->agreedToTerms());
    EXPECT_EQ(controller->step(), Step::Identifier);
    EXPECT_EQ(controller->focusedField(), Field::Identifier);
}

TEST_F(ControllerTest, theClientsUserAppearingFinishesTheSheet)
{
    // The controller started nothing itself; it has to notice that the client now has a user. Both
    // counts are checked without a settle, so this happens within the call.
    client.signInAs({QStringLiteral("user_1"), QStringLiteral("ann@x.com")});
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(closes, 1);
}

// The wait is counted in checks, not in time. With a pause of 100 ms, 30 checks make the three
// seconds in the second row's name.
struct LoadCase
{
    const char *name;
    int loadsAfterChecks; // -1: never
    Step step;
    std::optional<QString> message;
    int providers;
};

void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

// Does not build on ControllerTest, whose SetUp already takes the controller past the load that is
// examined here.
class LoadWait : public testing::TestWithParam<LoadCase>
{
};

TEST_P(LoadWait, waitsUpToFifteenSecondsForTheClient)
{
    TestSupport::ManualClock clock;
    // Lets each sleep end by itself, so the whole wait passes without real time and without the
    // test stepping the clock.
    clock.setAutoAdvance(true);
    FakeHostedAuthClient client;
    // Zero means loaded before the first look, so no sleep is expected in that row.
    client.loaded = GetParam().loadsAfterChecks == 0;
    HostedAuth::InstanceSettings settings;
    HostedAuth::SocialConnection github;
    github.strategy = QStringLiteral("oauth_github");
    // The expected provider count of 1 rests on this connection, which is both switched on and
    // usable for signing in.
    github.enabled = github.authenticatable = true;
    settings.socialConnections.insert(github.strategy, github);
    client.settings = settings;
    int checks = 0;
    QObject::connect(&clock, &TestSupport::ManualClock::sleepRequested, [&] {
        // Counts the pauses and flips the flag during the one the row names. The count starts at
        // 1, so -1 never matches and the client stays unloaded.
        if (++checks == GetParam().loadsAfterChecks)
            client.loaded = true;
    });
    int completions = 0; // none: signing in is not asked here
    AuthSheetController controller(client, clock, host, [&completions] { ++completions; });
    ASSERT_TRUE(TestSupport::runTask(controller.prepareSignIn()));
    EXPECT_EQ(controller.step(), GetParam().step);
    EXPECT_EQ(controller.errorMessage(), GetParam().message);
    // The row that never loads expects 0 although the settings hold GitHub: the providers are
    // taken over only from a client that has loaded.
    EXPECT_EQ(controller.socialProviders().size(), GetParam().providers);
    // A client that loads is noticed right after the pause in which it did, with no extra sleep;
    // giving up takes exactly loadChecks pauses.
    EXPECT_EQ(clock.sleepRequests().size(),
              GetParam().loadsAfterChecks < 0 ? AuthSheetController::loadChecks
                                              : GetParam().loadsAfterChecks);
    for (const auto interval : clock.sleepRequests())
        EXPECT_EQ(interval, 100ms);
    EXPECT_EQ(completions, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadWait,
    testing::Values(LoadCase {"loaded_at_once", 0, Step::Identifier, std::nullopt, 1},
                    LoadCase {"loads_after_three_seconds", 30, Step::Identifier, std::nullopt, 1},
                    LoadCase {"never_loads", -1, Step::Identifier,
                              "Sign-in services didn't load. Check your connection and try again.",
                              0}),
    [](const testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

TEST(LoadWaitEdges, aSignedInUserFinishesAtOnceAndNoSettingsMeanGoogle)
{
    TestSupport::ManualClock clock;
    FakeHostedAuthClient client;
    // Shared by both controllers below. The first one must not add to it, so the final count of 1
    // belongs to the second.
    int completions = 0;
    {
        // The inner scope ends this controller before a user is set, so it cannot react to that
        // user.
        AuthSheetController controller(client, clock, host, [&] { ++completions; });
        ASSERT_TRUE(TestSupport::runTask(controller.prepareSignIn()));
        // The client has been given no settings here, and the controller then offers Google alone
        // instead of an empty list.
        ASSERT_EQ(controller.socialProviders().size(), 1);
        EXPECT_EQ(controller.socialProviders().first().displayName, "Google");
        EXPECT_EQ(controller.focusedField(), Field::Identifier);
    }
    // Set directly and before the next controller exists, so that one finds the user while
    // preparing and is not told of a change.
    client.user = HostedAuthClient::User {QStringLiteral("user_1"), std::nullopt};
    AuthSheetController controller(client, clock, host, [&] { ++completions; });
    ASSERT_TRUE(TestSupport::runTask(controller.prepareSignIn()));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(controller.step(), Step::Loading) << "the form is never shown";
}

} // namespace

} // namespace auth_sheet_controller_test
