// A long Markdown file on the file page: built off the main thread, the page shows its skeleton
// meanwhile and then the document, which reads exactly as the one drawn at once on the main
// thread did; a file opened while another still builds wins; drawing the same text again (a
// diagram came) keeps the document on screen, at its height, until the new one is in; and a page
// closed mid-build goes cleanly. With TALLOWIN_SCREENSHOT_DIR set, it saves the page while the
// document goes in and once in.
#include "artifact_screens_parts.h"
#include "manual_clock.h"
#include "screenshots.h"
#include "task_runner.h"
#include "text_document_structure.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/artifacts/markdown_text_renderer.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace long_markdown_page_test {

using namespace std::chrono_literals;
using Phase = ObjectDetailViewModel::ArtifactPhase;
using TestSupport::waitUntil;

// About `bytes` of a report with every kind of block, `tag` in each heading.
QString report(const QString &tag, qsizetype bytes)
{
    const QString section = QStringLiteral(
        "## %1 findings %2\n\nThe **checkout** flow lost *2.4%* at the address step; see "
        "[the funnel](https://example.com \"Funnel\"). Run `make report`, ~~not make~~.\n\n"
        "- first point\n- [x] second point with `code`\n  - nested\n\n1. step one\n2. step two\n\n"
        "> A quoted remark.\n\n| Step | Time |\n| :-- | --: |\n| Cart | 1.2 |\n| Pay | 14.8 |\n\n"
        "```mermaid\ngraph TD; A%2-->B\n```\n\n```python\nprint('numbers')\n```\n\n");
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += section.arg(tag).arg(i);
    return text;
}

MemoryObjectDetailDTO fileObject(const QString &filename)
{
    MemoryObjectDetailDTO object;
    object.id = QStringLiteral("obj_") + filename;
    object.type = QStringLiteral("artifact");
    object.title = filename;
    object.content
        = JSONValue::object({{QStringLiteral("filename"), JSONValue::string(filename)},
                             {QStringLiteral("mime"), JSONValue::string("text/markdown")},
                             {QStringLiteral("size_bytes"), JSONValue::number(90000)}});
    object.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    return object;
}

// The diagrams as the page gives them where no web page can be shown: code, with the reason.
struct CodeDiagrams final : MarkdownDiagrams
{
    explicit CodeDiagrams(QString reason)
        : reason(std::move(reason))
    { }
    std::optional<MermaidPicture> diagram(const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> undrawnReason(const QString &) const override
    {
        return QStringLiteral("This diagram is shown as its code. ") + reason;
    }
    QString reason;
};

class LongMarkdownPage : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parts.sandbox.unavailableReason().has_value());
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea(&frame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        column->addWidget(scroll);
        frame.resize(800, 600);
        auto *content = new QWidget;
        auto *inner = new QVBoxLayout(content);
        inner->setContentsMargins(24, 24, 24, 24);
        page = parts.filePage(content);
        inner->addWidget(page);
        inner->addStretch();
        scroll->setWidget(content);
        frame.show();
    }

    void open(const QString &filename, const QString &text)
    {
        const MemoryObjectDetailDTO object = fileObject(filename);
        page->setFile(
            object,
            *ObjectArtifact::fromObject(object.id, object.title, object.type, object.content));
        page->setPhase(Phase::textPreview(text, false));
    }

    bool whole() const { return !page->isBuilding() && !page->textView()->isApplying(); }

    // The text drawn at once on the main thread and taken whole, as the page used to show it.
    std::unique_ptr<SelectableTextView> drawnAtOnce(const QString &text) const
    {
        CodeDiagrams diagrams(*parts.sandbox.unavailableReason());
        const auto document = MarkdownTextRenderer::render(
            text, MarkdownStyles::filePage(schemeOf(page)), &diagrams);
        auto view = std::make_unique<SelectableTextView>();
        TestSupport::insertWhole(*view->document(), *document);
        return view;
    }

    Theme theme {*qApp};
    TestSupport::ManualClock clock;
    TestSupport::ArtifactScreensParts parts {clock};
    QWidget frame;
    QScrollArea *scroll = nullptr;
    ArtifactFilePage *page = nullptr;
};

