// The sign-in sheet offscreen, driven through its controls as a new user would, over the real
// hosted-authentication client and the stand-in of its service on 127.0.0.1. After every
// sign-in the next cloud call carries the session token as Bearer.
#include "api/auth/frontend_api_auth_client.h"
#include "api/clerk_sdk_auth_provider.h"
#include "api/credentials/keyring.h"
#include "api/session_controller.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "app/single_instance.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/auth/tallowin_auth_sheet.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace tallowin_auth_sheet_test {

using namespace std::chrono_literals;
using AuthSheet::Step;
using LocalCloud::AuthAccount;
using LocalCloud::LocalCloudServer;

namespace {

// A bare host without a scheme. It is what the dead-end messages must show, so it has to differ
// from the address of the local service.
const QString website = QStringLiteral("example.org");
// The application id the program's own copy forwards callbacks for.
const QString applicationId = QStringLiteral("com.tallowin.desktop");

AuthAccount account(const QString &email, std::optional<QString> password, QStringList first = {},
                    QStringList second = {})
{
    AuthAccount a;
    a.email = email;
    a.password = std::move(password);
    a.firstFactors = std::move(first);
    a.secondFactors = std::move(second);
    return a;
}

// Wires the whole chain for one test: the sheet signs in through the client, the session
// controller reaches the client through the provider, and the API client gets its authorization
// from the session. The tests act on the sheet and then look at both ends, the client's user and
// the requests that the cloud received.
class SheetFlow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The service runs on the same clock as the client, so both agree on when a session token
        // expires and advancing that clock ages it for both.
        cloud = LocalCloudServer::start(&clock);
        // Nothing below works without the service. A fatal failure in SetUp also keeps the test's
        // body from running.
        ASSERT_TRUE(cloud);
        // Lets the sheet's wait for the client pass without real time. It is a second clock, so
        // this waiting does not age the session tokens.
        sheetClock.setAutoAdvance(true);
        defaults = std::make_unique<UserDefaults>(TestSupport::testHome()
                                                  + QStringLiteral("/defaults.conf"));
        FrontendApiAuthClient::Configuration configuration {
            cloud->publishableKey(), QStringLiteral("com.tallowin.test"),
            QUrl(applicationId + QStringLiteral("://callback"))};
        client = std::make_unique<FrontendApiAuthClient>(configuration, network, keyring, clock,
                                                         clock, [this](const QUrl &page) {
                                                             // Records the page instead of opening a browser and
                                                             // reports success. The social tests take the page
                                                             // from this list and follow it themselves.
                                                             opened.append(page);
                                                             return true;
                                                         });
        provider = std::make_unique<ClerkSDKAuthProvider>(*client);
        // From here on each object is built on a reference to an earlier one, so this order can't
        // be changed freely.
        session
            = std::make_unique<SessionController>(*provider, tokenStore, *defaults, keyring, clock);
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, *session, clock);
        workspaces = std::make_unique<WorkspaceSession>(*api, *defaults);
        // A workspace of somebody else. The later check expects exactly one workspace in the
        // user's list, so this one shows up as a failure if the service's answer isn't bound to
        // the user.
        cloud->state().createWorkspace(QStringLiteral("Harbour"), QStringLiteral("harbour"),
                                       QStringLiteral("nobody-yet"));
    }

    // The sheet holds references to the client and its clock, and its completion writes to this
    // fixture. It goes first, while all of them still exist, also when a test ends with the sheet
    // open.
    void TearDown() override { sheet.reset(); }

    // The sheet over a loaded client, shown and past its wait.
    TallowinAuthSheet &openSheet(bool loadFirst = true)
    {
        // A test whose client can't load passes false, because the wait for isLoaded would fail
        // there.
        if (loadFirst) {
            client->load();
            // These are EXPECT and not ASSERT checks because the function returns a value, and
            // GoogleTest's ASSERT macros need a void function.
            EXPECT_TRUE(TestSupport::waitUntil([&] { return client->isLoaded(); }));
        }
        // Replaces an earlier sheet, so a reference returned before is invalid after a second
        // call. The completion is only counted; the tests read the count afterwards.
        sheet = std::make_unique<TallowinAuthSheet>(*client, sheetClock, website,
                                                    [this] { ++completions; });
        sheet->show();
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return sheet->controller().step() != Step::Loading; }));
        return *sheet;
    }

    // Types key by key, so the field's signals and the button's enabling run as for a user. The
    // keys are added to the text already there, so a test clears a filled field first.
    static void type(QLineEdit *field, const QString &text)
    {
        // A failed ASSERT leaves only this helper. The test goes on and fails again at its next
        // check.
        ASSERT_TRUE(field->isVisible());
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    // Presses the primary button and waits for the operation to end.
    void press(QPushButton *button)
    {
        // A click on a hidden or disabled button does nothing, and the wait below would then end
        // at once as if the step had succeeded.
        ASSERT_TRUE(button->isVisible() && button->isEnabled())
            << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        // The switch and back links use this helper too. They move between steps without a
        // request, so there is nothing to wait for.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !sheet->controller().isWorking(); }));
    }

    // The keyboard's counterpart of press(): Return in a field must start the same operation as
    // the primary button, and the wait is the same.
    void returnIn(QLineEdit *field)
    {
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !sheet->controller().isWorking(); }));
    }

    // Reads the code from the service in place of a mailbox. With no code sent it gives an empty
    // text, which leaves the primary button disabled, so the failure appears at the next press.
    QString codeSentTo(const QString &address) const
    {
        return cloud->auth().lastCode(address).value_or(QString());
    }

    // The wait comes first, since the sheet closes only after the service has answered. The user
    // is tested for presence before the address is read, and the completion must have run at least
    // once.
    bool sheetClosedSignedIn(const QString &email)
    {
        return TestSupport::waitUntil([&] { return !sheet->isVisible(); }) && completions >= 1
            && client->currentUser() && client->currentUser()->primaryEmailAddress == email;
    }

    // The next cloud call carries the session token, and a token 10 s from its expiry is renewed.
    void expectBearerOnCloudCalls(const QString &userId)
    {
        // Gives the signed-in user a workspace, so the reload proves more than the header: the
        // service has to recognise the token as this user's.
        cloud->state().createWorkspace(QStringLiteral("Mine"), QStringLiteral("mine"), userId);
        ASSERT_TRUE(*TestSupport::runTask(workspaces->reload()));
        // Exactly one token may exist after the first call. The helper therefore belongs directly
        // after the sign-in and can run once per test, since it leaves two tokens behind.
        ASSERT_EQ(cloud->auth().issuedSessionTokens().size(), 1);
        const QString first = cloud->auth().issuedSessionTokens().last();
        // The reload was the last thing sent, so the last received request is its own. The header
        // must carry the very token that the service issued.
        EXPECT_EQ(cloud->received().last().header("authorization"), "Bearer " + first.toUtf8());
        ASSERT_EQ(workspaces->workspaces().size(), 1);
        EXPECT_EQ(workspaces->workspaces().first().name, "Mine");

        // With 50 s gone the token has 10 s left, so it expires 60 s after its issue. It is still
        // valid here; the next call must renew it because it is near its end, not because it was
        // refused.
        clock.advance(50s);
        ASSERT_TRUE(*TestSupport::runTask(workspaces->reload()));
        ASSERT_EQ(cloud->auth().issuedSessionTokens().size(), 2) << "renewed 10 s before exp";
        const QString renewed = cloud->auth().issuedSessionTokens().last();
        // The token has to be a new one, and the repeated request has to carry it instead of a
        // copy kept from the first call.
        EXPECT_NE(renewed, first);
        EXPECT_EQ(cloud->received().last().header("authorization"), "Bearer " + renewed.toUtf8());
    }

    // Follows a provider's page as a browser would, up to the redirect back to the program.
    QUrl followInBrowser(const QUrl &page)
    {
        QNetworkReply *reply = network.get(QNetworkRequest(page));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        // The deletion waits for the event loop, so the status and the header can still be read
        // from the reply below.
        reply->deleteLater();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 303);
        // The header holds a percent-encoded URL. Parsing it as encoded keeps the parameters of
        // the callback exactly as the service wrote them.
        return QUrl::fromEncoded(reply->rawHeader("Location"));
    }

    TestSupport::ManualClock clock; // the client's and the stand-in's
    TestSupport::ManualClock sheetClock; // the sheet's load wait
    std::unique_ptr<LocalCloudServer> cloud;
    // Shared by the auth client, the API client and followInBrowser. It is declared before the
    // objects that refer to it, so it is destroyed after them.
    QNetworkAccessManager network;
    // A random service name for each fixture, so tests running side by side or an earlier run
    // can't leave credentials for this one. Id128 writes the UUID without braces and dashes.
    Keyring keyring {QStringLiteral("com.tallowin.Test.")
                     + QUuid::createUuid().toString(QUuid::Id128)};
    KeychainTokenStore tokenStore;
    // Members are destroyed in reverse order, and each of these refers to ones above it. Keep the
    // order of the declarations in step with SetUp.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<FrontendApiAuthClient> client;
    std::unique_ptr<ClerkSDKAuthProvider> provider;
    std::unique_ptr<SessionController> session;
    std::unique_ptr<URLSessionAPIClient> api;
    std::unique_ptr<WorkspaceSession> workspaces;
    std::unique_ptr<TallowinAuthSheet> sheet;
    QList<QUrl> opened;
    // How often a sheet has reported a finished sign-in. It must stay 0 when the user cancels.
    int completions = 0;
};

