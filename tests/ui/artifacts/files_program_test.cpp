// The file screens in the running program against the stand-in, as a person meets them: the
// sidebar's Files opens the Files page, a row opens the object page beside the files rail, the
// rail switches files, "Edit" corrects the title. With TALLOWIN_SCREENSHOT_DIR set, it saves
// pictures of the Files page, the rail with the file page, and the correction sheet in both
// colour schemes.
#include "app/app_context.h"
#include "artifacts.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory/artifacts/artifact_nav_store.h"
#include "memory/object_detail_view_model.h"
#include "memory_objects.h"
#include "program_test.h"
#include "relationships.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/artifacts/artifact_file_page.h"
#include "ui/artifacts/artifact_nav_rail.h"
#include "ui/artifacts/edit_object_sheet.h"
#include "ui/artifacts/file_rows.h"
#include "ui/artifacts/files_destination.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/pinned_headers.h"
#include "ui/memory/object_detail_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace files_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// SetUp fills the local server and startApp then opens the program on it, so each test can still
// prepare things between the two. The lookups below start from the window each time, because the
// page it shows changes during a test.
class FilesProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // The rest of SetUp writes into the server's state, so a failed start has to stop it here.
        ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &serverClock}));
        LocalCloud::CloudState &state = cloud->state();
        const auto room = [&](const QString &title) {
            return state.area<LocalCloud::MemoryObjects>()
                .create(state, ws, "work_package", title, QJsonObject {})
                .value("id")
                .toString();
        };
        const QString checkout = room("Checkout redesign");
        const QString docs = room("Docs refresh");
        // Adds a file that a room produced and returns its id. The room is given by id only and
        // need not exist.
        const auto add = [&](const QString &roomId, const QString &name, const QString &mime,
                             const QByteArray &bytes) {
            const QString id = LocalCloud::addProducedArtifact(state, ws, roomId, name, mime, bytes,
                                                               QStringLiteral("manual"))
                                   .value("id")
                                   .toString();
            // Each file is three minutes newer than the one before, which gives the rooms a fixed
            // order by their newest file. Six steps make 18 minutes, so the times stay within the
            // hour the clock was set back.
            serverClock.advance(std::chrono::minutes(3));
            return id;
        };
        plan = add(checkout, "checkout-plan.md", "text/markdown",
                   "# Checkout plan\n\nThe address form moves **inside** the payment page.\n\n"
                   "```mermaid\ngraph LR; Cart-->Payment; Payment-->Done\n```\n");
        funnel = add(checkout, "funnel.txt", "text/plain", "Visits: 4812\nPaid: 1603\n");
        add(docs, "release-notes.md", "text/markdown", "# Release notes\n\nFiles by room.\n");
        add(docs, "diagram.svg", "image/svg+xml",
            "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='120'><rect width='300' "
            "height='120' rx='12' fill='#52c878'/></svg>");
        // One file no room names, and one that two rooms claim (the first claim decides).
        add("room_gone", "orphan-notes.txt", "text/plain", "Left behind.\n");
        // The docs room claims this file first and the checkout room second. If the later claim
        // counted, Checkout would hold the newest room file and come first in the list.
        const QString shared = add(docs, "shared-summary.md", "text/markdown", "# Summary\n");
        state.area<LocalCloud::Relationships>().add(state, ws, checkout, shared, "produced");
        // Added without a room, so it lands in the unfiled group. It's also the newest file, which
        // shows that this group's place at the end doesn't depend on age.
        LocalCloud::addArtifact(state, ws, "scratch.txt", "text/plain", "loose\n");
    }

    void startApp()
    {
        startProgram({.awaitWorkspace = true,
                      .lookAroundDismissed = true,
                      .awaitSidebar = true,
                      .size = QSize(1280, 860)});
    }

    // Null until the Files page is the one on show, so callers wait for it. It's looked up on each
    // call because the window replaces its detail when a person moves on.
    FilesDestination *files() const
    {
        QWidget *detail = window() ? window()->currentDetail() : nullptr;
        return detail ? detail->findChild<FilesDestination *>() : nullptr;
    }
    // Null while the window shows something other than an object page; the tests use that to wait
    // for the change.
    ObjectDetailPane *pane() const
    {
        return window() ? qobject_cast<ObjectDetailPane *>(window()->currentDetail()) : nullptr;
    }
    // Saves the window in both colour schemes. The correction sheet is a window of its own, so
    // it's included only when the caller asks for it.
    void picture(const QString &name, bool withSheets = false)
    {
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window(), [withSheets](const QWidget *top) {
                return withSheets && qobject_cast<const EditObjectSheet *>(top);
            });
    }

    // Starts an hour back, so that no file is dated in the future while the clock is moved
    // forward.
    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc().addSecs(-3600)};
    QString plan;
    QString funnel;
};

