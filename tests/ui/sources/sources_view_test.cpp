// The sources list over the in-memory service, driven with real clicks: rows and their states,
// the approval sheets one after the other, the revoke switch, failures in the row's error line
// and in the sheet. With TALLOWIN_SCREENSHOT_DIR set, it saves the list online and offline, a
// repair sheet with the development warning, a disconnect sheet with the revoke switch and a row
// with its error line, in both colour schemes.
#include "foundation/user_defaults.h"
#include "installers/sources/sources_view_model.h"
#include "screenshots.h"
#include "sources_service_double.h"
#include "task_runner.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/kit/theme.h"
#include "ui/sources/sources_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace sources_view_test {

using TestSupport::runTask;
using TestSupport::waitUntil;

// Puts the real view and view model over a service double, so each test decides what the tools'
// files, credentials and server answer. A test first fills the double's maps, then calls show(),
// whose first refresh turns them into rows; later changes to the maps count from the next call the
// model makes. Clicks start asynchronous work, so results are awaited with waitUntil, while
// runTask drives a model task directly. A change plan passes from the double to the model's
// pending approval, from there to the sheet, and on approval back to the double's list of applied
// plans.
ConfigPlan addEntryPlan(ClientID client, const QString &path)
{
    return {client,
            {ConfigChange {path, QStringLiteral("{\"mcpServers\": {}}"),
                           QStringLiteral("{\"mcpServers\": {\"tallowin\": {}}}"),
                           QStringLiteral("Add the Dizuri MCP server")}}};
}

class SourcesViewTest : public testing::Test
{
protected:
    QTemporaryDir folder;
    // The settings live in the temporary folder, so stored verifications do not carry over from
    // one test to another.
    UserDefaults defaults {folder.filePath("defaults.conf")};
    SourcesServiceDouble service;
    // Read once for each test and handed to both the model and the view as their clock, so ages in
    // the texts are exact however long the test runs.
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::unique_ptr<SourcesViewModel> model;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent and child relation; valid from show() until TearDown
    // resets the window.
    SourcesView *view = nullptr;
    QStringList shownFiles;
    // Copied into the view's services by show(), so a test that wants another value has to set it
    // before that call.
    bool developmentBuild = true;

    void SetUp() override
    {
        model = std::make_unique<SourcesViewModel>(
            service, QStringLiteral("ws-1"), [this] { return now; },
            SourceVerificationStore(defaults));
        // An install path is what makes a tool count as detected. Cursor is the only one that has
        // it by default, so the other tools start as "Not installed" unless a test adds a path or
        // a status.
        service.installPaths[ClientID::Cursor] = QStringLiteral("/home/p/.cursor");
        // The plan the double hands out when Cursor's entry is missing; tests replace it with
        // insert_or_assign to get another plan or an error.
        service.repairPlans.insert_or_assign(
            ClientID::Cursor, addEntryPlan(ClientID::Cursor, "/home/p/.cursor/mcp.json"));
    }
    void TearDown() override
    {
        // The view holds a reference to the model, so the window that owns the view goes first.
        window.reset();
        model.reset();
    }

    // Builds the window and the view from the current state of the double. Anything the first
    // refresh should see must be set up before this call.
    void show()
    {
        window = std::make_unique<QWidget>();
        window->resize(720, 560);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The lambdas capture the fixture, so the view asks the double for its current answer at
        // the time of each call, and opened paths are only recorded instead of starting a file
        // manager.
        SourcesView::Services services {
            .hasCredential = [this](ClientID client) { return service.hasCredential(client); },
            .showInFileManager = [this](const QString &path) { shownFiles.append(path); },
            .developmentBuild = developmentBuild,
            .now = [this] { return now; }};
        view = new SourcesView(*model, std::move(services), window.get());
        layout->addWidget(view);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Showing the list refreshed it.
        ASSERT_TRUE(waitUntil([this] { return view->rowView(ClientID::Codex) != nullptr; }));
    }
    SourceRowView *row(ClientID client) const { return view->rowView(client); }
    SourceApprovalSheet *openSheet() const
    {
        SourceApprovalSheet *sheet = view->sheet();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }
    // Checks visibility first because a synthetic click on a hidden button would not show what a
    // person can reach.
    static void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Sets up Cursor as connected, with a check that passed 300 seconds ago. The row reads
    // Connected once the model has run verify(), so the tests call that after show().
    void connectedCursor()
    {
        service.statuses[ClientID::Cursor] = ClientInstallStatus::configured();
        service.credentials[ClientID::Cursor] = true;
        service.verifications[ClientID::Cursor] = SourceVerification::verified(now.addSecs(-300));
    }
    void save(const QString &name)
    {
        Theme *theme = qApp->findChild<Theme *>();
        // Declared outside the branch so that a theme made here lives until the pictures are
        // saved; an existing theme of the application is used when there is one.
        std::unique_ptr<Theme> own;
        if (!theme) {
            own = std::make_unique<Theme>(*qApp);
            theme = own.get();
        }
        QWidget *shown = window.get();
        TestSupport::saveWindowInBothSchemes(
            *theme, QStringLiteral("c-") + name, shown,
            [](const QWidget *top) { return qobject_cast<const SourceApprovalSheet *>(top); });
    }
};

