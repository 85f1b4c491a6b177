// The files rail and the Files page over a real store against the stand-in, driven by the
// person's typing and clicks: loading, error, empty and no-match states, the sections' first
// expansion and toggles, the 400-file cap, the room scope handed over by the router, the
// header's counts, author chips and the rows' bug-report item.
#include "artifact_screens_parts.h"
#include "artifacts.h"
#include "fault_script.h"
#include "memory/artifacts/artifact_nav_store.h"
#include "memory_objects.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/agents/agent_avatar.h"
#include "ui/artifacts/artifact_nav_rail.h"
#include "ui/artifacts/file_rows.h"
#include "ui/artifacts/files_destination.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/pinned_headers.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace files_screens_test {

using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The kind is matched with its case and picks the icon. The ending of the name matters only within
// "text", where .md and .txt get different icons.
TEST(FileRowIcon, FollowsTheKindExactly)
{
    // The MIME type stays text/plain for each call, even for a.png, so the differing results can
    // only come from the kind and the name.
    const auto icon = [](const QString &kind, const QString &name) {
        return ArtifactNavRail::fileIcon(ArtifactRef {"o", name, "text/plain", 1, kind});
    };
    EXPECT_EQ(icon("image", "a.png"), "photo");
    EXPECT_EQ(icon("Image", "a.png"), "doc");
    EXPECT_EQ(icon("document", "a.pdf"), "doc.richtext");
    EXPECT_EQ(icon("text", "notes.md"), "doc.text");
    EXPECT_EQ(icon("text", "notes.txt"), "doc.plaintext");
    EXPECT_EQ(icon("other", "x.bin"), "doc");
}

TEST(FilesEyebrow, CountsFilesAndRoomsInScopeOnly)
{
    // The File entries are default-built because only the length of each list counts here. The
    // third group has no room id: its 2 files join the total, 12 + 1 + 2 = 15, but it is not a
    // room, so the count stays at 2 rooms.
    const QList<ArtifactNav::Group> groups {
        {"r1", "Docs", QList<ArtifactNav::File>(12, ArtifactNav::File {})},
        {"r2", "Beta", QList<ArtifactNav::File>(1, ArtifactNav::File {})},
        {std::nullopt, "Unfiled", QList<ArtifactNav::File>(2, ArtifactNav::File {})}};
    EXPECT_EQ(FilesDestination::eyebrowText(groups, false, std::nullopt), "15 files, 2 rooms");
    EXPECT_EQ(FilesDestination::eyebrowText(groups, false, QStringLiteral("r2")), "1 file, 1 room");
    // A scope that matches no group still gives counts, at zero. A list with no groups at all
    // gives the general line instead, as two checks further down show.
    EXPECT_EQ(FilesDestination::eyebrowText(groups, false, QStringLiteral("gone")),
              "0 files, 0 rooms");
    EXPECT_EQ(FilesDestination::eyebrowText(groups, true, std::nullopt), "Your team's work");
    EXPECT_EQ(FilesDestination::eyebrowText({}, false, std::nullopt), "Your team's work");
    EXPECT_EQ(FilesDestination::chipLabel(groups, "r1"), "Room: Docs");
    // The label's title is looked up in the groups, so an id that is not among them falls back to
    // a neutral text instead of showing the raw id.
    EXPECT_EQ(FilesDestination::chipLabel(groups, "gone"), "One room");
}

