// The setup wizard's "Connect your coding tools" in the running program against the stand-in, as
// a new user with one coding tool meets it: only Codex (the fake CLI under its command) on the
// login shell's PATH, the program's own helper deployed in place, its own sources model, the
// real keyring and a desktop notification service of the test's own. At its first start the
// program writes its skills, commands and trust entries into every tool's folder; none of them
// shows a tool. With TALLOWIN_SCREENSHOT_DIR set, it saves the wizard at its steps in both colour
// schemes.
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/sources_models.h"
#include "cloud_state.h"
#include "fake_cli_folder.h"
#include "fake_notification_service.h"
#include "installers/sources/sources_view_model.h"
#include "local_cloud_server.h"
#include "onboarding/setup_wizard_model.h"
#include "program_test.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/ui_context.h"
#include "ui/onboarding/setup_access_section.h"
#include "ui/onboarding/setup_wizard_view.h"
#include "ui/settings/reset/reset_settings_view.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/tallowin_app.h"
#include "ui/sources/source_approval_presenter.h"
#include "ui/sources/sources_view.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace setup_wizard_connect_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::testHome;
using TestSupport::waitUntil;
using Kind = SourceConnectionState::Kind;

class WizardConnectProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(notifications.isRegistered());
        ASSERT_NO_FATAL_FAILURE(start(notifications.service()));
    }

    void start(const QString &notificationService)
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        // The project root is the home folder, as for a person who set none.
        TestSupport::unsetTestEnv("TALLOWIN_PROJECT_ROOT");
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.notificationService = notificationService, .size = QSize(1180, 800)}));
        // The window scans its settled workspace quietly once. The first start's last step
        // records the workspace's folder, once the tools' files of that folder are written: the
        // wizard scans again after it, as it does at the next start.
        ASSERT_TRUE(waitUntil([&] { return model().hasScanned() && !model().scanning(); },
                              TestSupport::programBound));
        ASSERT_TRUE(waitUntil(
            [&] {
                return app->context().defaults().contains(
                    QStringLiteral("tallowin.state.managedWorkspaceDir"));
            },
            60s));
        ASSERT_TRUE(TestSupport::runTask(model().scan(), 60s));
    }

    ShellSetupWizard &wizard() { return app->dashboardShell()->setupWizard(); }
    SetupWizardModel &model() { return wizard().model(); }
    SourcesViewModel &sources() { return app->context().sourcesModels().current(); }

    // "Finish setup" posts the notification; the sheet comes up over the dashboard.
    SetupWizardView *openSheet()
    {
        app->context().notificationHub().post(ShellNotification::openSetup);
        auto *sheet = qobject_cast<SetupWizardView *>(wizard().sheet());
        EXPECT_TRUE(sheet && sheet->isVisible());
        return sheet;
    }
    SourceApprovalSheet *approvalSheet()
    {
        SourceApprovalSheet *sheet = wizard().approvals().sheet();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }
    Kind stateOf(ClientID client)
    {
        for (const SourceRow &row : sources().sourceRows()) {
            if (row.client == client)
                return row.state.kind;
        }
        ADD_FAILURE() << "no row for " << clientIDText(client).toStdString();
        return Kind::UnsupportedVersion;
    }
    // The tools the stand-in gave a key of the workspace.
    QStringList keyedTools() const
    {
        QStringList tools;
        for (const LocalCloud::WorkspaceKey &key : cloud->state().keys()) {
            if (key.workspaceId == ws && !key.revoked && !tools.contains(key.client))
                tools.append(key.client);
        }
        return tools;
    }
    std::string errorText() { return model().error().value_or(QString()).toStdString(); }
    static QString home(const QString &relative)
    {
        return testHome() + QLatin1Char('/') + relative;
    }

    // The dashboard with the wizard and the approval sheet over it.
    void shoot(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, app->dashboardIfOpen(), [](const QWidget *top) {
                return qobject_cast<const SetupWizardView *>(top)
                    || qobject_cast<const SourceApprovalSheet *>(top);
            });
    }

    TestSupport::FakeCliFolder cli {{QStringLiteral("codex")}};
    FakeNotificationService notifications {0};
};