// Three situations side by side: Claude has no install path, Cursor has a path but no entry, and
// Codex has a file that cannot be read.
TEST_F(SourcesViewTest, ShowsFourRowsWithTheirStatesAndOnlyTheButtonsEachStateHas)
{
    // The denied file differs from the install folder set next, so the test can tell which of the
    // two paths "Grant access" opens.
    service.statuses[ClientID::Codex]
        = ClientInstallStatus::permissionDenied("/home/p/.codex/c.toml");
    service.installPaths[ClientID::Codex] = QStringLiteral("/home/p/.codex");
    show();
    for (const ClientID client : allClientIDs)
        ASSERT_TRUE(row(client)) << clientIDText(client).toStdString();
    // Tool order, top to bottom.
    EXPECT_LT(row(ClientID::Claude)->y(), row(ClientID::ClaudeDesktop)->y());
    EXPECT_LT(row(ClientID::ClaudeDesktop)->y(), row(ClientID::Cursor)->y());
    EXPECT_LT(row(ClientID::Cursor)->y(), row(ClientID::Codex)->y());

    EXPECT_EQ(row(ClientID::Claude)->row().state.label(), QStringLiteral("Not installed"));
    EXPECT_FALSE(row(ClientID::Claude)->primaryButton()->isVisible());
    EXPECT_FALSE(row(ClientID::Claude)->disconnectButton()->isVisible());
    EXPECT_EQ(row(ClientID::Cursor)->row().state.label(),
              QStringLiteral("Detected — not connected"));
    EXPECT_EQ(row(ClientID::Cursor)->primaryButton()->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(row(ClientID::Cursor)->disconnectButton()->isVisible());
    // The activity and the helper's version are joined by a middle dot; the state adds no part of
    // its own here, as the row shows it in its label.
    EXPECT_EQ(row(ClientID::Cursor)->detailLine()->text(),
              QStringLiteral("No activity yet · helper 1.0.0"));
    EXPECT_FALSE(row(ClientID::Cursor)->cachedMark()->isVisible());

    // "Grant access" shows the unreadable file.
    EXPECT_EQ(row(ClientID::Codex)->primaryButton()->text(), QStringLiteral("Grant access"));
    click(row(ClientID::Codex)->primaryButton());
    EXPECT_EQ(shownFiles, QStringList {"/home/p/.codex/c.toml"});
    EXPECT_TRUE(view->updatedNote()->isVisible());
    EXPECT_TRUE(view->updatedNote()->text().startsWith("Updated "));
    EXPECT_FALSE(view->offlineNote()->isVisible());
    save("list-online");
}

// Covers the texts of a first connection, then the apply. The wording checks run before the
// approve click, while the sheet is still up.
TEST_F(SourcesViewTest, ConnectOpensTheSheetListingTheFileAndApplyConnectsTheTool)
{
    show();
    click(row(ClientID::Cursor)->primaryButton());
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    SourceApprovalSheet *sheet = openSheet();
    EXPECT_EQ(sheet->width(), SourceApprovalSheet::sheetWidth);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Each change is one string, the summary and the path on two lines, and this plan has a single
    // change.
    EXPECT_EQ(sheet->changeLines(),
              QStringList {"Add the Dizuri MCP server\n/home/p/.cursor/mcp.json"});
    // Revoking belongs to disconnecting, so a connect sheet has no such switch at all.
    EXPECT_FALSE(sheet->revokeSwitch());
    ASSERT_TRUE(sheet->developmentWarning());
    EXPECT_EQ(sheet->developmentWarning()->text(),
              QStringLiteral("This is a development build. The helper path it writes points "
                             "inside the build folder and will stop working when that is "
                             "cleaned — prefer repairing from the installed program."));
    // Never connected: the sheet reads as a connection, in this desktop's words.
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Connect Cursor (IDE & Agent)"));
    EXPECT_EQ(sheet->approveButton()->text(), QStringLiteral("Connect"));
    const QList<QLabel *> texts = sheet->findChildren<QLabel *>();
    // The texts are searched across all labels of the sheet, so the checks hold whichever label
    // carries them. The negative ones keep out the words of a repair and of another platform.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QLabel *label) {
        return label->text().contains("stored in your keyring");
    }));
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const QLabel *label) {
        return label->text().contains("drift") || label->text().contains("keychain");
    }));
    // The product says what it will do under the name every other text gives it.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QLabel *label) {
        return label->text().startsWith("Dizuri will make exactly these changes to connect ");
    }));
    EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const QLabel *label) {
        return label->text().contains("Tallowin");
    }));
    save("repair-sheet");

    // The tool's files now hold the entry and its check passes.
    service.statuses[ClientID::Cursor] = ClientInstallStatus::configured();
    click(sheet->approveButton());
    ASSERT_TRUE(waitUntil([this] {
        return !openSheet()
            && row(ClientID::Cursor)->row().state.kind == SourceConnectionState::Kind::Connected;
    }));
    // One approval applies one plan, and it is the plan that was shown.
    ASSERT_EQ(service.appliedPlans.size(), 1);
    EXPECT_EQ(service.appliedPlans[0].changes[0].path, QStringLiteral("/home/p/.cursor/mcp.json"));
    EXPECT_TRUE(row(ClientID::Cursor)->detailLine()->text().endsWith("helper 1.0.0"));
    EXPECT_TRUE(row(ClientID::Cursor)->disconnectButton()->isVisible());
}