// Shared ground for the rail and page tests. Data is written straight into the cloud's state with
// room() and seed(), and the widgets under test read it back through the client, so anything added
// after a load shows only after another reload. The widgets are locals of the test bodies and go
// before the fixture's parts, whose services they use.
class FilesScreensTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the helpers and tests use
    // cloud without checking it again.
    void SetUp() override { ASSERT_TRUE(cloud); }

    QString room(const QString &title)
    {
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, "work_package", title, QJsonObject {})
            .value("id")
            .toString();
    }
    // Adds count files named prefix-0.md, prefix-1.md and so on, and returns their ids in that
    // order, so ids.at(1) belongs to prefix-1.md. Without a room id the files are unfiled and
    // source is not used. Each body is "# hi", 4 bytes, which a row's subtitle later shows as "4
    // B".
    QStringList seed(int count, const std::optional<QString> &roomId, const QString &prefix,
                     const std::optional<QString> &source = std::nullopt)
    {
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString name = prefix + QStringLiteral("-%1.md").arg(i);
            ids << (roomId ? LocalCloud::addProducedArtifact(cloud->state(), ws, *roomId, name,
                                                             "text/markdown", "# hi", source)
                           : LocalCloud::addArtifact(cloud->state(), ws, name, "text/markdown",
                                                     "# hi"))
                       .value("id")
                       .toString();
        }
        return ids;
    }
    // Shows a rail but loads nothing: the test runs the store's reload itself, before or after
    // this call. The store has to be declared before the rail so that it is destroyed after it.
    std::unique_ptr<ArtifactNavRail> rail(ArtifactNavStore &store, const QString &selected)
    {
        auto made = std::make_unique<ArtifactNavRail>(
            store, selected, [this](const QString &id) { picked << id; }, parts.shimmer);
        made->resize(248, 700);
        made->show();
        return made;
    }
    // Rows of a folded section stay in the widget tree, so findChildren alone would return them
    // too. isVisibleTo(&root) leaves them out, and does so by the hidden state between row and
    // root, whether or not root itself is on screen.
    QList<FileRowButton *> visibleRows(QWidget &root, const QString &name) const
    {
        QList<FileRowButton *> rows;
        for (FileRowButton *row : root.findChildren<FileRowButton *>(name))
            if (row->isVisibleTo(&root))
                rows << row;
        return rows;
    }

    TestSupport::ArtifactScreensParts parts {clock};
    // Ids handed over by the rail's callback, in the order of the clicks.
    QStringList picked;
};

TEST_F(FilesScreensTest, TheRailLoadsThenOpensTheOpenFilesSectionAndPicksAFile)
{
    const QString docs = room("Docs");
    seed(2, docs, "doc");
    const QStringList beta = seed(3, room("Beta"), "beta");
    ArtifactNavStore store(*client, ws);
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The held reply keeps the list request unanswered until gate->open(), so the loading state
    // can be checked without racing the load.
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/objects"));
    // A QCoro task starts running when it is called, so the request is already under way here. The
    // task is kept and handed to runTask once the gate is open.
    QCoro::Task<> load = store.reload(beta.first());
    auto shown = rail(store, beta.first());
    EXPECT_EQ(shown->states()->currentWidget(), shown->loading());
    EXPECT_EQ(shown->loading()->findChildren<TWSkeleton *>().size(), 14);
    gate->open();
    runTask(std::move(load));
    ASSERT_EQ(shown->states()->currentWidget(), shown->list());
    // Only the section of the open file is open, and its row is highlighted.
    EXPECT_EQ(visibleRows(*shown, "filesRail.file").size(), 3);
    EXPECT_TRUE(shown->row(beta.first())->isSelected());
    QTest::mouseClick(shown->row(beta.at(1)), Qt::LeftButton);
    EXPECT_EQ(picked, QStringList({beta.at(1)}));
    shown->setSelectedID(beta.at(1));
    EXPECT_FALSE(shown->row(beta.first())->isSelected());
    EXPECT_TRUE(shown->row(beta.at(1))->isSelected());
    // A later reload leaves the sections as they are.
    QTest::mouseClick(shown->sectionHeader(docs), Qt::LeftButton);
    // The click opened Docs next to Beta, so 2 + 3 = 5 rows show. Choosing the sections afresh
    // from the id passed here would fold Docs again and leave 3.
    runTask(store.reload(beta.first()));
    EXPECT_EQ(visibleRows(*shown, "filesRail.file").size(), 5);
}

