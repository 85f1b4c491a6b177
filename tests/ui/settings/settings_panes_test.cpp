// The General, Connections and Data panes drawn: the update row in a build without a feed and
// with one, the interval picker announcing a change once, the developer-tools switch; the
// credential warning's rule; the refresh pill and the last-sync text.
#include "app/shell_notifications.h"
#include "app/update_controller.h"
#include "application_info_keys.h"
#include "credential_reads.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/data_settings_view.h"
#include "ui/settings/general_settings_view.h"
#include "ui/settings/integrations_settings_view.h"
#include "ui/settings/settings_primitives.h"

#include <QComboBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace settings_panes_test {

// Holds what the pane and the update controller are built from. The controller is left to each
// test, because its application info decides whether the build has a feed.
class GeneralPane : public testing::Test
{
protected:
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    QNetworkAccessManager network;
    TestSupport::ManualClock clock;
    ShellNotificationHub hub;
    // Counts interval announcements seen on the hub.
    int announced = 0;

    // The updater is taken by reference, so it must outlive the pane; the tests declare it first
    // and the pane is destroyed before it. Each test calls this once, which leaves one observer
    // adding to the count.
    std::unique_ptr<GeneralSettingsView> makePane(UpdateController &updater)
    {
        // Observed before the pane exists, so an announcement made while the pane is being built
        // would be counted too.
        hub.observe(ShellNotification::planLimitRefreshIntervalChanged, &hub,
                    [this](const QVariant &) { ++announced; });
        auto pane = std::make_unique<GeneralSettingsView>(preferences, updater, "1.4.0 (140)", hub,
                                                          new QWidget);
        pane->show();
        return pane;
    }
};

TEST_F(GeneralPane, ABuildWithoutAFeedSaysSoAndDisablesTheChecks)
{
    // Empty application info, so neither the feed address nor its key is set.
    UpdateController updater(TestSupport::applicationInfoWith({}), network, clock, clock);
    auto pane = makePane(updater);
    EXPECT_EQ(pane->updateStatusText(),
              "This build has no update feed — it was built locally rather than released.");
    EXPECT_FALSE(pane->checkButton()->isEnabled());
    EXPECT_FALSE(pane->automaticSwitch()->isEnabled());
    // Asked for without a name, findChild gives the first text it meets, which must be the pane's
    // heading.
    EXPECT_TRUE(pane->findChild<TWText *>()->text().startsWith("General"));
}

TEST_F(GeneralPane, AConfiguredBuildNeverCheckedSaysNotCheckedYet)
{
    // Both the feed address and the public key are set, which is enough to enable the controls.
    // The address is on the loopback host, and the test never presses the check button.
    UpdateController updater(
        TestSupport::applicationInfoWith({{ApplicationInfo::feedURLKey, "http://127.0.0.1:9/feed"},
                                          {ApplicationInfo::publicEDKeyKey, "key"}}),
        network, clock, clock);
    auto pane = makePane(updater);
    EXPECT_EQ(pane->updateStatusText(), "Not checked yet.");
    EXPECT_TRUE(pane->checkButton()->isEnabled());
    EXPECT_TRUE(pane->automaticSwitch()->isEnabled());
}

// Off the hub the pane would look the same either way, so the count is what tells a real change
// from choosing the current row again.
TEST_F(GeneralPane, ChoosingAnotherIntervalAnnouncesItOnceAndTheSameOneNothing)
{
    UpdateController updater(TestSupport::applicationInfoWith({}), network, clock, clock);
    auto pane = makePane(updater);
    QComboBox *picker = pane->intervalPicker();
    EXPECT_EQ(picker->currentText(), "Every hour");
    // Emits the signal for the row already selected, as when a person opens the picker and picks
    // the same entry.
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_EQ(announced, 0);
    // Moving the index alone is not a person's choice in QComboBox; activated follows by hand.
    // Together the two must announce once, not twice.
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(defaults.stringValue(AppPreferences::planLimitRefreshIntervalKey), "minutes15");
    // An unknown stored value reads as the default.
    defaults.setValue(AppPreferences::planLimitRefreshIntervalKey, QString("weekly"));
    EXPECT_EQ(picker->currentText(), "Every hour");
}

TEST_F(GeneralPane, TheDeveloperSwitchWritesItsPreference)
{
    UpdateController updater(TestSupport::applicationInfoWith({}), network, clock, clock);
    auto pane = makePane(updater);
    // One click turns it on, which is read back through the preferences rather than from the
    // switch.
    QTest::mouseClick(pane->developerSwitch(), Qt::LeftButton);
    EXPECT_TRUE(preferences.developerToolsEnabled());
}

// One combination of a provisioning failure and a Cursor credential, with whether the card must
// appear.
struct WarningCase
{
    const char *name;
    // Empty when provisioning did not fail; otherwise the text the card must repeat.
    std::optional<QString> failure;
    bool cursorHasCredential;
    bool shown;
};

// Each case gets its own keyring double, so a credential landed in one cannot reach another.
class CredentialWarning : public testing::TestWithParam<WarningCase>
{
protected:
    CredentialReads keyring;
    const QString workspace = QStringLiteral("ws-1");
};

