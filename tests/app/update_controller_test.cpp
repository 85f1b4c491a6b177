// The update check over a feed served on 127.0.0.1: newer, equal and broken feeds, the
// configuration rule, and the automatic checks on the injected clock.
#include "app/update_controller.h"

#include "application_info_keys.h"
#include "http_server.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace update_controller_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// The items go in as ready XML, in list order and without escaping; an empty list gives a channel
// with no item.
QByteArray feed(const QStringList &items)
{
    QByteArray xml = R"(<?xml version="1.0"?><rss version="2.0" )"
                     R"(xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">)"
                     "<channel><title>Tallowin</title>";
    for (const QString &item : items)
        xml += item.toUtf8();
    return xml + "</channel></rss>";
}

// QString::arg with two arguments fills both places in one pass: %1 is the build number, %2 goes
// into the title, the short version and the link. item("150", "1.5.0") thus gives build 150 and a
// link ending in releases/1.5.0.
QString item(const char *version, const char *display)
{
    return QStringLiteral("<item><title>Tallowin %2</title><sparkle:version>%1</sparkle:version>"
                          "<sparkle:shortVersionString>%2</sparkle:shortVersionString>"
                          "<link>https://tallowin.com/releases/%2</link></item>")
        .arg(QLatin1String(version), QLatin1String(display));
}

class UpdateControllerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Describes a running app at build 140, version 1.4.0, whose feed is the fixture's own server;
    // the port is known only after SetUp has made it listen. `extra` is inserted last, so its
    // values replace the defaults of the same key.
    ApplicationInfo info(QHash<QString, QString> extra = {}) const
    {
        QHash<QString, QString> keys {
            {ApplicationInfo::feedURLKey,
             QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(server.port())},
            {ApplicationInfo::publicEDKeyKey, QStringLiteral("key")},
            {ApplicationInfo::bundleVersionKey, QStringLiteral("140")},
            {ApplicationInfo::shortVersionKey, QStringLiteral("1.4.0")}};
        keys.insert(extra);
        return TestSupport::applicationInfoWith(keys);
    }

    int served = 0;
    int status = 200;
    QByteArray body;
    // The handler reads `status` and `body` at each request, so a test changes the answer between
    // two checks by setting them. It reaches them through `this`; they are declared before the
    // server and so outlive it.
    LocalCloud::HttpServer server {[this](LocalCloud::HttpRequest &) {
                                       ++served;
                                       LocalCloud::HttpResponse response;
                                       response.status = status;
                                       response.body = body;
                                       response.contentType = "application/rss+xml";
                                       return response;
                                   },
                                   {}};
    QNetworkAccessManager network;
    TestSupport::ManualClock clock;
};

TEST_F(UpdateControllerTest, ReportsANewerVersionNothingForAnEqualOneAndABrokenFeedsText)
{
    // Automatic checks are off and start is not called, so the requests come from the
    // checkForUpdates calls below.
    UpdateController updates(info({{ApplicationInfo::automaticChecksKey, "false"}}), network, clock,
                             clock);
    ASSERT_TRUE(updates.configured());
    QSignalSpy announced(&updates, &UpdateController::updateAnnounced);

    // The newest item stands between an older one (130 is below the running 140) and another newer
    // one (145), so neither the first nor the last place can pass for the highest version.
    body = feed({item("130", "1.3.0"), item("150", "1.5.0"), item("145", "1.4.5")});
    updates.checkForUpdates();
    // Read before the event loop runs again, so the reply cannot have been handled yet.
    EXPECT_TRUE(updates.isChecking());
    ASSERT_TRUE(waitUntil([&] { return !updates.isChecking(); }));
    EXPECT_EQ(updates.lastResult(), QStringLiteral("Version 1.5.0 is available."));
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.first().first().value<UpdateFeedChecker::Item>().link,
              QUrl("https://tallowin.com/releases/1.5.0"));
    EXPECT_EQ(updates.lastCheckedText(), QStringLiteral("Last checked just now"));

    // Build 140 is the running one. It must not be announced, which the count at the end of the
    // test confirms.
    body = feed({item("140", "1.4.0")});
    updates.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !updates.isChecking(); }));
    EXPECT_EQ(updates.lastResult(), UpdateController::upToDateText);

    // The status is still 200 here: it is the parsing that fails, not the request.
    body = "<html>not a feed";
    updates.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !updates.isChecking(); }));
    EXPECT_EQ(updates.lastResult(), QStringLiteral("The update feed could not be read."));
    status = 500;
    updates.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !updates.isChecking(); }));
    // The wording for a failed request is left open; it must say something and must not pass for
    // an up-to-date answer.
    EXPECT_FALSE(updates.lastResult()->isEmpty());
    EXPECT_NE(updates.lastResult(), UpdateController::upToDateText);
    EXPECT_EQ(announced.count(), 1);
}

TEST_F(UpdateControllerTest, AutomaticChecksRunAfterStartThenDailyAndOnlyOnce)
{
    body = feed({item("140", "1.4.0")});
    UpdateController updates(info(), network, clock, clock);
    ASSERT_TRUE(updates.automaticallyChecks()) << "missing key: on";
    updates.start();
    // A second start must not begin a second loop, or `served` would pass 1 below.
    updates.start();
    // The answer read, the loop sleeps until the next day.
    ASSERT_TRUE(
        waitUntil([&] { return updates.lastResult() && !clock.sleepRequests().isEmpty(); }));
    EXPECT_EQ(served, 1);
    EXPECT_EQ(updates.lastResult(), UpdateController::upToDateText);
    EXPECT_FALSE(updates.isChecking()) << "background checks do not show as checking";
    clock.advance(UpdateController::checkInterval);
    ASSERT_TRUE(waitUntil([&] { return served == 2; }));
    updates.setAutomaticallyChecks(false);
    // Two intervals go by with the setting off. The count stays at 2 only if the switch also holds
    // for the loop that is already asleep.
    clock.advance(UpdateController::checkInterval * 2);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(served, 2);
}

TEST_F(UpdateControllerTest, WithoutAFeedOrWithAPlaceholderKeyNothingRuns)
{
    // Each case spoils one key and leaves the other at its default, so either alone must make the
    // controller unconfigured.
    for (const auto &keys :
         {QHash<QString, QString> {{ApplicationInfo::feedURLKey, ""}},
          QHash<QString, QString> {{ApplicationInfo::publicEDKeyKey, "REPLACE_WITH_KEY"}}}) {
        UpdateController updates(info(keys), network, clock, clock);
        EXPECT_FALSE(updates.configured());
        updates.start();
        // No wait follows: the result is set before the call returns.
        updates.checkForUpdates();
        EXPECT_EQ(updates.lastResult(), UpdateController::notConfiguredText);
        EXPECT_EQ(updates.lastCheckedText(), std::nullopt);
    }
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(served, 0);
    EXPECT_FALSE(UpdateController::isConfigured(TestSupport::applicationInfoWith({})));
    EXPECT_EQ(appVersionString(TestSupport::applicationInfoWith({})), QStringLiteral("? (?)"));
    // Parts compare as numbers: 10 is above 9, though as text "1.10" sorts before "1.9".
    EXPECT_EQ(UpdateFeedChecker::compareVersions("1.10", "1.9"), 1);
    // Missing parts count as zero.
    EXPECT_EQ(UpdateFeedChecker::compareVersions("2", "2.0.0"), 0);
}

} // namespace update_controller_test
