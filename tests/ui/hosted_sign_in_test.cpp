// The program configured with the stand-in's publishable key: signed out at start, the
// dashboard offers the sign-in sheet, a password sign-in lists the user's workspaces, and the
// next person to sign in meets nothing of the one who signed out.
#include "api/auth/hosted_auth_client.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "app/startup_bootstrap.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/conversation_services.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "permission_requests.h"
#include "program_test.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/auth/tallowin_auth_sheet.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/permission_approval_presenter.h"
#include "ui/discussion/permission_approval_sheet.h"
#include "ui/kit/theme.h"
#include "ui/onboarding/cli_sign_in_offer.h"
#include "ui/shell/connection_fix_dialog.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/models/workspace_list_model.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/tray_icon.h"
#include "ui/shell/workspace_menu.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_sign_in_test {

using namespace std::chrono_literals;
using AuthSheet::Step;
using LocalCloud::LocalCloudServer;

namespace {

class HostedSignIn : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startCloud({.seeded = false, .clock = clock, .welcome = Welcome::Ahead}));
        const QString dev = LocalCloudServer::developmentUser.id;
        cloud->state().createWorkspace(QStringLiteral("Harbour"), QStringLiteral("harbour"), dev);
        cloud->state().createWorkspace(QStringLiteral("Quay"), QStringLiteral("quay"), dev);
        LocalCloud::AuthAccount developer;
        developer.id = dev;
        developer.email = LocalCloudServer::developmentUser.email;
        developer.password = QStringLiteral("tallowin-local");
        cloud->auth().addAccount(developer);
    }

    // The program as `tallowin-local-cloud --print-publishable-key` configures it (or, without
    // `hosted`, as a build without a publishable key), on the fixture's clock when it has one,
    // with keyring items of its own: a sign-out purges every credential of its schema.
    Start program(bool hosted = true) const
    {
        Start start {.ownKeyring = true,
                     .clock = clock,
                     .keys = {{ApplicationInfo::websiteHostKey, QStringLiteral("example.org")}}};
        if (hosted)
            start.keys.insert(ApplicationInfo::clerkPublishableKeyKey, cloud->publishableKey());
        return start;
    }

    // The same, its dashboard open without waiting for its first start-up run.
    Start programNotAwaited(bool hosted = true) const
    {
        Start start = program(hosted);
        start.awaitBootstrap = false;
        return start;
    }

    // The stand-in's and the program's clock; none: both run on the system's.
    TestSupport::ManualClock *clock = nullptr;
};

TEST_F(HostedSignIn, thePasswordSignInThroughTheSheetListsTheUsersWorkspaces)
{
    ASSERT_NO_FATAL_FAILURE(startProgram(program()));
    DashboardWindow *dashboard = app->dashboardIfOpen();
    QPushButton *offer = nullptr;
    // The sign-in gate, once the hosted client has loaded.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        offer = dashboard->findChild<QPushButton *>("auth.signIn");
        return offer && offer->isVisible() && offer->isEnabled();
    }));

    QTest::mouseClick(offer, Qt::LeftButton);
    TallowinAuthSheet *sheet = app->authSheetIfOpen();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), dashboard);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return sheet->controller().step() == Step::Identifier; }));
    EXPECT_EQ(sheet->socialButtons().size(), 2);

    QTest::keyClicks(sheet->emailField(), LocalCloudServer::developmentUser.email);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return sheet->controller().step() == Step::Password; }));
    QTest::keyClicks(sheet->passwordField(), QStringLiteral("tallowin-local"));
    QTest::keyClick(sheet->passwordField(), Qt::Key_Return);

    ASSERT_TRUE(TestSupport::waitUntil([&] { return app->authSheetIfOpen() == nullptr; }))
        << "the sheet closes itself once signed in";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return app->workspaceList().rowCount() == 2; }));
    ASSERT_TRUE(app->workspaceMenu());
    EXPECT_EQ(app->workspaceMenu()->statusText(), "Signed in as dev@tallowin.local");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !offer->isVisible(); }));
    EXPECT_GE(cloud->auth().issuedSessionTokens().size(), 1);

    // Signing out ends the session at the service and offers the sheet again.
    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().session.signOut()));
    EXPECT_FALSE(app->context().signIn().hostedAuth.get()->currentUser());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return offer->isVisible(); }));
}

TEST_F(HostedSignIn, withoutAKeyThereIsNoSheet)
{
    ASSERT_NO_FATAL_FAILURE(startProgram(programNotAwaited(false)));
    EXPECT_EQ(app->presentSignIn(), nullptr);
}

// The dashboard with the sheet over it, as the screen shows them.
QPixmap composed(DashboardWindow &dashboard, TallowinAuthSheet &sheet)
{
    QPixmap picture = dashboard.grab();
    QPainter painter(&picture);
    const QPoint at = sheet.mapToGlobal(QPoint(0, 0)) - dashboard.mapToGlobal(QPoint(0, 0));
    painter.drawPixmap(at, sheet.grab());
    return picture;
}