TEST_F(WizardConnectProgram, TheSetupPageAndConnectionsAgreeOnTheOneToolInstalled)
{
    // What the program wrote at its first start shows no tool.
    ASSERT_TRUE(openSheet());
    const CLIReadinessMap readiness = model().state().readiness;
    EXPECT_EQ(readiness.value("codex"), CLIReadiness::Ready);
    for (const char *kind : {"claude", "cursor", "antigravity", "ollama"})
        EXPECT_EQ(readiness.value(kind), CLIReadiness::Missing) << kind;
    EXPECT_EQ(stateOf(ClientID::Codex), Kind::DetectedNotConfigured);
    for (const ClientID client : {ClientID::Claude, ClientID::ClaudeDesktop, ClientID::Cursor})
        EXPECT_EQ(stateOf(client), Kind::NotInstalled) << clientIDText(client).toStdString();
    EXPECT_EQ(model().phase(), SetupPhase::Access);
}

// A first start writes nothing into the tools' folders: Codex is here but not connected, and
// the others are not here at all. Connecting Codex writes Codex's files alone, and
// disconnecting lists only what connecting added.
TEST_F(WizardConnectProgram, TheFirstStartWritesNoToolsFilesAndDisconnectTakesOnlyWhatConnectAdded)
{
    for (const char *path : {".claude.json", ".claude", ".codex", ".cursor"})
        EXPECT_FALSE(QFileInfo::exists(home(path))) << path;

    SetupWizardView *sheet = openSheet();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return approvalSheet() != nullptr; }, 60s)) << errorText();
    const QStringList added = approvalSheet()->changeLines();
    QTest::mouseClick(approvalSheet()->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }, 60s)) << errorText();
    ASSERT_EQ(stateOf(ClientID::Codex), Kind::Connected);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    for (const char *path : {".claude.json", ".claude", ".cursor"})
        EXPECT_FALSE(QFileInfo::exists(home(path))) << path;

    ASSERT_FALSE(TestSupport::runTask(sources().requestDisconnect(ClientID::Codex, false), 60s)
                     .value_or(std::nullopt));
    const std::optional<SourcesViewModel::PendingPlan> removal = sources().pendingApproval();
    ASSERT_TRUE(removal);
    for (const ConfigChange &change : removal->plan.changes) {
        if (change.isNoOp())
            continue;
        EXPECT_TRUE(std::any_of(
            added.begin(), added.end(),
            [&](const QString &line) { return line.endsWith(QLatin1Char('\n') + change.path); }))
            << change.summary.toStdString() << " " << change.path.toStdString();
    }
    sources().dismissPending();
}

TEST_F(WizardConnectProgram, AToolsOwnFilesShowItOnBothPagesThoughTheShellFindsNoCommand)
{
    // Claude Code left its settings here, but the login shell finds no "claude".
    ASSERT_TRUE(QDir().mkpath(home(".claude")));
    QFile settings(home(".claude/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("{}\n");
    settings.close();
    ASSERT_TRUE(TestSupport::runTask(model().scan(), 60s));
    EXPECT_EQ(model().state().readiness.value("claude"), CLIReadiness::CannotRun);
    EXPECT_EQ(stateOf(ClientID::Claude), Kind::DetectedNotConfigured);
    EXPECT_EQ(model().state().readiness.value("cursor"), CLIReadiness::Missing);
    EXPECT_EQ(stateOf(ClientID::Cursor), Kind::NotInstalled);
}

TEST_F(WizardConnectProgram, ConnectingShowsThePlanInTheWizardAndConnectsOnlyTheInstalledTool)
{
    SetupWizardView *sheet = openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(model().phase(), SetupPhase::Access);
    ASSERT_EQ(sheet->primaryButton()->text(), "Allow all remaining");

    // The connect asks for Codex's changes in the wizard itself.
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return approvalSheet() != nullptr; }, 60s)) << errorText();
    EXPECT_EQ(approvalSheet()->pending().client, ClientID::Codex);
    EXPECT_EQ(approvalSheet()->parentWidget(), sheet);
    const QStringList changes = approvalSheet()->changeLines();
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const QString &line) {
        return line.endsWith(QLatin1Char('\n') + home(".codex/config.toml"));
    })) << changes.join(" | ").toStdString();
    EXPECT_EQ(model().busy(), "item:keychain");
    shoot("a-program-wizard-connect-approval");

    QTest::mouseClick(approvalSheet()->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model().state().remainingItems().isEmpty(); }, 60s))
        << errorText();
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }, 60s));
    EXPECT_EQ(model().error(), std::nullopt);
    EXPECT_TRUE(model().state().mcpVerified);
    EXPECT_EQ(stateOf(ClientID::Codex), Kind::Connected);
    // The others got no key and no failure.
    EXPECT_EQ(keyedTools(), QStringList {"codex"});
    EXPECT_TRUE(sources().actionError().empty());
    EXPECT_EQ(sources().verifications().size(), 1u);
    for (const ClientID client : {ClientID::Claude, ClientID::ClaudeDesktop, ClientID::Cursor})
        EXPECT_EQ(stateOf(client), Kind::NotInstalled) << clientIDText(client).toStdString();
    EXPECT_EQ(sheet->primaryButton()->text(), "Done");
    shoot("a-program-wizard-connected-done");
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard().presented());
}

