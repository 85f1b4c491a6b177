// The file page where no web page can be shown (a test program of this kind never starts the web
// engine, as the program running as root cannot): an HTML file and a Markdown file's diagram say
// why on the page instead of an empty area or bare code, and the HTML's source still shows.
#include "artifact_screens_parts.h"
#include "manual_clock.h"
#include "screenshots.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace artifact_file_page_without_web_test {

using Phase = ObjectDetailViewModel::ArtifactPhase;

// One fence stands between a heading and a closing line. The closing line lets the test see that
// the text after a diagram that can't be drawn is still shown.
const QString diagramNote = QStringLiteral(R"(# Checkout

```mermaid
graph TD; Cart-->Payment; Payment-->Done
```

Then the receipt.
)");

// The source view's text is compared with this whole string, so the page has to carry the markup
// through unchanged.
const QString page = QStringLiteral(
    "<!doctype html><html><body><h1>Checkout funnel</h1><p>Three steps.</p></body></html>");

// The id is made from the name, so "funnel.html" becomes "obj_funnel.html" and two objects with
// one filename would share an id. The size is a fixed 200, whatever text the test later passes as
// the phase.
MemoryObjectDetailDTO fileObject(const QString &filename, const QString &mime)
{
    MemoryObjectDetailDTO object;
    object.id = QStringLiteral("obj_") + filename;
    object.type = QStringLiteral("artifact");
    object.title = filename;
    object.content = JSONValue::object({{QStringLiteral("filename"), JSONValue::string(filename)},
                                        {QStringLiteral("mime"), JSONValue::string(mime)},
                                        {QStringLiteral("size_bytes"), JSONValue::number(200)}});
    object.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    return object;
}

class ArtifactFilePageWithoutWeb : public testing::Test
{
protected:
    void SetUp() override
    {
        // reason() dereferences this optional, so it must hold a value first. A fatal failure here
        // makes GoogleTest skip the test body.
        ASSERT_TRUE(parts.sandbox.unavailableReason().has_value());
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea(&frame);
        scroll->setWidgetResizable(true);
        column->addWidget(scroll);
        frame.resize(800, 600);
    }

    // Puts a new file page into the scroll area, fills it and returns it. The scroll area deletes
    // its former content when it gets a new one, so a second call would leave the first returned
    // pointer dangling.
    ArtifactFilePage *show(const MemoryObjectDetailDTO &object, const Phase &phase)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 24, 24, 24);
        auto *made = parts.filePage(content);
        column->addWidget(made);
        column->addStretch();
        scroll->setWidget(content);
        frame.show();
        // The file goes in before its phase. The dereference needs an object that fromObject
        // recognises, which fileObject builds with its type and content fields.
        made->setFile(
            object,
            *ObjectArtifact::fromObject(object.id, object.title, object.type, object.content));
        made->setPhase(phase);
        return made;
    }

    QString reason() const { return *parts.sandbox.unavailableReason(); }

    Theme theme {*qApp};
    TestSupport::ManualClock clock;
    // The parts borrow the clock, so it's declared first. The frame comes after both, so the pages
    // inside it are destroyed while the parts still exist.
    TestSupport::ArtifactScreensParts parts {clock};
    QWidget frame;
    QScrollArea *scroll = nullptr;
};

TEST_F(ArtifactFilePageWithoutWeb, AnHTMLFileSaysWhyAndStillShowsItsSource)
{
    ArtifactFilePage *file = show(fileObject("funnel.html", "text/html"), Phase::html(page, false));
    EXPECT_EQ(file->htmlView(), nullptr) << "no empty web view";
    // isVisibleTo asks whether the notice is hidden inside the page itself, so the answer doesn't
    // depend on the window being on screen.
    ASSERT_TRUE(file->notice()->isVisibleTo(file));
    EXPECT_TRUE(file->noticeText()->text().startsWith(reason()))
        << file->noticeText()->text().toStdString();
    EXPECT_TRUE(file->noticeText()->text().contains("Source"));
    EXPECT_GT(file->notice()->height(), 0);
    TestSupport::saveWidgetInBothSchemes(theme, "file-html-without-web", &frame);

    // Segment 1 is the source side: choosing it swaps the notice for the text view.
    QTest::mouseClick(file->sourceControl()->segmentButton(1), Qt::LeftButton);
    EXPECT_FALSE(file->notice()->isVisibleTo(file));
    EXPECT_TRUE(file->textView()->isVisibleTo(file));
    EXPECT_EQ(file->textView()->content()->text, page);
}

TEST_F(ArtifactFilePageWithoutWeb, AMarkdownDiagramSaysWhyAboveItsCode)
{
    ArtifactFilePage *file
        = show(fileObject("checkout.md", "text/markdown"), Phase::textPreview(diagramNote, false));
    const QString shown = file->textView()->document()->toPlainText();
    const qsizetype why = shown.indexOf(reason());
    // A missing reason gives -1, which would be less than any found position and so pass the order
    // check below. This assertion has to come first.
    ASSERT_GE(why, 0) << shown.toStdString();
    EXPECT_LT(why, shown.indexOf("graph TD; Cart-->Payment")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Then the receipt."));
    EXPECT_EQ(parts.mermaid.pendingCount(), 0) << "nothing is queued for a page that never draws";
    TestSupport::saveWidgetInBothSchemes(theme, "file-markdown-diagram-without-web", &frame);
}

} // namespace artifact_file_page_without_web_test