TEST_F(FilesScreensTest, TypingOpensEverySectionAndClearingRestoresThem)
{
    seed(2, room("Docs"), "doc");
    seed(2, room("Beta"), "beta");
    ArtifactNavStore store(*client, ws);
    // No file has this id, so no section can be opened on account of the selected file. One
    // section still opens with the first load, which is why 2 of the 4 rows show below.
    auto shown = rail(store, "none");
    runTask(store.reload());
    EXPECT_EQ(visibleRows(*shown, "filesRail.file").size(), 2);
    shown->filterField()->field()->setFocus();
    // A lone space is enough to open the sections, yet it filters nothing out: all 4 rows show.
    // The field then holds " BETA-1", which still finds beta-1.md, so matching ignores the leading
    // space and the case.
    QTest::keyClicks(shown->filterField()->field(), " ");
    EXPECT_EQ(visibleRows(*shown, "filesRail.file").size(), 4);
    QTest::keyClicks(shown->filterField()->field(), "BETA-1");
    EXPECT_EQ(visibleRows(*shown, "filesRail.file").size(), 1);
    QTest::keyClicks(shown->filterField()->field(), "x");
    EXPECT_EQ(shown->message()->text(), "No file matches that.");
    shown->filterField()->field()->selectAll();
    // Clearing the field brings back the folding from before the typing, one open section with 2
    // rows, so opening the sections for a search must not overwrite what was stored for them.
    QTest::keyClick(shown->filterField()->field(), Qt::Key_Backspace);
    EXPECT_EQ(visibleRows(*shown, "filesRail.file").size(), 2);
}

TEST_F(FilesScreensTest, TheRailsRoomHeaderStaysInSightWhileItsFilesScroll)
{
    const QString docs = room("Docs");
    const QStringList docFiles = seed(30, docs, "doc");
    const QString beta = room("Beta");
    const QStringList betaFiles = seed(30, beta, "beta");
    ArtifactNavStore store(*client, ws);
    auto shown = rail(store, docFiles.first());
    shown->resize(248, 300);
    runTask(store.reload(docFiles.first()));
    // Only Docs opens with the load, as it holds the selected file. Beta is opened by hand so that
    // there are enough rows below its header to scroll it to the top as well.
    QTest::mouseClick(shown->sectionHeader(beta), Qt::LeftButton);
    // Positions and the scroll range are right only after the layout has run, so events are
    // processed before anything is measured.
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    QWidget *viewport = shown->list()->viewport();
    // Gives a widget's y within the viewport: 0 is the top edge of what is seen, and a negative
    // value is scrolled past it. The header's offset() is another measure, how far it was moved
    // from its own place in the section.
    const auto top = [&](const QWidget *part) { return part->mapTo(viewport, QPoint()).y(); };
    QAbstractButton *first = shown->sectionHeader(docs);
    QAbstractButton *second = shown->sectionHeader(beta);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(shown->pinnedHeaders().offset(first), 0);

    shown->list()->verticalScrollBar()->setValue(200);
    EXPECT_EQ(top(first), 0) << "pinned at the top over its files";
    Theme theme {*qApp};
    TestSupport::saveInBothSchemes(theme, "files-rail-pinned-header",
                                   [&](ColorScheme) { return shown->grab(); });
    EXPECT_GT(shown->pinnedHeaders().offset(first), 0);
    EXPECT_GT(top(second), first->height());

    // The next room's header pushes it away as it reaches the top, and is pinned in turn.
    const QWidget *lastOfFirst = shown->row(docFiles.last());
    // The scroll value that leaves the last Docs row ending half a header below the top edge. The
    // current value plus the row's bottom in the viewport is that bottom within the whole list,
    // and half a header is taken off. The header no longer fits in the space left, so its top has
    // to be negative.
    const int pushed = shown->list()->verticalScrollBar()->value() + top(lastOfFirst)
        + lastOfFirst->height() - first->height() / 2;
    shown->list()->verticalScrollBar()->setValue(pushed);
    EXPECT_LT(top(first), 0);
    // The pushed header may reach at most 6 pixels below the last row of its room, so it cannot
    // slide over the next room.
    EXPECT_LE(top(first) + first->height(), top(lastOfFirst) + lastOfFirst->height() + 6);
    shown->list()->verticalScrollBar()->setValue(pushed + 200);
    EXPECT_EQ(top(second), 0);
    // A click on the pinned header still folds its room.
    EXPECT_TRUE(shown->row(betaFiles.first())->isVisibleTo(shown.get()));
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_FALSE(shown->row(betaFiles.first())->isVisibleTo(shown.get()));
}

