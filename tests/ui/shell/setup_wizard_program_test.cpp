// The setup wizard as a new user meets it in the running program: a temporary home with the fake
// coding tools on the login shell's PATH, the stand-in, the real keyring, a desktop notification
// service of the test's own on the test bus, a helper tree of the built helper, and the sources
// view's double.
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "fake_cli_folder.h"
#include "fake_notification_service.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "installers/helper_deployment.h"
#include "local_cloud_server.h"
#include "onboarding/helper_setup_access.h"
#include "onboarding/setup_wizard_model.h"
#include "program_test.h"
#include "screenshots.h"
#include "setup_doubles.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/permission_approval_presenter.h"
#include "ui/onboarding/script_console_window.h"
#include "ui/onboarding/setup_access_section.h"
#include "ui/onboarding/setup_wizard_view.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/signed_in_permission_approvals.h"
#include "ui/shell/tallowin_app.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace setup_wizard_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::testHome;
using TestSupport::waitUntil;

// Runs the wizard inside the real dashboard while the test owns the things around it. A test calls
// makeHelperTree(), then start(), then usually openSheet(): start() dereferences the `deployment`
// that makeHelperTree() builds, and wizard() and model() reach through the running app, so they
// have nothing to return before start().
class SetupWizardProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        // Claude begins signed out, so the wizard has a sign-in to ask for. A test that wants it
        // ready sets another scenario before start().
        cli.setScenario("claude", "auth = signed-out");
        // Checked up front because an unregistered fake would look the same to the wizard as a
        // desktop with no notification service, and the permission checks would fail far from the
        // cause.
        ASSERT_TRUE(notifications.isRegistered());
    }
    void TearDown() override
    {
        // `app` is null when SetUp or start() stopped before the program came up.
        if (app) {
            // The shell was given raw pointers to this fixture's `helper` and `sources`. Members
            // of a derived class are destroyed before those of its base, so the pointers are taken
            // back while both sides still exist.
            app->context().shell().setSetupHelper(nullptr);
            app->context().shell().setSetupSources(nullptr);
        }
        ProgramTest::TearDown();
    }

    // The program's helper and runtime as an installed tree would hold them, with the helper
    // given as a script when a test wants one that misbehaves.
    void makeHelperTree(const QByteArray &helperScript = {})
    {
        // `bin` and `lib` stand side by side under one root, and start() later works from the
        // deployment built on that root.
        const QString tree = testHome() + "/installed";
        ASSERT_TRUE(QDir().mkpath(tree + "/bin"));
        ASSERT_TRUE(QDir().mkpath(tree + "/lib/tallowin/runtime"));
        const QString helper = tree + "/bin/tallowin-mcp-helper";
        // An empty script means the helper this build produced; anything else is written out as
        // the helper itself.
        if (helperScript.isEmpty()) {
            ASSERT_TRUE(QFile::copy(TestSupport::buildTreePath(TALLOWIN_HELPER_PROGRAM), helper));
        } else {
            QFile file(helper);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(helperScript);
            file.close();
            // A file made by QFile::open is not executable, so without the owner's execute bit the
            // script could not be started at all, which is a different failure from one that
            // starts and dies.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // QFile::copy refuses to overwrite, so this works once per test home; a second call in the
        // same test would fail here.
        ASSERT_TRUE(QFile::copy(TestSupport::buildTreePath(TALLOWIN_MCP_RUNTIME_PROGRAM),
                                tree + "/lib/tallowin/runtime/tallowin-mcp"));
        // Opening for writing and closing again is enough to create the manifest, which stays
        // empty.
        QFile manifest(tree + "/lib/tallowin/runtime/manifest.json");
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.close();
        HelperLocations locations;
        locations.programFolder = tree + "/bin";
        // The support folder is the program's own, not one inside `tree`, so what is installed and
        // what the app reads share a location.
        locations.supportFolder = AppPaths::applicationSupportPath();
        deployment = std::make_unique<HelperDeployment>(locations, std::nullopt);
    }

    // Brings the program up and swaps in the test's helper and sources. `notificationService` is
    // the bus name the program is to talk to, which lets a test name a service nobody owns.
    void start(const QString &notificationService)
    {
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.notificationService = notificationService, .size = QSize(1180, 800)}));
        helper = std::make_unique<HelperSetupAccess>(*deployment, app->context().defaults());
        app->context().shell().setSetupHelper(helper.get());
        // Two clients, in this order; the full run is later expected to connect them in the same
        // order.
        sources.rowList = {{ClientID::Claude, false, true}, {ClientID::Codex, false, true}};
        app->context().shell().setSetupSources(&sources);
        // The window's first quiet scan ran before the test's helper and sources were given:
        // once it ends, scan again as the next settled workspace would.
        ASSERT_TRUE(waitUntil([&] { return model().hasScanned() && !model().scanning(); }, 60s));
        // Runs the scan to its end before returning, so a test can read model().state() straight
        // away without a sheet.
        TestSupport::runTask(model().scan(), 60s);
    }

    ShellSetupWizard &wizard() { return app->dashboardShell()->setupWizard(); }
    SetupWizardModel &model() { return wizard().model(); }

    // "Finish setup" posts the notification; the sheet comes up and scans.
    SetupWizardView *openSheet()
    {
        // The sheet is looked up on the very next line, with no wait: posting must have presented
        // it by the time post() returns.
        app->context().notificationHub().post(ShellNotification::openSetup);
        auto *sheet = qobject_cast<SetupWizardView *>(wizard().sheet());
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns a pointer. The caller asserts on the result instead.
        EXPECT_TRUE(sheet && sheet->isVisible());
        if (!sheet)
            return nullptr;
        // start() has already scanned, so hasScanned() is true from the outset here; it is the
        // scanning() half that waits for a scan the sheet began.
        EXPECT_TRUE(waitUntil([&] { return model().hasScanned() && !model().scanning(); }, 60s));
        return sheet;
    }

    // Records a failure and returns null when the sheet has no such button, so the log gives the
    // missing name.
    QPushButton *button(QWidget *sheet, const QString &name)
    {
        auto *found = sheet->findChild<QPushButton *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }

    // The dashboard with the sheet over it, when screenshots are asked for.
    void shoot(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, app->dashboardIfOpen(),
            [](const QWidget *top) { return qobject_cast<const SetupWizardView *>(top); });
    }

    // Presses the primary button until `phase` is reached, three times at most, and not at all
    // when the wizard is already there. That matters for Access, where one press too many would
    // start allowing the items. The phase is read right after the click, so moving on must not
    // depend on later events.
    void clickPrimaryUntil(SetupWizardView *sheet, SetupPhase phase)
    {
        for (int presses = 0; presses < 3 && model().phase() != phase; ++presses)
            QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        EXPECT_EQ(model().phase(), phase);
    }

    // Built with the fixture, before SetUp runs, so the fake tools are in place when the program
    // starts and first scans.
    TestSupport::FakeCliFolder cli;
    // Index 0 is the service this fixture owns; serviceName(1) gives a test a name without an
    // owner.
    FakeNotificationService notifications {0};
    // Declared before `helper`, which is built from it: members are destroyed in reverse order, so
    // the deployment goes last of the two.
    std::unique_ptr<HelperDeployment> deployment;
    std::unique_ptr<HelperSetupAccess> helper;
    TestSupport::FakeSourcesViewing sources;
};

