// The HTML and SVG views of a file in the real engine, offscreen: the HTML page's reported height
// sizes the view inside its scroll area and hands it the wheel, the page reaches no server, an
// anchor link stays on the page; the SVG view draws its file through the shared page, keeps its
// drawing until the next is ready and shows its notice for a file it cannot draw.
#include "ui/artifacts/artifact_svg_view.h"
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/kit/skeletons.h"
#include "ui/web/artifact_html_view.h"
#include "ui/web/mermaid_shell_page.h"
#include "ui/web/sandbox_page.h"
#include "ui/web/web_sandbox.h"

#include "loopback_watch.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace artifact_views_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// The height comes from a script in the page, so it arrives as a QVariant that could hold
// anything. Whole and fractional numbers are both taken.
TEST(ArtifactHTMLHeights, OnlyPositiveNumbersAreTakenAndTheyAreCapped)
{
    EXPECT_EQ(ArtifactHTMLView::acceptedHeight(1500.0), 1500.0);
    // One over the limit is cut down to 200000, not refused, so a very long page still gets a
    // height.
    EXPECT_EQ(ArtifactHTMLView::acceptedHeight(200001.0), 200000.0);
    EXPECT_EQ(ArtifactHTMLView::acceptedHeight(12), 12.0);
    EXPECT_EQ(ArtifactHTMLView::acceptedHeight(0.0), std::nullopt);
    EXPECT_EQ(ArtifactHTMLView::acceptedHeight(-5.0), std::nullopt);
    // QVariant could convert this text to 1500, so the refusal shows that the value's type is
    // checked before its number.
    EXPECT_EQ(ArtifactHTMLView::acceptedHeight(QStringLiteral("1500")), std::nullopt);
    EXPECT_EQ(ArtifactHTMLView::acceptedHeight(QVariant()), std::nullopt);
}

// The view stands in a real scroll area, as it does on a page, because its drawn part and its
// wheel handling depend on the area around it.
class ArtifactHTMLViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.available());
        area.resize(800, 600);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        view = new ArtifactHTMLView(sandbox, content);
        column->addWidget(view);
        // The stretch takes up the spare room, so a short page's view isn't pulled taller than the
        // height it asks for.
        column->addStretch();
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.show();
    }

    // With no body margin the document is exactly as tall as its one block, so tall(1500) should
    // be reported as 1500.
    static QString tall(int height)
    {
        return QStringLiteral("<!doctype html><html><body style='margin:0'>"
                              "<div style='height:%1px;background:#abc'></div></body></html>")
            .arg(height);
    }

    // Declared before the scroll area that owns the view, so the view is destroyed while its
    // sandbox still exists.
    WebSandbox sandbox {[] { return false; }};
    QScrollArea area;
    ArtifactHTMLView *view = nullptr;
};