TEST_F(FilesScreensTest, TheRailCapsTwelveRoomsOfFiftyAtEightRooms)
{
    // 12 rooms of 50 make 600 files. The cap of 400 is reached exactly after 400 / 50 = 8 rooms,
    // which leaves the 200 named in the note.
    for (int r = 0; r < 12; ++r)
        seed(50, room(QStringLiteral("Room %1").arg(r)), QStringLiteral("r%1").arg(r));
    ArtifactNavStore store(*client, ws);
    auto shown = rail(store, "none");
    runTask(store.reload());
    ASSERT_TRUE(shown->capNote());
    EXPECT_EQ(shown->capNote()->text(),
              "Showing the first 400. 200 more files not shown — narrow the list to see them.");
    // This counts the rows that were built, folded ones included, so the cap limits the widgets
    // made and not only those in sight.
    EXPECT_EQ(shown->findChildren<FileRowButton *>("filesRail.file").size(), 400);
}

TEST_F(FilesScreensTest, TheRailSaysWhenEmptyAndWhenTheLoadFailed)
{
    ArtifactNavStore store(*client, ws);
    auto shown = rail(store, "none");
    runTask(store.reload());
    EXPECT_EQ(shown->message()->text(), "Files your team produces show up here, grouped by room.");
    // The fault is used up by the next reload. The one after it loads normally although nothing is
    // removed here.
    cloud->faults().add(
        Fault::status(500, "boom", "down").on("GET", "/api/workspaces/" + ws + "/objects"));
    runTask(store.reload());
    EXPECT_EQ(shown->message()->text(), "Your files couldn't be loaded.");
    // The unfiled section's header names it and says what it is.
    seed(1, std::nullopt, "loose");
    runTask(store.reload());
    // Files without a room have no id to look their section up by, so the rail files that section
    // under this fixed key.
    QAbstractButton *header = shown->sectionHeader("__unfiled__");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->accessibleName(), "Unfiled");
    EXPECT_EQ(header->toolTip(), plainToolTip("Files no room has attached"));
}

class FilesPageTest : public FilesScreensTest
{
protected:
    // Unlike rail(), the page starts its own load when it is built, and this waits for that load
    // to end. Files, faults and a pending room must therefore be in place before the call. The
    // wait is checked with EXPECT because gtest's ASSERT macros need a function that returns void.
    std::unique_ptr<FilesDestination> page()
    {
        auto made = std::make_unique<FilesDestination>(*client, ws, router, parts.services,
                                                       [this](const QString &id) { opened << id; });
        made->resize(1000, 800);
        made->show();
        EXPECT_TRUE(waitUntil([&] { return !made->store().isLoading(); }));
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
        return made;
    }

    DashboardRouter router;
    QStringList opened;
};

TEST_F(FilesPageTest, EachRoomsHeaderStaysPinnedWhileItsFilesScrollUnderIt)
{
    seed(30, room("Docs"), "doc");
    seed(30, room("Beta"), "beta");
    auto shown = page();
    shown->resize(1000, 500);
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    const QList<QWidget *> headers = shown->findChildren<QWidget *>("files.sectionHeader");
    ASSERT_EQ(headers.size(), 2);
    // The headers are put in order by where their sections lie, so the test does not depend on
    // which room the page lists first.
    QWidget *first = headers.at(0)->parentWidget()->y() < headers.at(1)->parentWidget()->y()
        ? headers.at(0)
        : headers.at(1);
    QWidget *second = first == headers.at(0) ? headers.at(1) : headers.at(0);
    QWidget *viewport = shown->list()->viewport();
    const auto top = [&](const QWidget *part) { return part->mapTo(viewport, QPoint()).y(); };
    QScrollBar *bar = shown->list()->verticalScrollBar();
    EXPECT_EQ(shown->pinnedHeaders().offset(first), 0);

    // With the bar still at 0, top(first) is the header's own place in the list, so this scrolls
    // 300 pixels past it.
    bar->setValue(top(first) + 300);
    EXPECT_EQ(top(first), 0) << "pinned at the top of the list";
    EXPECT_TRUE(first->autoFillBackground()) << "the rows pass under it";
    Theme theme {*qApp};
    TestSupport::saveInBothSchemes(theme, "files-page-pinned-header",
                                   [&](ColorScheme) { return shown->grab(); });

    // Its section's end pushes it up; the next room's header takes the top.
    QWidget *nextSection = second->parentWidget();
    // Leaves the next section starting half a header below the top edge. For a header of 40 pixels
    // that is 20, so the pinned header has to move up by at least 20 to stay clear of it.
    bar->setValue(bar->value() + top(nextSection) - first->height() / 2);
    EXPECT_LT(top(first), 0);
    EXPECT_LE(top(first) + first->height(), top(nextSection));
    bar->setValue(bar->value() + 200);
    EXPECT_EQ(top(second), 0);
    // The offset stops at the section's height less the header's own, which rests the header on
    // the bottom of its section. It never leaves its parent, however far the list scrolls.
    EXPECT_EQ(shown->pinnedHeaders().offset(first),
              first->parentWidget()->height() - first->height());

    bar->setValue(0);
    EXPECT_EQ(shown->pinnedHeaders().offset(first), 0);
    EXPECT_FALSE(first->autoFillBackground());
}

