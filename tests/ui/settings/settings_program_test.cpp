// The settings in the running program against the stand-in, as a person meets them: Ctrl+, the
// connection fix dialog's "Open Settings" and the Lobby's "Change model…" open the settings (the
// last at Agents); the workspace pane of an owner renames (a pasted 200-character name keeps
// 120), clears the discussions and schedules the deletion behind the typed name, and a member's
// has no Rename and the owner-only notes. With TALLOWIN_SCREENSHOT_DIR set, it saves every pane,
// the search with no match, the typed confirmation and the Off sheet in both colour schemes.
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/connection_recovery.h"
#include "app/settings/settings_store.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "cloud_state.h"
#include "debug_relay.h"
#include "diagnostics/diagnostics_services.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "screenshots.h"
#include "started_program.h"
#include "tallowin_kit/url_encoding.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/recovery_affordance_row.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/settings/data_settings_view.h"
#include "ui/settings/developer_settings_view.h"
#include "ui/settings/runtime_settings_view.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/settings_view.h"
#include "ui/settings/typed_confirm_sheet.h"
#include "ui/settings/workspace_settings_view.h"
#include "ui/shell/connection_fix_dialog.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace settings_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class SettingsProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud()); }

    void start(const QString &role = QStringLiteral("owner"))
    {
        startProgram({.role = role,
                      .ownKeyring = true,
                      .awaitWorkspace = true,
                      .size = QSize(1180, 800),
                      .active = true});
    }

    // The settings may not be there yet when this returns, so settings() has to be waited for
    // before its rows are used, as the tests do.
    void pressCtrlComma() { QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier); }

    // A discussion of the workspace with `count` messages in it.
    void seedMessages(int count)
    {
        const QJsonObject body {{"name", "General"}};
        const auto created
            = TestSupport::runTask(app->context().signIn().api.send(APIRequest::withJson(
                HTTPMethod::Post, TallowinKit::workspacePath(ws) + QStringLiteral("/discussions"),
                body)));
        ASSERT_TRUE(created && *created);
        // Reads data.id of the answer. A missing key or a body that is not JSON gives an empty
        // string here, which the next check turns into a failure.
        const QString discussion = QJsonDocument::fromJson(created->value())
                                       .object()
                                       .value("data")
                                       .toObject()
                                       .value("id")
                                       .toString();
        ASSERT_FALSE(discussion.isEmpty());
        for (int i = 0; i < count; ++i) {
            LocalCloud::EventLog::NewEvent said;
            said.topic = said.type = QStringLiteral("agent.message");
            said.payload = QJsonObject {{"text", QString("line %1").arg(i)}};
            said.subjectObjectId = discussion;
            said.source = said.actorId = QStringLiteral("claude");
            cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), ws, said);
        }
    }

    // The full workspace pane over the program's session and settings store, in a window.
    std::unique_ptr<QWidget> workspacePane(WorkspaceSettingsView **pane)
    {
        // The host owns the pane as its Qt parent, so the pointer handed out through pane is good
        // for as long as the caller keeps the returned widget. The tests hold it in a local
        // variable, so it is destroyed before the fixture's app, whose session and settings the
        // pane was given.
        auto host = std::make_unique<QWidget>();
        host->resize(760, 900);
        auto *layout = new QVBoxLayout(host.get());
        *pane = new WorkspaceSettingsView(app->context().signIn().workspace,
                                          app->context().settings(),
                                          WorkspaceSettingsView::Mode::Full, host.get());
        layout->addWidget(*pane);
        layout->addStretch();
        host->show();
        return host;
    }

    static void paste(QLineEdit *field, const QString &text)
    {
        // Goes through the clipboard and Ctrl+V, so the field takes the text as it would take a
        // person's paste, its length limit included. What the clipboard held before is lost.
        QGuiApplication::clipboard()->setText(text);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    }
};

