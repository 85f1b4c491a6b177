// The journal's thumbnails against the stand-in's files: pictures and PDFs drawn to 1120 by 700
// with known pixels, the 24 held pictures and the disk cache behind them, one file per output,
// and kinds this build does not draw.
#include "ui/journal/journal_preview_store.h"

#include "ui/journal/ports/journal_html_thumbnailing.h"
#include "ui/journal/ports/mermaid_rendering.h"

#include "artifacts.h"
#include "journal_workspace.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace journal_preview_store_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;
using Phase = JournalPreviewStore::Phase;

class JournalPreviewStoreTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can use the server and
    // the directory without checking them again.
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        ASSERT_TRUE(cache.isValid());
    }

    // An output the stand-in holds the file of.
    JournalDeliverable stored(const QString &filename, const QString &mime, const QByteArray &bytes)
    {
        const QJsonObject object
            = LocalCloud::addArtifact(stand.cloud->state(), stand.ws, filename, mime, bytes);
        JournalDeliverable item;
        item.id = object.value("id").toString();
        item.title = filename;
        item.kind = MemoryKind::Artifact;
        item.contentVersion = object.value("updated_at").toString();
        // The kind follows the MIME type alone: "image/png" gives "image", "application/pdf" gives
        // "file".
        item.artifact = ArtifactRef {item.id, filename, mime, qint64(bytes.size()),
                                     mime.startsWith("image/") ? "image" : "file"};
        return item;
    }

    // Asks for the thumbnail and waits until it settles.
    Phase thumbnail(const JournalDeliverable &item, bool dark = false)
    {
        const JournalPreviewKind kind = JournalDigest::previewKind(item);
        store.requestPreview(stand.ws, item, kind, dark, *stand.client);
        // The key must be built from the same workspace, output and colour scheme as the request,
        // or the wait watches another entry.
        const QString key = JournalDigest::previewKey(stand.ws, item, dark);
        // The method returns a value, so a fatal assertion can't be used here. After ten seconds
        // without a result it records a failure and returns the phase as it stands, so callers
        // still check the kind.
        EXPECT_TRUE(waitUntil(
            [&] {
                const Phase::Case phase = store.phase(key).kind;
                return phase == Phase::Case::Image || phase == Phase::Case::Failed;
            },
            10s));
        return store.phase(key);
    }

    // Counts content requests since the server started, not since the last call. A thumbnail that
    // comes from disk leaves the number as it was.
    int downloads(const JournalDeliverable &item) const
    {
        return stand.cloud->countReceived(
            "GET", "/api/workspaces/" + stand.ws + "/artifacts/" + item.id + "/content");
    }

    QStringList files() const { return QDir(cache.path()).entryList(QDir::Files); }

    TestSupport::StandInClient stand;
    QTemporaryDir cache;
    JournalHTMLThumbnailing html;
    MermaidRendering svg;
    // Declared last because its initialiser uses the members above. Destruction runs in reverse,
    // so the store is gone before the temporary directory is removed.
    JournalPreviewStore store {cache.path(), html, svg, stand.clock};
};

TEST_F(JournalPreviewStoreTest, APictureCoversTheThumbnailCentred)
{
    // 1600 by 1000 scales by 0.7 to exactly 1120 by 700; its white band is the top 140 rows.
    const JournalDeliverable item = stored(
        "mockup.png", "image/png", TestSupport::pngBytes({1600, 1000}, QColor(224, 108, 60)));
    const Phase phase = thumbnail(item);
    ASSERT_EQ(phase.kind, Phase::Case::Image);
    const QImage image = phase.image;
    EXPECT_EQ(image.size(), QSize(1120, 700));
    // At a ratio of 2 the 1120 by 700 pixels cover 560 by 350 logical units; pixel() below still
    // takes real pixels.
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(QColor(image.pixel(560, 60)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(560, 500)), QColor(224, 108, 60));
    EXPECT_EQ(files().size(), 1);
}

TEST_F(JournalPreviewStoreTest, APdfKeepsTheTopOfItsFirstPage)
{
    // A4 at 1120 pixels wide is 1584 tall: its green fifth (316 rows) stays at the top.
    const JournalDeliverable item
        = stored("review.pdf", "application/pdf", TestSupport::pdfBytes(QColor(46, 158, 106)));
    const Phase phase = thumbnail(item);
    ASSERT_EQ(phase.kind, Phase::Case::Image);
    EXPECT_EQ(phase.image.size(), QSize(1120, 700));
    // A centred crop would start at row 442, (1584 - 700) / 2, below the green. Green at row 100
    // therefore shows that the page is cut from its top.
    const QColor top(phase.image.pixel(560, 100));
    EXPECT_NEAR(top.green(), 158, 3);
    EXPECT_NEAR(top.red(), 46, 3);
    EXPECT_EQ(QColor(phase.image.pixel(560, 600)), QColor(Qt::white));
}

