// A Markdown file an agent wrote, opened from the running program's Files page over the stand-in,
// as a person reads it: its table laid out as a table with its columns' alignment, struck text,
// task boxes and an autolink; and a long report, built off the main thread, showing the skeleton
// and then the whole of it. With TALLOWIN_SCREENSHOT_DIR set, it saves the pages.
#include "artifacts.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory/object_detail_view_model.h"
#include "memory_objects.h"
#include "program_test.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/artifacts/file_rows.h"
#include "ui/artifacts/files_destination.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/memory/object_detail_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>

#include <gtest/gtest.h>

namespace markdown_file_program_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// Both tests rely on its shape: a header and three rows make a four-row, three-column table, and
// "| :--- |" occurs once in it, in the line under the header, so counting that text in a longer
// file counts the tables.
const char *const report = R"(# Checkout test run

| Step | Time (s) | Result |
| :--- | ---: | :---: |
| Cart | 1.2 | pass |
| Payment | 14.8 | **fail** |
| Receipt | 0.9 | pass |

- [x] Cart loads
- [ ] Payment accepts a saved card
- ~~Retry the address form~~ dropped

Logs are at www.example.com/runs/42.
)";

// Where a cell's first line is, in the view's viewport.
QRectF cellRect(SelectableTextView &view, QTextTable &table, int row, int column)
{
    // The layout gives rectangles for blocks and not for cells, so the first block inside the cell
    // stands for it; a second paragraph in the same cell would not be measured.
    const QTextBlock block = table.cellAt(row, column).firstCursorPosition().block();
    return view.document()->documentLayout()->blockBoundingRect(block);
}

// Takes the first match, ignoring case as QTextDocument::find does by default. A text that is not
// found is recorded as a failure, but does not end the calling test.
QTextCharFormat formatOf(QTextDocument &document, const QString &text)
{
    QTextCursor found = document.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(found);
    // A cursor's charFormat() is that of the character before it, so the cursor goes one past the
    // start: with a match at 10 to 15 it stands at 11 and reads the character at 10. At 10 it
    // would read whatever precedes the match.
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

// Each test calls openFile once, as that call starts both the server and the program.
class MarkdownFileInTheProgram : public TestSupport::ProgramTest
{
protected:
    // The running program over the stand-in, a room's Markdown file with `bytes` on its Files
    // page opened, its text read: that page, or null.
    ArtifactFilePage *openFile(const QString &filename, const QByteArray &bytes)
    {
        startCloud({.clock = &serverClock});
        // A fatal assertion inside a helper only leaves that helper, so the flag has to be asked
        // before going on with a server that may not have started.
        if (HasFatalFailure())
            return nullptr;
        // The room and its file are put into the server's state before the program starts, so they
        // are already there when it first asks for its files.
        LocalCloud::CloudState &state = cloud->state();
        const QString room
            = state.area<LocalCloud::MemoryObjects>()
                  .create(state, ws, "work_package", "Checkout redesign", QJsonObject {})
                  .value("id")
                  .toString();
        // The id is kept to recognise the file's own pane further down, since a file name does not
        // identify an object.
        const QString file = LocalCloud::addProducedArtifact(state, ws, room, filename,
                                                             "text/markdown", bytes, "manual")
                                 .value("id")
                                 .toString();
        startProgram({.awaitWorkspace = true,
                      .lookAroundDismissed = true,
                      .awaitSidebar = true,
                      .size = QSize(1440, 900)});
        if (HasFatalFailure())
            return nullptr;
        DashboardWindow *window = this->window();
        // The button is looked up once, without waiting, which relies on awaitSidebar having built
        // the sidebar; only its becoming visible is polled for.
        auto *nav = window->findChild<QAbstractButton *>("nav.dest.files");
        if (!nav || !waitUntil([&] { return nav->isVisible(); }, 30s))
            return nullptr;
        QTest::mouseClick(nav, Qt::LeftButton);
        FileRowButton *row = nullptr;
        // The rows are searched afresh on each poll because the page fills in after the click.
        // There may be no detail widget yet, and then the empty list makes the search find
        // nothing.
        if (!waitUntil(
                [&] {
                    QWidget *detail = window->currentDetail();
                    for (FileRowButton *candidate : detail ? detail->findChildren<FileRowButton *>()
                                                           : QList<FileRowButton *> {})
                        if (candidate->accessibleName() == filename)
                            row = candidate;
                    return row && row->isVisible();
                },
                30s))
            return nullptr;
        QTest::mouseClick(row, Qt::LeftButton);
        ObjectDetailPane *pane = nullptr;
        if (!waitUntil(
                [&] {
                    // Three things must hold together: the detail is an object pane (the cast
                    // gives null for any other widget), it shows this file, and its content has
                    // arrived as text. Stopping at the first would let a test look at a page that
                    // has nothing to draw yet.
                    pane = qobject_cast<ObjectDetailPane *>(window->currentDetail());
                    return pane && pane->objectId() == file
                        && pane->model().artifactPhase().kind
                        == ObjectDetailViewModel::ArtifactPhase::Case::Text;
                },
                30s))
            return nullptr;
        // If the file is shown by another kind of view, the cast gives null and the test's own
        // ASSERT_TRUE(page) reports it.
        return qobject_cast<ArtifactFilePage *>(pane->detail()->fileView());
    }

    // Starts an hour behind the machine's clock. startCloud is given its address, so it is a
    // member and outlives the call to openFile.
    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc().addSecs(-3600)};
};