// The longest plain path: window properties, the identifier, a wrong password, the right one, and
// then the token on the cloud calls.
TEST_F(SheetFlow, aPasswordSignIn)
{
    const QString ann = cloud->auth().addAccount(account("ann@example.com", "correct horse")).id;
    TallowinAuthSheet &s = openSheet();
    EXPECT_EQ(s.width(), TallowinAuthSheet::sheetWidth);
    EXPECT_GE(s.height(), TallowinAuthSheet::minimumSheetHeight);
    EXPECT_TRUE(s.isModal() || s.windowModality() == Qt::WindowModal);
    EXPECT_EQ(s.findChild<QLineEdit *>("auth.identifier"), s.emailField());
    EXPECT_FALSE(s.primaryButton()->isEnabled()) << "nothing typed";

    // The leading blank is typed on purpose. The subtitle checked below has a single space before
    // the address, so the blank was removed before the text was made.
    type(s.emailField(), " ann@example.com");
    press(s.primaryButton());
    EXPECT_EQ(s.controller().step(), Step::Password);
    EXPECT_EQ(s.subtitleLabel()->text(), "Enter the password for ann@example.com");
    EXPECT_FALSE(s.emailField()->isEnabled()) << "shown, not editable";
    // The focus has to move by itself, so that a user can type the password and press Return
    // without the mouse.
    EXPECT_TRUE(s.passwordField()->hasFocus());

    type(s.passwordField(), "wrong");
    returnIn(s.passwordField());
    EXPECT_TRUE(s.errorLine()->isVisible());
    EXPECT_EQ(s.errorLine()->text(), "Password is incorrect. Try again, or use another method.");
    // Plain text shows a message letter by letter. Automatic detection could render a message that
    // contains markup.
    EXPECT_EQ(s.errorLine()->textFormat(), Qt::PlainText);

    // Typing adds to the field, so a remaining "wrong" would turn the second try into
    // "wrongcorrect horse".
    s.passwordField()->clear();
    type(s.passwordField(), "correct horse");
    returnIn(s.passwordField());
    // The cloud checks need a signed-in user, so the test stops here if there is none.
    ASSERT_TRUE(sheetClosedSignedIn("ann@example.com"));
    expectBearerOnCloudCalls(ann);
}