TEST_F(SettingsProgram, CtrlCommaOpensTheSettingsScreen)
{
    start();
    // Starts from another screen, so the Settings selection checked below has to come from the
    // shortcut.
    app->router().select(AppDestination::Journal);
    pressCtrlComma();
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    EXPECT_EQ(app->router().selection(), AppDestination::Settings);
    EXPECT_FALSE(window()->currentDetail()->findChild<QWidget *>("destination.notBuilt"));
    EXPECT_EQ(settings()->model().selection(), SettingsSection::General);
}

// Settings → Data tells of the program's own syncs all along, not only of its start-up's: a sync
// long ago reads its age, the roster's next read reads "just now" on the pane on show.
TEST_F(SettingsProgram, DataReadsTheLastSyncOfTheSyncsAllAlong)
{
    start();
    AppContext &context = app->context();
    // The start-up's own read of the roster lands first, so it does not stand in for the old one.
    ASSERT_TRUE(TestSupport::runTask(context.realtime().roster().refresh(true)));
    // Counted back from the program's own clock: 12 times 60 is 720 seconds, which the row has to
    // show as "12m ago".
    context.setLastSyncedAt(context.clock().now().addSecs(-12 * 60));
    pressCtrlComma();
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    QTest::mouseClick(settings()->row(SettingsSection::Data), Qt::LeftButton);
    const auto shown = [&] {
        auto *row = window()->findChild<SettingsValueRow *>("settings.lastSynced");
        return row && row->isVisible() ? row->valueLabel()->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), "12m ago");
    ASSERT_TRUE(TestSupport::runTask(context.realtime().roster().refresh(true)));
    auto *pane = window()->findChild<DataSettingsView *>();
    ASSERT_TRUE(pane);
    // Hiding and showing sends the pane a new show event, so the label is checked as it reads when
    // the pane comes on screen, with no wait for a timer.
    pane->hide();
    pane->show();
    EXPECT_EQ(shown(), "just now");
}

TEST_F(SettingsProgram, TheConnectionFixDialogsOpenSettingsShowsTheSettings)
{
    start();
    ConnectionRecoveryController &recovery = app->context().shell().recovery;
    // Sets the count by hand instead of making five attempts fail. The dialog is looked for right
    // after evaluate(), without a wait, so evaluate() has to open it before it returns.
    recovery.rule.consecutiveFailures = 5;
    recovery.evaluate();
    auto *fix = window()->findChild<ConnectionFixDialog *>("connectionFix.dialog");
    ASSERT_TRUE(fix && fix->isVisible());
    QTest::mouseClick(fix->findChild<QPushButton *>("connectionFix.openSettings"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return settings() != nullptr; }));
}