// Walks the whole path in one go: sign in, recheck, allow all, done. The steps build on each
// other, and the fake tool's scenario changes midway as if the person had signed in elsewhere.
TEST_F(SetupWizardProgram, ANewUserSignsInAllowsEverythingAndIsDone)
{
    makeHelperTree();
    start(notifications.service());
    SetupWizardView *sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), SetupWizardView::sheetSize);
    for (const SetupPhase phase : allSetupPhases)
        EXPECT_TRUE(sheet->findChild<QWidget *>(setupPhasePillID(phase))) << int(phase);

    // A signed-out Claude lands on sign-in; its script runs in the script console.
    EXPECT_EQ(model().phase(), SetupPhase::SignIn);
    EXPECT_EQ(model().state().readiness.value("claude"), CLIReadiness::SignedOut);
    shoot("a-program-wizard-signed-out");
    QTest::mouseClick(button(sheet, "setup.client.claude.signIn"), Qt::LeftButton);
    // The shell hands out its console through a general type; the cast both checks that the
    // program uses the windowed one and gives access to the last window it opened.
    auto *console = dynamic_cast<WindowScriptConsole *>(&app->context().shell().scriptConsole());
    ASSERT_TRUE(console && console->lastWindow());
    EXPECT_EQ(console->lastWindow()->windowTitle(), "tallowin-login-claude.command");
    EXPECT_EQ(model().error(), std::nullopt);
    console->lastWindow()->close();

    // Signed in now: "Check again" turns it ready.
    cli.setScenario("claude", "auth = signed-in");
    QTest::mouseClick(button(sheet, "setup.client.claude.recheck"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return model().state().readiness.value("claude") == CLIReadiness::Ready; }, 60s));
    // Readiness turns before the model is done with the recheck, or may do so; waiting for both
    // keeps the next press from landing on a busy wizard.
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }, 60s));

    clickPrimaryUntil(sheet, SetupPhase::Access);
    EXPECT_EQ(sheet->primaryButton()->text(), "Allow all remaining");
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    // The items empty one by one while the run goes on, so the end needs two waits: nothing
    // remaining, then no longer busy.
    ASSERT_TRUE(waitUntil([&] { return model().state().remainingItems().isEmpty(); }, 60s));
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }, 60s));
    EXPECT_EQ(model().error(), std::nullopt);
    EXPECT_FALSE(model().state().helperCannotRun);
    EXPECT_EQ(sources.connectCalls, QList<ClientID>({ClientID::Claude, ClientID::Codex}));
    EXPECT_EQ(model().state().notificationPermission, NotifPermission::Authorized);
    EXPECT_EQ(sheet->primaryButton()->text(), "Done");
    EXPECT_FALSE(sheet->laterButton()->isVisible());
    shoot("a-program-wizard-done");

    // "Done" closes the sheet.
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard().presented());
    EXPECT_FALSE(model().replaying());
}

