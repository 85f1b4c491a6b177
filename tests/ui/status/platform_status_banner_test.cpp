// The platform status banner: its three styles, the dismissal and the Status link over a store
// that reads a loopback status page, and the banner in the running program against the
// stand-in. With TALLOWIN_SCREENSHOT_DIR set, saves the window with each style in both schemes.
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/status/cloudflare_status_store.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/first_run_gate.h"
#include "ui/status/cloudflare_platform_banner.h"
#include "ui/status/settings_storage_banner.h"
#include "usage/application_activity.h"

#include "../fake_help_links.h"
#include "../system_link_handler.h"
#include "manual_clock.h"
#include "screenshots.h"
#include "started_program.h"
#include "status_page_stand_in.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace platform_status_banner_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::StatusPageStandIn;
using TestSupport::waitUntil;

// Answers false whatever window has the focus, so what the store does in the banner fixture does
// not depend on the state of the desktop the test runs on.
class InactiveApplication final : public ApplicationActivity
{
public:
    bool isActive() const override { return false; }
};

// One row of the style table: the severity to look up and the look it must give. The name is no
// part of the look; it becomes the last part of the test's name.
struct StyleCase
{
    const char *name;
    PlatformSeverity severity;
    const char *icon;
    DynamicColor tint;
    qreal wash;
    const char *title;
};

class BannerStyleTable : public testing::TestWithParam<StyleCase>
{
};

// The tint is compared as its light and dark colours, so a change to one scheme alone is caught.
// The subtitle only has to be there; the wording of the minor one is checked by the banner test
// for that severity.
TEST_P(BannerStyleTable, FollowsTheSeverity)
{
    const StyleCase &c = GetParam();
    const BannerStyle style = BannerStyle::of(c.severity);
    EXPECT_EQ(style.icon, c.icon);
    EXPECT_EQ(style.tint.light, c.tint.light);
    EXPECT_EQ(style.tint.dark, c.tint.dark);
    EXPECT_DOUBLE_EQ(style.wash, c.wash);
    EXPECT_EQ(style.title, c.title);
    EXPECT_FALSE(style.subtitle.isEmpty());
}

// The last argument names each test after its row. GoogleTest takes only letters, digits and
// underscores there and wants each name once, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(
    Table, BannerStyleTable,
    testing::Values(StyleCase {"Maintenance", PlatformSeverity::Maintenance,
                               "wrench.and.screwdriver", Tokens::inkSecondary, 0.05,
                               "Planned Cloudflare maintenance"},
                    StyleCase {"Minor", PlatformSeverity::Minor, "exclamationmark.triangle.fill",
                               Tokens::warning, 0.06, "Some things may be slower right now"},
                    StyleCase {"Major", PlatformSeverity::Major, "exclamationmark.octagon.fill",
                               Tokens::danger, 0.10, "Tallowin is having trouble connecting"}),
    [](const testing::TestParamInfo<StyleCase> &info) { return info.param.name; });

// The banner in a window of its own over a store reading the loopback page.
class BannerTest : public testing::Test
{
protected:
    // The stretch below the banner takes the spare height of the 200 pixel window, so the banner's
    // height is its own and not the window's. The host has to be shown: Qt reports a child of a
    // hidden window as not visible, and every check for a visible banner would fail.
    BannerTest()
    {
        help.pages = {HelpSurface::PlatformCloudflareIncident};
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        banner = new CloudflarePlatformBanner(store, help, &host);
        layout->addWidget(banner);
        layout->addStretch(1);
        host.resize(720, 200);
        host.show();
    }

    // Puts one troubled component, API, and one incident on the page, then runs a whole refresh,
    // so the store's status is settled when this returns. A failed assertion in here leaves only
    // this helper; the calling test goes on to its next line.
    void read(const QString &indicator, const QString &componentStatus,
              const QString &impact = QStringLiteral("minor"))
    {
        page.seed(indicator, {"API"}, componentStatus, "Trouble", impact);
        ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    }
    // Visible alone is not enough, as a strip can be visible with next to no height. Waiting for
    // more than 20 pixels means the banner has taken its room before a test reads or clicks its
    // parts.
    bool shows()
    {
        return waitUntil([&] { return banner->isVisible() && banner->height() > 20; });
    }
    bool leaves()
    {
        return waitUntil([&] { return !banner->isVisible(); });
    }

    // The order of these members matters. The store is built from the page's address, the activity
    // and the clock, so they come before it. Members go in reverse order, so the host, which owns
    // the banner as its child, is destroyed before the help links and the store the banner was
    // given.
    StatusPageStandIn page;
    TestSupport::ManualClock clock;
    InactiveApplication activity;
    CloudflareStatusStore store {QUrl(page.baseURL()), activity, clock};
    FakeHelpLinks help;
    QWidget host;
    CloudflarePlatformBanner *banner = nullptr;
};

