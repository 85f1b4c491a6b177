// The file page in the real engine, light and dark: every presentation draws (Markdown with a
// diagram, HTML at its reported height, SVG, a picture, text with its truncation note, extracted
// text, the notice, the skeletons), Open writes a private copy, Save asks where, one fetch at a
// time, "Discuss selection…" hands the excerpt on, authors and a guessed one's claim, the publish
// control's author; and its pure rules as tables. With TALLOWIN_SCREENSHOT_DIR set, each drawn
// page is saved there.
#include "artifact_screens_parts.h"
#include "manual_clock.h"
#include "signal_gate.h"
#include "task_runner.h"
#include "ui/agents/agent_avatar.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/artifacts/artifact_skeletons.h"
#include "ui/artifacts/artifact_svg_view.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/theme.h"
#include "ui/web/artifact_html_view.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace artifact_file_page_test {

using namespace std::chrono_literals;
using Phase = ObjectDetailViewModel::ArtifactPhase;
using Presentation = ObjectArtifact::Presentation;
using TestSupport::waitUntil;

// The list after the diagram matters: a test looks for it to see that the text below a diagram
// that failed is still laid out.
const char *const notes = R"(# Checkout redesign

The new flow drops **one step**: the address form now sits *inside* the payment page.

```mermaid
graph TD; Cart-->Payment; Payment-->Done; Payment-->|declined| Cart
```

1. Cart
2. Payment, with the address
)";

// The block of 900 pixels, with the heading and padding on top, makes the page taller than 900,
// which is the bound the height test waits for. The media query gives the two schemes different
// colours.
const char *const page
    = R"(<!doctype html><html><head><meta name="color-scheme" content="light dark">
<style>body{margin:0;padding:24px;font-family:sans-serif;background:#f6f7fb;color:#1d2433}
@media (prefers-color-scheme: dark){body{background:#10161f;color:#e8eef6}}</style></head>
<body><h1>Checkout funnel</h1><div style="height:900px;background:#3a7bd5;border-radius:8px"></div>
</body></html>)";

const char *const drawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="520" height="200">
<rect width="520" height="200" rx="16" fill="#fffdf5"/><circle cx="100" cy="100" r="60" fill="#52c878"/>
<circle cx="260" cy="80" r="44" fill="#f5b84b"/><circle cx="410" cy="120" r="52" fill="#a78bfa"/></svg>)";

// Makes a real encoded picture, so that the page has something to decode. The inner rectangle is
// inset by 40 on each side, so a size must be over 80 both ways for it to show.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor("#3a7bd5"));
    QPainter p(&image);
    p.fillRect(QRect(40, 40, size.width() - 80, size.height() - 80), QColor("#f5b84b"));
    // Painting has to end before the image is saved, as the painter is still active on it until
    // then.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds an artifact whose id is "obj_" plus the filename. The first source becomes the current
// provenance and the others the history, so {"a1", "a2"} gives a1 now and a2 before. With no
// sources both stay unset, which the tests use for a file without authors.
MemoryObjectDetailDTO fileObject(const QString &filename, const QString &mime, qint64 size,
                                 const QList<QString> &sources,
                                 const std::optional<QString> &extracted = std::nullopt)
{
    JSONValue::Members content {{QStringLiteral("filename"), JSONValue::string(filename)},
                                {QStringLiteral("mime"), JSONValue::string(mime)},
                                {QStringLiteral("size_bytes"), JSONValue::number(double(size))}};
    if (extracted)
        content.append({QStringLiteral("extracted_text"), JSONValue::string(*extracted)});
    MemoryObjectDetailDTO object;
    object.id = QStringLiteral("obj_") + filename;
    object.type = QStringLiteral("artifact");
    object.title = filename;
    object.content = JSONValue::object(content);
    object.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    if (!sources.isEmpty()) {
        object.provenance.source = sources.first();
        QList<ProvenanceEntryDTO> history;
        for (const QString &source : sources.mid(1))
            history.append(ProvenanceEntryDTO {.source = source});
        object.provenanceHistory = history;
    }
    return object;
}

TEST(ArtifactFilePageRules, TheMetaLineTellsTypeSizeAndAge)
{
    // Two hours after the creation time passed in the first check, and fixed, so the age in the
    // line cannot drift with the real clock.
    const QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(2, 0), Qt::UTC);
    const ArtifactRef markdown {"o", "plan.md", "text/markdown", 12 * 1024, "text"};
    // 12 * 1024 bytes read as 12 KB, and 2516582 / 1048576 gives 2.4 MB. A size of zero and an
    // empty date drop their parts of the line, whereas a date that cannot be read, such as "soon",
    // leaves a dash.
    EXPECT_EQ(ArtifactFilePage::metaLine(markdown, "2026-01-01T00:00:00Z", now),
              "Markdown · 12 KB · 2 hours ago");
    EXPECT_EQ(ArtifactFilePage::metaLine({"o", "a.png", "image/png", 0, "image"}, "", now), "PNG");
    EXPECT_EQ(
        ArtifactFilePage::metaLine({"o", "a.html", "text/html", 2516582, "text"}, "soon", now),
        "HTML · 2.4 MB · —");
}