TEST_F(MarkdownFileInTheProgram, ATableReadsAsATableBesideTheOtherExtensions)
{
    ArtifactFilePage *page = openFile("test-run.md", report);
    ASSERT_TRUE(page);
    DashboardWindow *window = this->window();
    SelectableTextView *view = page->textView();
    // The checks below compare positions, which mean something only once the window has stopped
    // moving its contents about.
    ASSERT_TRUE(TestSupport::waitForSettledLayout(
        window, [&] { return view->isVisible() && view->content()->isRich(); },
        TestSupport::programBound));

    QTextDocument *shown = view->document();
    QTextTable *table = nullptr;
    // Looks only at frames directly under the root, which is where a table outside any other table
    // is found.
    for (QTextFrame *frame : shown->rootFrame()->childFrames())
        if (auto *found = qobject_cast<QTextTable *>(frame))
            table = found;
    ASSERT_TRUE(table) << shown->toPlainText().toStdString();
    // The header and three rows: the line of dashes sets the alignment and makes no row of its
    // own.
    ASSERT_EQ(table->rows(), 4);
    ASSERT_EQ(table->columns(), 3);
    // A row's cells side by side on one line, the rows one under another, all on the page.
    const QRectF cart = cellRect(*view, *table, 1, 0);
    const QRectF time = cellRect(*view, *table, 1, 1);
    const QRectF result = cellRect(*view, *table, 1, 2);
    const QRectF payment = cellRect(*view, *table, 2, 0);
    // Neighbours may touch but not overlap, hence "at least"; equal tops then put the three cells
    // on one line.
    EXPECT_GE(time.left(), cart.right());
    EXPECT_GE(result.left(), time.right());
    EXPECT_EQ(time.top(), cart.top());
    EXPECT_EQ(result.top(), cart.top());
    EXPECT_GE(payment.top(), cart.bottom());
    EXPECT_LE(result.right(), view->viewport()->width());
    // The mask drops the vertical flags, so the result can be compared with a plain horizontal
    // alignment.
    const auto alignment = [&](int r, int c) {
        return table->cellAt(r, c).firstCursorPosition().blockFormat().alignment()
            & Qt::AlignHorizontal_Mask;
    };
    // Row 2 is Payment; its columns were marked ":---", "---:" and ":---:".
    EXPECT_EQ(alignment(2, 0), Qt::AlignLeft);
    EXPECT_EQ(alignment(2, 1), Qt::AlignRight);
    EXPECT_EQ(alignment(2, 2), Qt::AlignHCenter);

    const QString text = shown->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("\u2611 Cart loads\n\n\u2610 Payment accepts")))
        << text.toStdString();
    EXPECT_TRUE(formatOf(*shown, "Retry the address").fontStrikeOut());
    // "dropped" is in the same list item, just after the closing tildes, so the strike must end
    // where they do.
    EXPECT_FALSE(formatOf(*shown, "dropped").fontStrikeOut());
    const QTextCharFormat autolink = formatOf(*shown, "www.example.com/runs/42");
    EXPECT_TRUE(autolink.fontUnderline());
    // The accent is resolved for the scheme the view is in, so the check holds in light and in
    // dark.
    EXPECT_EQ(autolink.foreground().color(), Tokens::accent.resolve(schemeOf(view)));

    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "markdown-file-table", window,
                                         [](const QWidget *) { return false; });
}

