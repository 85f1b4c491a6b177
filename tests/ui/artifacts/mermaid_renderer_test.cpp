// The Mermaid renderer's queue, cache and failures over a page that answers when the test says,
// and its pure helpers: cache keys, colours, theme variables and display sizes.
#include "ui/artifacts/mermaid_renderer.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QJsonArray>

#include "task_runner.h"

#include <gtest/gtest.h>

namespace mermaid_renderer_test {

// Answers each call when the test settles it: a picture of the asked size or nothing.
class FakePage final
    : public QObject
    , public MermaidPage
{
    Q_OBJECT
public:
    // Read by available() alone; call() records and waits whatever it says.
    bool isAvailable = true;
    QList<QPair<QString, QJsonArray>> calls;

    bool available() const override { return isAvailable; }
    QCoro::Task<std::optional<QJsonObject>> call(QString function, QJsonArray arguments) override
    {
        // Recorded before the first suspension. QCoro tasks start at once, so a test sees the call
        // as soon as the renderer has made it. Its position in the list is the index that answer()
        // takes.
        calls.append({function, arguments});
        const int index = int(calls.size()) - 1;
        // The signal names no call and wakes every waiter, so each looks for its own index and
        // waits again if it is absent. The test is for presence, not value, because an empty reply
        // is a valid answer.
        while (!m_answers.contains(index)) {
            auto answered = qCoro(this, &FakePage::answered);
            co_await std::move(answered);
        }
        // Counted before the caller resumes, and take() removes the entry, so an answer is used
        // once.
        ++returned;
        co_return m_answers.take(index);
    }

    // Settles the call and waits until its caller has taken the answer.
    void answer(int index, std::optional<QJsonObject> reply)
    {
        // Stored before the signal, since a woken call looks here at once. Settle calls in order
        // from 0: returned is a count, so answering 1 while 0 still waits leaves it at 1, and the
        // wait for more than 1 fails.
        m_answers.insert(index, reply);
        Q_EMIT answered();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return returned > index; }));
    }
    // Ends every call still waiting, and each the renderer makes next, with no reply: no render
    // is left suspended on a signal once the test ends.
    void answerWaiting()
    {
        // Ending one call can let the renderer start the next queued one, so the list may grow
        // between passes. The limit of 64 keeps a renderer that goes on calling from holding the
        // test forever.
        for (int pass = 0; pass < 64 && returned < calls.size(); ++pass) {
            for (int index = 0; index < int(calls.size()); ++index)
                if (!m_answers.contains(index))
                    m_answers.insert(index, std::nullopt);
            Q_EMIT answered();
            TestSupport::waitUntil([&] { return returned == calls.size(); });
        }
    }
    int returned = 0;
    static QJsonObject picture(int width, int height)
    {
        // The pixels are twice the stated size, as in a real reply: picture(1000, 500) holds a
        // 2000 by 1000 image. The fill is needed because a new QImage has undefined contents.
        QImage image(width * 2, height * 2, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return {{"width", width},
                {"height", height},
                {"png", QString::fromLatin1("data:image/png;base64," + png.toBase64())}};
    }

Q_SIGNALS:
    void answered();

private:
    // Keyed by call index. A missing key means not settled yet; a key holding nullopt means the
    // call ends without a reply.
    QHash<int, std::optional<QJsonObject>> m_answers;
};

// The markup is taken by value so that it lives in the coroutine's frame. The renderer and drawn
// are references and must outlive the render. An empty drawn can mean either unfinished or failed.
QCoro::Task<> collect(MermaidRenderer &renderer, QString markup,
                      std::optional<MermaidPicture> &drawn)
{
    QCoro::Task<std::optional<MermaidPicture>> rendering = renderer.renderSVGPicture(markup);
    drawn = co_await std::move(rendering);
}

class MermaidRendererTest : public testing::Test
{
protected:
    MermaidRendererTest()
    {
        auto owned = std::make_unique<FakePage>();
        // Taken before ownership moves into the renderer; the pointer is valid for as long as the
        // renderer lives.
        page = owned.get();
        renderer = std::make_unique<MermaidRenderer>(std::move(owned));
    }
    // Runs before the members are destroyed, so the page still exists while the waiting calls are
    // ended.
    ~MermaidRendererTest() override { page->answerWaiting(); }
    FakePage *page = nullptr;
    std::unique_ptr<MermaidRenderer> renderer;
};