TEST_F(SettingsProgram, TheLobbysChangeModelOpensSettingsAtAgents)
{
    start();
    CoordinationWindow *lobby = app->openLobby();
    auto *screen = qobject_cast<DiscussionView *>(lobby->destination());
    ASSERT_TRUE(screen);
    const MessageRowServices &rows = screen->feedPane()->feed()->rowServices();
    // The row comes from the lobby's own row services, so its button carries the action the lobby
    // wires up and not one made for the test. It stands outside the feed, needs no real failure of
    // a tool, and is owned by offer.
    std::unique_ptr<QWidget> offer(rows.recoveryRow({"tool_too_old", {"codex"}}));
    auto *recovery = qobject_cast<RecoveryAffordanceRow *>(offer.get());
    ASSERT_TRUE(recovery);
    offer->show();
    QTest::mouseClick(recovery->button("chat.recovery.toolTooOld.changeModel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    EXPECT_EQ(settings()->model().selection(), SettingsSection::Agents);
    // The requested section has been handed over and cleared; if it stayed, a later opening of the
    // settings could be sent to Agents again.
    EXPECT_EQ(app->router().pendingSettingsSection, std::nullopt);
}

TEST_F(SettingsProgram, AnOwnerRenamesClearsTheDiscussionsAndSchedulesTheDeletion)
{
    start();
    seedMessages(37);
    WorkspaceSettingsView *pane = nullptr;
    auto host = workspacePane(&pane);
    // The buttons follow the role, which the pane may learn only after it is shown, so the test
    // waits for the pill before it looks at them.
    ASSERT_TRUE(waitUntil([&] { return pane->rolePill()->accessibleName() == "Owner status"; }));
    EXPECT_TRUE(pane->renameButton()->isVisible());
    EXPECT_FALSE(pane->resetOwnerNote()->isVisible());

    QTest::mouseClick(pane->renameButton(), Qt::LeftButton);
    EXPECT_EQ(pane->renameField()->text(), "Harbour");
    paste(pane->renameField(), QString(200, QChar('n')));
    EXPECT_EQ(pane->renameField()->text(), QString(120, QChar('n')));
    paste(pane->renameField(), "  Harbour North \n");
    QTest::mouseClick(pane->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !pane->renameField()->isVisible(); }));
    EXPECT_EQ(cloud->state().workspace(ws)->name, "Harbour North");
    EXPECT_EQ(pane->nameLabel()->text(), "Harbour North");

    QTest::mouseClick(pane->resetButton(), Qt::LeftButton);
    TypedConfirmSheet *reset = pane->resetSheet();
    ASSERT_TRUE(reset && reset->isVisible());
    // This differs from the name in its capitals alone and the button stays disabled, so the
    // comparison minds case. The name to type is the new one, not the "Harbour" the test began
    // with.
    QTest::keyClicks(reset->field(), "harbour north");
    EXPECT_FALSE(reset->confirmButton()->isEnabled());
    reset->field()->clear();
    QTest::keyClicks(reset->field(), "Harbour North");
    QTest::mouseClick(reset->confirmButton(), Qt::LeftButton);
    // The sheet is gone once the work is done, so reset must not be used after this line; the pane
    // is asked for its notice instead.
    ASSERT_TRUE(waitUntil([&] { return !pane->resetSheet(); }));
    EXPECT_EQ(pane->resetNotice()->text(), "Cleared 37 messages.");

    QTest::mouseClick(pane->deleteButton(), Qt::LeftButton);
    TypedConfirmSheet *remove = pane->deleteSheet();
    ASSERT_TRUE(remove && remove->isVisible());
    QTest::keyClicks(remove->field(), "Harbour North");
    QTest::mouseClick(remove->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !pane->deleteSheet(); }));
    EXPECT_TRUE(cloud->state().workspace(ws)->pendingDeleteAt.has_value());
    // isHidden() tells of the line itself. A false isVisible() could also come from a hidden
    // parent, so it would prove less.
    EXPECT_TRUE(pane->errorLine()->isHidden());
}

TEST_F(SettingsProgram, AMemberHasNoRenameAndTheOwnersButtonsAreDisabled)
{
    start("member");
    WorkspaceSettingsView *pane = nullptr;
    auto host = workspacePane(&pane);
    ASSERT_TRUE(waitUntil([&] { return pane->rolePill()->accessibleName() == "Member status"; }));
    EXPECT_FALSE(pane->renameButton()->isVisible());
    EXPECT_FALSE(pane->resetButton()->isEnabled());
    EXPECT_FALSE(pane->deleteButton()->isEnabled());
    EXPECT_TRUE(pane->resetOwnerNote()->isVisible());
    EXPECT_EQ(pane->resetOwnerNote()->text(), "Only the workspace owner can reset discussions.");
    EXPECT_TRUE(pane->deleteOwnerNote()->isVisible());
    EXPECT_EQ(pane->deleteOwnerNote()->text(),
              "Only the workspace owner can delete this workspace.");
}