// The kind decides for images, documents and others. For text the name and the MIME type are both
// looked at, in any case: "page.HTM" counts as HTML though its type is text/plain, and "x" does so
// by its type alone.
TEST(ArtifactFilePageRules, TheKindSymbolFollowsKindThenNames)
{
    const auto symbol = [](const QString &kind, const QString &name, const QString &mime) {
        return ArtifactFilePage::kindSymbol({"o", name, mime, 1, kind});
    };
    EXPECT_EQ(symbol("image", "a.png", "image/png"), "photo");
    EXPECT_EQ(symbol("document", "a.pdf", "application/pdf"), "doc.richtext");
    EXPECT_EQ(symbol("other", "a.bin", "application/octet-stream"), "doc");
    EXPECT_EQ(symbol("text", "page.HTM", "text/plain"), "chevron.left.forward.slash");
    EXPECT_EQ(symbol("text", "x", "TEXT/HTML"), "chevron.left.forward.slash");
    EXPECT_EQ(symbol("text", "notes.md", "text/markdown"), "doc.text");
    EXPECT_EQ(symbol("text", "notes.txt", "text/plain"), "doc.plaintext");
    EXPECT_EQ(ArtifactFilePage::stallSurface(Presentation::PlainText), "artifact:plainText");
    EXPECT_EQ(ArtifactFilePage::stallSurface(Presentation::ExtractedText),
              "artifact:extractedText");
}

struct WaveCase
{
    const char *name;
    ArtifactContentSkeleton content;
    int position;
    // The expected stagger of the block, from 0 for the first up to 0.62 for the last.
    double phase;
};

class WavePhase : public testing::TestWithParam<WaveCase>
{
};

TEST_P(WavePhase, StaggersTheBlocks)
{
    // Compared with a tolerance because the phase is a floating-point quotient.
    EXPECT_NEAR(ArtifactContentSkeletonView::wavePhase(GetParam().content, GetParam().position),
                GetParam().phase, 1e-9);
}

// MarkdownMiddle is 4 steps of 0.62 / 8, so 0.31. TextCapped is past the last block and stays at
// 0.62. PageStepsStartLate adds its start of 3 to position 2 and divides by 11 - 1 gaps, giving 5
// * 0.62 / 10. With a single step there is no gap to divide by, so the phase is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavePhase,
    testing::Values(
        WaveCase {"PictureIsFlat", {Presentation::Image, 0, std::nullopt}, 3, 0},
        WaveCase {"MarkdownFirst", {Presentation::Markdown, 0, std::nullopt}, 0, 0},
        WaveCase {"MarkdownMiddle", {Presentation::Markdown, 0, std::nullopt}, 4, 4 * 0.62 / 8},
        WaveCase {"TextCapped", {Presentation::PlainText, 0, std::nullopt}, 12, 0.62},
        WaveCase {"PageStepsStartLate", {Presentation::PlainText, 3, 11}, 2, 5 * 0.62 / 10},
        WaveCase {"FewerThanTwoSteps", {Presentation::PlainText, 3, 1}, 2, 0}),
    [](const testing::TestParamInfo<WaveCase> &info) { return std::string(info.param.name); });

// Each a process of its own (as ctest runs them): the engine's scheme is fixed when it starts.
class ArtifactFilePageTest : public testing::TestWithParam<ColorScheme>
{
protected:
    // The palette is set before any page is built, so that pages start out in the scheme under
    // test. The sandbox is asserted because the HTML and SVG tests cannot draw without it.
    void SetUp() override
    {
        QApplication::setPalette(Theme::paletteFor(GetParam()));
        ASSERT_TRUE(parts.sandbox.available());
        frame.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea(&frame);
        // Makes the content follow the width of the frame, on which the height of a scaled picture
        // depends.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        column->addWidget(scroll);
        frame.resize(800, 760);
    }
    // The palette belongs to the whole application, so it is put back for tests that run later in
    // the same process.
    void TearDown() override { QApplication::setPalette(Theme::paletteFor(ColorScheme::Light)); }
    bool dark() const { return GetParam() == ColorScheme::Dark; }