// The account has no password, so the identifier leads straight to the code step. The mailed code
// is only the first factor: the sheet stays open and asks for the authenticator's.
TEST_F(SheetFlow, anEmailCodeThenAnAuthenticatorCode)
{
    AuthAccount bea = account("bea@example.com", std::nullopt, {"email_code"}, {"totp"});
    // A fixed code set on the account, so the test needs no secret and doesn't depend on the time.
    bea.totpCode = QStringLiteral("246810");
    const QString id = cloud->auth().addAccount(bea).id;
    TallowinAuthSheet &s = openSheet();
    type(s.emailField(), "bea@example.com");
    returnIn(s.emailField());
    ASSERT_EQ(s.controller().step(), Step::FirstFactorCode);
    EXPECT_EQ(s.findChild<QLineEdit *>("auth.code"), s.codeField());
    EXPECT_EQ(s.codeField()->placeholderText(), "Verification code");
    type(s.codeField(), codeSentTo("bea@example.com"));
    press(s.primaryButton());
    ASSERT_EQ(s.controller().step(), Step::MfaTotp);
    EXPECT_EQ(s.subtitleLabel()->text(), "Enter the code from your authenticator app");
    // The first-factor code is still in the field; the authenticator's replaces it.
    s.codeField()->clear();
    type(s.codeField(), "246810");
    press(s.primaryButton());
    ASSERT_TRUE(sheetClosedSignedIn("bea@example.com"));
    expectBearerOnCloudCalls(id);
}

