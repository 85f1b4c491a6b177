// The Files page of the running program where no web page can be shown (a test program of this
// kind never starts the web engine, as the program running as root cannot), as a person meets
// it: a room's HTML file opened from Files says why its page is not drawn, and a Markdown file's
// diagram says why it shows as code. With TALLOWIN_SCREENSHOT_DIR set, both are saved there in
// both colour schemes.
#include "app/app_context.h"
#include "artifacts.h"
#include "local_cloud_server.h"
#include "memory/object_detail_view_model.h"
#include "memory_objects.h"
#include "program_test.h"
#include "screenshots.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/artifacts/artifact_nav_rail.h"
#include "ui/artifacts/file_rows.h"
#include "ui/artifacts/files_destination.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/memory/object_detail_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/web/web_sandbox.h"

#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace files_without_web_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using Case = ObjectDetailViewModel::ArtifactPhase::Case;
using TestSupport::waitUntil;

// Runs the whole program against a local cloud that already holds one room with an HTML file and a
// Markdown file. The lookups below start from the window's current detail on each call, because
// opening a file replaces what is shown there and a kept pointer could be stale.
class FilesWithoutWebProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside startCloud only leaves that function. The wrapper ends SetUp as
        // well, before cloud is used on the next line.
        ASSERT_NO_FATAL_FAILURE(startCloud());
        LocalCloud::CloudState &state = cloud->state();
        const QString room = state.area<LocalCloud::MemoryObjects>()
                                 .create(state, ws, "work_package", "Checkout redesign", {})
                                 .value("id")
                                 .toString();
        funnel = LocalCloud::addProducedArtifact(
                     state, ws, room, "funnel.html", "text/html",
                     "<!doctype html><html><body><h1>Checkout funnel</h1></body></html>",
                     QStringLiteral("manual"))
                     .value("id")
                     .toString();
        plan = LocalCloud::addProducedArtifact(
                   state, ws, room, "checkout-plan.md", "text/markdown",
                   "# Checkout plan\n\n```mermaid\ngraph LR; Cart-->Payment; Payment-->Done\n```\n",
                   QStringLiteral("manual"))
                   .value("id")
                   .toString();
        // Started last, so that both files are already there when the program first asks for them.
        startProgram({.awaitWorkspace = true,
                      .lookAroundDismissed = true,
                      .awaitSidebar = true,
                      .size = QSize(1280, 860)});
    }

    // Null while there is no window or another destination is showing, so it can be polled during
    // navigation.
    FilesDestination *files() const
    {
        QWidget *detail = window() ? window()->currentDetail() : nullptr;
        return detail ? detail->findChild<FilesDestination *>() : nullptr;
    }
    ObjectDetailPane *pane() const
    {
        return window() ? qobject_cast<ObjectDetailPane *>(window()->currentDetail()) : nullptr;
    }
    // Gives the file view only once the model has reached the wanted phase. Going from the HTML
    // file to the Markdown one, a poll for Case::Text gets null while the HTML page is still the
    // one shown, so the old view is not taken for the new one.
    ArtifactFilePage *shownFile(Case kind) const
    {
        if (!pane() || pane()->model().artifactPhase().kind != kind)
            return nullptr;
        return qobject_cast<ArtifactFilePage *>(pane()->detail()->fileView());
    }
    void picture(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, window(),
                                             [](const QWidget *) { return false; });
    }

    QString funnel;
    QString plan;
};

TEST_F(FilesWithoutWebProgram, AnHTMLFileAndADiagramSayWhyTheyAreNotDrawn)
{
    // The expected words come from the running sandbox and not from a copy here. Without a reason
    // the later checks would have nothing to compare, so the test stops.
    const std::optional<QString> reason = app->ui().webSandbox().unavailableReason();
    ASSERT_TRUE(reason);
    auto *row = window()->findChild<QAbstractButton *>("nav.dest.files");
    ASSERT_TRUE(row && waitUntil([&] { return row->isVisible(); }, 30s));
    QTest::mouseClick(row, Qt::LeftButton);
    // The page can appear before its files have loaded, so this waits for both.
    ASSERT_TRUE(waitUntil([&] { return files() && !files()->store().groups().isEmpty(); },
                          TestSupport::programBound));
    FileRowButton *htmlRow = nullptr;
    // Rows are looked up again on each poll, since they may not exist yet when the store already
    // has its groups.
    ASSERT_TRUE(waitUntil([&] {
        for (FileRowButton *candidate : files()->findChildren<FileRowButton *>("files.row"))
            if (candidate->accessibleName() == "funnel.html" && candidate->isVisible())
                htmlRow = candidate;
        return htmlRow != nullptr;
    }));
    QTest::mouseClick(htmlRow, Qt::LeftButton);
    ArtifactFilePage *page = nullptr;
    // The predicate also stores what it found, so page is the view that met the condition.
    ASSERT_TRUE(waitUntil([&] { return (page = shownFile(Case::Html)) != nullptr; },
                          TestSupport::programBound));
    ASSERT_TRUE(waitUntil([&] { return page->notice()->isVisible(); }));
    EXPECT_TRUE(page->noticeText()->text().startsWith(*reason))
        << page->noticeText()->text().toStdString();
    EXPECT_GT(page->notice()->height(), 0);
    TestSupport::processEventsFor(500ms);
    picture("files-html-without-web");

    auto *rail = qobject_cast<ArtifactNavRail *>(pane()->rail());
    // The pane's rail can be there before its rows are, so the wait is for this file's row.
    ASSERT_TRUE(rail && waitUntil([&] { return rail->row(plan) != nullptr; }, 30s));
    QTest::mouseClick(rail->row(plan), Qt::LeftButton);
    // The assignment replaces the HTML file's page, which must not be used after the click.
    ASSERT_TRUE(waitUntil([&] { return (page = shownFile(Case::Text)) != nullptr; },
                          TestSupport::programBound));
    ASSERT_TRUE(
        waitUntil([&] { return page->textView()->document()->toPlainText().contains(*reason); }));
    const QString shown = page->textView()->document()->toPlainText();
    // The reason has to stand above the diagram's code. indexOf gives -1 for text that is not
    // found, so the check also fails if the code is missing: the reason, found just above, is at 0
    // or later.
    EXPECT_LT(shown.indexOf(*reason), shown.indexOf("graph LR; Cart-->Payment"))
        << shown.toStdString();
    TestSupport::processEventsFor(500ms);
    picture("files-markdown-diagram-without-web");
}

} // namespace files_without_web_program_test
