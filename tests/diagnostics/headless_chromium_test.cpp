/*
 * Drives a real headless Chromium through the TestSupport wrapper and checks what pages report
 * back. Each test starts its own browser, opens a 320 by 200 page and navigates to a
 * self-contained data URL, so no web server is needed. Startup, page creation and navigation use
 * ASSERT, because the later calls dereference the page. State is then read by evaluating
 * JavaScript in the page.
 */
#include "headless_chromium.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace headless_chromium_test {

using TestSupport::HeadlessChromium;

// The interval fires each second and the timeout after 61 seconds, so the two variables show how
// far page time has moved. The colour's hash is written as %23 because a bare one would start the
// URL's fragment and cut the page short.
const QString timersPage = QStringLiteral(
    "data:text/html,<!doctype html><body><script>"
    "window.ticks = 0; setInterval(() => { window.ticks += 1; }, 1000);"
    "window.later = false; setTimeout(() => { window.later = true; }, 61000);"
    "</script><div style='width:40px;height:40px;background:%2300ff00'></div></body>");

TEST(HeadlessChromiumTest, RunsPageTimersOnVirtualTimeAndReadsTheirState)
{
    HeadlessChromium browser;
    ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
    auto page = browser.openPage(320, 200);
    ASSERT_TRUE(page) << browser.startError().toStdString();
    ASSERT_TRUE(page->navigate(QUrl(timersPage))) << page->lastError().toStdString();
    EXPECT_EQ(page->evaluate(QStringLiteral("window.later"))->toBool(), false);

    // A minute of page timers passes in far less real time than the test's bound.
    ASSERT_TRUE(page->advanceVirtualTime(61500)) << page->lastError().toStdString();
    // 61500 ms lies past the 61000 ms timeout and past the 61st one-second tick, but before the
    // 62nd. The tick count is checked as a lower bound only.
    EXPECT_EQ(page->evaluate(QStringLiteral("window.later"))->toBool(), true);
    EXPECT_GE(page->evaluate(QStringLiteral("window.ticks"))->toInt(), 61);

    // A throwing expression is told apart from a value.
    EXPECT_FALSE(page->evaluate(QStringLiteral("(() => { throw new Error('no'); })()")));
    EXPECT_NE(page->lastError().indexOf(QStringLiteral("no")), -1);
}

TEST(HeadlessChromiumTest, EmulatesReducedMotionAndTakesScreenshots)
{
    HeadlessChromium browser;
    ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
    auto page = browser.openPage(320, 200);
    ASSERT_TRUE(page) << browser.startError().toStdString();
    ASSERT_TRUE(page->navigate(QUrl(timersPage)));
    const QString reduced
        = QStringLiteral("matchMedia('(prefers-reduced-motion: reduce)').matches");
    // Reading the query before switching the emulation on shows that the later true comes from the
    // call and not from the machine's own setting.
    EXPECT_FALSE(page->evaluate(reduced)->toBool());
    ASSERT_TRUE(page->emulateReducedMotion(true));
    EXPECT_TRUE(page->evaluate(reduced)->toBool());

    const QImage shot = QImage::fromData(page->screenshot(), "PNG");
    ASSERT_FALSE(shot.isNull()) << page->lastError().toStdString();
    EXPECT_EQ(shot.size(), QSize(320, 200));
    // With the default body margin of 8 pixels the green square covers about 8 to 48 on both axes,
    // so pixel 20,20 lies well inside it.
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(0, 255, 0));
}

TEST(HeadlessChromiumTest, DropsFilesAndPressesKeysOnThePage)
{
    QTemporaryDir folder;
    QFile dropped(folder.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(dropped.open(QIODevice::WriteOnly) && dropped.write("dropped words") > 0);
    // Closing flushes the buffered words to disk, so the browser finds the whole file when the
    // drop hands it over.
    dropped.close();

    HeadlessChromium browser;
    ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
    auto page = browser.openPage(320, 200);
    ASSERT_TRUE(page) << browser.startError().toStdString();
    // The dragover handler has to cancel the default action, or the browser would not deliver a
    // drop to the page. The body fills the viewport so that the point 100,100 lands on it.
    ASSERT_TRUE(page->navigate(QUrl(
        QStringLiteral("data:text/html,<!doctype html><body style='margin:0;height:100vh'><script>"
                       "window.keys = [];"
                       "addEventListener('keydown', e => window.keys.push(e.key));"
                       "addEventListener('dragover', e => e.preventDefault());"
                       "addEventListener('drop', e => { e.preventDefault();"
                       "  e.dataTransfer.files[0].text().then(t => { window.dropped = t; }); });"
                       "</script></body>"))));

    ASSERT_TRUE(page->dropFiles({dropped.fileName()}, 100, 100)) << page->lastError().toStdString();
    // The page reads the file through a promise, so the text arrives some time after the drop
    // event and has to be waited for.
    EXPECT_TRUE(page->waitFor(QStringLiteral("window.dropped === 'dropped words'")));
    ASSERT_TRUE(page->pressKey(QStringLiteral(" "), QStringLiteral("Space"), 32));
    ASSERT_TRUE(page->pressKey(QStringLiteral("Escape"), QStringLiteral("Escape"), 27));
    EXPECT_EQ(page->evaluate(QStringLiteral("window.keys.join('|')"))->toString(),
              QStringLiteral(" |Escape"));
}

} // namespace headless_chromium_test