// The model holds plans in a queue: the second tool's plan must neither replace the open sheet nor
// get lost when the first one is decided.
TEST_F(SourcesViewTest, ConnectingTwoToolsThatNeedChangesBringsUpBothSheetsOneAfterTheOther)
{
    service.installPaths[ClientID::Codex] = QStringLiteral("/home/p/.codex");
    service.repairPlans.insert_or_assign(
        ClientID::Codex, addEntryPlan(ClientID::Codex, "/home/p/.codex/config.toml"));
    show();
    click(row(ClientID::Cursor)->primaryButton());
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    click(row(ClientID::Codex)->primaryButton());
    // Waiting for the service call proves that the second request got as far as its plan; only
    // then does it mean something that the sheet still shows Cursor.
    ASSERT_TRUE(waitUntil([this] { return service.calls.contains("repairPlan codex"); }));
    ASSERT_TRUE(openSheet());
    EXPECT_EQ(openSheet()->pending().client, ClientID::Cursor);

    click(openSheet()->approveButton());
    // Approving Cursor brings up Codex without another click. The wait looks at the client, as a
    // sheet being visible could still be the first one.
    ASSERT_TRUE(waitUntil(
        [this] { return openSheet() && openSheet()->pending().client == ClientID::Codex; }));
    EXPECT_EQ(openSheet()->changeLines(),
              QStringList {"Add the Dizuri MCP server\n/home/p/.codex/config.toml"});
    click(openSheet()->cancelButton());
    ASSERT_TRUE(waitUntil([this] { return !openSheet(); }));
    EXPECT_FALSE(model->pendingApproval());
    // Cancelling drops Codex's plan without applying it, so the one applied plan is Cursor's.
    ASSERT_EQ(service.appliedPlans.size(), 1);
    EXPECT_EQ(service.appliedPlans[0].client, ClientID::Cursor);
}