TEST_F(LongMarkdownPage, ShowsTheSkeletonThenTheDocumentItWouldHaveDrawnAtOnce)
{
    const QString text = report("Checkout", 90 * 1024);
    ASSERT_GT(text.size(), ArtifactFilePage::longMarkdown);
    open("checkout.md", text);
    EXPECT_TRUE(page->isBuilding());
    EXPECT_TRUE(page->skeleton()->isVisibleTo(page));
    EXPECT_FALSE(page->textView()->isVisibleTo(page));
    EXPECT_FALSE(page->textView()->content().has_value());
    EXPECT_TRUE(page->sourceControl()->isVisibleTo(page)) << "the header and its controls show";

    // The document goes in at the top, the skeleton below it until the last of it.
    ASSERT_TRUE(waitUntil([&] { return page->textView()->isVisibleTo(page); }, 30s));
    EXPECT_FALSE(page->isBuilding());
    ASSERT_TRUE(page->textView()->isApplying());
    EXPECT_TRUE(page->skeleton()->isVisibleTo(page));
    EXPECT_GT(page->skeleton()->y(), page->textView()->y());
    TestSupport::saveShot(TestSupport::grabAsPainted(&frame), "file-long-markdown-going-in");

    ASSERT_TRUE(waitUntil([&] { return whole(); }, 30s));
    EXPECT_FALSE(page->skeleton()->isVisibleTo(page));
    EXPECT_TRUE(page->textView()->isVisibleTo(page));
    const auto atOnce = drawnAtOnce(text);
    EXPECT_EQ(TestSupport::structureDifference(*page->textView()->document(), *atOnce->document()),
              "");
    EXPECT_TRUE(
        page->textView()->document()->toPlainText().contains("This diagram is shown as its code."));
    TestSupport::processEventsFor(100ms);
    TestSupport::saveWidgetInBothSchemes(theme, "file-long-markdown", &frame);
}

TEST_F(LongMarkdownPage, AFileOpenedWhileAnotherStillBuildsWins)
{
    QSignalSpy applied(page->textView(), &SelectableTextView::applied);
    open("first.md", report("First", 120 * 1024));
    open("second.md", report("Second", 40 * 1024));
    ASSERT_TRUE(waitUntil([&] { return whole() && page->textView()->content(); }, 30s));
    TestSupport::processEventsFor(50ms);
    const QString shown = page->textView()->document()->toPlainText();
    EXPECT_TRUE(shown.contains("Second findings 0"));
    EXPECT_FALSE(shown.contains("First findings"));
    EXPECT_EQ(applied.count(), 1) << "the first file's document never went in";
    EXPECT_EQ(page->textView()->content()->document->toPlainText(), shown);

    // A short file after a long one still building is drawn at once.
    open("third.md", report("Third", 60 * 1024));
    open("short.md", "# Short\n\nOnly this.");
    EXPECT_FALSE(page->isBuilding());
    EXPECT_EQ(page->textView()->document()->toPlainText(), "Short\n\nOnly this.");
    TestSupport::processEventsFor(50ms);
    ASSERT_TRUE(waitUntil([&] { return whole(); }, 30s));
    EXPECT_EQ(page->textView()->document()->toPlainText(), "Short\n\nOnly this.");
}

TEST_F(LongMarkdownPage, DrawingTheSameTextAgainKeepsTheDocumentShownUntilTheNewOneIsIn)
{
    const QString text = report("Checkout", 40 * 1024);
    open("checkout.md", text);
    ASSERT_TRUE(waitUntil([&] { return whole() && page->textView()->content(); }, 30s));

    TestSupport::processEventsFor(50ms);
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    const int height = page->textView()->height();

    // A diagram came: the text is drawn again.
    Q_EMIT parts.mermaid.changed();
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->isBuilding());
    EXPECT_TRUE(page->textView()->isVisibleTo(page));
    EXPECT_FALSE(page->skeleton()->isVisibleTo(page));
    EXPECT_TRUE(page->textView()->document()->toPlainText().contains("Checkout findings 0"));
    int lowest = height;
    ASSERT_TRUE(waitUntil(
        [&] {
            lowest = std::min(lowest, page->textView()->height());
            return whole();
        },
        30s));
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(lowest, height) << "the text kept its height while it went in again";
    EXPECT_EQ(page->textView()->height(), height);
    EXPECT_EQ(bar->value(), scrolled) << "the page stayed where it was scrolled to";
    EXPECT_FALSE(page->skeleton()->isVisibleTo(page));
    EXPECT_EQ(TestSupport::structureDifference(*page->textView()->document(),
                                               *drawnAtOnce(text)->document()),
              "");
}

TEST_F(LongMarkdownPage, APageClosedWhileItBuildsGoesAtOnce)
{
    open("checkout.md", report("Checkout", 200 * 1024));
    ASSERT_TRUE(page->isBuilding());
    delete page;
    page = nullptr;
    TestSupport::processEventsFor(50ms);
}

} // namespace long_markdown_page_test