// A report of about `bytes`, every kind of block in each of its sections.
QByteArray longReport(qsizetype bytes)
{
    // Sections are added until the size is reached, so the result may run over by up to one
    // section. Section 0 begins "## Run 0" and links to runs/0, as arg() fills both places, and a
    // whole copy of the report follows it.
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral(
                    "## Run %1\n\nThe **checkout** flow lost *2.4 percent* at the address "
                    "step; see www.example.com/runs/%1.\n\n")
                    .arg(i)
                    .toUtf8()
            + report;
    return text;
}

TEST_F(MarkdownFileInTheProgram, ALongReportShowsTheSkeletonThenItsWholeDocument)
{
    const QByteArray bytes = longReport(200 * 1024);
    ArtifactFilePage *page = openFile("long-run.md", bytes);
    ASSERT_TRUE(page);
    SelectableTextView *view = page->textView();
    // Built off the main thread, then put in a stretch at a time below the header, the skeleton
    // under what is in.
    ASSERT_TRUE(waitUntil([&] { return view->isApplying() || view->content(); },
                          TestSupport::programBound));
    // The document may be wholly in by the time the wait looks again, so the half-way state is
    // checked only when it was caught.
    if (view->isApplying()) {
        EXPECT_TRUE(page->skeleton()->isVisible());
        TestSupport::saveShot(TestSupport::grabAsPainted(window()), "markdown-long-file-going-in");
    }
    // The two negatives alone do not say that a document ever came in, so content() is asked for
    // as well.
    ASSERT_TRUE(
        waitUntil([&] { return !page->isBuilding() && !view->isApplying() && view->content(); },
                  TestSupport::programBound));
    EXPECT_FALSE(page->skeleton()->isVisible());
    EXPECT_TRUE(view->isVisible());
    const QString shown = view->document()->toPlainText();
    EXPECT_TRUE(shown.startsWith("Run 0\n\nThe checkout flow")) << shown.left(80).toStdString();
    // Sections count from 0, so with three of them the last is "Run 2". The line breaks after the
    // number keep "Run 1" from being found in "Run 10".
    EXPECT_TRUE(shown.contains(QStringLiteral("Run %1\n\n").arg(bytes.count("## Run") - 1)));
    int tables = 0;
    for (QTextFrame *frame : view->document()->rootFrame()->childFrames())
        tables += qobject_cast<QTextTable *>(frame) != nullptr;
    // One table for each copy of the report: none lost, and none joined to the next.
    EXPECT_EQ(tables, bytes.count("| :--- |"));
    // Framed at the whole text's height: the page scrolls it, not the text itself.
    ASSERT_TRUE(
        waitUntil([&] { return view->height() >= int(view->document()->size().height()); }, 10s));
    TestSupport::processEventsFor(300ms);
    TestSupport::saveShot(window()->grab(), "markdown-long-file");
}

} // namespace markdown_file_program_test
