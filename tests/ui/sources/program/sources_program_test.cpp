// The sources list in the running program against the stand-in, as a new user meets it with
// ~/.cursor/mcp.json holding another server: Settings → Connections shows the four tools, Connect
// opens the sheet listing that file, and Apply adds our entry beside the other server with a
// backup, the row ending "Connected" with the helper's version. With TALLOWIN_SCREENSHOT_DIR set,
// it saves the pane and the sheet in both colour schemes.
#include "app/app_context.h"
#include "app/sources_models.h"
#include "cloud_state.h"
#include "installers/sources/sources_service.h"
#include "installers/sources/sources_view_model.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/sources/sources_view.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace sources_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class SourcesProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud());
        home = QDir(TestSupport::testHome());
        // The project root is the home folder, as for a person who set none.
        TestSupport::unsetTestEnv("TALLOWIN_PROJECT_ROOT");
        ASSERT_TRUE(home.mkpath(".cursor"));
        // The file closes when SetUp returns, so its content is on disk before the test body calls
        // start().
        QFile config(cursorConfig());
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(R"({"mcpServers": {"other": {"command": "other-server"}}})");
    }

    // The same path serves to write the file, to match the sheet's change line and to read the
    // result back.
    QString cursorConfig() const { return home.filePath(".cursor/mcp.json"); }

    // Launches the program and waits until the sources model belongs to the test's workspace; a
    // click before that could act on another workspace's model. The window is made active because
    // the test opens Settings with a key press.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram({.role = "owner", .awaitWorkspace = true}));
        ASSERT_TRUE(
            waitUntil([&] { return app->context().sourcesModels().current().workspaceId() == ws; },
                      TestSupport::programBound));
        window()->resize(1180, 800);
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    SourcesView *sources() const
    {
        SettingsView *view = settings();
        return view ? view->findChild<SourcesView *>() : nullptr;
    }
    SourceRowView *row(ClientID client) const
    {
        SourcesView *view = sources();
        return view ? view->rowView(client) : nullptr;
    }
    // Gives the sheet only while it is visible, so null stands both for "not up yet" and for
    // "closed again".
    SourceApprovalSheet *openSheet() const
    {
        SourcesView *view = sources();
        return view && view->sheet() && view->sheet()->isVisible() ? view->sheet() : nullptr;
    }
    // The sheet is a top-level widget of its own, so the filter names it to have it drawn over the
    // dashboard in the picture.
    void save(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), QStringLiteral("c-program-") + name, window(),
            [](const QWidget *top) { return qobject_cast<const SourceApprovalSheet *>(top); });
    }

    QDir home;
};

