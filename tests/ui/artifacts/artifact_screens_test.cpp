// The file views as a person sees them, light and dark, in the real engine: a Markdown file with
// a Mermaid diagram, an HTML page and an SVG drawing. With TALLOWIN_SCREENSHOT_DIR set, each is
// saved there.
#include "ui/artifacts/artifact_svg_view.h"
#include "ui/artifacts/markdown_text_renderer.h"
#include "ui/artifacts/mermaid_renderer.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"
#include "ui/web/artifact_html_view.h"
#include "ui/web/mermaid_shell_page.h"
#include "ui/web/web_sandbox.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QApplication>
#include <QDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace artifact_screens_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// The Mermaid fence sits among a list, a quote, a link and inline code, so one picture shows the
// diagram next to the other Markdown styles.
const char *const notes = R"(# Checkout redesign

The new flow drops **one step**: the address form now sits *inside* the payment page.

```mermaid
graph TD; Cart-->Payment; Payment-->Done; Payment-->|declined| Cart
```

1. Cart
2. Payment, with the address
3. Done

> Measured on 4,812 visits; see [the funnel](https://example.com/funnel).

Run `make report` for the numbers.
)";

// The colours switch through prefers-color-scheme, so the dark picture differs from the light one
// only if the engine itself reports the dark scheme to the page.
const char *const page
    = R"(<!doctype html><html><head><meta name="color-scheme" content="light dark">