// The password is right but not sufficient. With a backup code as the only second factor no code
// is sent, and the field changes its placeholder.
TEST_F(SheetFlow, aBackupCode)
{
    AuthAccount cy = account("cy@example.com", "pass-word", {"password"}, {"backup_code"});
    // Letters and a dash: the code field must accept more than digits, or the typed text would not
    // match.
    cy.backupCodes = {QStringLiteral("abcd-1234")};
    const QString id = cloud->auth().addAccount(cy).id;
    TallowinAuthSheet &s = openSheet();
    type(s.emailField(), "cy@example.com");
    press(s.primaryButton());
    type(s.passwordField(), "pass-word");
    press(s.primaryButton());
    ASSERT_EQ(s.controller().step(), Step::MfaBackupCode);
    EXPECT_EQ(s.codeField()->placeholderText(), "Backup code");
    type(s.codeField(), "abcd-1234");
    press(s.primaryButton());
    ASSERT_TRUE(sheetClosedSignedIn("cy@example.com"));
    expectBearerOnCloudCalls(id);
}

// This account has no second factor; the service asks for proof of the device after a correct
// password. The sheet shows the same step as for an emailed second factor, so the step alone
// doesn't tell which of the two is going on.
TEST_F(SheetFlow, aDeviceVerification)
{
    AuthAccount dee = account("dee@example.com", "pass-word", {"password"});
    dee.needsDeviceVerification = true;
    const QString id = cloud->auth().addAccount(dee).id;
    TallowinAuthSheet &s = openSheet();
    type(s.emailField(), "dee@example.com");
    press(s.primaryButton());
    type(s.passwordField(), "pass-word");
    press(s.primaryButton());
    ASSERT_EQ(s.controller().step(), Step::MfaEmailCode);
    EXPECT_EQ(s.subtitleLabel()->text(), "Enter the security code sent to your email");
    s.codeField()->clear();
    // The code must have been requested by the sheet itself when it entered the step. No control
    // was pressed for it.
    type(s.codeField(), codeSentTo("dee@example.com"));
    press(s.primaryButton());
    ASSERT_TRUE(sheetClosedSignedIn("dee@example.com"));
    expectBearerOnCloudCalls(id);
}

// An account from which the sheet can't finish a sign-in, and the message that must send the user
// to the website.
struct DeadEndCase
{
    const char *name;
    // Changes the account before it is added. A function lets each row set just the members it
    // needs on an otherwise ordinary account.
    std::function<void(AuthAccount &)> shape;
    QString message;
};