// Covers two states with nothing to say: before the first reading, and after reading a page nobody
// has seeded, which counts as operational.
TEST_F(BannerTest, TakesNoRoomWhileUnknownOrOperational)
{
    EXPECT_FALSE(banner->isVisible());
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    ASSERT_EQ(store.status(), CloudflarePlatformStatus::operational());
    // Absence cannot be waited for as a condition, since it holds from the start. The fixed 300 ms
    // give a banner that wrongly opens the time to do so before the check.
    TestSupport::processEventsFor(300ms);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(banner->isShown());
}

// Runs through a whole dismissal: a maintenance reading opens the banner, a click closes it and
// records the signature, and a reading with another signature opens it again.
TEST_F(BannerTest, MaintenanceIsDismissedUntilTheSignatureChanges)
{
    read("maintenance", "under_maintenance", "maintenance");
    // The component is under maintenance, but the seeded incident is still on the page, and that
    // makes the reading minor.
    ASSERT_EQ(store.status().severity, PlatformSeverity::Minor);
    // A component under maintenance without an incident reads as maintenance.
    page.setIncidents({});
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    ASSERT_EQ(store.status().severity, PlatformSeverity::Maintenance);
    ASSERT_TRUE(shows());
    EXPECT_EQ(banner->titleText()->text(), "Planned Cloudflare maintenance");
    EXPECT_TRUE(banner->dismissButton()->isVisible());
    EXPECT_TRUE(banner->statusLink()->isVisible());
    // Asserted, not just expected, because the next line uses the pointer.
    ASSERT_TRUE(banner->helpGlyph());
    EXPECT_TRUE(banner->helpGlyph()->isVisible());
    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    ASSERT_TRUE(leaves());
    // The store remembers what was dismissed as text. Adding D1 to the page below makes the
    // situation differ from this one, so the dismissal no longer covers it.
    EXPECT_EQ(store.dismissedSignature(), "maintenance||API");
    // Another component under maintenance is another situation.
    page.setComponents({StatusPageStandIn::component("API", "under_maintenance"),
                        StatusPageStandIn::component("D1", "under_maintenance")});
    ASSERT_TRUE(TestSupport::runTask(store.refresh()));
    ASSERT_TRUE(shows());
}

// The colour is checked in the style table. This test covers the wording and the dismissal through
// a real click on the button.
TEST_F(BannerTest, MinorIsAmberAndDismissible)
{
    read("minor", "degraded_performance");
    ASSERT_TRUE(shows());
    EXPECT_EQ(banner->titleText()->text(), "Some things may be slower right now");
    EXPECT_EQ(banner->subtitleText()->text(),
              "Replies and file uploads may lag. Tallowin is still reachable.");
    EXPECT_TRUE(banner->dismissButton()->isVisible());
    EXPECT_TRUE(banner->helpGlyph()->isVisible());
    QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
    ASSERT_TRUE(leaves());
}

TEST_F(BannerTest, MajorHasNoDismissButtonAndStays)
{
    read("major", "major_outage", "critical");
    ASSERT_TRUE(shows());
    EXPECT_EQ(banner->titleText()->text(), "Tallowin is having trouble connecting");
    EXPECT_FALSE(banner->dismissButton()->isVisible());
    EXPECT_TRUE(banner->statusLink()->isVisible());
    EXPECT_TRUE(banner->helpGlyph()->isVisible());
    // There is no button to click, so the store is told directly. A major outage has to stay on
    // screen even then, and the wait gives the banner time to close if it were going to.
    store.dismiss();
    TestSupport::processEventsFor(300ms);
    EXPECT_TRUE(banner->isVisible());
    // The outage eases to minor: the dismiss button is back.
    read("minor", "degraded_performance");
    // Also shows that the dismissal tried during the outage does not carry over to the minor
    // reading. Nothing is waited for, as the banner has been open all along.
    EXPECT_TRUE(banner->dismissButton()->isVisible());
}

TEST_F(BannerTest, TheStatusLinkOpensTheStatusPage)
{
    // Takes over http links, the scheme of the loopback page, so the click is recorded in this
    // object and can be compared. It has to exist before the click.
    TestSupport::SystemLinkHandler links({"http"});
    read("minor", "degraded_performance");
    ASSERT_TRUE(shows());
    EXPECT_EQ(banner->statusLink()->toolTip(), "Open Cloudflare's status page");
    QTest::mouseClick(banner->statusLink(), Qt::LeftButton);
    ASSERT_EQ(links.opened.size(), 1);
    // The link follows the address the store was built with, so a store on another page would open
    // that page.
    EXPECT_EQ(links.opened.first(), QUrl(page.baseURL()));
}

// The program against the stand-in, its status page the test's own.
class BannerProgramTest : public testing::Test
{
protected:
    // Everything the program reads at its start is put in place here: a workspace on the local
    // cloud, the settings file and the address of the status page. The welcome is marked as seen
    // so that the first run does not stand before the dashboard, and the sync writes that to disk
    // before the program opens the file. Starting the program is left to the test, which seeds the
    // page first.
    void SetUp() override
    {
        cloud = LocalCloud::LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        TestSupport::seedSelectedWorkspace(*cloud, {});
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(FirstRunGate::welcomeSeenKey, true);
        stored.sync();
        TestSupport::setTestEnv("TallowinPlatformStatusURL", page.baseURL());
    }