// Runs the same sheet twice: a revocation that fails and must keep the person's choice, then one
// that succeeds.
TEST_F(SourcesViewTest, DisconnectOffersTheRevokeSwitchOffAndRevokesWhenTurnedOn)
{
    connectedCursor();
    show();
    ASSERT_TRUE(runTask(model->verify(ClientID::Cursor)));
    ASSERT_EQ(row(ClientID::Cursor)->row().state.kind, SourceConnectionState::Kind::Connected);
    // The verification lies 300 seconds before the fixed clock, which gives 5 minutes.
    EXPECT_TRUE(row(ClientID::Cursor)->detailLine()->text().startsWith("Verified 5 minutes ago"));
    click(row(ClientID::Cursor)->disconnectButton());
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    SourceApprovalSheet *sheet = openSheet();
    ASSERT_TRUE(sheet->revokeSwitch());
    // Revoking is the person's choice, so the switch has to start off.
    EXPECT_FALSE(sheet->revokeSwitch()->isChecked());
    EXPECT_FALSE(sheet->developmentWarning());
    EXPECT_EQ(sheet->approveButton()->text(), QStringLiteral("Disconnect"));
    click(sheet->revokeSwitch());
    EXPECT_TRUE(sheet->revokeSwitch()->isChecked());
    save("disconnect-sheet");

    // The revocation fails first: the text shows above the buttons and the sheet stays.
    service.revokeFailures.insert_or_assign(ClientID::Cursor,
                                            BrokerError(BrokerError::Kind::KeychainLocked));
    click(sheet->approveButton());
    ASSERT_TRUE(waitUntil([sheet] { return sheet->failureLine()->isVisible(); }));
    EXPECT_EQ(sheet->failureLine()->text(),
              BrokerError(BrokerError::Kind::KeychainLocked).recoveryText());
    // The very same sheet object stays up and its switch stays on, so the next click on the button
    // tries the revocation again.
    EXPECT_EQ(openSheet(), sheet);
    EXPECT_TRUE(sheet->revokeSwitch()->isChecked());
    save("disconnect-failed");

    service.revokeFailures.clear();
    // After the disconnect the tool's files hold no entry, and the double has to say so when the
    // model looks again.
    service.statuses[ClientID::Cursor] = ClientInstallStatus::notInstalled();
    click(sheet->approveButton());
    ASSERT_TRUE(waitUntil([this] { return !openSheet(); }));
    EXPECT_TRUE(service.calls.contains("revokeCredential cursor"));
    // The call alone could come from the failed attempt; the cleared credential shows that the
    // second one went through.
    EXPECT_FALSE(service.credentials.value(ClientID::Cursor));
}

TEST_F(SourcesViewTest, ADisconnectWithoutACredentialHasNoRevokeSwitch)
{
    connectedCursor();
    show();
    ASSERT_TRUE(runTask(model->verify(ClientID::Cursor)));
    // Taken away after the list was shown and verified: the sheet has to go by the credential at
    // the time of the disconnect, not by what was true when the list opened.
    service.credentials[ClientID::Cursor] = false;
    click(row(ClientID::Cursor)->disconnectButton());
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    EXPECT_FALSE(openSheet()->revokeSwitch());
    // Escape dismisses the sheet and drops the plan.
    QTest::keyClick(openSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return !openSheet(); }));
    EXPECT_FALSE(model->pendingApproval());
}