TEST(MermaidRendererHelpers, CacheKeyIsTheDigestOfTheAppearanceAMarkAndTheSource)
{
    // The escape ends at the g, which is no hex digit. A source starting with a to f or a digit
    // would be swallowed into it and need a split literal.
    EXPECT_EQ(MermaidRenderer::cacheKey("graph TD; A-->B", true),
              QString::fromLatin1(
                  QCryptographicHash::hash("dark\x01graph TD; A-->B", QCryptographicHash::Sha256)
                      .toHex()));
    EXPECT_NE(MermaidRenderer::cacheKey("a", true), MermaidRenderer::cacheKey("a", false));
    // White space counts: the source is hashed untrimmed, so a leading space gives another key.
    EXPECT_NE(MermaidRenderer::cacheKey("a", true), MermaidRenderer::cacheKey(" a", true));
    // SHA-256 gives 32 bytes, written as two hex digits each.
    EXPECT_EQ(MermaidRenderer::cacheKey("a", false).size(), 64);
}

TEST(MermaidRendererHelpers, HexStringsAreUppercaseAndAnInvalidColourIsBlack)
{
    EXPECT_EQ(MermaidRenderer::hexString(QColor(14, 26, 40)), "#0E1A28");
    // Half of 255 is 127.5 and comes out as 128, hex 80, not 7F.
    EXPECT_EQ(MermaidRenderer::hexString(QColor::fromRgbF(0.5f, 1.0f, 0.0f)), "#80FF00");
    EXPECT_EQ(MermaidRenderer::hexString(QColor::fromHsv(0, 255, 255)), "#FF0000");
    EXPECT_EQ(MermaidRenderer::hexString(QColor()), "#000000");
}

// One theme variable with the colour expected in each appearance.
struct ThemeCase
{
    const char *name;
    const char *dark;
    const char *light;
};

class ThemeVariables : public testing::TestWithParam<ThemeCase>
{
};

TEST_P(ThemeVariables, FollowThePaletteInBothAppearances)
{
    // A variable missing from the theme reads as an empty string, which matches no row, so a
    // dropped name fails too.
    EXPECT_EQ(MermaidRenderer::themeVariables(true).value(GetParam().name).toString(),
              GetParam().dark);
    EXPECT_EQ(MermaidRenderer::themeVariables(false).value(GetParam().name).toString(),
              GetParam().light);
}