// Scrolled with the wheel, the Files page keeps the room whose files pass the top named there.
TEST_F(FilesProgram, TheWheelScrollsARoomsFilesUnderItsPinnedHeader)
{
    startApp();
    // A lower window than startApp asks for, so that the few files are more than the list can show
    // and it has something to scroll.
    window()->resize(1280, 560);
    auto *row = window()->findChild<QAbstractButton *>("nav.dest.files");
    ASSERT_TRUE(row);
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }, TestSupport::programBound));
    QTest::mouseClick(row, Qt::LeftButton);
    // Positions are read from here on, so waiting for the files alone isn't enough: the layout has
    // to come to rest too.
    ASSERT_TRUE(TestSupport::waitForSettledLayout(
        window(), [&] { return files() && !files()->store().groups().isEmpty(); },
        TestSupport::programBound));
    QWidget *viewport = files()->list()->viewport();
    // A part's top in the viewport's coordinates: 0 is the upper edge and a negative value lies
    // above it.
    const auto top = [&](const QWidget *part) { return part->mapTo(viewport, QPoint()).y(); };
    QWidget *first = nullptr;
    // findChildren doesn't promise the order on screen, so the first room is the one whose section
    // lies highest.
    for (QWidget *header : files()->findChildren<QWidget *>("files.sectionHeader"))
        if (!first || header->parentWidget()->y() < first->parentWidget()->y())
            first = header;
    ASSERT_TRUE(first);
    QWidget *section = first->parentWidget();
    // Wheel down until the first room's files run under the top of the list.
    for (int turn = 0; turn < 80 && top(section) > -first->height(); ++turn) {
        const QPoint at(viewport->width() / 2, viewport->height() / 2);
        // A quarter of a wheel notch a turn, so the loop can stop soon after the section has
        // passed the top. Eighty turns make twenty notches, which ends the loop even if nothing
        // scrolls.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -30), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        // The header is moved into place in answer to the scroll, so events have to run before
        // positions are read again.
        TestSupport::processEventsFor(20ms);
    }
    // Without pinning, most of the header would be above the edge by now, so finding it at 0 means
    // something.
    ASSERT_LT(top(section), -first->height() / 2);
    // Near its end a section pushes its header out at the top. With two header heights still left,
    // the header should stand fully in place.
    ASSERT_GT(top(section) + section->height(), 2 * first->height()) << "the room still shows";
    EXPECT_EQ(top(first), 0) << "its header stays at the top";
    // The offset is how far the header was moved down from its own place. If the section's top is
    // at -40 and the header normally sits there, it takes 40 to stand at 0.
    EXPECT_GT(files()->pinnedHeaders().offset(first), 0);
    picture("files-page-pinned-header-program");
}