TEST_F(FilesPageTest, SixHundredFilesShowInRoomGroupsUnderTheCap)
{
    seed(300, room("Docs"), "doc");
    seed(150, room("Beta"), "beta");
    seed(150, std::nullopt, "loose");
    auto shown = page();
    ASSERT_EQ(shown->states()->currentWidget(), shown->list());
    EXPECT_EQ(shown->hero()->eyebrowView()->text(), "600 files, 2 rooms");
    // The cap falls between groups, never inside one. After 300 rows the next group of 150 is
    // still drawn whole, giving 450, and the last group is left out: 600 - 450 = 150 in the note.
    // The header's count takes no notice of the cap.
    EXPECT_EQ(shown->findChildren<FileRowButton *>("files.row").size(), 450);
    ASSERT_TRUE(shown->capNote());
    EXPECT_EQ(shown->capNote()->text(),
              "Showing the first 400. 150 more files not shown — narrow the list to see them.");
}

TEST_F(FilesPageTest, ARoomFromTheRouterScopesThePageUntilTheChipClearsIt)
{
    const QString beta = room("Beta");
    seed(2, room("Docs"), "doc");
    seed(3, beta, "beta");
    // Has to be set before the page is built, which takes the room over and clears the field, so
    // the same request is not applied a second time.
    router.pendingFilesRoomID = beta;
    auto shown = page();
    EXPECT_EQ(shown->roomScope(), beta);
    EXPECT_FALSE(router.pendingFilesRoomID);
    EXPECT_EQ(shown->roomChip()->text(), "Room: Beta");
    EXPECT_EQ(shown->hero()->eyebrowView()->text(), "3 files, 1 room");
    EXPECT_EQ(shown->findChildren<FileRowButton *>("files.row").size(), 3);
    // Typing never changes the counts.
    shown->filterField()->field()->setFocus();
    QTest::keyClicks(shown->filterField()->field(), "beta-2");
    EXPECT_EQ(shown->hero()->eyebrowView()->text(), "3 files, 1 room");
    EXPECT_EQ(visibleRows(*shown, "files.row").size(), 1);
    // The typed "beta-2" stays in the field while the scope goes. The header then reads 5 files in
    // 2 rooms, as it counts by scope and not by what is typed.
    QTest::mouseClick(shown->roomChip(), Qt::LeftButton);
    EXPECT_FALSE(shown->roomScope());
    EXPECT_FALSE(shown->roomChip()->isVisibleTo(shown.get()));
    EXPECT_EQ(shown->hero()->eyebrowView()->text(), "5 files, 2 rooms");
    // Sent to a room again while showing.
    router.pendingFilesRoomID = beta;
    shown->adoptPendingRoomScope();
    EXPECT_EQ(shown->roomScope(), beta);
    EXPECT_EQ(shown->query(), "beta-2");
}