// No notification service answers here: the row says so and what to do, and the rest
// finishes without it.
TEST_F(SetupWizardProgram, WithoutANotificationServiceTheItemSaysSoAndTheWizardFinishes)
{
    // Replaces the signed-out scenario from SetUp before the program starts, so the first scan
    // already finds Claude ready.
    cli.setScenario("claude", "auth = signed-in");
    makeHelperTree();
    start(FakeNotificationService::serviceName(1)); // nobody owns it
    SetupWizardView *sheet = openSheet();
    ASSERT_TRUE(sheet);
    clickPrimaryUntil(sheet, SetupPhase::Access);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }, 60s));
    // Compares the whole list, so this holds when everything else has been allowed and
    // notifications alone are left.
    ASSERT_TRUE(waitUntil(
        [&] { return model().state().remainingItems() == QList({SetupAccessItem::Notifications}); },
        60s));
    EXPECT_EQ(model().state().notificationPermission, NotifPermission::Denied);
    // One item still remains, yet progress is full: a denied notification permission does not hold
    // the wizard back, which is why the button already reads "Done".
    EXPECT_DOUBLE_EQ(model().state().progress(), 1.0);
    EXPECT_EQ(sheet->primaryButton()->text(), "Done");
    EXPECT_FALSE(sheet->laterButton()->isVisible());
    SetupAccessRow *row = sheet->accessSection()->row(SetupAccessItem::Notifications);
    EXPECT_EQ(row->actionButton()->text(), "Check again");
    auto *blocked = row->findChild<QLabel *>("setupBlocked");
    ASSERT_TRUE(blocked);
    EXPECT_TRUE(blocked->isVisible());
    EXPECT_TRUE(blocked->text().startsWith("No notification service answers on this desktop"));
    // Denied has more than one cause. The row must not blame a person's setting when the desktop
    // has no service to ask.
    EXPECT_FALSE(blocked->text().contains("turned this off"));
    shoot("a-program-wizard-notifications-denied");
}