// The steps build on each other: the disconnect half needs the entry, the key and the stored
// credential that the connect half made.
TEST_F(SourcesProgram, ConnectingCursorAddsOurEntryBesideTheOtherServerAndVerifiesIt)
{
    start();
    QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    QTest::mouseClick(settings()->row(SettingsSection::Integrations), Qt::LeftButton);
    // Switching to the section builds its rows later, so this waits for one of them before reading
    // the others.
    ASSERT_TRUE(
        waitUntil([&] { return row(ClientID::Codex) && row(ClientID::Codex)->isVisible(); }));

    // A file that serves only another tool, with nothing of ours beside it: never connected.
    EXPECT_EQ(row(ClientID::Cursor)->row().state.label(),
              QStringLiteral("Detected — not connected"));
    EXPECT_EQ(row(ClientID::Cursor)->primaryButton()->text(), QStringLiteral("Connect"));
    for (const ClientID client : {ClientID::Claude, ClientID::ClaudeDesktop, ClientID::Codex})
        EXPECT_EQ(row(client)->row().state.label(), QStringLiteral("Not installed"))
            << clientIDText(client).toStdString();
    EXPECT_LT(row(ClientID::Claude)->y(), row(ClientID::ClaudeDesktop)->y());
    EXPECT_LT(row(ClientID::ClaudeDesktop)->y(), row(ClientID::Cursor)->y());
    EXPECT_LT(row(ClientID::Cursor)->y(), row(ClientID::Codex)->y());
    save("list");

    QTest::mouseClick(row(ClientID::Cursor)->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, TestSupport::programBound));
    const QStringList lines = openSheet()->changeLines();
    // A change line is the summary, a line break and the path. Matching the line break together
    // with the path makes sure the whole path is equal and not just the end of a longer one.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
        return line.endsWith(QLatin1Char('\n') + cursorConfig());
    })) << lines.join(" | ").toStdString();
    save("sheet");

    QTest::mouseClick(openSheet()->approveButton(), Qt::LeftButton);
    // The closing of the sheet is not enough: the row must also reach Connected, which comes from
    // checking the entry after it was written. On a timeout the message gives the row's state and
    // its error.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !openSheet() && row(ClientID::Cursor)
                && row(ClientID::Cursor)->row().state.kind
                == SourceConnectionState::Kind::Connected;
        },
        TestSupport::programBound))
        << row(ClientID::Cursor)->row().state.label().toStdString() << " / "
        << row(ClientID::Cursor)->errorLine()->text().toStdString();

    QFile config(cursorConfig());
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    // Reads the file itself and not the model. Broken JSON or a missing "mcpServers" yields an
    // empty object, so both checks below would fail.
    const QJsonObject servers
        = QJsonDocument::fromJson(config.readAll()).object().value("mcpServers").toObject();
    EXPECT_TRUE(servers.contains("other"));
    EXPECT_TRUE(servers.contains("tallowin"));
    const QStringList backups
        = QDir(home.filePath(".cursor")).entryList({"mcp.json.bak-*"}, QDir::Files);
    // One apply to one existing file leaves exactly one backup.
    EXPECT_EQ(backups.size(), 1) << backups.join(' ').toStdString();
    EXPECT_TRUE(row(ClientID::Cursor)->detailLine()->text().contains("helper "))
        << row(ClientID::Cursor)->detailLine()->text().toStdString();
    save("connected");

    // Disconnect with revoke: the entry goes, the key is retired at the server.
    const auto cursorKey = [&]() -> const LocalCloud::WorkspaceKey * {
        for (const LocalCloud::WorkspaceKey &key : cloud->state().keys()) {
            if (key.workspaceId == ws && key.client == QStringLiteral("cursor") && !key.revoked)
                return &key;
        }
        return nullptr;
    };
    ASSERT_TRUE(cursorKey());
    // The id is kept because cursorKey() skips revoked keys and could not find this one after the
    // disconnect.
    const QString keyId = cursorKey()->keyId;
    // The disconnect sheet has a revoke switch only when a credential is stored, so the credential
    // must be there before the click.
    ASSERT_TRUE(
        waitUntil([&] { return app->context().sources().hasCredential(ClientID::Cursor); }));
    QTest::mouseClick(row(ClientID::Cursor)->disconnectButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheet() != nullptr; }, TestSupport::programBound));
    ASSERT_TRUE(openSheet()->revokeSwitch());
    QTest::mouseClick(openSheet()->revokeSwitch(), Qt::LeftButton);
    QTest::mouseClick(openSheet()->approveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !openSheet(); }, TestSupport::programBound))
        << openSheet()->failureLine()->text().toStdString();
    bool revoked = false;
    // Looks the key up by id, whatever its state. The flag starts false, so a key that vanished
    // from the list instead of being marked revoked fails the check as well.
    for (const LocalCloud::WorkspaceKey &key : cloud->state().keys()) {
        if (key.keyId == keyId)
            revoked = key.revoked;
    }
    EXPECT_TRUE(revoked);
    QFile after(cursorConfig());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const QJsonObject left
        = QJsonDocument::fromJson(after.readAll()).object().value("mcpServers").toObject();
    EXPECT_TRUE(left.contains("other"));
    EXPECT_FALSE(left.contains("tallowin"));
    // Revoking covers both ends: the key at the server and the credential kept on this machine.
    EXPECT_TRUE(
        waitUntil([&] { return !app->context().sources().hasCredential(ClientID::Cursor); }));
}

} // namespace sources_program_test
