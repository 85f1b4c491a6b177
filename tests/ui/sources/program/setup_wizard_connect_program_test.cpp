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
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/ui_context.h"
#include "ui/onboarding/setup_access_section.h"
#include "ui/onboarding/setup_wizard_view.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/tallowin_app.h"
#include "ui/sources/source_approval_presenter.h"
#include "ui/sources/sources_view.h"

#include <QApplication>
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

class WizardConnectProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        ws = TestSupport::seedSelectedWorkspace(*cloud, {});
        TestSupport::passWelcome();
        // The project root is the home folder, as for a person who set none.
        TestSupport::unsetTestEnv("TALLOWIN_PROJECT_ROOT");
        ASSERT_TRUE(notifications.isRegistered());
        app = TestSupport::startProgram(cloud->baseUrl(), {}, nullptr, {}, std::nullopt,
                                        notifications.service());
        ASSERT_TRUE(app && app->dashboardIfOpen());
        app->dashboardIfOpen()->resize(1180, 800);
        // The window scans its settled workspace quietly once. At its first start the program
        // also writes its skills, commands and trust entries into every tool's folder: the
        // wizard scans again once they are there, as it does at the next start.
        ASSERT_TRUE(waitUntil([&] { return model().hasScanned() && !model().scanning(); }, 60s));
        ASSERT_TRUE(waitUntil(
            [&] {
                return std::all_of(
                    programsFiles().cbegin(), programsFiles().cend(),
                    [](const QString &file) { return QFileInfo::exists(home(file)); });
            },
            60s));
        ASSERT_TRUE(TestSupport::runTask(model().scan(), 60s));
    }

    // What the program writes in the tools' folders at its first start.
    static const QStringList &programsFiles()
    {
        static const QStringList files {QStringLiteral(".claude/skills/twx/SKILL.md"),
                                        QStringLiteral(".codex/skills/twx/SKILL.md"),
                                        QStringLiteral(".cursor/commands/twx.md")};
        return files;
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
    std::unique_ptr<LocalCloudServer> cloud;
    QString ws;
    std::unique_ptr<TallowinApp> app;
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

TEST_F(WizardConnectProgram, AToolsOwnFilesShowItOnBothPagesThoughTheShellFindsNoCommand)
{
    // Claude Code left its settings here, but the login shell finds no "claude".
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
    EXPECT_EQ(model().error(), "Couldn't connect. Open Settings → Connections to see what failed.");
    EXPECT_FALSE(sources().pendingApproval());
    EXPECT_EQ(keyedTools(), QStringList {"codex"});
    EXPECT_TRUE(sources().actionError().empty());
    auto *notice = again->findChild<QWidget *>("setupErrorNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    shoot("a-program-wizard-connect-cancelled");
}

} // namespace setup_wizard_connect_program_test