TEST_F(SettingsProgram, ARefusedRenameLowersTheRoleToViewer)
{
    start("admin");
    WorkspaceSettingsView *pane = nullptr;
    auto host = workspacePane(&pane);
    ASSERT_TRUE(waitUntil([&] { return pane->rolePill()->accessibleName() == "Admin status"; }));
    // The server changed its mind meanwhile.
    cloud->state().workspace(ws)->roles.insert(LocalCloudServer::developmentUser.id, "member");
    // The pane still goes by the admin role it read before, so the button is there to click and
    // the refusal comes with the save.
    QTest::mouseClick(pane->renameButton(), Qt::LeftButton);
    paste(pane->renameField(), "Quay");
    QTest::mouseClick(pane->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->rolePill()->accessibleName() == "Viewer status"; }));
    EXPECT_TRUE(pane->errorLine()->isVisible());
    EXPECT_FALSE(pane->errorLine()->text().isEmpty());
    EXPECT_FALSE(pane->renameButton()->isVisible());
    EXPECT_EQ(cloud->state().workspace(ws)->name, "Harbour");
}

// The Steps section is the program's Steps library, over the lists this computer keeps.
TEST_F(SettingsProgram, TheStepsSectionShowsTheLibraryWithTheBuiltInLists)
{
    start();
    pressCtrlComma();
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    QTest::mouseClick(settings()->row(SettingsSection::Recipes), Qt::LeftButton);
    QWidget *library = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        library = settings()->findChild<QWidget *>(QStringLiteral("recipes.library"));
        return library != nullptr && library->isVisible();
    }));
    QStringList names;
    // Goes through the whole tree under the library and picks the rows by the start of their
    // object names, so they are found however deep they are nested.
    for (const QWidget *row : library->findChildren<QWidget *>()) {
        if (row->objectName().startsWith(QLatin1String("recipes.row.")))
            names << row->accessibleName();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Standard ticket")))
        << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Fast bugfix"))) << names.join(", ").toStdString();
}

// Settings → Developer's "Remote debugger" switch, as a person turns it on: the program links to
// the stand-in's relay with the session's token, says hello with the PIN it shows, and shows the
// link and the connected dot; turning it off closes the socket.
TEST_F(SettingsProgram, TheRemoteDebuggerSwitchLinksToTheRelayAndShowsThePINTheLinkAndTheDot)
{
    start();
    // The sidebar shows Developer while the developer tools are on, so this has to come before its
    // row is clicked.
    app->context().preferences().setDeveloperToolsEnabled(true);
    pressCtrlComma();
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    QTest::mouseClick(settings()->row(SettingsSection::Developer), Qt::LeftButton);
    DeveloperSettingsView *pane = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pane = settings()->findChild<DeveloperSettingsView *>();
        return pane && pane->isVisible();
    }));
    EXPECT_FALSE(pane->relayRows()->isVisible());

    QTest::mouseClick(pane->relaySwitch(), Qt::LeftButton);
    DebugMirror &mirror = app->context().diagnostics().debugMirror;
    EXPECT_TRUE(app->context().preferences().remoteDebuggerEnabled());
    ASSERT_TRUE(mirror.relayURL() && mirror.relayPIN());
    // The last part of the link's path is the session, and the relay's sockets and frames are
    // looked up by it in the checks below.
    const QString session = mirror.relayURL()->path().section('/', -1);
    EXPECT_EQ(session.size(), 64);
    LocalCloud::DebugRelayStandIn &relay = cloud->state().area<LocalCloud::DebugRelayStandIn>();
    ASSERT_TRUE(
        waitUntil([&] { return relay.openCount(session) == 1 && mirror.relayConnected(); }));
    // The hello is a frame of its own and may arrive after the link is up, so it has a separate
    // wait.
    ASSERT_TRUE(waitUntil([&] { return !relay.framesOfKind(session, "hello").isEmpty(); }));
    const QString pin = *mirror.relayPIN();
    EXPECT_EQ(relay.framesOfKind(session, "hello").first()["pin"], pin);
    EXPECT_TRUE(cloud->received().last().header("authorization").startsWith("Bearer "));

    EXPECT_TRUE(pane->relayRows()->isVisible());
    EXPECT_EQ(pane->findChild<QLabel *>("settings.remoteDebuggerPIN")->text(), pin);
    QStringList texts;
    for (const QLabel *label : pane->relayRows()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Connected — link is live")))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(mirror.relayURL()->toString())) << texts.join(" | ").toStdString();
    if (!qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty()) {
        pane->relaySwitch()->setFocus();
        TestSupport::saveWindowInBothSchemes(app->ui().theme(),
                                             "i97b-developer-remote-debugger-connected", window(),
                                             [](const QWidget *) { return false; });
    }

    QTest::mouseClick(pane->relaySwitch(), Qt::LeftButton);
    EXPECT_FALSE(app->context().preferences().remoteDebuggerEnabled());
    EXPECT_FALSE(mirror.relayConnected());
    EXPECT_FALSE(pane->relayRows()->isVisible());
    // The program's side is off as soon as the switch is clicked and was checked above without a
    // wait. The relay hears of the close over the socket, so its side has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return relay.origins(session).first()->closeCode.has_value(); }));
    EXPECT_EQ(relay.origins(session).first()->closeCode, 1001);
    EXPECT_EQ(relay.openCount(session), 0);
}