// When no plan can be made there is nothing to approve, so the error belongs in the row and no
// sheet may open.
TEST_F(SourcesViewTest, AFailedRepairRequestShowsInTheRowsErrorLine)
{
    // A drifted status gives the button "Repair", where a tool that was never connected has
    // "Connect".
    service.statuses[ClientID::Cursor] = ClientInstallStatus::drifted("missing entry");
    // Replaces the plan from SetUp with an error, so the request fails at the planning step.
    service.repairPlans.insert_or_assign(
        ClientID::Cursor,
        SourcesResult<ConfigPlan>(SourcesError(InstallerError::io("client not detected"))));
    show();
    EXPECT_FALSE(row(ClientID::Cursor)->errorLine()->isVisible());
    EXPECT_EQ(row(ClientID::Cursor)->primaryButton()->text(), QStringLiteral("Repair"));
    click(row(ClientID::Cursor)->primaryButton());
    ASSERT_TRUE(waitUntil([this] { return row(ClientID::Cursor)->errorLine()->isVisible(); }));
    EXPECT_EQ(row(ClientID::Cursor)->errorLine()->text(),
              InstallerError::io("client not detected").description());
    EXPECT_EQ(row(ClientID::Cursor)->errorLine()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(openSheet());
    save("row-error");
}

TEST_F(SourcesViewTest, OfflineShowsTheOfflineNoteAndEveryRowCached)
{
    show();
    // Set after show(), so the first refresh succeeds and the rows exist; the second one then
    // fails as offline and marks them as cached instead of removing them.
    service.activity = APIError::offline();
    ASSERT_TRUE(runTask(model->refresh()));
    EXPECT_TRUE(view->offlineNote()->isVisible());
    EXPECT_FALSE(view->updatedNote()->isVisible());
    for (const ClientID client : allClientIDs)
        EXPECT_TRUE(row(client)->cachedMark()->isVisible()) << clientIDText(client).toStdString();
    save("list-offline");
}

// The server's message contains markup on purpose. It has to appear letter by letter, followed by
// the error code in brackets, and the label's format must be plain so that Qt does not render it.
TEST_F(SourcesViewTest, ServerTextsShowAsPlainText)
{
    // The connect asks for a key first, so a failure there reaches the row before any plan exists.
    service.provisionFailures.insert_or_assign(ClientID::Cursor,
                                               APIError::server("bad", "<b>Broken</b>"));
    show();
    click(row(ClientID::Cursor)->primaryButton());
    ASSERT_TRUE(waitUntil([this] { return row(ClientID::Cursor)->errorLine()->isVisible(); }));
    EXPECT_EQ(row(ClientID::Cursor)->errorLine()->text(), QStringLiteral("<b>Broken</b> (bad)"));
    EXPECT_EQ(row(ClientID::Cursor)->errorLine()->textFormat(), Qt::PlainText);
}

TEST_F(SourcesViewTest, FollowsTheNextWorkspacesModelAndItsWaitingPlan)
{
    show();
    SourcesViewModel next(
        service, QStringLiteral("ws-2"), [this] { return now; }, SourceVerificationStore(defaults));
    // The plan is already waiting in the next model before the view knows of it, so the sheet has
    // to come from setModel() picking up existing state and not from a change signal.
    ASSERT_TRUE(runTask(next.requestRepair(ClientID::Cursor)));
    view->setModel(next);
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    EXPECT_EQ(openSheet()->pending().client, ClientID::Cursor);
    // The workspace id in the call shows that activity was asked for the new model's workspace.
    EXPECT_TRUE(service.calls.contains("sourceActivity ws-2"));
    click(openSheet()->cancelButton());
    ASSERT_TRUE(waitUntil([this] { return !openSheet(); }));
    EXPECT_FALSE(next.pendingApproval());
    EXPECT_EQ(view->model(), &next);
    // The next model is a local object and ends with this test body, while the view lives until
    // TearDown; switching back keeps the view from holding a model that is gone.
    view->setModel(*model);
}

// The wizard's connect left a plan waiting: opening the list brings its sheet up.
TEST_F(SourcesViewTest, APlanWaitingBeforeTheListOpensComesUpWithIt)
{
    // Run without a view: the connect ends with the plan pending in the model, and show() comes
    // only afterwards.
    ASSERT_TRUE(runTask(model->connect(ClientID::Cursor)));
    ASSERT_TRUE(model->pendingApproval());
    show();
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    EXPECT_EQ(openSheet()->pending().client, ClientID::Cursor);
    // The sheet belongs to the top-level window and not to the list inside it.
    EXPECT_EQ(openSheet()->parentWidget(), window.get());
}

// Off screen the list brings up no sheet (the setup wizard may show the plan meanwhile); it
// comes up once the list shows again, and hiding the list again leaves the plan waiting.
TEST_F(SourcesViewTest, AListOffScreenBringsUpNoSheetAndItsPlanWaitsForItToShow)
{
    show();
    view->hide();
    ASSERT_TRUE(runTask(model->connect(ClientID::Cursor)));
    ASSERT_TRUE(model->pendingApproval());
    // Gives queued events time to run, so that a sheet brought up late would be seen by the check
    // below.
    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(view->sheet());

    view->show();
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    EXPECT_EQ(openSheet()->pending().client, ClientID::Cursor);
    // Hiding the list takes the sheet off screen, but unlike Escape or Cancel it must not drop the
    // plan.
    view->hide();
    EXPECT_FALSE(openSheet());
    EXPECT_TRUE(model->pendingApproval()) << "going off screen is no decision";
}

// Checks the text function alone, with a fixed date and no widgets. Parts that have nothing to say
// are left out together with their separator.
TEST(SourceRowDetail, JoinsTheStateTheActivityAndTheHelperVersion)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    SourceRow row;
    // 120 seconds read as 2 minutes and 3600 as 1 hour; the flag true gives "Active".
    row.state = SourceConnectionState::connected(now.addSecs(-120));
    row.activity = SourceActivityState::active(now.addSecs(-3600), true);
    row.helperVersion = QStringLiteral("1.2.0");
    EXPECT_EQ(SourceRowView::detailText(row, now),
              QStringLiteral("Verified 2 minutes ago · Active 1 hour ago · helper 1.2.0"));
    row.state = SourceConnectionState::configuredUnverified(std::nullopt);
    // The flag false turns the wording into "Last active", and without a helper version the line
    // ends after the activity.
    row.activity = SourceActivityState::active(now.addDays(-3), false);
    row.helperVersion.reset();
    EXPECT_EQ(SourceRowView::detailText(row, now),
              QStringLiteral("Not yet verified · Last active 3 days ago"));
    // This state adds no text of its own to the line and the version is still unset, so only the
    // activity remains.
    row.state = SourceConnectionState::helperUnavailable();
    row.activity = SourceActivityState::neverObserved();
    EXPECT_EQ(SourceRowView::detailText(row, now), QStringLiteral("No activity yet"));
}

} // namespace sources_view_test