// Connections is on screen behind the wizard, as when the person opened Settings first: the plan
// the connect waits on comes up once, over the wizard, and Connections shows no sheet of its own.
TEST_F(WizardConnectProgram, WithConnectionsOnScreenThePlanComesUpOnceOverTheWizard)
{
    DashboardWindow *window = app->dashboardIfOpen();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    const auto settings = [&]() -> SettingsView * {
        auto *detail = qobject_cast<FeatureDashboardDetail *>(window->currentDetail());
        return detail ? detail->findChild<SettingsView *>() : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    QTest::mouseClick(settings()->row(SettingsSection::Integrations), Qt::LeftButton);
    SourcesView *connections = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        connections = settings()->findChild<SourcesView *>();
        return connections && connections->isVisible();
    }));
    TestSupport::processEventsFor(200ms);

    SetupWizardView *sheet = openSheet();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return approvalSheet() != nullptr; }, 60s)) << errorText();
    TestSupport::processEventsFor(500ms);
    const auto shownSheets = [] {
        int shown = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            shown += qobject_cast<SourceApprovalSheet *>(top) && top->isVisible() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(shownSheets(), 1);
    EXPECT_FALSE(connections->sheet() && connections->sheet()->isVisible());
    EXPECT_EQ(approvalSheet()->parentWidget(), sheet);
    shoot("a-program-wizard-connect-approval-over-connections");

    QTest::mouseClick(approvalSheet()->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }, 60s)) << errorText();
    EXPECT_EQ(model().error(), std::nullopt);
    EXPECT_EQ(stateOf(ClientID::Codex), Kind::Connected);
    EXPECT_EQ(shownSheets(), 0);
    EXPECT_EQ(keyedTools(), QStringList {"codex"});
}

TEST_F(WizardConnectProgram, ClosingTheWizardLeavesThePlanWaitingAndReopeningBringsItBack)
{
    SetupWizardView *sheet = openSheet();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->accessSection()->row(SetupAccessItem::Keychain)->actionButton(),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return approvalSheet() != nullptr; }, 60s)) << errorText();

    // "Do this later" takes both sheets away; Codex's plan waits, and so does the connect.
    QTest::mouseClick(sheet->laterButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard().presented());
    EXPECT_FALSE(approvalSheet());
    ASSERT_TRUE(sources().pendingApproval());
    EXPECT_EQ(sources().pendingApproval()->client, ClientID::Codex);
    EXPECT_EQ(model().busy(), "item:keychain");

    // Opened again, the wizard brings the plan back; cancelling it ends the connect with where
    // to look, and no tool that is not installed was given a key or a failure.
    SetupWizardView *again = openSheet();
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitUntil([&] { return approvalSheet() != nullptr; }));
    EXPECT_EQ(approvalSheet()->parentWidget(), again);
    QTest::mouseClick(approvalSheet()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }, 60s));
    EXPECT_EQ(model().error(),
              SetupWizardModel::connectFailedText()
                  + "\nCodex: its changes were not applied, so it is not "
                    "connected.");
    EXPECT_FALSE(sources().pendingApproval());
    EXPECT_EQ(keyedTools(), QStringList {"codex"});
    EXPECT_TRUE(sources().actionError().empty());
    auto *notice = again->findChild<QWidget *>("setupErrorNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    shoot("a-program-wizard-connect-cancelled");
}

} // namespace setup_wizard_connect_program_test