TEST_P(CredentialWarning, ShowsOnlyForAFailureWithoutACursorCredential)
{
    // The read lands before the pane is built, so the pane starts from a known answer. It must be
    // accepted, or the case would test a keyring that was never read.
    ASSERT_TRUE(keyring.land(workspace,
                             GetParam().cursorHasCredential ? QSet<ClientID> {ClientID::Cursor}
                                                            : QSet<ClientID> {}));
    IntegrationsSettingsView pane(new QWidget, keyring.presence, workspace, GetParam().failure);
    EXPECT_EQ(pane.credentialWarning() != nullptr, GetParam().shown);
    // The card is null when hidden, so its texts are read only when it is there.
    if (pane.credentialWarning()) {
        QStringList texts;
        for (const TWText *text : pane.credentialWarning()->findChildren<TWText *>())
            texts << text->text();
        // Title first, then the failure word for word. Dereferencing the failure relies on the
        // card appearing only when there is one.
        EXPECT_EQ(texts, QStringList({"MCP credential not provisioned", *GetParam().failure}));
    }
}

// Cursor connected in the open pane: the keyring read that finds its credential hides the card,
// one that finds it gone shows it again, and a read of another workspace leaves it.
TEST(CredentialWarningReads, FollowsTheReadsOfItsWorkspaceWhileThePaneIsOpen)
{
    CredentialReads keyring;
    const QString workspace = QStringLiteral("ws-1");
    ASSERT_TRUE(keyring.land(workspace, {}));
    // The failure stays the same throughout, so each later change of the card comes from a keyring
    // read alone.
    IntegrationsSettingsView pane(new QWidget, keyring.presence, workspace,
                                  QStringLiteral("Keyring locked."));
    // The card is asked for again after each read rather than kept, because hiding it makes this
    // null and showing it may give a new widget.
    ASSERT_TRUE(pane.credentialWarning());
    // This read does find a Cursor credential, but for ws-2, so it must not hide the card of ws-1.
    ASSERT_TRUE(keyring.land(QStringLiteral("ws-2"), {ClientID::Cursor}));
    EXPECT_TRUE(pane.credentialWarning());
    ASSERT_TRUE(keyring.land(workspace, {ClientID::Cursor}));
    EXPECT_FALSE(pane.credentialWarning());
    // An empty set is also an answer: the credential is gone, and with the old failure still
    // standing the card returns.
    ASSERT_TRUE(keyring.land(workspace, {}));
    EXPECT_TRUE(pane.credentialWarning());
}

// The first case has no credential and still shows no card, so a missing credential alone is not
// enough. The other two share one failure and differ only in the credential.
INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialWarning,
    testing::Values(WarningCase {"NoFailure", std::nullopt, false, false},
                    WarningCase {"FailureWithCursorCredential", "Keyring locked.", true, false},
                    WarningCase {"FailureWithoutCursorCredential", "Keyring locked.", false, true}),
    [](const testing::TestParamInfo<WarningCase> &info) { return std::string(info.param.name); });

TEST(DataPane, RefreshPillFollowsTheHealth)
{
    using Kind = ConnectionHealth::Kind;
    // Wraps the kind with a fixed detail text, "why", which must not appear in any label.
    const auto pill = [](Kind kind) { return DataSettingsView::healthPill({kind, "why"}); };
    EXPECT_EQ(pill(Kind::Connected), std::pair(QString("Connected"), TWStatus::Success));
    EXPECT_EQ(pill(Kind::Syncing), std::pair(QString("Syncing…"), TWStatus::Info));
    // Both offline kinds read "Offline" and differ in status alone: a warning while cached data
    // remains, an error when there is none.
    EXPECT_EQ(pill(Kind::OfflineCached), std::pair(QString("Offline"), TWStatus::Warning));
    EXPECT_EQ(pill(Kind::OfflineNoCache), std::pair(QString("Offline"), TWStatus::Error));
    EXPECT_EQ(pill(Kind::NeedsConnection), std::pair(QString("Not connected"), TWStatus::Neutral));
    EXPECT_EQ(pill(Kind::Stale), std::pair(QString("Out of date"), TWStatus::Warning));
}

TEST(DataPane, LastSyncTextAges)
{
    // A fixed time in UTC is passed in, so the ages do not depend on when or where the test runs.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(DataSettingsView::lastSyncText(std::nullopt, now), "Never");
    // The last second still under a minute.
    EXPECT_EQ(DataSettingsView::lastSyncText(now.addSecs(-59), now), "just now");
    // Whole minutes, rounded down: 90 seconds is 1 minute, not 2.
    EXPECT_EQ(DataSettingsView::lastSyncText(now.addSecs(-90), now), "1m ago");
    // A sync 30 seconds in the future, as when clocks disagree, reads as just now instead of a
    // negative age.
    EXPECT_EQ(DataSettingsView::lastSyncText(now.addSecs(30), now), "just now");
}

} // namespace settings_panes_test