void PrintTo(const DeadEndCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the parameter interface to the existing fixture. TestWithParam can't be used here, because
// it would bring in testing::Test a second time.
class DeadEnd
    : public SheetFlow
    , public testing::WithParamInterface<DeadEndCase>
{
};

TEST_P(DeadEnd, returnsToTheIdentifierWithTheWebsitesHost)
{
    AuthAccount eve = account("eve@example.com", "pass-word", {"password"});
    GetParam().shape(eve);
    cloud->auth().addAccount(eve);
    TallowinAuthSheet &s = openSheet();
    type(s.emailField(), "eve@example.com");
    press(s.primaryButton());
    type(s.passwordField(), "pass-word");
    press(s.primaryButton());
    // Back at the start in spite of a correct password. The address is kept for another try, the
    // password is cleared, the sheet stays open and nobody is signed in.
    EXPECT_EQ(s.controller().step(), Step::Identifier);
    EXPECT_EQ(s.errorLine()->text(), GetParam().message);
    EXPECT_EQ(s.emailField()->text(), "eve@example.com");
    EXPECT_TRUE(s.passwordField()->text().isEmpty());
    EXPECT_TRUE(s.isVisible());
    EXPECT_FALSE(client->currentUser());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeadEnd,
    testing::Values(DeadEndCase {"new_password", [](AuthAccount &a) { a.needsNewPassword = true; },
                                 "Set a new password at example.org, then sign in here."},
                    DeadEndCase {"device_without_a_code_factor",
                                 [](AuthAccount &a) {
                                     a.needsDeviceVerification = true;
                                     // Only totp is offered for the device. The rule for choosing
                                     // a factor would return it as the first one, but no code can
                                     // be sent for it, so the sheet has to give up with a message.
                                     a.deviceVerificationFactors = {QStringLiteral("totp")};
                                 },
                                 "Verify this device at example.org, then try again."}),
    [](const testing::TestParamInfo<DeadEndCase> &info) { return std::string(info.param.name); });

// Sign-up starts from the same sheet through the link and ends like a sign-in, with the new user's
// token on the cloud calls.
TEST_F(SheetFlow, aSignUpWithAnEmailCode)
{
    TallowinAuthSheet &s = openSheet();
    press(s.switchLink());
    ASSERT_EQ(s.controller().step(), Step::SignUpDetails);
    EXPECT_EQ(s.titleLabel()->text(), "Create your account");
    type(s.emailField(), "new@example.com");
    type(s.passwordField(), "long enough");
    EXPECT_FALSE(s.primaryButton()->isEnabled()) << "the terms are not ticked";
    // The email and the password are already there, so this click alone must enable the button.
    s.termsCheckBox()->click();
    EXPECT_TRUE(s.primaryButton()->isEnabled());
    press(s.primaryButton());
    ASSERT_EQ(s.controller().step(), Step::SignUpEmailCode);
    EXPECT_EQ(s.subtitleLabel()->text(), "Enter the code we sent to new@example.com");
    // The field shown is the same code field, but the object name "auth.code" belongs to the
    // sign-in steps. Lookups by that name must not find it during sign-up.
    EXPECT_EQ(s.findChild<QLineEdit *>("auth.code"), nullptr) << "no sign-in code id here";
    EXPECT_TRUE(s.codeField()->text().isEmpty());
    // Blanks around the code, as after a careless paste, must not make the verification fail.
    type(s.codeField(), " " + codeSentTo("new@example.com") + " ");
    returnIn(s.codeField());
    ASSERT_TRUE(sheetClosedSignedIn("new@example.com"));
    // The user didn't exist before this test, so the id is looked up only after the sign-up has
    // created it.
    expectBearerOnCloudCalls(*cloud->auth().userIdForEmail("new@example.com"));
}

// The provider's page is followed with a plain HTTP client, and its redirect is handed to a
// second copy of the program, which forwards it to this one.
class SocialSignIn : public SheetFlow
{
protected:
    // The base comes first: the connection below needs the client as its receiver.
    void SetUp() override
    {
        SheetFlow::SetUp();
        runtime = TestSupport::testHome() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        // Only the owner may use the directory, as is required of XDG_RUNTIME_DIR.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The path must be the one that the second copy works out from the same runtime directory
        // and the application id. With another name it would find no running program to hand the
        // link to.
        instance = std::make_unique<SingleInstance>(
            QDir(runtime).filePath(applicationId + QStringLiteral(".instance")));
        // Listening must begin before a copy is started, or that copy would find nobody.
        ASSERT_TRUE(instance->listen());
        // As the program wires it: links from other launches go to the client.
        QObject::connect(instance.get(), &SingleInstance::urlsReceived, client.get(),
                         [this](const QList<QUrl> &urls) {
                             for (const QUrl &url : urls)
                                 client->handleRedirect(url);
                         });
    }

    void forwardThroughAnotherCopy(const QUrl &callback)
    {
        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the second copy to this test's directory, so it can't reach a program that the
        // user really has running.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        copy.setProcessEnvironment(env);
        // The link is passed as a program argument, as the desktop does for a URL scheme. Full
        // encoding keeps blanks and special characters of the parameters intact.
        copy.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_PROGRAM)),
                   {callback.toString(QUrl::FullyEncoded)});
        ASSERT_TRUE(copy.waitForStarted(5000));
        // Waits with the test's event loop running and not with waitForFinished(), because this
        // process has to accept the link while the copy is still alive.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return copy.state() == QProcess::NotRunning; }))
            << "the second copy hands the link over and ends";
        EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    }

    // Goes from the provider's button to the forwarded callback. The end of the sign-in is left to
    // the caller, which checks for the closed sheet.
    void signInWith(const QString &providerKey)
    {
        TallowinAuthSheet &s = openSheet();
        const QList<QPushButton *> buttons = s.socialButtons();
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->accessibleName(), "Continue with GitHub");
        EXPECT_EQ(buttons[1]->accessibleName(), "Continue with Google");
        QPushButton *button = s.findChild<QPushButton *>("auth.social." + providerKey);
        ASSERT_NE(button, nullptr);
        // A bare click and not press(), which would wait for the end of an operation that can't
        // end before the callback below arrives.
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !opened.isEmpty(); }));
        // While the browser has the user, the sheet stays busy, remembers which provider was
        // chosen and can't be closed by its button.
        EXPECT_TRUE(s.controller().isWorking());
        EXPECT_EQ(s.controller().activeOAuthProvider()->key, providerKey);
        EXPECT_FALSE(s.closeButton()->isEnabled());
        const QUrl callback = followInBrowser(opened.takeLast());
        EXPECT_EQ(callback.scheme(), applicationId);
        forwardThroughAnotherCopy(callback);
    }

    QString runtime;
    // Destroyed before the members of the base fixture, so no link can arrive for a client that is
    // already gone.
    std::unique_ptr<SingleInstance> instance;
};

