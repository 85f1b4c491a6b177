// The Developer pane over a mirror double: its switches store their preferences and start or
// stop the mirror and the relay only when changed here, the address rows follow the mirror's
// state, the relay's rows its link and PIN, and "Copy" puts the link on the clipboard until the
// switch changes.
#include "../fake_help_links.h"
#include "diagnostics/debug_mirror/debug_mirror_status.h"
#include "diagnostics/debug_mirror/debug_switches.h"
#include "diagnostics/loopback/local_artifact_intake.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/developer_settings_view.h"
#include "ui/settings/settings_primitives.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace developer_settings_view_test {

namespace {

// The mirror as the pane sees it, with its readings set by the test; records what it was asked.
class MirrorDouble final
    : public DebugMirrorStatus
    , public DebugMirrorSwitch
    , public DebugRelaySwitch
{
public:
    QStringList calls;
    bool isRunning = false;
    std::optional<QUrl> url;
    std::optional<QUrl> link;
    std::optional<QString> pin;
    std::optional<QString> token;

    void start() override { calls << "start"; }
    void startRelay() override { calls << "startRelay"; }
    void stop() override { calls << "stop"; }
    void stopRelay() override { calls << "stopRelay"; }
    bool running() const override { return isRunning; }
    std::optional<QUrl> serverURL() const override { return url; }
    std::optional<QUrl> relayURL() const override { return link; }
    std::optional<QString> relayPIN() const override { return pin; }
    std::optional<QString> pageToken() const override { return token; }
};

} // namespace

class DeveloperPane : public testing::Test
{
protected:
    void SetUp() override
    {
        pane = std::make_unique<DeveloperSettingsView>(DeveloperSettingsView::Services {
            preferences, mirror, mirror, mirror, intake, help, "api.example.test"});
        pane->resize(760, 1200);
        pane->show();
    }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    MirrorDouble mirror;
    TestSupport::ManualClock clock;
    // A port range of this test's own.
    LocalArtifactIntake intake {dir.path(), clock, clock, DebugHTTPServer::Options {23630, 4}};
    FakeHelpLinks help;
    std::unique_ptr<DeveloperSettingsView> pane;
};

TEST_F(DeveloperPane, TheMirrorSwitchStartsAndStopsItAndTheAddressFollowsItsState)
{
    EXPECT_FALSE(pane->mirrorAddress()->isVisible());
    QTest::mouseClick(pane->mirrorSwitch(), Qt::LeftButton);
    EXPECT_TRUE(preferences.debugMirrorEnabled());
    EXPECT_EQ(mirror.calls, QStringList({"start"}));
    // The loopback server is not listening yet: only the switch row.
    EXPECT_FALSE(pane->mirrorAddress()->isVisible());
    mirror.isRunning = true;
    mirror.url = QUrl("http://127.0.0.1:7777/mirror");
    Q_EMIT mirror.changed();
    EXPECT_TRUE(pane->mirrorAddress()->isVisible());
    QTest::mouseClick(pane->mirrorSwitch(), Qt::LeftButton);
    EXPECT_FALSE(preferences.debugMirrorEnabled());
    EXPECT_EQ(mirror.calls, QStringList({"start", "stop"}));
}

// The page carries no token, so the pane hands it over: on the clipboard, never in the address.
TEST_F(DeveloperPane, CopyTokenPutsThePagesWriteTokenOnTheClipboard)
{
    mirror.isRunning = true;
    mirror.url = QUrl("http://127.0.0.1:23610/");
    mirror.token = QStringLiteral("write-token-1");
    QTest::mouseClick(pane->mirrorSwitch(), Qt::LeftButton);
    Q_EMIT mirror.changed();
    ASSERT_TRUE(pane->mirrorAddress()->isVisible());
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(pane->copyTokenButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "write-token-1");
}

TEST_F(DeveloperPane, TheRelayRowsShowItsLinkAndPinAndCopyResetsWithTheSwitch)
{
    QTest::mouseClick(pane->relaySwitch(), Qt::LeftButton);
    EXPECT_TRUE(preferences.remoteDebuggerEnabled());
    EXPECT_EQ(mirror.calls, QStringList({"startRelay"}));
    EXPECT_FALSE(pane->relayRows()->isVisible());
    mirror.link = QUrl("https://api.example.test/api/debug/abc");
    mirror.pin = "004217";
    Q_EMIT mirror.changed();
    EXPECT_TRUE(pane->relayRows()->isVisible());
    EXPECT_EQ(pane->findChild<QLabel *>("settings.remoteDebuggerPIN")->text(), "004217");
    QTest::mouseClick(pane->copyLinkButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://api.example.test/api/debug/abc");
    EXPECT_EQ(pane->copyLinkButton()->text(), "Copied");
    QTest::mouseClick(pane->relaySwitch(), Qt::LeftButton);
    EXPECT_EQ(mirror.calls, QStringList({"startRelay", "stopRelay"}));
    EXPECT_FALSE(pane->relayRows()->isVisible());
    EXPECT_EQ(pane->copyLinkButton()->text(), "Copy");
}

TEST_F(DeveloperPane, WithoutALoopbackServerTheIntakeShowsOnlyItsFirstRow)
{
    EXPECT_FALSE(pane->intakeAddress()->isVisible());
}

TEST_F(DeveloperPane, TheListeningIntakeShowsItsAddressAndStoppingHidesIt)
{
    intake.start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane->intakeAddress()->isVisible(); }));
    const auto *address = pane->findChild<TWText *>("settings.localIntakeAddress");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), intake.serverURL()->toString());
    EXPECT_TRUE(address->text().startsWith("http://127.0.0.1:2363"));
    intake.stop();
    EXPECT_FALSE(pane->intakeAddress()->isVisible());
}

TEST_F(DeveloperPane, ASwitchTurnedOffElsewhereShowsOffWithoutActing)
{
    preferences.setDebugMirrorEnabled(true);
    EXPECT_TRUE(pane->mirrorSwitch()->isChecked());
    preferences.setDebugMirrorEnabled(false);
    EXPECT_FALSE(pane->mirrorSwitch()->isChecked());
    EXPECT_TRUE(mirror.calls.isEmpty());
}

} // namespace developer_settings_view_test