TEST_F(FilesProgram, FilesOpensTheFilesPageWhoseRowOpensTheFileBesideTheRail)
{
    startApp();
    auto *row = window()->findChild<QAbstractButton *>("nav.dest.files");
    ASSERT_TRUE(row);
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }, TestSupport::programBound));
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Files; }));
    ASSERT_TRUE(waitUntil([&] { return files() != nullptr; }, TestSupport::programBound));
    // Loading has to end before the groups are looked at. Each wait has its own line, so a failure
    // tells which step was never reached.
    ASSERT_TRUE(
        waitUntil([&] { return !files()->store().isLoading(); }, TestSupport::programBound));
    ASSERT_TRUE(
        waitUntil([&] { return !files()->store().groups().isEmpty(); }, TestSupport::programBound));
    // Four groups are listed but three rooms counted, because the unfiled group isn't a room.
    EXPECT_EQ(files()->hero()->eyebrowView()->text(), "7 files, 3 rooms");
    QStringList rooms;
    for (const ArtifactNav::Group &group : files()->store().groups())
        rooms << group.roomName;
    // Rooms go by their newest file: the shared summary puts Docs first, the orphan's room
    // follows, then Checkout. A room without an object of its own shows its id, and the unfiled
    // group comes last although its file is the newest.
    EXPECT_EQ(rooms, QStringList({"Docs refresh", "room_gone", "Checkout redesign", "Unfiled"}));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    // The filter sits under the title's leading edge, not adrift in the row.
    auto *filter = files()->findChild<QWidget *>("files.filter");
    ASSERT_TRUE(filter);
    QWidget *title = files()->hero()->titleView();
    // Both are measured against the page, since their own x values belong to different parents and
    // can't be compared.
    EXPECT_EQ(filter->mapTo(files(), QPoint()).x(), title->mapTo(files(), QPoint()).x());
    picture("files-page");

    // A file row opens its object page, with the rail beside it.
    FileRowButton *planRow = nullptr;
    // Rows are picked by their accessible name, so the test doesn't rely on where the file stands
    // in the list.
    for (FileRowButton *candidate : files()->findChildren<FileRowButton *>("files.row"))
        if (candidate->accessibleName() == "checkout-plan.md")
            planRow = candidate;
    ASSERT_TRUE(planRow);
    QTest::mouseClick(planRow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane() != nullptr; }, TestSupport::programBound));
    EXPECT_EQ(pane()->objectId(), plan);
    auto *rail = qobject_cast<ArtifactNavRail *>(pane()->rail());
    ASSERT_TRUE(rail);
    // The rail loads its own list, so the row may appear some time after the pane.
    ASSERT_TRUE(waitUntil([&] { return rail->row(plan) != nullptr; }, TestSupport::programBound));
    // The open file's room is listed first, and only its section is open.
    EXPECT_EQ(rail->store().groups().first().roomName, "Checkout redesign");
    EXPECT_TRUE(rail->row(plan)->isSelected());
    auto *page = qobject_cast<ArtifactFilePage *>(pane()->detail()->fileView());
    ASSERT_TRUE(page);
    // The page exists before its file's content does; the text phase means that the content has
    // arrived.
    ASSERT_TRUE(waitUntil(
        [&] {
            return pane()->model().artifactPhase().kind
                == ObjectDetailViewModel::ArtifactPhase::Case::Text;
        },
        TestSupport::programBound));
    // Gives the plan's Mermaid diagram time to be drawn for the picture. Nothing is checked about
    // the diagram here.
    TestSupport::processEventsFor(1500ms);
    picture("files-rail-markdown");

    // The rail switches the file.
    QTest::mouseClick(rail->row(funnel), Qt::LeftButton);
    // The pane is looked up again on each try, while the rail found above is used on: switching
    // files has to leave the same rail in place.
    ASSERT_TRUE(waitUntil([&] { return pane()->objectId() == funnel; }));
    EXPECT_TRUE(rail->row(funnel)->isSelected());
    EXPECT_FALSE(rail->row(plan)->isSelected());
    ASSERT_TRUE(waitUntil(
        [&] {
            return pane()->model().artifactPhase().kind
                == ObjectDetailViewModel::ArtifactPhase::Case::Text;
        },
        TestSupport::programBound));

    // "Edit" corrects the title at the stand-in.
    QTest::mouseClick(pane()->detail()->actionsButton(), Qt::LeftButton);
    QMenu *menu = pane()->detail()->actionsMenu();
    // An entry's place in the menu is known only once the menu is open, and the click below needs
    // it.
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction *edit = menu->findChild<QAction *>("objectPage.edit");
    ASSERT_TRUE(edit);
    // Clicks the middle of the entry inside the menu instead of triggering the action, so the path
    // is the one a person takes.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(edit).center());
    // The sheet is null until Edit opens it and becomes null again after the save, which the test
    // waits for at the end.
    ASSERT_TRUE(waitUntil([&] { return pane()->detail()->editSheet() != nullptr; }));
    EditObjectSheet *sheet = pane()->detail()->editSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    sheet->titleField()->setFocus();
    // The field already holds "funnel.txt" and the typed text joins its end, which gives the title
    // checked below.
    QTest::keyClicks(sheet->titleField(), " (week 2)");
    TestSupport::processEventsFor(200ms);
    picture("correction-sheet", true);
    QTest::keyClick(sheet->titleField(), Qt::Key_Return);
    // A sheet that is gone means the save was accepted, so the pointer held above must not be used
    // after this.
    ASSERT_TRUE(waitUntil([&] { return pane()->detail()->editSheet() == nullptr; },
                          TestSupport::programBound));
    // Read from the server's own objects, so the new title must have gone through a request and
    // not just changed on screen.
    EXPECT_EQ(cloud->state()
                  .area<LocalCloud::MemoryObjects>()
                  .find(ws, funnel)
                  ->value("title")
                  .toString(),
              "funnel.txt (week 2)");
}

} // namespace files_program_test