// The provider's address equals that of an existing user. Checking the cloud calls with ann's id
// proves that this user was signed in and no second one was made.
TEST_F(SocialSignIn, anExistingAccountSignsInThroughTheBrowser)
{
    const QString ann = cloud->auth().addAccount(account("ann@example.com", "x")).id;
    cloud->auth().setProviderAccount(QStringLiteral("github"), QStringLiteral("ann@example.com"));
    signInWith(QStringLiteral("github"));
    ASSERT_TRUE(sheetClosedSignedIn("ann@example.com"));
    expectBearerOnCloudCalls(ann);
}

// No user has the provider's address, so the same button has to turn the sign-in into a sign-up
// without any further step in the sheet.
TEST_F(SocialSignIn, aProviderAccountWithoutAUserBecomesANewAccount)
{
    cloud->auth().setProviderAccount(QStringLiteral("google"), QStringLiteral("fay@example.com"));
    signInWith(QStringLiteral("google"));
    ASSERT_TRUE(sheetClosedSignedIn("fay@example.com"));
    expectBearerOnCloudCalls(*cloud->auth().userIdForEmail("fay@example.com"));
}

TEST_F(SheetFlow, escapeDuringTheBrowserWaitEndsItWithoutAMessage)
{
    TallowinAuthSheet &s = openSheet();
    QTest::mouseClick(s.socialButtons().first(), Qt::LeftButton);
    // The first Escape has to fall into the browser wait. Sent any earlier it would meet a sheet
    // in another state.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return client->isWaitingForBrowser(); }));
    QTest::keyClick(&s, Qt::Key_Escape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !s.controller().isWorking(); }));
    EXPECT_TRUE(s.isVisible()) << "Escape ended the wait, not the sheet";
    EXPECT_FALSE(s.errorLine()->isVisible());
    EXPECT_EQ(completions, 0);
    // With no operation left to end, the same key now closes the sheet.
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_FALSE(s.isVisible());
}

TEST_F(SheetFlow, twoQuickPressesStartOneAttempt)
{
    cloud->auth().addAccount(account("ann@example.com", "correct horse"));
    TallowinAuthSheet &s = openSheet();
    type(s.emailField(), "ann@example.com");
    QTest::mouseClick(s.primaryButton(), Qt::LeftButton);
    // Nothing is waited for between the three inputs, so the second and third arrive while the
    // first request is still open. The controller must drop them: one sign_ins request is counted,
    // and the step moves on once.
    QTest::mouseClick(s.primaryButton(), Qt::LeftButton);
    QTest::keyClick(s.emailField(), Qt::Key_Return);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !s.controller().isWorking(); }));
    EXPECT_EQ(cloud->countReceived("POST", QStringLiteral("/v1/client/sign_ins")), 1);
    EXPECT_EQ(s.controller().step(), Step::Password);
}