TEST_F(ArtifactHTMLViewTest, TheViewTakesThePagesReportedHeight)
{
    view->setContent(tall(1500), false);
    EXPECT_TRUE(waitUntil([&] { return view->height() == 1500; }, 60s)) << view->height();
    // The same cap as above, this time through a real page: 200'001 is reported and the view
    // stands at 200'000.
    view->setContent(tall(200'001), false);
    EXPECT_TRUE(waitUntil([&] { return view->height() == 200'000; }, 60s)) << view->height();
}

// A long page stands at its height in the page around it, but the engine draws only a few of the
// window's heights of it, over the part on screen, its page scrolled to match as the reader
// scrolls.
TEST_F(ArtifactHTMLViewTest, TheEngineDrawsOnlyThePartOnScreen)
{
    view->setContent(tall(20'000), false);
    ASSERT_TRUE(waitUntil([&] { return view->height() == 20'000; }, 60s)) << view->height();
    // The area is its own window and 600 high, so at most 1800 of the 20'000 pixels may be drawn.
    EXPECT_LE(view->drawnPart().height(), 3 * area.window()->height());
    EXPECT_EQ(view->drawnPart().top(), 0);
    QScrollBar *bar = area.verticalScrollBar();
    // The bar's range follows the view's height only after a layout pass. Scrolling earlier would
    // be clamped to the old, shorter range.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 15'000; }, 30s));
    bar->setValue(bar->maximum());
    // The viewport's rectangle in the view's own coordinates, cut to the view, because at the end
    // of the scroll the layout's margin shows below it.
    const QRect seen = QRect(view->mapFrom(area.viewport(), QPoint(0, 0)), area.viewport()->size())
        & view->rect();
    EXPECT_TRUE(view->drawnPart().contains(seen)) << seen.top() << " " << view->drawnPart().top();
    // The two must match for the content to line up: a point 19'000 down the page has to appear
    // 19'000 down the view.
    EXPECT_EQ(view->pageScroll(), view->drawnPart().top());
    // Asks the page itself where it is scrolled. The script's answer comes back through a
    // callback, so this waits for it and gives -1 when none arrives, which doesn't match a real
    // scroll position.
    const auto scrolled = [&] {
        std::optional<QVariant> y;
        view->webView()->page()->runJavaScript(QStringLiteral("window.scrollY"),
                                               [&](const QVariant &value) { y = value; });
        waitUntil([&] { return y.has_value(); }, 30s);
        return y ? y->toInt() : -1;
    };
    // The page scrolls in the engine's own time, after the view has set its position, so the two
    // are compared until they agree.
    EXPECT_TRUE(waitUntil([&] { return scrolled() == view->pageScroll(); }, 30s)) << scrolled();

    // A page of numbered lines read from its middle, as drawn.
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // Numbered lines make a wrong offset visible in the picture, where a single flat colour
        // would hide it.
        QString lines;
        for (int line = 1; line <= 1500; ++line)
            lines += QStringLiteral("<p>Line %1 of a long page an agent wrote.</p>").arg(line);
        view->setContent(QStringLiteral("<!doctype html><html><body>%1</body></html>").arg(lines),
                         false);
        ASSERT_TRUE(waitUntil([&] { return view->height() > 20'000; }, 60s));
        // The earlier page left a range of roughly 19'400 (20'000 less the 600 high window), so a
        // maximum above 20'000 can only belong to the new page.
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 20'000; }, 30s));
        bar->setValue(bar->maximum() / 2);
        // A picture taken before the page has caught up would show the wrong lines, so the scroll
        // positions have to agree first.
        EXPECT_TRUE(waitUntil([&] { return scrolled() == view->pageScroll(); }, 30s));
        TestSupport::processEventsFor(500ms);
        QDir().mkpath(dir);
        EXPECT_TRUE(area.grab().save(QDir(dir).filePath("html-page-middle.png")));
    }
}

// The view is still the tall page's height while the short one lays out, and the tall page may
// still be reporting: the short page's own height is what stays.
TEST_F(ArtifactHTMLViewTest, AShortPageAfterATallOneTakesItsOwnHeight)
{
    view->setContent(tall(1500), false);
    ASSERT_TRUE(waitUntil([&] { return view->contentHeight() == 1500; }, 60s));
    // Recording starts after the tall page has settled, so the list holds only what the change to
    // the short page causes.
    QList<qreal> heights;
    QObject::connect(view, &ArtifactHTMLView::heightChanged, [&](qreal h) { heights.append(h); });
    view->setContent(tall(100), false);
    ASSERT_TRUE(waitUntil([&] { return view->contentHeight() == 100; }, 60s))
        << view->contentHeight();
    // Leaves time for a late report from the tall page, which would then show up in the checks
    // below.
    TestSupport::processEventsFor(500ms);
    EXPECT_EQ(view->contentHeight(), 100);
    // The content is 100 high but the view stops at its floor of 240, so contentHeight() and
    // height() differ for short pages.
    EXPECT_EQ(view->height(), 240);
    // A load first announces 0 and then the page's own height. A stray 1500 from the tall page
    // would add an entry to this list.
    EXPECT_EQ(heights, (QList<qreal> {0, 100}));
}

// Following an anchor keeps the page's document, so its later growth is still taken.
TEST_F(ArtifactHTMLViewTest, APageThatFollowedAnAnchorStillReportsItsHeight)
{
    // The script follows the anchor at once and grows the block from 300 to 900 a moment later, so
    // 900 can only come from a report made after the anchor was followed.
    view->setContent(QStringLiteral("<!doctype html><html><body style='margin:0'>"
                                    "<div id='top' style='height:300px'></div><script>"
                                    "location.hash = 'top';"
                                    "setTimeout(function () {"
                                    "  document.getElementById('top').style.height = '900px';"
                                    "}, 100);</script></body></html>"),
                     false);
    EXPECT_TRUE(waitUntil([&] { return view->contentHeight() == 900; }, 60s))
        << view->contentHeight();
}

TEST_F(ArtifactHTMLViewTest, APageThatReportsNoHeightKeepsTheFloor)
{
    QList<qreal> heights;
    QObject::connect(view, &ArtifactHTMLView::heightChanged, [&](qreal h) { heights.append(h); });
    // There is no height to wait for in this test, so the end of the load is the signal that the
    // page had its chance to report.
    bool loaded = false;
    QObject::connect(view->webView()->page(), &QWebEnginePage::loadFinished,
                     [&](bool) { loaded = true; });
    // Both the root and the body are zero high with their overflow hidden, so there is no positive
    // height to report.
    view->setContent(QStringLiteral("<!doctype html><html style='height:0'><body "
                                    "style='margin:0;height:0;overflow:hidden'></body></html>"),
                     false);
    ASSERT_TRUE(waitUntil([&] { return loaded; }, 60s));
    EXPECT_EQ(view->height(), 240);
    // The single 0 is the announcement that a load began; no height followed it.
    EXPECT_EQ(heights, QList<qreal> {0});
    // Wheels are handed to the scroll area only after a height has arrived, since until then the
    // view may be shorter than its page.
    EXPECT_FALSE(view->forwardsWheel());
}

TEST_F(ArtifactHTMLViewTest, WheelsReachTheScrollAreaOnceAHeightArrived)
{
    view->setContent(tall(1500), false);
    ASSERT_TRUE(waitUntil([&] { return view->forwardsWheel() && view->height() == 1500; }, 60s));
    // The engine's own input widget is the view's focus proxy and appears only after a while. A
    // real wheel lands there, so the test's event has to be sent to it.
    ASSERT_TRUE(waitUntil([&] { return view->webView()->focusProxy() != nullptr; }, 30s));
    QWidget *target = view->webView()->focusProxy();
    QScrollBar *bar = area.verticalScrollBar();
    // A bar whose maximum is still 0 can't move, and the test would fail however well the wheel
    // was handed on.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }, 30s));
    const int before = bar->value();
    const QPoint at(50, 50);
    // An angle of -240 is two notches of an ordinary wheel, turned down. There is no pixel
    // distance and no scroll phase, as with a plain mouse.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent returns only after the event has been handled, so the bar can be read on the next
    // line without a wait.
    QCoreApplication::sendEvent(target, &wheel);
    EXPECT_GT(bar->value(), before);
}

TEST_F(ArtifactHTMLViewTest, TheSameSourceAndAppearanceDoNotReloadAndADarkChangeDoes)
{
    int loads = 0;
    // Each load announces a height of 0 first, so counting zeros counts loads. Real heights add
    // nothing.
    QObject::connect(view, &ArtifactHTMLView::heightChanged, [&](qreal h) { loads += h == 0; });
    view->setContent(tall(300), false);
    view->setContent(tall(300), false);
    // There is no wait before this check, so the 0 has to be announced within setContent itself,
    // even when the height was 0 already.
    EXPECT_EQ(loads, 1);
    view->setContent(tall(300), true);
    EXPECT_EQ(loads, 2);
}

TEST_F(ArtifactHTMLViewTest, APageReachesNoServerAndAnAnchorLinkStaysOnIt)
{
    LoopbackWatch watch;
    const QString remote = watch.address();
    // Each way out is tried in turn: an image, a local file, fetch, a socket, a new window, a peer
    // connection and finally leaving the page. The catches keep one refused call from stopping the
    // script before the next attempt.
    const QString page
        = QStringLiteral("<!doctype html><html><body>"
                         "<img src='http://%1/img.png'><img src='file:///etc/hostname'>"
                         "<a id='jump' href='#end'>jump</a><div style='height:3000px'></div>"
                         "<p id='end'>end</p><script>"
                         "fetch('http://%1/fetch').catch(function(){});"
                         "try { new WebSocket('ws://%1/socket'); } catch (e) {}"
                         "window.open('http://%1/window');"
                         "try { var pc = new RTCPeerConnection({iceServers:[{urls:'stun:%1'}]});"
                         "pc.createDataChannel('x'); pc.createOffer().then(function(o){"
                         "pc.setLocalDescription(o);}); } catch (e) {}"
                         "setTimeout(function(){ location.href = 'http://%1/away'; }, 10);"
                         "</script></body></html>")
              .arg(remote);
    view->setContent(page, false);
    // The spacer alone is 3000 high, so a greater height shows that the whole page was laid out,
    // including the anchor's target below the spacer.
    ASSERT_TRUE(waitUntil([&] { return view->height() > 3000; }, 60s));
    std::optional<QVariant> hash;
    // The last expression is what the callback receives, so one call both clicks the link and
    // reads the address it led to.
    view->webView()->page()->runJavaScript(
        QStringLiteral("document.getElementById('jump').click(); location.hash"),
        [&](const QVariant &value) { hash = value; });
    ASSERT_TRUE(waitUntil([&] { return hash.has_value(); }, 30s));
    EXPECT_EQ(hash->toString(), "#end");
    // A later script call still finds the same document: nothing navigated away.
    std::optional<QVariant> still;
    view->webView()->page()->runJavaScript(
        QStringLiteral("document.getElementById('end') !== null"),
        [&](const QVariant &value) { still = value; });
    ASSERT_TRUE(waitUntil([&] { return still.has_value(); }, 30s));
    EXPECT_TRUE(still->toBool());
    // Counted last, so the attempts had the time of all the waits above to reach the watch.
    EXPECT_EQ(watch.connections, 0);
}

// The view draws through the same renderer that diagrams use, so the fixture holds both and a test
// can make the renderer look busy.
class ArtifactSVGViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.available());
        view.resize(400, 300);
        view.show();
    }
    // Colours written with six digits keep the byte length equal, which the redraw test relies on.
    // The literal 100% survives arg(), because only a percent sign followed by a digit marks a
    // place.
    static QByteArray drawing(const char *fill, int width = 100, int height = 50)
    {
        return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%2'>"
                              "<rect width='100%' height='100%' fill='%3'/></svg>")
            .arg(width)
            .arg(height)
            .arg(QLatin1String(fill))
            .toUtf8();
    }

    // The clock comes first because the shimmer, the shell page and the view all use it. The view
    // comes last, so it's destroyed before anything it refers to.
    TestSupport::ManualClock clock;
    WebSandbox sandbox {[] { return false; }};
    ShimmerClock shimmer {clock};
    MermaidRenderer renderer {std::make_unique<MermaidShellPage>(sandbox, clock)};
    ArtifactSVGView view {renderer, clock, shimmer};
};

TEST_F(ArtifactSVGViewTest, AFileIsDrawnAndTheSameSizeIsNotDrawnAgain)
{
    view.setFile(drawing("#ff0000"), false, "red.svg");
    // Drawing goes through the engine, so right after setFile there is neither a picture nor a
    // failure.
    EXPECT_FALSE(view.image());
    EXPECT_FALSE(view.failed());
    ASSERT_TRUE(waitUntil([&] { return view.image().has_value(); }, 60s));
    // The 100 by 50 drawing is held at twice its size, so its centre is the pixel at 100, 50.
    EXPECT_EQ(view.image()->size(), QSize(200, 100));
    EXPECT_EQ(QColor(view.image()->pixel(100, 50)).name(), "#ff0000");
    // The height follows the drawing's two to one shape: a width of 400 gives 200, even though
    // that is larger than the drawing's own size.
    EXPECT_EQ(view.heightForWidth(400), 200);
    // Other bytes of the same length in the same appearance: nothing new is drawn.
    view.setFile(drawing("#00ff00"), false, "red.svg");
    // Lets events that are already queued run, so a redraw that was merely scheduled would have
    // started before the next check.
    QTest::qWait(0);
    EXPECT_FALSE(renderer.isRendering());
    EXPECT_EQ(QColor(view.image()->pixel(100, 50)).name(), "#ff0000");
    // The other appearance draws again; the old drawing stays until then.
    view.setFile(drawing("#00ff00"), true, "red.svg");
    EXPECT_EQ(QColor(view.image()->pixel(100, 50)).name(), "#ff0000");
    EXPECT_TRUE(waitUntil(
        [&] { return QColor(view.image()->pixel(100, 50)).name() == QLatin1String("#00ff00"); },
        60s));
}

TEST_F(ArtifactSVGViewTest, AFileInUTF16ShowsTheNoticeAtOnce)
{
    const QString markup = QString::fromUtf8(drawing("#ff0000"));
    // QString holds UTF-16 units of two bytes each, so the byte count is twice the size.
    QByteArray utf16(reinterpret_cast<const char *>(markup.utf16()), markup.size() * 2);
    // The byte order mark for little-endian UTF-16, which real files in that encoding often start
    // with.
    utf16.prepend("\xFF\xFE");
    view.setFile(utf16, false, "wide.svg");
    // Checked without a wait: the refusal happens inside setFile, before any drawing is asked for.
    EXPECT_TRUE(view.failed());
    EXPECT_FALSE(view.image());
}

TEST_F(ArtifactSVGViewTest, AViewWaitsForTheDiagramHoldingThePage)
{
    // Marks the shared page as taken, as it is while a diagram is being drawn, without needing a
    // real diagram.
    renderer.setRendering(true);
    view.setFile(drawing("#0000ff"), false, "blue.svg");
    // The view doesn't start drawing; it sleeps on the clock until it's time to look at the page
    // again.
    EXPECT_EQ(clock.pendingSleepers(), 1);
    clock.advance(ArtifactSVGView::pageRecheck);
    // The page was still taken after one interval, so the view went back to sleep: one sleeper
    // again, not two and not none.
    EXPECT_EQ(clock.pendingSleepers(), 1);
    EXPECT_FALSE(view.image());
    renderer.setRendering(false);
    // Only the next recheck notices that the page is free. The clock is moved by hand, but the
    // drawing that follows takes real time, hence the wait.
    clock.advance(ArtifactSVGView::pageRecheck);
    ASSERT_TRUE(waitUntil([&] { return view.image().has_value(); }, 60s));
}

} // namespace artifact_views_test