// The fix dialog's "Sign In" and the tray's "Connect…" both show the sheet (the session's own
// sign-in would only wait for one); cancelling it leaves the gate.
TEST_F(HostedSignIn, theFixDialogAndTheTrayPresentTheSheet)
{
    ASSERT_NO_FATAL_FAILURE(startProgram(program()));
    DashboardWindow *dashboard = app->dashboardIfOpen();
    SessionController &session = app->context().signIn().session;
    const auto gateOffered = [&] {
        auto *offer = dashboard->findChild<QPushButton *>("auth.signIn");
        return offer && offer->isVisible() && offer->isEnabled();
    };
    ASSERT_TRUE(TestSupport::waitUntil(gateOffered));
    // The gate's logo is the sheet's.
    auto *logo = dashboard->findChild<QLabel *>("auth.gateLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->pixmap().toImage(),
              TallowinAuthSheet::appLogo(22, logo->devicePixelRatioF()).toImage());
    const auto shownSheet = [&]() -> TallowinAuthSheet * {
        TallowinAuthSheet *sheet = nullptr;
        TestSupport::waitUntil([&] {
            sheet = app->authSheetIfOpen();
            return sheet && sheet->isVisible() && sheet->controller().step() == Step::Identifier;
        });
        return sheet;
    };
    const auto cancelLeavesTheGate = [&](TallowinAuthSheet *sheet) {
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        // The click came from outside any event loop: its deferred deletion is sent here.
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return app->authSheetIfOpen() == nullptr;
        }));
        TestSupport::processEventsFor(50ms);
        EXPECT_EQ(session.state().kind, AuthState::Kind::SignedOut);
        EXPECT_TRUE(gateOffered());
        EXPECT_FALSE(app->signInOffer()->isSuppressed());
    };

    // The fix a failed session offers.
    ConnectionRecoveryController &recovery = app->context().shell().recovery;
    const auto realSnapshot = recovery.authSnapshot;
    recovery.authSnapshot = [] { return ConnectionRecoveryController::AuthSnapshot {false, true}; };
    recovery.evaluate();
    auto *fix = dashboard->findChild<ConnectionFixDialog *>("connectionFix.dialog");
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        fix = dashboard->findChild<ConnectionFixDialog *>("connectionFix.dialog");
        return fix && fix->isVisible();
    }));
    recovery.authSnapshot = realSnapshot;
    // Signed out, only the recovery's retry loads the workspace list.
    auto *bootstrap = app->findChild<StartupBootstrap *>();
    ASSERT_NE(bootstrap, nullptr);
    QSignalSpy loads(bootstrap, &StartupBootstrap::loadStateChanged);
    QTest::mouseClick(fix->findChild<QPushButton *>("connectionFix.primary"), Qt::LeftButton);
    TallowinAuthSheet *sheet = shownSheet();
    ASSERT_NE(sheet, nullptr) << "the fix dialog's Sign In shows the sheet";
    EXPECT_TRUE(app->signInOffer()->isSuppressed()) << "no coding tool's offer over the sheet";
    EXPECT_EQ(session.state().kind, AuthState::Kind::SignedOut) << "not waiting in Signing in…";
    EXPECT_EQ(loads.count(), 0);
    cancelLeavesTheGate(sheet);
    // The sheet deleted itself as it closed: its sign-in still ended, and the retry ran.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return loads.count() == 1; }));

    // The tray's "Connect…", clicked in its open menu (which fills itself as it opens).
    TrayIcon &tray = app->tray();
    QMenu &menu = tray.menu();
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return menu.isVisible(); }));
    QAction *connectItem = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Connect…"))
            connectItem = action;
    }
    ASSERT_NE(connectItem, nullptr);
    const QPoint onItem = menu.actionGeometry(connectItem).center();
    QTest::mouseMove(&menu, onItem);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, onItem);
    sheet = shownSheet();
    ASSERT_NE(sheet, nullptr) << "the tray's Connect… shows the sheet";
    EXPECT_EQ(session.state().kind, AuthState::Kind::SignedOut);
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(200ms);
        composed(*dashboard, *sheet).save(QDir(dir).filePath("sign-in-sheet-from-tray.png"));
    }
    cancelLeavesTheGate(sheet);
}

// The sheet over the running dashboard, as screenshots: loading, then the identifier step with
// the stand-in's two providers.
TEST_F(HostedSignIn, Screenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    for (const auto &[scheme, suffix] : {std::pair {ColorScheme::Light, QStringLiteral("light")},
                                         std::pair {ColorScheme::Dark, QStringLiteral("dark")}}) {
        // The run before goes before the stand-in loads slowly again.
        app.reset();
        cloud->faults().clear();
        cloud->loadAuthSlowly(1500ms);
        Start start = programNotAwaited();
        start.beforeDashboard = [shown = scheme](TallowinApp &made) {
            made.ui().theme().setSchemeOverride(shown);
            made.ui().theme().setReduceMotionOverride(true);
        };
        ASSERT_NO_FATAL_FAILURE(startProgram(start));
        TallowinAuthSheet *sheet = app->presentSignIn();
        ASSERT_NE(sheet, nullptr);
        TestSupport::processEventsFor(200ms);
        ASSERT_EQ(sheet->controller().step(), Step::Loading);
        EXPECT_TRUE(composed(*app->dashboardIfOpen(), *sheet)
                        .save(QDir(dir).filePath("program-sheet-loading-" + suffix + ".png")));
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return sheet->controller().step() == Step::Identifier; }));
        TestSupport::processEventsFor(200ms);
        EXPECT_TRUE(composed(*app->dashboardIfOpen(), *sheet)
                        .save(QDir(dir).filePath("program-sheet-identifier-" + suffix + ".png")));
    }
}