    // Puts a new page into the scroll area and gives it its file and then its phase. The scroll
    // area owns the content, and a second call deletes the earlier page, so a pointer from a
    // previous call must not be used afterwards.
    ArtifactFilePage *show(const MemoryObjectDetailDTO &object, const Phase &phase)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 24, 24, 24);
        auto *made = new ArtifactFilePage(
            ArtifactFileInputs {[this]() -> QCoro::Task<std::optional<QByteArray>> {
                                    // Counted before the wait, so a held fetch is already in the
                                    // count. The bytes are read after the wait, so a test may
                                    // still change them while the fetch is held.
                                    ++fetches;
                                    if (holdFetches)
                                        co_await qCoro(&release, &SignalGate::opened);
                                    co_return fetched;
                                },
                                [this](const QString &excerpt) { discussed << excerpt; }},
            parts.services,
            ArtifactFilePage::Files {[this](const QString &path) { openedPaths << path; },
                                     [this](const QString &suggested) {
                                         // Stands in for the save dialog: it notes the suggested
                                         // name and answers with whatever path the test has put in
                                         // saveTo.
                                         suggestions << suggested;
                                         return saveTo;
                                     }},
            content);
        column->addWidget(made);
        column->addStretch();
        scroll->setWidget(content);
        frame.show();
        // The frame is already visible here, so the page draws as it would on screen. The optional
        // is dereferenced unchecked, so the object must be one that fromObject accepts as an
        // artifact.
        made->setFile(
            object,
            *ObjectArtifact::fromObject(object.id, object.title, object.type, object.content));
        made->setPhase(phase);
        return made;
    }

    // Does nothing unless the screenshot directory is set. The scheme goes into the name, as in
    // "file-svg-dark.png", so the light and dark runs do not overwrite each other.
    void save(const QString &name)
    {
        const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QString file
            = name + (dark() ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        EXPECT_TRUE(frame.grab().save(QDir(dir).filePath(file))) << file.toStdString();
    }

    TestSupport::ManualClock clock;
    // Declared after the clock it uses and before the frame: members are destroyed in reverse, so
    // the pages in the frame go before the services they refer to.
    TestSupport::ArtifactScreensParts parts {clock, [this] { return dark(); }};
    QWidget frame;
    QScrollArea *scroll = nullptr;
    // Set to nullopt, it makes a fetch fail.
    std::optional<QByteArray> fetched = QByteArray("the whole file");
    int fetches = 0;
    // While set, a fetch waits for `release`.
    bool holdFetches = false;
    // Opening it is what lets a held fetch go on; clearing holdFetches affects just the fetches
    // that start later.
    SignalGate release;
    QStringList discussed;
    QStringList openedPaths;
    QStringList suggestions;
    QString saveTo;
};

TEST_P(ArtifactFilePageTest, MarkdownDrawsItsDiagramAndOffersItsSource)
{
    ArtifactFilePage *file = show(fileObject("checkout.md", "text/markdown", 320, {"manual"}),
                                  Phase::textPreview(notes, false));
    // Waits first for the renderer to have nothing queued or running, then for the text view to
    // take up the result, since the second follows the first through the event loop. The long
    // limit leaves room for the web engine to start.
    ASSERT_TRUE(waitUntil(
        [&] { return parts.mermaid.pendingCount() == 0 && !parts.mermaid.isRendering(); }, 60s));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto &content = file->textView()->content();
            // Qt stands an inline image in plain text as the object replacement character, so its
            // presence tells that the code block has given way to a picture.
            return content && content->isRich()
                && content->document->toPlainText().contains(QChar::ObjectReplacementCharacter);
        },
        10s));
    // The diagram's picture came along into the text it shows.
    bool drawn = false;
    QTextDocument *shown = file->textView()->document();
    for (QTextBlock block = shown->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QUrl name(it.fragment().charFormat().toImageFormat().name());
                // The character proves no more than a reference to an image. The name must also
                // resolve to a resource in the document being shown, or the reader would see no
                // diagram.
                drawn = drawn || !shown->resource(QTextDocument::ImageResource, name).isNull();
            }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(file->sourceControl()->isVisibleTo(file));
    EXPECT_FALSE(file->truncationNote()->isVisibleTo(file));
    EXPECT_EQ(file->authorNames()->text(), "You");
    EXPECT_EQ(parts.stall.surfaces.last(), "artifact:markdown");
    // Gives pending layout and painting time to finish before the frame is grabbed.
    TestSupport::processEventsFor(300ms);
    save("file-markdown");
    // The second segment switches to the source, where the text must be the Markdown as it came,
    // with the fence still in it.
    QTest::mouseClick(file->sourceControl()->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(file->textView()->content()->text, notes);
}