TEST_F(SheetFlow, aServiceThatNeverLoadsShowsTheLoadMessageAfterTheWaits)
{
    // Has to be set before load(), which sends the first request.
    cloud->neverLoadAuth();
    client->load();
    TallowinAuthSheet &s = openSheet(false);
    EXPECT_EQ(s.controller().step(), Step::Identifier);
    EXPECT_EQ(s.errorLine()->text(),
              "Sign-in services didn't load. Check your connection and try again.");
    // The providers come with the settings of the service, and without those there is no button to
    // offer.
    EXPECT_TRUE(s.socialButtons().isEmpty());
    // Each check of the client sleeps once on the sheet's clock, so the number of sleeps shows
    // that the sheet used up all its checks before it gave up.
    EXPECT_EQ(sheetClock.sleepRequests().size(), AuthSheetController::loadChecks);
}

// Screenshots of the sheet in both schemes: loading, the identifier with two providers, the
// password, a code step, the sign-up form and an error line.
TEST_F(SheetFlow, Screenshots)
{
    // The pictures are made on request only. Without the variable the test is skipped and writes
    // nothing.
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    cloud->auth().addAccount(account("ann@example.com", "correct horse"));
    cloud->auth().addAccount(account("bea@example.com", std::nullopt, {"email_code"}));
    Theme theme(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    theme.setReduceMotionOverride(true); // still dots in the pictures
    // Gives layout and painting 150 ms to settle before the grab. The lambda looks at the member
    // when it is called, so it takes whichever sheet is open by then.
    const auto shoot = [&](const QString &name) {
        TestSupport::processEventsFor(150ms);
        EXPECT_TRUE(sheet->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    };
    // A client that has not loaded yet, and a sheet clock that does not move: still loading.
    FrontendApiAuthClient unloaded({cloud->publishableKey(), QStringLiteral("com.tallowin.test"),
                                    QUrl(applicationId + QStringLiteral("://callback"))},
                                   network, keyring, clock, clock, {});
    // Without automatic advance the sheet's wait can't run out, so the loading step stays for the
    // picture.
    TestSupport::ManualClock frozen;
    client->load();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return client->isLoaded(); }));
    for (const auto &[scheme, suffix] : {std::pair {ColorScheme::Light, QStringLiteral("light")},
                                         std::pair {ColorScheme::Dark, QStringLiteral("dark")}}) {
        // The scheme is set before the sheets are built, so both are made in its colours.
        theme.setSchemeOverride(scheme);
        sheet = std::make_unique<TallowinAuthSheet>(unloaded, frozen, website,
                                                    std::function<void()>());
        sheet->show();
        shoot("sheet-loading-" + suffix);
        // Takes the place of the loading sheet, this time over the loaded client. The empty
        // completion is enough because no sign-in is finished here.
        sheet = std::make_unique<TallowinAuthSheet>(*client, sheetClock, website,
                                                    std::function<void()>());
        sheet->show();
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return sheet->controller().step() == Step::Identifier; }));
        shoot("sheet-identifier-" + suffix);
        type(sheet->emailField(), "ann@example.com");
        press(sheet->primaryButton());
        shoot("sheet-password-" + suffix);
        // A wrong password keeps the sheet on its step and brings up the error line for the next
        // picture.
        type(sheet->passwordField(), "nope");
        press(sheet->primaryButton());
        shoot("sheet-error-" + suffix);
        press(sheet->backButton());
        // Going back keeps the address, so it has to be cleared before the account with the email
        // code is typed.
        sheet->emailField()->clear();
        type(sheet->emailField(), "bea@example.com");
        press(sheet->primaryButton());
        shoot("sheet-code-" + suffix);
        press(sheet->backButton());
        // The link to sign-up is reached from the identifier step, which is why the code step is
        // left first.
        press(sheet->switchLink());
        sheet->emailField()->clear();
        type(sheet->emailField(), "new@example.com");
        type(sheet->passwordField(), "long enough");
        sheet->termsCheckBox()->click();
        shoot("sheet-signup-" + suffix);
    }
}

} // namespace

} // namespace tallowin_auth_sheet_test