namespace setup_wizard_connect_program_test {

// The road a person takes: Codex connected in Settings → Connections and disconnected there
// again, then Settings → Reset → Run onboarding → Continue → Continue, on a desktop where no
// notification service answers.
class WizardAfterDisconnectProgram : public WizardConnectProgram
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start(FakeNotificationService::serviceName(1))); // nobody owns it
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window(), int(TestSupport::programBound.count())));
    }

    SourcesView *connections()
    {
        auto *pane = openSection<SourcesView>(SettingsSection::Integrations);
        EXPECT_TRUE(pane && waitUntil([&] { return pane->rowView(ClientID::Codex) != nullptr; }));
        return pane;
    }
    // Applies the plan the Connections pane shows for Codex, as the person does.
    void applyConnectionsSheet(SourcesView *pane)
    {
        ASSERT_TRUE(waitUntil([&] { return pane->sheet() && pane->sheet()->isVisible(); }, 60s));
        QTest::mouseClick(pane->sheet()->approveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !pane->sheet() || !pane->sheet()->isVisible(); }, 60s));
    }
    QString codexConfig() const
    {
        QFile file(home(".codex/config.toml"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(WizardAfterDisconnectProgram, RunningOnboardingAgainConnectsTheDisconnectedToolToTheEnd)
{
    SourcesView *pane = connections();
    ASSERT_TRUE(pane);
    QTest::mouseClick(pane->rowView(ClientID::Codex)->primaryButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(applyConnectionsSheet(pane));
    ASSERT_TRUE(waitUntil([&] { return stateOf(ClientID::Codex) == Kind::Connected; }, 60s));
    ASSERT_TRUE(codexConfig().contains("[mcp_servers.tallowin]"));
    // The window's quiet scan at the next settled workspace finds Codex connected.
    ASSERT_TRUE(TestSupport::runTask(model().scan(), 60s));
    ASSERT_TRUE(model().state().granted.contains(SetupAccessItem::ConnectCLIs));

    QTest::mouseClick(pane->rowView(ClientID::Codex)->disconnectButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(applyConnectionsSheet(pane));
    ASSERT_TRUE(waitUntil([&] { return stateOf(ClientID::Codex) != Kind::Connected; }, 60s));
    ASSERT_FALSE(codexConfig().contains("[mcp_servers.tallowin]"));

    auto *reset = openSection<ResetSettingsView>(SettingsSection::Reset);
    ASSERT_TRUE(reset);
    QTest::mouseClick(reset->onboardingButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return wizard().presented(); }));
    auto *sheet = qobject_cast<SetupWizardView *>(wizard().sheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return model().hasScanned() && !model().scanning(); }, 60s));
    ASSERT_EQ(model().phase(), SetupPhase::Detect);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_EQ(model().phase(), SetupPhase::Access);

    // Codex is not connected, and step 3 says so.
    SetupAccessRow *connect = sheet->accessSection()->row(SetupAccessItem::ConnectCLIs);
    EXPECT_EQ(connect->statusPill()->text(), "needs you");
    EXPECT_TRUE(connect->actionButton()->isVisible());
    ASSERT_EQ(sheet->primaryButton()->text(), "Allow all remaining");

    // "Allow all remaining" connects it, through a sheet that reads as a connection.
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return approvalSheet() != nullptr; }, 60s)) << errorText();
    EXPECT_EQ(approvalSheet()->windowTitle(), "Connect Codex");
    QTest::mouseClick(approvalSheet()->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }, 60s)) << errorText();
    EXPECT_EQ(model().error(), std::nullopt);
    EXPECT_EQ(stateOf(ClientID::Codex), Kind::Connected);
    EXPECT_TRUE(codexConfig().contains("[mcp_servers.tallowin]"));
    EXPECT_EQ(connect->statusPill()->text(), "allowed");
    EXPECT_EQ(sheet->readinessText(), "100% ready");
    EXPECT_EQ(sheet->primaryButton()->text(), "Done");
    shoot("a-program-wizard-reconnected-done");
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard().presented());
}

} // namespace setup_wizard_connect_program_test