    // Usable only once the test has started the program, since it goes through the app and its
    // dashboard shell.
    CloudflarePlatformBanner &banner() { return app->dashboardShell()->platformBanner(); }
    // The title is part of the condition because the banner is already open when the style
    // changes. Visibility and height alone would pass at once with the old style still showing.
    bool bannerSays(const QString &title)
    {
        return waitUntil([&] {
            return banner().isVisible() && banner().height() > 20
                && banner().titleText()->text() == title;
        });
    }
    void picture(const QString &name)
    {
        QWidget *window = app->dashboardIfOpen();
        TestSupport::saveInBothSchemes(app->ui().theme(), name,
                                       [window](ColorScheme) { return window->grab(); });
    }

    // Destroyed from the last to the first, so the program is gone before the cloud and the status
    // page it talks to.
    StatusPageStandIn page;
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud;
    std::unique_ptr<TallowinApp> app;
};

// One running program is taken through minor, maintenance, major and back to none. Each step
// changes the page first and then causes a reading: by the start of the polling, by a wake, and
// twice by a direct refresh.
TEST_F(BannerProgramTest, ASeededIncidentShowsAboveTheDashboardInEachStyle)
{
    page.seed("minor", {"API", "D1"}, "degraded_performance", "Elevated API latency", "minor");
    app = TestSupport::startProgram(cloud->baseUrl());
    ASSERT_TRUE(app);
    CloudflareStatusStore &store = app->context().platformStatus();
    // Started as the launch starts it; the window is up, so the first poll reads at once.
    app->delegate().services().startPlatformStatus();
    EXPECT_TRUE(store.isStarted());
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    ASSERT_TRUE(bannerSays("Some things may be slower right now"));
    EXPECT_TRUE(banner().helpGlyph() && banner().helpGlyph()->isVisible());
    picture("b-banner-minor");

    page.setIndicator("maintenance");
    page.setComponents({StatusPageStandIn::component("CDN/Cache", "under_maintenance")});
    page.setIncidents({});
    // A wake from sleep asks for a fresh reading.
    const int asked = page.requestCount();
    app->delegate().handleWake(TallowinKit::Milliseconds(0));
    ASSERT_TRUE(bannerSays("Planned Cloudflare maintenance"));
    // The count was taken before the wake, so this proves that the page was asked again. With 4
    // requests before, at least 7 are needed now; further polls may add more.
    EXPECT_GE(page.requestCount(), asked + 3);
    picture("b-banner-maintenance");

    page.seed("major", {"API"}, "major_outage", "API unavailable", "critical");
    // The refresh is only started here; the wait on the next line covers the time until its result
    // reaches the banner.
    store.refresh();
    ASSERT_TRUE(bannerSays("Tallowin is having trouble connecting"));
    EXPECT_FALSE(banner().dismissButton()->isVisible());
    picture("b-banner-major");

    page.seed("none", {}, "operational", "", "none");
    store.refresh();
    ASSERT_TRUE(waitUntil([&] { return !banner().isVisible(); }));
}

// Settings the program can neither read nor keep (its settings file is no file it can open) are
// said once, above the dashboard, from the start, the title naming the reading that failed;
// closing the strip puts it away.
TEST(SettingsStorageProgramTest, SettingsThatCannotBeKeptAreSaidAboveTheDashboard)
{
    std::unique_ptr<LocalCloud::LocalCloudServer> cloud = LocalCloud::LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    const QString settings = TestSupport::testHome() + QStringLiteral("/defaults.conf");
    // An earlier test may have left a real settings file at this path, and a directory cannot be
    // made where a file stands. The directory made next is what the program then fails to open as
    // its settings.
    QFile::remove(settings);
    ASSERT_TRUE(QDir().mkpath(settings));
    std::unique_ptr<TallowinApp> app = TestSupport::startProgram(cloud->baseUrl());
    ASSERT_TRUE(app);
    SettingsStorageBanner &banner = app->dashboardShell()->settingsStorageBanner();
    ASSERT_TRUE(waitUntil([&] { return banner.isVisible() && banner.height() > 20; }));
    EXPECT_EQ(banner.titleText()->text(), "Settings can't be read");
    EXPECT_TRUE(banner.messageText()->text().contains("Dizuri can't read its settings"))
        << banner.messageText()->text().toStdString();
    if (!qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR")) {
        QWidget *window = app->dashboardIfOpen();
        TestSupport::saveInBothSchemes(app->ui().theme(), "c-settings-not-kept",
                                       [window](ColorScheme) { return window->grab(); });
    }
    QTest::mouseClick(banner.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !banner.isVisible(); }));
}

} // namespace

} // namespace platform_status_banner_test