// The variable's name also becomes the test's name, so each must be unique and made of characters
// gtest accepts.
INSTANTIATE_TEST_SUITE_P(Palette, ThemeVariables,
                         testing::Values(ThemeCase {"background", "transparent", "transparent"},
                                         ThemeCase {"primaryColor", "#0E1A28", "#FAFAFA"},
                                         ThemeCase {"primaryTextColor", "#F5F7FA", "#1D1D1F"},
                                         ThemeCase {"primaryBorderColor", "#3B82F6", "#3B82F6"},
                                         ThemeCase {"secondaryColor", "#111E2D", "#FFFFFF"},
                                         ThemeCase {"tertiaryColor", "#142235", "#FFFFFF"},
                                         ThemeCase {"lineColor", "#AEB8C6", "#6E6E73"},
                                         ThemeCase {"textColor", "#F5F7FA", "#1D1D1F"},
                                         ThemeCase {"mainBkg", "#0E1A28", "#FAFAFA"},
                                         ThemeCase {"nodeBorder", "#3B82F6", "#3B82F6"},
                                         ThemeCase {"clusterBkg", "#07111B", "#F5F5F7"},
                                         ThemeCase {"clusterBorder", "#243244", "#D2D2D7"},
                                         ThemeCase {"titleColor", "#F5F7FA", "#1D1D1F"},
                                         ThemeCase {"edgeLabelBackground", "#07111B", "#F5F5F7"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MermaidRendererHelpers, DisplaySizesKeepToTheWidestImage)
{
    // The width is cut to 680 and the height follows: 500 * 680 / 1000 = 340. A width of exactly
    // 680 is left alone.
    EXPECT_EQ(MermaidRenderer::displaySize(1000, 500), QSize(680, 340));
    EXPECT_EQ(MermaidRenderer::displaySize(680, 300), QSize(680, 300));
    // Half of a height of 1 is 0.5, yet the result is 1, so a very flat drawing keeps a visible
    // height.
    EXPECT_EQ(MermaidRenderer::displaySize(1360, 1), QSize(680, 1));
    EXPECT_EQ(MermaidRenderer::displaySize(0, 40), std::nullopt);
    EXPECT_EQ(MermaidRenderer::displaySize(40, -1), std::nullopt);
    // NaN is neither above nor below zero, so a plain "not positive" comparison would let it
    // through.
    EXPECT_EQ(MermaidRenderer::displaySize(qQNaN(), 40), std::nullopt);
}

TEST(MermaidRendererHelpers, AReplyWithoutPixelsOrASizeIsNoPicture)
{
    // The untouched reply is accepted, so each refusal below comes from the one field it changes.
    EXPECT_TRUE(MermaidRenderer::pictureFromReply(FakePage::picture(10, 20)));
    QJsonObject noSize = FakePage::picture(10, 20);
    noSize["width"] = 0;
    EXPECT_FALSE(MermaidRenderer::pictureFromReply(noSize));
    QJsonObject textSize = FakePage::picture(10, 20);
    // A number given as text is refused, not converted.
    textSize["height"] = "20";
    EXPECT_FALSE(MermaidRenderer::pictureFromReply(textSize));
    QJsonObject noPixels = FakePage::picture(10, 20);
    noPixels["png"] = "data:image/png;base64,AAAA";
    EXPECT_FALSE(MermaidRenderer::pictureFromReply(noPixels));
}

TEST_F(MermaidRendererTest, DiagramsRenderOneAtATimeInTheOrderAskedAndEachIsQueuedOnce)
{
    int changes = 0;
    QObject::connect(renderer.get(), &MermaidRenderer::changed, [&] { ++changes; });
    renderer->enqueue("graph TD; A-->B", false);
    renderer->enqueue("graph TD; A-->B", false);
    renderer->enqueue("graph LR; C-->D", false);
    // The repeat joins the render already under way and the second diagram waits, so the page has
    // been asked once. The pending count leaves out the one being rendered.
    ASSERT_EQ(page->calls.size(), 1);
    EXPECT_EQ(page->calls[0].first, "twRender");
    EXPECT_EQ(page->calls[0].second[0].toString(), "graph TD; A-->B");
    EXPECT_EQ(page->calls[0].second[1].toObject().value("mainBkg").toString(), "#FAFAFA");
    EXPECT_TRUE(renderer->isRendering());
    EXPECT_EQ(renderer->pendingCount(), 1);
    EXPECT_FALSE(renderer->attachment("graph TD; A-->B", false));

    // Finishing a render also starts the next, so the second call is already recorded when this
    // returns.
    page->answer(0, FakePage::picture(1000, 500));
    const auto first = renderer->attachment("graph TD; A-->B", false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->displaySize, QSize(680, 340));
    // Only the display size is limited to 680; the picture keeps all its pixels.
    EXPECT_EQ(first->image.size(), QSize(2000, 1000));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(page->calls.size(), 2);
    EXPECT_EQ(page->calls[1].second[0].toString(), "graph LR; C-->D");
    page->answer(1, FakePage::picture(10, 10));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(renderer->isRendering());
}

TEST_F(MermaidRendererTest, TheSameSourceInDarkAndLightIsTwoRendersEachWithItsTheme)
{
    renderer->enqueue("graph TD; A-->B", true);
    renderer->enqueue("graph TD; A-->B", false);
    page->answer(0, FakePage::picture(10, 10));
    // This call exists only once the first has been answered, which is why the count is checked
    // afterwards.
    page->answer(1, FakePage::picture(10, 10));
    ASSERT_EQ(page->calls.size(), 2);
    EXPECT_EQ(page->calls[0].second[1].toObject().value("mainBkg").toString(), "#0E1A28");
    EXPECT_EQ(page->calls[1].second[1].toObject().value("mainBkg").toString(), "#FAFAFA");
    EXPECT_TRUE(renderer->attachment("graph TD; A-->B", true));
    EXPECT_TRUE(renderer->attachment("graph TD; A-->B", false));
}

TEST_F(MermaidRendererTest, ABlankSourceIsNeverQueued)
{
    renderer->enqueue(" \n\t\n", false);
    EXPECT_TRUE(page->calls.isEmpty());
    EXPECT_FALSE(renderer->isInFlight(" \n\t\n", false));
    EXPECT_FALSE(renderer->attachment(" \n\t\n", false));
}

TEST_F(MermaidRendererTest, AFailedDiagramIsTriedOnceForTheRun)
{
    renderer->enqueue("graph TD; broken ((", false);
    page->answer(0, std::nullopt);
    EXPECT_TRUE(renderer->isFailed("graph TD; broken ((", false));
    renderer->enqueue("graph TD; broken ((", false);
    EXPECT_EQ(page->calls.size(), 1);
    // Failures are kept per appearance: the light one does not stop a dark attempt. That call is
    // left waiting for the fixture's destructor to end.
    renderer->enqueue("graph TD; broken ((", true);
    EXPECT_EQ(page->calls.size(), 2);
}

TEST_F(MermaidRendererTest, WithoutAPageEveryDiagramIsAttemptedOnceAndStaysCode)
{
    renderer->enqueue("graph TD; A-->B", false);
    renderer->enqueue("graph TD; C-->D", false);
    // The missing page is played by empty replies; isAvailable stays true. The first failure does
    // not hold up the second diagram.
    page->answer(0, std::nullopt);
    page->answer(1, std::nullopt);
    renderer->enqueue("graph TD; A-->B", false);
    EXPECT_EQ(page->calls.size(), 2);
    EXPECT_FALSE(renderer->attachment("graph TD; A-->B", false));
}

TEST_F(MermaidRendererTest, TheFortyFirstDiagramEvictsTheLeastRecentlyShown)
{
    const auto source = [](int i) { return QStringLiteral("graph TD; N%1-->M").arg(i); };
    // Fills the cache exactly, one answered call per diagram, so call numbers and source numbers
    // agree.
    for (int i = 0; i < MermaidRenderer::cacheLimit; ++i) {
        renderer->enqueue(source(i), false);
        page->answer(i, FakePage::picture(10, 10));
    }
    // The first is shown again just before the overflow; the second becomes the oldest.
    EXPECT_TRUE(renderer->attachment(source(0), false));
    // The literal 40 is the first source past the loop and also its call's index, so both uses
    // rely on a cacheLimit of 40.
    renderer->enqueue(source(40), false);
    page->answer(40, FakePage::picture(10, 10));
    EXPECT_TRUE(renderer->attachment(source(0), false));
    // Asking for source 0 made it recent, which left source 1 the oldest and the one dropped.
    // Asking for a picture is therefore not a neutral read: it changes what goes next.
    EXPECT_FALSE(renderer->attachment(source(1), false));
    EXPECT_TRUE(renderer->attachment(source(2), false));
    EXPECT_TRUE(renderer->attachment(source(40), false));
    // An evicted diagram is rendered again when next needed.
    renderer->enqueue(source(1), false);
    // 41 diagrams were rendered once each, and the dropped one makes the 42nd call.
    EXPECT_EQ(page->calls.size(), 42);
}

TEST_F(MermaidRendererTest, DiagramsQueuedWhileTheLockIsLentWaitForItsReturn)
{
    // Stands for another user of the page holding the lock: enqueue() then only queues. The flag
    // is cleared before drainQueue(), which starts the waiting diagram.
    renderer->setRendering(true);
    renderer->enqueue("graph TD; A-->B", false);
    EXPECT_TRUE(page->calls.isEmpty());
    renderer->setRendering(false);
    renderer->drainQueue();
    ASSERT_EQ(page->calls.size(), 1);
}

TEST_F(MermaidRendererTest, SVGMarkupIsPassedAsItIsAndNothingIsCached)
{
    std::optional<MermaidPicture> drawn;
    // Runs as far as the page's answer before returning, so the call can be checked at once.
    collect(*renderer, "<svg width='5' height='5'/>", drawn);
    ASSERT_EQ(page->calls.size(), 1);
    EXPECT_EQ(page->calls[0].first, "twRenderSVG");
    // The markup is the only argument; unlike a diagram, a drawing gets no theme.
    EXPECT_EQ(page->calls[0].second, QJsonArray {"<svg width='5' height='5'/>"});
    page->answer(0, FakePage::picture(5, 5));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->displaySize, QSize(5, 5));
    EXPECT_TRUE(renderer->rendersSVG());
    // Availability is asked of the page each time, not remembered from when the renderer was made.
    page->isAvailable = false;
    EXPECT_FALSE(renderer->rendersSVG());
}

} // namespace mermaid_renderer_test

#include "mermaid_renderer_test.moc"