// A page that answers every call at once with nothing, as a page that cannot draw does.
struct RefusingPage final : MermaidPage
{
    // Claims to be available so that the renderer does call it; the failure then comes from the
    // answer.
    bool available() const override { return true; }
    // There is no co_await, so the task has finished by the time the caller receives it. This
    // exercises the path where a failure arrives without a turn of the event loop.
    QCoro::Task<std::optional<QJsonObject>> call(QString, QJsonArray) override
    {
        ++calls;
        co_return std::nullopt;
    }
    int calls = 0;
};

TEST_P(ArtifactFilePageTest, ADiagramThatFailsAtOnceStaysCodeAndThePageKeepsDrawing)
{
    auto refusing = std::make_unique<RefusingPage>();
    // Taken before the move so the test can still read the count. It stays valid because moving a
    // unique_ptr does not move the page it owns.
    RefusingPage &pageCalls = *refusing;
    MermaidRenderer renderer(std::move(refusing));
    // The fixture's services with the renderer swapped. The renderer and the services are declared
    // before the page, so they outlive it.
    const ArtifactScreenServices services {
        parts.roster,  parts.recipes, parts.claims,  parts.reports, parts.clock, parts.clock,
        parts.shimmer, renderer,      parts.sandbox, parts.publish, parts.stall};
    ArtifactFilePage file(ArtifactFileInputs {[]() -> QCoro::Task<std::optional<QByteArray>> {
                                                  co_return std::nullopt;
                                              },
                                              [](const QString &) {}},
                          services, ArtifactFilePage::Files {});
    const MemoryObjectDetailDTO object = fileObject("checkout.md", "text/markdown", 320, {});
    file.setFile(object,
                 *ObjectArtifact::fromObject(object.id, object.title, object.type, object.content));
    file.setPhase(Phase::textPreview(notes, false));
    TestSupport::processEventsFor(50ms);
    // One call and an idle renderer show that the failure is neither retried nor left blocking the
    // queue. The checks below look for text inside the diagram's fence and after it.
    EXPECT_EQ(pageCalls.calls, 1);
    EXPECT_FALSE(renderer.isRendering());
    const QString shown = file.textView()->document()->toPlainText();
    EXPECT_TRUE(shown.contains("graph TD; Cart-->Payment")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Payment, with the address")) << shown.toStdString();
}

TEST_P(ArtifactFilePageTest, AnHTMLPageTakesItsReportedHeightAndShowsItsSource)
{
    ArtifactFilePage *file = show(fileObject("funnel.html", "text/html", 700, {"claude-mcp"}),
                                  Phase::html(page, true));
    ASSERT_TRUE(file->htmlView());
    // The reported height and the height of the widget are awaited one after the other, because
    // the widget is resized in answer to the report.
    ASSERT_TRUE(waitUntil([&] { return file->htmlView()->contentHeight() > 900; }, 60s));
    ASSERT_TRUE(waitUntil([&] { return file->htmlView()->height() > 900; }));
    // The phase was made with true as its second argument, which marks the content as cut short.
    EXPECT_TRUE(file->truncationNote()->isVisibleTo(file));
    EXPECT_TRUE(file->copyButton()->isVisibleTo(file));
    // The publish slot is built for an HTML file, without an author agent (Claude is guessed).
    ASSERT_EQ(parts.publish.built.size(), 1);
    EXPECT_EQ(parts.publish.built.first().authorAgentId, std::nullopt);
    // The publish control gets the source as recorded, "claude-mcp", and not the folded "claude"
    // used to look up authors.
    EXPECT_EQ(parts.publish.built.first().authorSource, QStringLiteral("claude-mcp"));
    TestSupport::processEventsFor(600ms);
    save("file-html");
    QTest::mouseClick(file->sourceControl()->segmentButton(1), Qt::LeftButton);
    EXPECT_TRUE(file->textView()->isVisibleTo(file));
    EXPECT_FALSE(file->htmlView()->isVisibleTo(file));
    // Hiding the drawn page leaves its height as reported, cut to whole pixels, so showing the
    // source does not collapse it.
    EXPECT_EQ(file->htmlView()->height(), int(file->htmlView()->contentHeight()));
    EXPECT_EQ(file->textView()->content()->text, page);
}

TEST_P(ArtifactFilePageTest, AnSVGAndAPictureDrawAtTheFullWidth)
{
    // A drawing waits its turn for the page on the clock.
    TestSupport::ClockPacer pacer(clock, std::chrono::milliseconds(1));
    ArtifactFilePage *file
        = show(fileObject("map.svg", "image/svg+xml", 400, {}), Phase::svg(drawing));
    ASSERT_TRUE(waitUntil([&] { return file->svgView()->image().has_value(); }, 60s));
    // The object has no sources, so there is nobody to name and the row stays hidden.
    EXPECT_FALSE(file->authorsRow()->isVisibleTo(file));
    TestSupport::processEventsFor(200ms);
    save("file-svg");
    // The same page is given another file, so this also covers moving from a drawing to a picture
    // without building a new page.
    file->setFile(fileObject("chart.png", "image/png", 9000, {}),
                  {"obj_chart.png", "chart.png", "image/png", 9000, "image"});
    file->setPhase(Phase::image(pngOf(QSize(1200, 600))));
    ASSERT_TRUE(waitUntil([&] { return !file->imageView()->pixmap().isNull(); }));
    // A picture of 1200 by 600 is twice as wide as it is high, so at full width its height is half
    // that of its parent's width. The tolerance of 2 pixels takes up rounding.
    EXPECT_NEAR(file->imageView()->height(), file->imageView()->parentWidget()->width() / 2, 2);
    TestSupport::processEventsFor(200ms);
    save("file-image");
    // Bytes that do not decode must replace the picture with a notice, even though one was shown
    // just before.
    file->setPhase(Phase::image("not a picture"));
    EXPECT_TRUE(file->notice()->isVisibleTo(file));
    EXPECT_EQ(file->noticeText()->text(), "This image couldn't be displayed.");
}

TEST_P(ArtifactFilePageTest, TextNoticeAndSkeletonsDraw)
{
    // A PDF shows the text taken out of it, and having no drawn form to switch to, it offers no
    // source control.
    ArtifactFilePage *file
        = show(fileObject("scan.pdf", "application/pdf", 90000, {}, QStringLiteral("Page one.")),
               Phase::textPreview("Page one.", false));
    EXPECT_FALSE(file->sourceControl()->isVisibleTo(file));
    EXPECT_EQ(file->textView()->content()->text, "Page one.");
    file->setFile(fileObject("big.md", "text/markdown", 300000, {}),
                  {"obj_big.md", "big.md", "text/markdown", 300000, "text"});
    file->setPhase(Phase::unavailable(ObjectDetailViewModel::tooLargeText));
    EXPECT_EQ(file->noticeText()->text(), "This file is too large to preview here.");
    TestSupport::processEventsFor(200ms);
    save("file-notice");
    file->setPhase(Phase::loading());
    // Asserted as a pointer first, since the checks that follow dereference it.
    ASSERT_TRUE(file->skeleton());
    EXPECT_TRUE(file->skeleton()->isVisibleTo(file));
    EXPECT_EQ(file->skeleton()->accessibleName(), "Loading the file");
    TestSupport::processEventsFor(200ms);
    save("file-skeleton");
    auto *skeleton = new ArtifactPageSkeleton(
        parts.shimmer, ArtifactContentSkeleton {Presentation::Markdown, 0, std::nullopt});
    // The scroll area deletes its old content here, so `file` must not be used from this line on.
    scroll->setWidget(skeleton);
    TestSupport::processEventsFor(200ms);
    save("page-skeleton");
}

TEST_P(ArtifactFilePageTest, OpenWritesAPrivateCopyOnceAndSaveAsksWhere)
{
    ArtifactFilePage *file = show(fileObject("notes.txt", "text/plain", 14, {}),
                                  Phase::textPreview("the whole file", false));
    // Set before the click, so the fetch it starts stays open long enough for the busy state to be
    // seen.
    holdFetches = true;
    QTest::mouseClick(file->openButton(), Qt::LeftButton);
    EXPECT_TRUE(file->busy());
    EXPECT_TRUE(file->busyLoader()->isVisibleTo(file));
    EXPECT_FALSE(file->saveButton()->isEnabled());
    file->openFile(); // a second Open while the first fetches does nothing
    holdFetches = false;
    // Runs from the event loop, thus inside the wait below. By then the fetch is already waiting
    // on the gate, so the signal is not missed.
    QTimer::singleShot(0, &release, &SignalGate::open);
    ASSERT_TRUE(waitUntil([&] { return openedPaths.size() == 1; }));
    // Had the second openFile got through, it would have added to this count.
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(file->busy());
    const QFileInfo written(openedPaths.first());
    EXPECT_EQ(written.fileName(), "notes.txt");
    // The mask keeps the read bits for group and others; an empty result means that neither is
    // set.
    EXPECT_EQ(written.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QFile copy(openedPaths.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "the whole file");
    // Removes itself and the saved file at the end of the test, so saveTo points to a real place
    // just until then.
    QTemporaryDir target;
    saveTo = target.filePath("kept.txt");
    QTest::mouseClick(file->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(saveTo); }));
    EXPECT_EQ(suggestions, QStringList({"notes.txt"}));
    // A failed fetch clears busy and does nothing else.
    fetched.reset();
    QTest::mouseClick(file->openButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !file->busy(); }));
    // Still the one path from the first Open: the failed fetch handed nothing on to be opened.
    EXPECT_EQ(openedPaths.size(), 1);
}