<style>body{margin:0;padding:24px 28px;font-family:sans-serif;background:#f6f7fb;color:#1d2433}
@media (prefers-color-scheme: dark){body{background:#10161f;color:#e8eef6}}
h1{margin:0 0 12px;font-size:28px}.bar{height:16px;border-radius:8px;background:#3a7bd5;margin:8px 0}
</style></head><body><h1>Checkout funnel</h1><p>Visits that reached each step this week.</p>
<div class="bar" style="width:90%"></div><div class="bar" style="width:61%"></div>
<div class="bar" style="width:34%;background:#e06c3c"></div></body></html>)";

// The fills are written into the drawing and there is no style rule for the scheme, so the shapes
// keep their colours in both runs.
const char *const drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="520" height="200">
<rect width="520" height="200" rx="16" fill="#fffdf5"/><circle cx="100" cy="100" r="60" fill="#52c878"/>
<circle cx="260" cy="80" r="44" fill="#f5b84b"/><circle cx="410" cy="120" r="52" fill="#a78bfa"/>
<line x1="100" y1="100" x2="260" y2="80" stroke="#333" stroke-width="4"/>
<line x1="260" y1="80" x2="410" y2="120" stroke="#333" stroke-width="4"/></svg>)";

// The renderer's diagrams for the Markdown, asked for and queued as the file page does.
class RendererDiagrams final : public MarkdownDiagrams
{
public:
    // The renderer is borrowed and must outlive this object. The appearance is fixed here, and
    // it's part of both the lookup and the request.
    RendererDiagrams(MermaidRenderer &renderer, bool dark)
        : m_renderer(renderer)
        , m_dark(dark)
    { }
    // A picture that is ready is returned; otherwise the source is queued and nothing is returned.
    // The caller therefore has to render the document again once the queue is done, as the
    // Markdown test does.
    std::optional<MermaidPicture> diagram(const QString &language, const QString &source) override
    {
        // The fence's language isn't checked here, so any source the Markdown renderer asks about
        // is handed on as Mermaid.
        Q_UNUSED(language)
        if (auto picture = m_renderer.attachment(source, m_dark))
            return picture;
        m_renderer.enqueue(source, m_dark);
        return std::nullopt;
    }

private:
    MermaidRenderer &m_renderer;
    bool m_dark;
};

// Saves one picture for each name and scheme: "svg-file" in the dark run becomes
// "svg-file-dark.png".
void save(QWidget &widget, const QString &name, bool dark)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // An unset variable and an empty one both read as empty, so in either case no picture is taken
    // and the test goes on.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString file = name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
    EXPECT_TRUE(widget.grab().save(QDir(dir).filePath(file))) << file.toStdString();
}

// Each a process of its own (as ctest runs them): the engine's scheme is fixed when it starts.
class ArtifactScreens : public testing::TestWithParam<ColorScheme>
{
protected:
    void SetUp() override
    {
        // The sandbox already exists by now, since the fixture's fields are built before SetUp
        // runs. It gets the scheme through its own function, not from this palette.
        QApplication::setPalette(Theme::paletteFor(GetParam()));
        ASSERT_TRUE(sandbox.available());
    }
    // GoogleTest calls this even when SetUp failed, so the dark palette doesn't stay on the
    // application.
    void TearDown() override { QApplication::setPalette(Theme::paletteFor(ColorScheme::Light)); }
    bool dark() const { return GetParam() == ColorScheme::Dark; }

    TestSupport::ManualClock clock;
    // The function reads the test's parameter each time it's called, so the sandbox and the
    // palette follow the same scheme.
    WebSandbox sandbox {[this] { return dark(); }};
    ShimmerClock shimmer {clock};
    // The shell page is owned by the renderer but uses the sandbox and the clock, so both are
    // declared earlier and destroyed later.
    MermaidRenderer renderer {std::make_unique<MermaidShellPage>(sandbox, clock)};
};

TEST_P(ArtifactScreens, AMarkdownFileShowsItsDiagram)
{
    RendererDiagrams diagrams(renderer, dark());
    const MarkdownStyles styles = MarkdownStyles::filePage(GetParam());
    // This first pass serves to find the diagram and queue it. Its document has no picture yet and
    // is replaced after the wait.
    auto document = MarkdownTextRenderer::render(notes, styles, &diagrams);
    // Both conditions are needed: an empty queue alone would not rule out a diagram that is still
    // being drawn.
    ASSERT_TRUE(
        waitUntil([&] { return renderer.pendingCount() == 0 && !renderer.isRendering(); }, 60s));
    document = MarkdownTextRenderer::render(notes, styles, &diagrams);
    // Qt's plain text has this character where an embedded object such as an image stands, so
    // finding it shows that the diagram became a picture and didn't stay as code.
    EXPECT_TRUE(document->toPlainText().contains(QChar::ObjectReplacementCharacter));
    QTextBrowser view;
    view.setFrameShape(QFrame::NoFrame);
    view.setOpenLinks(false);
    view.setDocument(document.get());
    view.resize(720, 720);
    view.show();
    TestSupport::processEventsFor(200ms);
    save(view, "markdown-with-diagram", dark());
    // The document belongs to the smart pointer, not to the browser, so the view lets go of it
    // before both are destroyed.
    view.setDocument(nullptr);
}

TEST_P(ArtifactScreens, AnHTMLPageShowsAtItsHeight)
{
    QWidget frame;
    auto *column = new QVBoxLayout(&frame);
    auto *view = new ArtifactHTMLView(sandbox, &frame);
    column->addWidget(view);
    frame.resize(720, 400);
    frame.show();
    view->setContent(page, dark());
    // The content height stays at zero until the page has reported one, so a positive value means
    // that its layout is known.
    ASSERT_TRUE(waitUntil([&] { return view->contentHeight() > 0; }, 60s));
    // A reported height doesn't mean that the pixels have reached the widget, so the picture waits
    // a little longer.
    TestSupport::processEventsFor(600ms);
    save(frame, "html-page", dark());
}

TEST_P(ArtifactScreens, AnSVGFileShowsItsDrawing)
{
    QWidget frame;
    auto *column = new QVBoxLayout(&frame);
    auto *view = new ArtifactSVGView(renderer, clock, shimmer, &frame);
    column->addWidget(view);
    column->addStretch();
    frame.resize(640, 300);
    frame.show();
    view->setFile(QByteArray(drawing), dark(), "docs-map.svg");
    // The drawing arrives later through the renderer's page; until then image() is empty and there
    // is nothing to save.
    ASSERT_TRUE(waitUntil([&] { return view->image().has_value(); }, 60s));
    TestSupport::processEventsFor(200ms);
    save(frame, "svg-file", dark());
}

INSTANTIATE_TEST_SUITE_P(Schemes, ArtifactScreens,
                         testing::Values(ColorScheme::Light, ColorScheme::Dark),
                         [](const testing::TestParamInfo<ColorScheme> &info) {
                             // This becomes the last part of the test's name, such as
                             // ".../AnSVGFileShowsItsDrawing/Dark". GoogleTest needs such names to
                             // be unique and made of letters, digits and underscores.
                             return info.param == ColorScheme::Dark ? std::string("Dark")
                                                                    : std::string("Light");
                         });

} // namespace artifact_screens_test