// The same program on a manual clock: its loops wait until the test moves time.
class HostedSignInOnManualTime : public HostedSignIn
{
protected:
    void SetUp() override
    {
        clock = &manual;
        HostedSignIn::SetUp();
    }

    // Signs in through the dashboard's sheet with the e-mail address and password.
    void signIn(TallowinApp &app, const QString &email, const QString &password)
    {
        DashboardWindow *dashboard = app.dashboardIfOpen();
        QPushButton *offer = nullptr;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            offer = dashboard->findChild<QPushButton *>("auth.signIn");
            return offer && offer->isVisible() && offer->isEnabled();
        }));
        QTest::mouseClick(offer, Qt::LeftButton);
        TallowinAuthSheet *sheet = app.authSheetIfOpen();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return sheet->controller().step() == Step::Identifier; }));
        QTest::keyClicks(sheet->emailField(), email);
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return sheet->controller().step() == Step::Password; }));
        QTest::keyClicks(sheet->passwordField(), password);
        QTest::keyClick(sheet->passwordField(), Qt::Key_Return);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return app.authSheetIfOpen() == nullptr; }));
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return app.context().signIn().session.isSignedIn(); }));
    }

    TestSupport::ManualClock manual {QDateTime::currentDateTimeUtc()};
    // Time moves on its own while the test waits, until the test takes it over.
    TestSupport::ClockPacer pacer {manual};
};

TEST_F(HostedSignInOnManualTime, ThePersonSigningInNextIsShownNoRequestOfTheAccountSignedOut)
{
    LocalCloud::AuthAccount ana;
    ana.email = QStringLiteral("ana@example.org");
    ana.password = QStringLiteral("ana-secret");
    cloud->auth().addAccount(ana);
    const QString harbour = cloud->state().workspaces().first().id;
    const QString asked = cloud->state()
                              .area<LocalCloud::PermissionRequests>()
                              .create(cloud->state(), harbour, "codex", "Bash", "rm -rf build")
                              .value("id")
                              .toString();
    ASSERT_NO_FATAL_FAILURE(startProgram(programNotAwaited()));
    signIn(*app, LocalCloudServer::developmentUser.email, QStringLiteral("tallowin-local"));
    // The developer's first workspace is bootstrapped and its request waits in the sheet.
    PermissionApprovalCenter &approvals = app->context().conversations().approvals;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return app->approvalPresenter() && app->approvalPresenter()->sheet()
            && app->approvalPresenter()->sheet()->request().id == asked;
    }));
    // The dashboard as each person sees it, with the sheet over it when there is one.
    const auto picture = [&](const QString &name) {
        const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        TestSupport::processEventsFor(200ms);
        QPixmap shot = app->dashboardIfOpen()->grab();
        PermissionApprovalPresenter *presenter = app->approvalPresenter();
        if (QWidget *sheet = presenter ? presenter->sheet() : nullptr) {
            QPainter painter(&shot);
            painter.fillRect(shot.rect(), QColor(0, 0, 0, 60));
            painter.drawPixmap((shot.width() - sheet->width()) / 2, 0, sheet->grab());
        }
        EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
    };
    picture("approval-sheet-of-the-first-account.png");

    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().session.signOut()));
    pacer.stop();
    const QString polls = "/api/workspaces/" + harbour + "/permission-requests";
    const int polled = cloud->countReceived("GET", polls);
    EXPECT_TRUE(approvals.pending().isEmpty());
    for (int second = 0; second < 25; ++second) {
        manual.advance(1s);
        TestSupport::processEventsFor(2ms);
    }
    EXPECT_EQ(cloud->countReceived("GET", polls), polled) << "the old workspace is not polled";
    pacer.start();

    // Another person signs in; whatever the sheet shows them from then on is theirs.
    signIn(*app, ana.email, *ana.password);
    QStringList shown;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        if (PermissionApprovalPresenter *presenter = app->approvalPresenter();
            presenter && presenter->presented())
            shown << presenter->presented()->id;
        return app->approvalPresenter() && approvals.workspaceId()
            && !app->context().isRefreshing(*approvals.workspaceId());
    }));
    EXPECT_FALSE(shown.contains(asked));
    EXPECT_NE(approvals.workspaceId(), harbour);
    EXPECT_EQ(cloud->countReceived("GET", polls), polled);
    picture("dashboard-of-the-next-person.png");
}

} // namespace

} // namespace hosted_sign_in_test
