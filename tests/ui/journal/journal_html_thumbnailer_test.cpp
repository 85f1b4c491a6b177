// The journal's HTML thumbnails with the real engine, offscreen, on the manual clock: a page's
// thumbnail is 1120 by 700 with its top kept, renders take turns in the order they came, a page
// that has not loaded within the limit fails, and a late report of that load does not end the
// next render.
#include "ui/journal/journal_html_thumbnailer.h"

#include "ui/web/offscreen_web_view.h"
#include "ui/web/sandbox_page.h"
#include "ui/web/web_sandbox.h"

#include "ui/journal/journal_preview_store.h"
#include "ui/journal/ports/mermaid_rendering.h"

#include "artifacts.h"
#include "manual_clock.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace journal_html_thumbnailer_test {

using namespace std::chrono_literals;
using TestSupport::startTask;
using TestSupport::waitUntil;
using Thumbnail = std::shared_ptr<std::optional<std::optional<QImage>>>;

// A page whose top 100 CSS pixels are `band` over `fill`.
QString banded(const QColor &band, const QColor &fill)
{
    return QStringLiteral("<body style='margin:0;background:%2'>"
                          "<div style='height:100px;background:%1'></div></body>")
        .arg(band.name(), fill.name());
}

class JournalHTMLThumbnailerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sandbox.available()); }

    // Lets the next render that waits out its settle go on, once its page shows `colour` in its
    // band (the page is drawn a moment after its load ends).
    void settleNext(const QColor &colour)
    {
        const int before = settles;
        ASSERT_TRUE(waitUntil(
            [&] { return clock.sleepRequests().count(JournalHTMLThumbnailer::settle) > before; },
            60s));
        ASSERT_TRUE(waitUntil(
            [&] { return QColor(thumbnailer.view()->grab().pixel(900, 150)) == colour; }, 30s));
        ++settles;
        clock.advance(JournalHTMLThumbnailer::settle);
    }

    std::optional<QImage> snapshot(const QString &html, const QColor &band)
    {
        const Thumbnail result = startTask(thumbnailer.snapshot(html, false));
        settleNext(band);
        EXPECT_TRUE(waitUntil([&] { return result->has_value(); }, 30s));
        return result->value_or(std::nullopt);
    }

    TestSupport::ManualClock clock;
    WebSandbox sandbox {[] { return false; }};
    JournalHTMLThumbnailer thumbnailer {sandbox, clock};
    int settles = 0;
};

TEST_F(JournalHTMLThumbnailerTest, APageBecomesAThumbnailWithItsTopKept)
{
    EXPECT_TRUE(thumbnailer.snapshotsHTML());
    const std::optional<QImage> thumbnail
        = snapshot(banded(QColor(200, 30, 30), QColor(20, 180, 60)), QColor(200, 30, 30));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(1120, 700));
    EXPECT_EQ(thumbnail->devicePixelRatio(), 2);
    // 896 by 560 scaled by 1.25: the band is the top 125 rows.
    EXPECT_EQ(QColor(thumbnail->pixel(560, 60)), QColor(200, 30, 30));
    EXPECT_EQ(QColor(thumbnail->pixel(560, 400)), QColor(20, 180, 60));
    EXPECT_EQ(QColor(thumbnail->pixel(5, 695)), QColor(20, 180, 60));
}

TEST_F(JournalHTMLThumbnailerTest, RendersTakeTurnsInTheOrderTheyCame)
{
    const QColor colours[] = {QColor(250, 0, 0), QColor(0, 250, 0), QColor(0, 0, 250)};
    std::vector<Thumbnail> results;
    for (const QColor &colour : colours)
        results.push_back(startTask(thumbnailer.snapshot(banded(colour, colour), false)));
    for (std::size_t i = 0; i < results.size(); ++i) {
        settleNext(colours[i]);
        ASSERT_TRUE(waitUntil([&] { return results[i]->has_value(); }, 30s));
        for (std::size_t later = i + 1; later < results.size(); ++later)
            EXPECT_FALSE(results[later]->has_value());
        ASSERT_TRUE(results[i]->value());
        EXPECT_EQ(QColor(results[i]->value()->pixel(560, 350)), colours[i]);
    }
}