TEST_F(FilesPageTest, EmptyStatesSayWhyNothingShows)
{
    auto shown = page();
    ASSERT_TRUE(shown->emptyState());
    EXPECT_EQ(shown->emptyState()->objectName(), "files.noFiles");
    seed(1, room("Docs"), "doc");
    // The store holds one file after the reload, but none in this room, so the page blames the
    // room and not an empty team. The id has no title either, hence the chip's "One room".
    router.pendingFilesRoomID = "room_elsewhere";
    shown->adoptPendingRoomScope();
    runTask(shown->store().reload());
    EXPECT_EQ(shown->emptyState()->objectName(), "files.roomEmpty");
    EXPECT_EQ(shown->roomChip()->text(), "One room");
    // The scope goes first, so that the query alone is the reason nothing shows.
    shown->clearRoomScope();
    shown->setQuery("zzz");
    EXPECT_EQ(shown->emptyState()->objectName(), "files.noMatch");
    EXPECT_TRUE(shown->emptyState()->findChildren<TWText *>().first()->text().contains(
        "No file matches “zzz”."));
}

TEST_F(FilesPageTest, AFailedLoadOffersRefreshWhichLoadsAgain)
{
    seed(1, room("Docs"), "doc");
    // Added before page() because the first load starts there. It fails that one load only, so the
    // refresh button's request gets through.
    cloud->faults().add(
        Fault::status(500, "boom", "down").on("GET", "/api/workspaces/" + ws + "/objects"));
    auto shown = page();
    ASSERT_EQ(shown->states()->currentWidget(), shown->errorState());
    QTest::mouseClick(shown->errorState()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown->states()->currentWidget() == shown->list(); }));
}

TEST_F(FilesPageTest, RowsOpenTheirFileShowKnownAuthorsAndOfferABugReport)
{
    // Only this agent is known. The three files below cover the cases: a source in the roster gets
    // an author with an avatar, "manual" an author without one, and an unknown source no author at
    // all.
    parts.roster.setAgents(
        {DiscussionAgent {.id = "agent-ada", .agentId = "agent-ada", .displayName = "Ada"}});
    const QString docs = room("Docs");
    const QStringList byAgent = seed(1, docs, "ada", QStringLiteral("agent-ada"));
    const QStringList byYou = seed(1, docs, "mine", QStringLiteral("manual"));
    const QStringList guessed = seed(1, docs, "guess", QStringLiteral("mystery-tool"));
    auto shown = page();
    // The return type is spelled out because the two returns, a row pointer and nullptr, would
    // otherwise be deduced as different types.
    const auto rowOf = [&](const QString &name) -> FileRowButton * {
        for (FileRowButton *row : shown->findChildren<FileRowButton *>("files.row"))
            if (row->accessibleName() == name)
                return row;
        return nullptr;
    };
    ASSERT_TRUE(rowOf("ada-0.md"));
    QWidget *ada = rowOf("ada-0.md")->findChild<QWidget *>("files.author");
    ASSERT_TRUE(ada);
    EXPECT_TRUE(ada->findChild<AgentAvatar *>());
    QWidget *you = rowOf("mine-0.md")->findChild<QWidget *>("files.author");
    ASSERT_TRUE(you);
    EXPECT_FALSE(you->findChild<AgentAvatar *>());
    EXPECT_FALSE(rowOf("guess-0.md")->findChild<QWidget *>("files.author"));
    EXPECT_EQ(rowOf("guess-0.md")->subtitle()->text(), "Markdown · 4 B");
    QTest::mouseClick(rowOf("ada-0.md"), Qt::LeftButton);
    EXPECT_EQ(opened, byAgent);
    // The row's menu reports the file and the agent that wrote it; a guess names no agent.
    for (const QString &name : {QStringLiteral("ada-0.md"), QStringLiteral("guess-0.md")}) {
        FileRowButton *row = rowOf(name);
        // Sends the signal that a right click would cause, which builds the row's menu and its
        // report subject without needing a real pointer position.
        Q_EMIT row->customContextMenuRequested(QPoint(4, 4));
    }
    ASSERT_EQ(parts.reports.subjects.size(), 2);
    EXPECT_EQ(parts.reports.subjects.first().agentId, QStringLiteral("agent-ada"));
    EXPECT_EQ(parts.reports.subjects.last().agentId, std::nullopt);
    EXPECT_EQ(parts.reports.kinds.first(), BugClaimKind::AttributionFallback);
    // The menus are still open as popups, so they are closed before the page goes away.
    for (QMenu *menu : shown->findChildren<QMenu *>())
        menu->close();
}

} // namespace files_screens_test
