// The Mermaid page in the real engine, offscreen: the vendored library draws a diagram into a
// picture with alpha at twice its size, a broken diagram fails and stays failed, the two
// appearances are two renders, and an SVG drawing's scripts and remote image reach nothing.
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/web/mermaid_shell_page.h"
#include "ui/web/web_sandbox.h"

#include "loopback_watch.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <gtest/gtest.h>

namespace mermaid_page_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// Each test drives a fresh renderer that owns the page. The changed signal only counts up, so a
// test learns that something finished and then asks the renderer for the result.
class MermaidPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs with a null
        // renderer. TearDown() still runs, and resetting the null pointer does nothing.
        ASSERT_TRUE(sandbox.available());
        auto owned = std::make_unique<MermaidShellPage>(sandbox, clock);
        renderer = std::make_unique<MermaidRenderer>(std::move(owned));
        QObject::connect(renderer.get(), &MermaidRenderer::changed, [this] { ++changes; });
    }
    void TearDown() override { renderer.reset(); }

    // Renders the diagram through the queue and waits for it to finish.
    std::optional<MermaidPicture> diagram(const QString &source, bool dark)
    {
        // Taken before enqueue(), so a change signalled during that call still ends the wait. Each
        // call needs a source and appearance the test has not asked for yet, since only a new
        // signal counts.
        const int before = changes;
        renderer->enqueue(source, dark);
        EXPECT_TRUE(waitUntil([&] { return changes > before; }, 60s));
        return renderer->attachment(source, dark);
    }

    // The manual clock is never advanced: no time limit ends a render under load.
    TestSupport::ManualClock clock;
    WebSandbox sandbox {[] { return false; }};
    std::unique_ptr<MermaidRenderer> renderer;
    int changes = 0;
};

TEST_F(MermaidPageTest, ADiagramRendersAtTwiceItsSizeWithTransparentCorners)
{
    const auto picture = diagram("graph TD; A-->B", false);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->displaySize.width(), 10);
    EXPECT_GT(picture->displaySize.height(), 10);
    // Display sizes are whole numbers, so doubling one can miss the pixel size slightly. The
    // relation also needs a diagram narrow enough not to be scaled down for display.
    EXPECT_NEAR(picture->image.width(), 2 * picture->displaySize.width(), 2);
    EXPECT_NEAR(picture->image.height(), 2 * picture->displaySize.height(), 2);
    const QImage &image = picture->image;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    // Samples every second pixel both ways, a quarter of the picture. Faint edge pixels do not
    // count, as alpha must exceed 200.
    int opaque = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(opaque, 50) << "the nodes are drawn";
}

TEST_F(MermaidPageTest, ABrokenDiagramFailsOnceAndStaysFailed)
{
    EXPECT_FALSE(diagram("graph TD; A-->", false));
    EXPECT_TRUE(renderer->isFailed("graph TD; A-->", false));
    // Called directly, not through diagram(), which would wait for another changed signal. The
    // check right after shows that the failed source was not taken up again.
    renderer->enqueue("graph TD; A-->", false);
    EXPECT_FALSE(renderer->isInFlight("graph TD; A-->", false));
    // The page still renders what follows.
    EXPECT_TRUE(diagram("graph LR; X-->Y", false));
}

TEST_F(MermaidPageTest, DarkAndLightAreTwoRendersInTheirOwnColours)
{
    const auto light = diagram("graph TD; A-->B", false);
    const auto dark = diagram("graph TD; A-->B", true);
    ASSERT_TRUE(light && dark);
    EXPECT_NE(light->image, dark->image);
}

TEST_F(MermaidPageTest, AnSVGDrawingRendersWithoutRunningItsScriptsOrLoadingItsImage)
{
    // Has to exist before the markup, which carries its address. The single arg() call fills every
    // %1, so the load handler, the script and the image all point here.
    LoopbackWatch watch;
    const QString remote = QStringLiteral("http://%1/").arg(watch.address());
    const QString markup
        = QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' "
                         "xmlns:xlink='http://www.w3.org/1999/xlink' width='120' height='60' "
                         "onload=\"fetch('%1onload')\">"
                         "<script>fetch('%1script'); new Image().src = '%1img';</script>"
                         "<rect x='10' y='10' width='50' height='40' fill='#ff0000'/>"
                         "<image href='%1remote.png' xlink:href='%1remote.png' x='60' y='0' "
                         "width='60' height='60'/></svg>")
              .arg(remote);
    // The outer optional says the render has finished, the inner one whether it gave a picture.
    std::optional<std::optional<MermaidPicture>> drawn;
    // The lambda captures nothing because its object is gone after this statement while the
    // coroutine may still be suspended. Parameters live in the coroutine's frame.
    [](MermaidRenderer &renderer, QString markup,
       std::optional<std::optional<MermaidPicture>> &drawn) -> QCoro::Task<> {
        QCoro::Task<std::optional<MermaidPicture>> rendering = renderer.renderSVGPicture(markup);
        drawn = co_await std::move(rendering);
    }(*renderer, markup, drawn);
    ASSERT_TRUE(waitUntil([&] { return drawn.has_value(); }, 60s));
    ASSERT_TRUE(*drawn);
    const MermaidPicture &picture = **drawn;
    EXPECT_EQ(picture.displaySize, QSize(120, 60));
    EXPECT_EQ(picture.image.size(), QSize(240, 120));
    // Pixel (60, 60) is point (30, 30), inside the rectangle that spans 10 to 60 across and 10 to
    // 50 down. Pixel (2, 2) is point (1, 1), outside it.
    EXPECT_EQ(QColor(picture.image.pixel(60, 60)).name(), "#ff0000");
    EXPECT_EQ(qAlpha(picture.image.pixel(2, 2)), 0);
    // Let anything the drawing might have started arrive.
    const auto again = diagram("graph TD; A-->B", false);
    EXPECT_TRUE(again);
    EXPECT_EQ(watch.connections, 0);
}

TEST_F(MermaidPageTest, MarkupThatIsNoDrawingFails)
{
    std::optional<std::optional<MermaidPicture>> drawn;
    [](MermaidRenderer &renderer,
       std::optional<std::optional<MermaidPicture>> &drawn) -> QCoro::Task<> {
        QCoro::Task<std::optional<MermaidPicture>> rendering
            = renderer.renderSVGPicture(QStringLiteral("<html><body>no</body></html>"));
        drawn = co_await std::move(rendering);
    }(*renderer, drawn);
    // A failure must still complete: the outer optional is set and the inner one is empty.
    ASSERT_TRUE(waitUntil([&] { return drawn.has_value(); }, 60s));
    EXPECT_FALSE(*drawn);
}

} // namespace mermaid_page_test