TEST_F(JournalHTMLThumbnailerTest, APageNotLoadedWithinTheLimitFailsAndTheNextOneRenders)
{
    // Time runs out before the engine has had a turn to finish the load.
    const Thumbnail abandoned
        = startTask(thumbnailer.snapshot(banded(QColor(250, 0, 0), QColor(250, 0, 0)), false));
    clock.advance(JournalHTMLThumbnailer::loadLimit);
    ASSERT_TRUE(waitUntil([&] { return abandoned->has_value(); }, 30s));
    EXPECT_EQ(abandoned->value(), std::nullopt);

    // Whatever the engine still reports of the abandoned load, the next page is its own.
    const std::optional<QImage> next
        = snapshot(banded(QColor(0, 0, 250), QColor(0, 0, 250)), QColor(0, 0, 250));
    ASSERT_TRUE(next);
    EXPECT_EQ(QColor(next->pixel(560, 350)), QColor(0, 0, 250));
}

TEST_F(JournalHTMLThumbnailerTest, ALateReportOfAnAbandonedLoadDoesNotEndTheNextLoad)
{
    OffscreenWebView view(sandbox, clock);
    const auto first = startTask(view.load(banded(Qt::red, Qt::red), 8s));
    const QUrl abandoned = view.page().document();
    clock.advance(8s);
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }, 30s));
    EXPECT_FALSE(first->value());

    const auto second = startTask(view.load(banded(Qt::blue, Qt::blue), 8s));
    Q_EMIT view.page().documentLoaded(abandoned, true);
    EXPECT_FALSE(second->has_value());
    ASSERT_TRUE(waitUntil([&] { return second->has_value(); }, 30s));
    EXPECT_TRUE(second->value());
    EXPECT_TRUE(
        waitUntil([&] { return QColor(view.grab().pixel(900, 600)) == QColor(Qt::blue); }, 30s));
}

// Through the store, from the stand-in's files: a page of exactly 5 MiB renders, one byte more
// does not.
TEST(JournalHTMLThumbnailsFromFiles, AFiveMebibytePageRendersAndOneByteMoreDoesNot)
{
    TestSupport::StandInClient stand;
    ASSERT_TRUE(stand.cloud);
    QTemporaryDir cache;
    WebSandbox sandbox {[] { return false; }};
    JournalHTMLThumbnailer thumbnailer {sandbox, stand.clock};
    MermaidRendering svg;
    JournalPreviewStore store {cache.path(), thumbnailer, svg, stand.clock};
    const auto page = [&](qsizetype size) {
        QByteArray html = banded(QColor(0, 0, 250), QColor(0, 0, 250)).toUtf8() + "<!--";
        html += QByteArray(size - html.size() - 3, 'x') + "-->";
        const QString name = QStringLiteral("page-%1.html").arg(size);
        const QJsonObject object
            = LocalCloud::addArtifact(stand.cloud->state(), stand.ws, name, "text/html", html);
        JournalDeliverable item;
        item.id = object.value("id").toString();
        item.title = name;
        item.kind = MemoryKind::Artifact;
        item.contentVersion = object.value("updated_at").toString();
        // The declared size passes; the bytes downloaded decide.
        item.artifact = ArtifactRef {item.id, name, "text/html", 0, "file"};
        return item;
    };
    using Case = JournalPreviewStore::Phase::Case;
    const auto render = [&](const JournalDeliverable &item) {
        const QString key = JournalDigest::previewKey(stand.ws, item, false);
        store.requestPreview(stand.ws, item, JournalDigest::previewKind(item), false,
                             *stand.client);
        EXPECT_TRUE(waitUntil(
            [&] {
                // The settle passes once the page shows.
                if (stand.clock.pendingSleepers() > 0
                    && stand.clock.nextDeadlineIn() <= JournalHTMLThumbnailer::settle
                    && QColor(thumbnailer.view()->grab().pixel(900, 150)) == QColor(0, 0, 250))
                    stand.clock.advance(JournalHTMLThumbnailer::settle);
                const Case phase = store.phase(key).kind;
                return phase == Case::Image || phase == Case::Failed;
            },
            60s));
        return store.phase(key);
    };
    const JournalPreviewStore::Phase fits = render(page(WebSandbox::documentLimit));
    ASSERT_EQ(fits.kind, Case::Image);
    EXPECT_EQ(QColor(fits.image.pixel(560, 350)), QColor(0, 0, 250));
    EXPECT_EQ(render(page(WebSandbox::documentLimit + 1)).kind, Case::Failed);
}

} // namespace journal_html_thumbnailer_test