TEST_F(SettingsProgram, Screenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "no TALLOWIN_SCREENSHOT_DIR";
    start();
    // listedSections() holds Developer too, so without the tools the loop below would ask for a
    // row that the sidebar does not show.
    app->context().preferences().setDeveloperToolsEnabled(true);
    pressCtrlComma();
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    const auto isSheet
        = [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; };
    const auto picture = [&](const QString &name) {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, window(), isSheet);
    };
    for (const SettingsSection section : listedSections()) {
        QTest::mouseClick(settings()->row(section), Qt::LeftButton);
        // The picture is named after the raw value and not the title: General is saved as
        // settings-preferences and Data as settings-storage.
        picture("settings-" + rawValue(section));
    }
    QTest::keyClicks(settings()->search()->field(), "zebra");
    picture("settings-search-no-match");
    // The search for "zebra" leaves no section in the sidebar, and the Runtime row is clicked
    // next, so the search is cleared first.
    QTest::mouseClick(settings()->findChild<QPushButton *>("settings.searchClear"), Qt::LeftButton);

    QTest::mouseClick(settings()->row(SettingsSection::Runtime), Qt::LeftButton);
    auto *runtime = settings()->findChild<AgentRuntimeSettingsView *>();
    ASSERT_TRUE(runtime);
    QComboBox *menu = runtime->approvalMenu();
    const int off = menu->findData(int(AgentApprovalMode::Off));
    // QComboBox emits activated when a person picks an item and not when code sets the index, so
    // the signal is sent by hand to bring up the sheet.
    Q_EMIT menu->activated(off);
    ASSERT_TRUE(runtime->unguardedSheet());
    QTest::keyClicks(runtime->unguardedSheet()->field(), "NWD KLXSHAGFB");
    picture("settings-runtime-off-sheet");
    QTest::mouseClick(runtime->unguardedSheet()->cancelButton(), Qt::LeftButton);

    WorkspaceSettingsView *pane = nullptr;
    auto host = workspacePane(&pane);
    ASSERT_TRUE(waitUntil([&] { return pane->rolePill()->accessibleName() == "Owner status"; }));
    QTest::mouseClick(pane->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(pane->deleteSheet());
    // The first part of "Harbour", so the picture shows the confirmation with the name half typed.
    QTest::keyClicks(pane->deleteSheet()->field(), "Harb");
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "settings-workspace-typed-confirm",
                                         host.get(), isSheet);
    QTest::mouseClick(pane->deleteSheet()->cancelButton(), Qt::LeftButton);
}

} // namespace settings_program_test