TEST_F(JournalPreviewStoreTest, TheTwentyFifthPictureTrimsTheFirstWhichReturnsFromDisk)
{
    QList<JournalDeliverable> items;
    for (int i = 0; i < 25; ++i) {
        // Red runs from 0 to 240 in steps of 10, so each picture has its own colour and a mix-up
        // would show.
        items << stored(QStringLiteral("shot-%1.png").arg(i), "image/png",
                        TestSupport::pngBytes({200, 125}, QColor(10 * i, 40, 90)));
        ASSERT_EQ(thumbnail(items.last()).kind, Phase::Case::Image);
    }
    const QString first = JournalDigest::previewKey(stand.ws, items.first(), false);
    EXPECT_EQ(store.order().size(), 24);
    EXPECT_FALSE(store.order().contains(first));
    // A trimmed key reads as Idle, though its file is still among the 25 on disk.
    EXPECT_EQ(store.phase(first).kind, Phase::Case::Idle);
    EXPECT_EQ(files().size(), 25);

    const Phase again = thumbnail(items.first());
    EXPECT_EQ(again.kind, Phase::Case::Image);
    // Still one download after the second request: the picture came from the disk cache.
    EXPECT_EQ(downloads(items.first()), 1);
    EXPECT_EQ(QColor(again.image.pixel(560, 500)), QColor(0, 40, 90));
    // The returning picture joins at the end, and with 24 still held, another one has made room
    // for it.
    EXPECT_EQ(store.order().last(), first);
    EXPECT_EQ(store.order().size(), 24);
}

TEST_F(JournalPreviewStoreTest, ADarkThumbnailReplacesTheLightFileOfTheOutput)
{
    const JournalDeliverable item = stored(
        "chart.png", "image/png", TestSupport::pngBytes({1400, 900}, QColor(58, 123, 213)));
    ASSERT_EQ(thumbnail(item, false).kind, Phase::Case::Image);
    const QStringList light = files();
    ASSERT_EQ(light.size(), 1);
    ASSERT_EQ(thumbnail(item, true).kind, Phase::Case::Image);
    const QStringList dark = files();
    ASSERT_EQ(dark.size(), 1);
    EXPECT_NE(dark, light);
    // The dark thumbnail fetches the content again; it is not made from the light one.
    EXPECT_EQ(downloads(item), 2);
    // Both stay held in this run.
    EXPECT_EQ(store.order().size(), 2);
}

TEST_F(JournalPreviewStoreTest, AFileThatIsNoPictureFailsAndIsNotTriedAgain)
{
    const JournalDeliverable item = stored("broken.png", "image/png", "not a picture");
    EXPECT_EQ(thumbnail(item).kind, Phase::Case::Failed);
    store.requestPreview(stand.ws, item, JournalDigest::previewKind(item), false, *stand.client);
    EXPECT_EQ(downloads(item), 1);
    // A failure writes nothing to the disk cache.
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(JournalPreviewStoreTest, HtmlAndSvgWaitForTheirRenderers)
{
    const JournalDeliverable page = stored("report.html", "text/html", "<h1>Hi</h1>");
    const JournalDeliverable drawing
        = stored("chart.svg", "image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    for (const JournalDeliverable &item : {page, drawing}) {
        const JournalPreviewKind kind = JournalDigest::previewKind(item);
        EXPECT_TRUE(kind.renderable());
        EXPECT_FALSE(store.makesThumbnails(kind));
        // Called directly because the phase stays Idle, which the waiting helper does not accept
        // as settled.
        store.requestPreview(stand.ws, item, kind, false, *stand.client);
        EXPECT_EQ(store.phase(JournalDigest::previewKey(stand.ws, item, false)).kind,
                  Phase::Case::Idle);
        EXPECT_EQ(downloads(item), 0);
    }
}

TEST(JournalThumbnails, DigestsAreTheFirstTwelveBytesOfSha256)
{
    // SHA-256 of "abc" starts ba7816bf8f01cfea414140de.
    EXPECT_EQ(JournalPreviewStore::digest("abc"), "ba7816bf8f01cfea414140de");
}

} // namespace journal_preview_store_test