// The fixture's fetch would give "the whole file", so finding "first part" on the clipboard shows
// that Copy takes the text on the page and does not fetch the rest.
TEST_P(ArtifactFilePageTest, CopyCopiesTheDecodedTextAndDiscussHandsOnTheSelection)
{
    ArtifactFilePage *file = show(fileObject("notes.txt", "text/plain", 300000, {}),
                                  Phase::textPreview("first part", true));
    EXPECT_TRUE(file->truncationNote()->isVisibleTo(file));
    QTest::mouseClick(file->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first part");
    EXPECT_EQ(file->copyButton()->text(), "Copied");
    // The menu is made after the selection, since Discuss hands on the selected text as the
    // excerpt.
    file->textView()->selectAll();
    QMenu *menu = file->textView()->makeContextMenu(QPoint(4, 4));
    QAction *discuss = menu->actions().first();
    EXPECT_EQ(discuss->text(), SelectableTextView::discussTitle);
    discuss->trigger();
    EXPECT_EQ(discussed, QStringList({"first part"}));
    // The menu is the caller's to delete, and its actions go with it, so this comes after the last
    // use of `discuss`.
    delete menu;
}

// Limits differ within the row: of five authors, four get an avatar and two are named, leaving 5 -
// 2 = 3 others. "mystery" matches nobody on the roster, so it is the one guess and files the one
// claim.
TEST_P(ArtifactFilePageTest, AuthorsShowFourAvatarsNameEveryoneAndAGuessFilesOneClaim)
{
    // Set before the page is shown, because the authors are resolved against the roster; a missing
    // agent would be guessed and add a claim.
    parts.roster.setAgents({DiscussionAgent {.id = "a1", .agentId = "a1", .displayName = "Ada"},
                            DiscussionAgent {.id = "a2", .agentId = "a2", .displayName = "Bo"},
                            DiscussionAgent {.id = "a3", .agentId = "a3", .displayName = "Cy"},
                            DiscussionAgent {.id = "a4", .agentId = "a4", .displayName = "Di"}});
    ArtifactFilePage *file
        = show(fileObject("team.md", "text/markdown", 10, {"a1", "a2", "a3", "a4", "mystery"}),
               Phase::textPreview("# Team", false));
    EXPECT_EQ(file->authors().size(), 5);
    EXPECT_EQ(file->authorsRow()->findChildren<AgentAvatar *>().size(), 4);
    EXPECT_EQ(file->authorNames()->text(), "Ada, Bo and 3 others");
    EXPECT_TRUE(file->goneNote()->isVisibleTo(file));
    EXPECT_EQ(file->authorsRow()->accessibleName(), "Written by Ada, Bo and 3 others");
    EXPECT_EQ(parts.claims.claims.size(), 1);
    EXPECT_EQ(parts.claims.claims.first().kind, BugClaimKind::AttributionFallback);
}

// Runs every test of the fixture once per scheme, with Light or Dark as the suffix of its name.
INSTANTIATE_TEST_SUITE_P(Schemes, ArtifactFilePageTest,
                         testing::Values(ColorScheme::Light, ColorScheme::Dark),
                         [](const testing::TestParamInfo<ColorScheme> &info) {
                             return info.param == ColorScheme::Dark ? std::string("Dark")
                                                                    : std::string("Light");
                         });

} // namespace artifact_file_page_test