TEST_F(SetupWizardProgram, AHelperThatCannotRunStopsTheRunWithTheCannotRunText)
{
    // Killed by a signal as soon as it starts: the system would not let it run.
    makeHelperTree("#!/bin/sh\nkill -9 $$\n");
    start(notifications.service());
    SetupWizardView *sheet = openSheet();
    ASSERT_TRUE(sheet);
    // The scan alone finds this out, before anything is pressed.
    EXPECT_TRUE(model().state().helperCannotRun);
    clickPrimaryUntil(sheet, SetupPhase::Access);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model().error().has_value() && !model().busy(); }, 60s));
    EXPECT_EQ(model().error(), SetupWizardModel::helperCannotRunText());
    EXPECT_TRUE(model().error()->contains("this computer"));
    // The run stops at the helper: no client may be connected to one that cannot start.
    EXPECT_TRUE(sources.connectCalls.isEmpty());
    auto *notice = sheet->findChild<QWidget *>("setupErrorNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    shoot("a-program-wizard-helper-cannot-run");
}

TEST_F(SetupWizardProgram, TheSettledWorkspaceIsScannedQuietlyAndTheSheetHoldsApprovals)
{
    // A second workspace gives the test something to switch to; it has to exist before the program
    // loads the list.
    cloud->state().createWorkspace("Quay", "quay", LocalCloudServer::developmentUser.id);
    makeHelperTree();
    start(notifications.service());
    // No sheet: the pre-scan fills the state.
    ASSERT_TRUE(waitUntil([&] { return model().hasScanned() && !model().scanning(); }, 60s));
    EXPECT_FALSE(wizard().presented());
    EXPECT_EQ(model().state().readiness.value("claude"), CLIReadiness::SignedOut);

    int scans = 0;
    // scanningChanged fires at both ends of a scan, so counting just the changes to true makes one
    // scan add 1 and not 2.
    QObject::connect(&model(), &SetupWizardModel::scanningChanged, &model(), [&] {
        if (model().scanning())
            ++scans;
    });
    WorkspaceSession &session = app->context().signIn().workspace;
    ASSERT_EQ(session.workspaces().size(), 2);
    // Copied by value, since selecting another workspace changes what selected() points to.
    const WorkspaceDTO harbour = *session.selected();
    // Picks whichever of the two is not selected, so the test does not depend on the list's order.
    const WorkspaceDTO other = session.workspaces().first().id == harbour.id
        ? session.workspaces().last()
        : session.workspaces().first();

    app->context().notificationHub().post(ShellNotification::openSetup);
    ASSERT_TRUE(wizard().presented());
    EXPECT_TRUE(app->dashboardShell()->approvals().presenter()->holdForSetup());
    // A second request raises the same sheet.
    QWidget *first = wizard().sheet();
    app->context().notificationHub().post(ShellNotification::openSetup);
    EXPECT_EQ(wizard().sheet(), first);
    // The open wizard does its own scanning: a switch starts no quiet scan.
    session.select(other);
    // An absence cannot be waited for, so events run for a fixed while to give an unwanted scan
    // the time to start.
    TestSupport::processEventsFor(200ms);
    EXPECT_EQ(scans, 0);
    QTest::mouseClick(qobject_cast<SetupWizardView *>(first)->laterButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard().presented());
    EXPECT_FALSE(app->dashboardShell()->approvals().presenter()->holdForSetup());

    // Back on the first workspace with no sheet: scanned again.
    session.select(harbour);
    // Exactly one: the count was 0 after the switch with the sheet open, and this switch without
    // it adds a single scan.
    ASSERT_TRUE(waitUntil([&] { return scans == 1 && !model().scanning(); }, 60s));
}

TEST_F(SetupWizardProgram, AReplayStartsAtTheFirstPhaseAndClosingEndsIt)
{
    makeHelperTree();
    start(notifications.service());
    // The baseline: with the same tools and no replay the wizard lands on sign-in, so Detect
    // further down can come from the replay alone.
    ASSERT_EQ(model().phase(), SetupPhase::SignIn);
    // Set after the start, just before the request that is to read it.
    app->context().defaults().setValue(FirstRunGate::firstRunReplayKey, true);
    app->context().notificationHub().post(ShellNotification::openSetup);
    auto *sheet = qobject_cast<SetupWizardView *>(wizard().sheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(model().replaying());
    ASSERT_TRUE(waitUntil([&] { return !model().scanning(); }, 60s));
    EXPECT_EQ(model().phase(), SetupPhase::Detect);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(wizard().presented());
    EXPECT_FALSE(model().replaying());
}

} // namespace setup_wizard_program_test
