// The files under a room's board against the stand-in: which files carry the new dot and how
// opening one moves the room's seen-through marker (never back), the lead's object fetched once
// and replaced by the next lead's, its producer's byline, the tile's crop, and the hint of a
// finished room with nothing produced.
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "foundation/user_defaults.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "teams/persona_reading.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/journal/ports/journal_html_thumbnailing.h"
#include "ui/journal/ports/mermaid_rendering.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/setup/room_lead_file_store.h"
#include "ui/rooms/setup/room_recent_files_footer.h"

#include "artifacts.h"
#include "event_log.h"
#include "fault_script.h"
#include "memory_objects.h"
#include "replies.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace room_recent_files_footer_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// A board file as the footer receives it. The time is text as it comes over the wire and may be
// empty or unreadable; without a task, the file has no producing task to quote.
RoomBoardFile file(const QString &id, const QString &name, const QString &createdAt,
                   std::optional<QString> task = std::nullopt)
{
    return {id, name, createdAt, std::move(task)};
}

class RoomRecentFilesFooterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Stops before the footer is built, since the next statement dereferences the client.
        ASSERT_TRUE(stand.cloud);
        ASSERT_TRUE(home.isValid());
        footer = std::make_unique<RoomRecentFilesFooter>(*stand.client, defaults, previews, recipes,
                                                         claims, stand.clock);
        footer->resize(760, 110);
        footer->show();
        // The clicks and the visibility checks need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(footer.get()));
    }
    // The usual inputs with both open actions set; a test changes the returned value for its own
    // case. The files are expected newest first, as the first becomes the lead. The roster is lent
    // by pointer and stays the fixture's.
    RoomRecentFilesFooterInputs inputs(QList<RoomBoardFile> files, const QString &room = "room-1")
    {
        RoomRecentFilesFooterInputs in;
        in.files = std::move(files);
        in.roomID = room;
        in.workspaceID = stand.ws;
        in.roster = &roster;
        in.onOpenObject = [this](const QString &id) { opened << id; };
        in.onShowAllFiles = [this] { ++allFiles; };
        return in;
    }
    // The marks in the order shown: the lead first, then the rows. Rows left over from the fixed
    // set are hidden and skipped, so one file gives a single mark and four files give four.
    QList<bool> dots() const
    {
        QList<bool> marks {footer->leadIsMarkedNew()};
        for (const RoomRecentFileRow *row : footer->rows())
            if (!row->isHidden())
                marks << row->isNew();
        return marks;
    }
    // Counted where requests arrive, so a load that is answered from the object already held adds
    // nothing.
    int objectFetches(const QString &id) const
    {
        return stand.cloud->countReceived("GET", "/api/workspaces/" + stand.ws + "/objects/" + id);
    }

    TestSupport::StandInClient stand;
    QTemporaryDir home;
    // Kept in the temporary folder, so every test starts without a marker and leaves the person's
    // own settings alone. `home` has to be declared before it, as its path is used here.
    UserDefaults defaults {home.path() + "/defaults.conf"};
    JournalHTMLThumbnailing html;
    MermaidRendering svg;
    JournalPreviewStore previews {std::nullopt, html, svg, stand.clock};
    PersonaReading recipes;
    BugReportBuffer claims {stand.clock, [] {}};
    TestSupport::QuietRosterParts rosterParts {stand.clock};
    WorkspaceRosterStore roster {stand.clock, stand.clock, rosterParts.collaborators()};
    // Declared after the objects it is built on, so it is destroyed before them and never outlives
    // what it refers to.
    std::unique_ptr<RoomRecentFilesFooter> footer;
    QStringList opened;
    int allFiles = 0;
};

TEST_F(RoomRecentFilesFooterTest, TheMarkerOnlyMovesForwardAndReadsNothingFromAForeignValue)
{
    const QString key = RoomRecentFilesFooter::seenThroughKey;
    EXPECT_FALSE(RoomRecentFilesFooter::readSeenThrough("r", defaults));
    RoomRecentFilesFooter::advanceSeenThrough("r", "2026-01-02T00:00:00Z", defaults);
    // An earlier time and an empty one both leave the marker where it is.
    RoomRecentFilesFooter::advanceSeenThrough("r", "2026-01-01T00:00:00Z", defaults);
    RoomRecentFilesFooter::advanceSeenThrough("r", "", defaults);
    EXPECT_EQ(RoomRecentFilesFooter::readSeenThrough("r", defaults), "2026-01-02T00:00:00Z");
    RoomRecentFilesFooter::advanceSeenThrough("other", "2026-01-01T00:00:00Z", defaults);
    // The markers of all rooms share one map under one key, with an entry for each room, so
    // advancing one room must keep the others.
    EXPECT_EQ(defaults.value(key).toMap().size(), 2);

    // A value that is no map of texts reads as none and is replaced by the next advance.
    defaults.setValue(key, QVariantMap {{"r", 5}});
    // The number 5 is no text, so the stored value is not trusted and the room counts as having no
    // marker.
    EXPECT_FALSE(RoomRecentFilesFooter::readSeenThrough("r", defaults));
    RoomRecentFilesFooter::advanceSeenThrough("s", "2026-01-03T00:00:00Z", defaults);
    // The foreign map is dropped as a whole: the entry for "r" is gone and just the new one for
    // "s" remains.
    EXPECT_EQ(defaults.value(key).toMap(), (QVariantMap {{"s", "2026-01-03T00:00:00Z"}}));
}

TEST_F(RoomRecentFilesFooterTest, ARoomSeenFirstShowsNoDotAndANewerFileShowsOneUntilOpened)
{
    const RoomBoardFile a = file("a", "a.md", "2026-01-01T10:00:00Z");
    // On first sight the marker is set to the newest file's time, so files that were already there
    // don't all show up as new.
    footer->setInputs(inputs({a}));
    EXPECT_TRUE(footer->showsStrip());
    EXPECT_EQ(RoomRecentFilesFooter::readSeenThrough("room-1", defaults), a.createdAt);
    EXPECT_EQ(dots(), QList<bool> {false});
    EXPECT_EQ(footer->allFilesButton()->text(), "All 1 in Files");

    const RoomBoardFile b = file("b", "b.md", "2026-01-01T11:00:00Z");
    const RoomBoardFile c = file("c", "c.md", "2026-01-01T12:00:00Z");
    const RoomBoardFile d = file("d", "d.md", "2026-01-01T13:00:00Z");
    // Newest first: d is the lead and c, b and a are the rows. The marker stands at 10:00, so the
    // three later files carry a dot.
    footer->setInputs(inputs({d, c, b, a}));
    EXPECT_EQ(dots(), (QList<bool> {true, true, true, false}));

    // Opening the third-newest moves the marker to it; the two newer keep their dots.
    QTest::mouseClick(footer->rows().at(1), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList {"b"});
    EXPECT_EQ(footer->seenThrough(), b.createdAt);
    EXPECT_EQ(dots(), (QList<bool> {true, true, false, false}));

    // Opening an older one never moves it back; opening the newest clears every dot.
    QTest::mouseClick(footer->rows().at(2), Qt::LeftButton);
    // Row 2 is a, from 10:00; the marker is already at 11:00 and stays.
    EXPECT_EQ(footer->seenThrough(), b.createdAt);
    // Opens the lead, d, whose 13:00 is the latest time, so no file is newer than the marker any
    // more.
    QTest::mouseClick(footer->openButton(), Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList {"b", "a", "d"}));
    EXPECT_EQ(RoomRecentFilesFooter::readSeenThrough("room-1", defaults), d.createdAt);
    EXPECT_EQ(dots(), (QList<bool> {false, false, false, false}));
}

TEST_F(RoomRecentFilesFooterTest, FiveFilesGiveThreeRowsAndTheCountAndSlugsFollowTheIds)
{
    // Built from 5 down to 1 to be newest first. The ids hold a dot and a space to try out the
    // object names.
    QList<RoomBoardFile> files;
    for (int i = 5; i >= 1; --i)
        files << file(QString("obj.%1 x").arg(i), QString("f%1.png").arg(i),
                      QString("2026-01-01T0%1:00:00Z").arg(i));
    footer->setInputs(inputs(files));
    int shown = 0;
    for (const RoomRecentFileRow *row : footer->rows())
        shown += row->isHidden() ? 0 : 1;
    // The lead f5 and three rows, f4 to f2, are shown; f1 appears only in the total of five.
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(footer->rows().at(0)->name(), "f4.png");
    EXPECT_EQ(footer->rows().at(2)->name(), "f2.png");
    EXPECT_EQ(footer->allFilesButton()->text(), "All 5 in Files");
    // The dot and the space of "obj.5 x" each become a hyphen, which gives "obj-5-x".
    EXPECT_EQ(footer->leadButton()->objectName(), "room.recentFile.obj-5-x");
    EXPECT_EQ(footer->rows().at(0)->objectName(), "room.recentFile.obj-4-x");
    QTest::mouseClick(footer->allFilesButton(), Qt::LeftButton);
    EXPECT_EQ(allFiles, 1);
}

TEST_F(RoomRecentFilesFooterTest, WithoutOpenActionsNothingOpensAndTheMarkerStays)
{
    RoomRecentFilesFooterInputs in
        = inputs({file("a", "a.md", "2026-01-01T10:00:00Z"), file("b", "b.md", "")});
    // This first pass, still with its actions, sets the marker to a's time, the latest one known;
    // the file without a time has no say in it.
    footer->setInputs(in);
    // Later than the marker, so it becomes the lead with a dot, and the click below would clear
    // that dot if it opened anything.
    in.files.prepend(file("c", "c.md", "2026-01-01T12:00:00Z"));
    in.onOpenObject = nullptr;
    in.onShowAllFiles = nullptr;
    footer->setInputs(in);
    EXPECT_FALSE(footer->openButton()->isEnabled());
    EXPECT_FALSE(footer->leadButton()->isEnabled());
    EXPECT_FALSE(footer->allFilesButton()->isEnabled());
    QTest::mouseClick(footer->openButton(), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(footer->seenThrough(), "2026-01-01T10:00:00Z");
    // A file without a time never carries the dot.
    EXPECT_EQ(dots(), (QList<bool> {true, false, false}));
}

TEST_F(RoomRecentFilesFooterTest, NothingProducedShowsTheHintOnlyWhenEveryTaskIsDone)
{
    // Without files and without the prompt the whole footer is hidden, so it takes no room under
    // the board.
    footer->setInputs(inputs({}));
    EXPECT_FALSE(footer->isVisible());
    RoomRecentFilesFooterInputs done = inputs({});
    done.promptForOutput = true;
    footer->setInputs(done);
    // While the room's files are read, nothing says the room made none.
    EXPECT_FALSE(footer->showsHint());
    EXPECT_FALSE(footer->isVisible());
    // The hint waits for the read to end, because the room may have files that its board does not
    // link.
    ASSERT_TRUE(waitUntil([&] { return footer->showsHint(); }));
    EXPECT_TRUE(footer->isVisible());
    EXPECT_FALSE(footer->showsStrip());
    // A room without files gets no marker, as there is no time to store.
    EXPECT_FALSE(RoomRecentFilesFooter::readSeenThrough("room-1", defaults));
}

// A finished room whose board links no file, but where a person sent one in its chat: the file
// is the room's, as Files and the Journal place it, and the hint never shows; one sent in another
// room is not.
TEST_F(RoomRecentFilesFooterTest, AFileSentInTheRoomsChatIsTheRoomsAndNoHintShows)
{
    auto &state = stand.cloud->state();
    // Stores a file and then a chat message that attaches it, so the message's room is what ties
    // the file to a room. Gives the file's id.
    const auto send = [&](const QString &room, const QString &name) {
        const QString id = LocalCloud::addArtifact(state, stand.ws, name, "text/plain", "hello")
                               .value("id")
                               .toString();
        state.area<LocalCloud::EventLog>().append(
            state, stand.ws,
            {"human.message", "human.message",
             QJsonObject {{"text", "Here it is."},
                          {"attachments", QJsonArray {QJsonObject {{"object_id", id}}}},
                          {"discussion_name", "Pricing"}},
             room, std::nullopt, std::nullopt, "manual", "user-1", std::nullopt});
        return id;
    };
    const QString sent = send("room-1", "brief.txt");
    // The counterexample: if files of other rooms were taken in, the button would read "All 2 in
    // Files".
    send("room-2", "elsewhere.txt");
    RoomRecentFilesFooterInputs done = inputs({});
    done.promptForOutput = true;
    footer->setInputs(done);
    // Remembers the hint across all the passes of the wait, since one shown briefly before the
    // strip would be gone by the end.
    bool hinted = footer->showsHint();
    ASSERT_TRUE(waitUntil([&] {
        hinted = hinted || footer->showsHint();
        return footer->showsStrip();
    }));
    EXPECT_FALSE(hinted);
    EXPECT_FALSE(footer->showsHint());
    EXPECT_EQ(footer->findChild<TWText *>("room.recentFileName")->text(), "brief.txt");
    EXPECT_EQ(footer->allFilesButton()->text(), "All 1 in Files");
    QTest::mouseClick(footer->openButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList {sent});
}

TEST_F(RoomRecentFilesFooterTest, TheMetaLineQuotesTheTaskAndAddsTheAge)
{
    stand.clock.advance(std::chrono::hours(24 * 30));
    // The link gives the task's title for the line. The spaces around it are there to show that
    // they are trimmed.
    WorkPackageLinkDTO contains;
    contains.edgeType = "contains";
    contains.target.id = "task-1";
    contains.target.title = "  Write the guide ";
    RoomRecentFilesFooterInputs in = inputs({file("a", "a.md", "")});
    in.links = {contains};
    footer->setInputs(in);
    // 300 seconds before the clock's time, which the line writes as "5m".
    const QString now = LocalCloud::wireTimestamp(stand.clock.now().addSecs(-300));
    EXPECT_EQ(footer->metaLine(file("a", "a.md", now, "task-1")),
              "\u201CWrite the guide\u201D \u00B7 5m");
    // Each part stands alone when the other is missing: here no time, and on the next line no
    // task.
    EXPECT_EQ(footer->metaLine(file("a", "a.md", "", "task-1")), "\u201CWrite the guide\u201D");
    EXPECT_EQ(footer->metaLine(file("a", "a.md", now)), "5m");
    // "task-2" has no link to take a title from and the time can't be read, so nothing is left to
    // show.
    EXPECT_EQ(footer->metaLine(file("a", "a.md", "not a time", "task-2")), "");
}

TEST_F(RoomRecentFilesFooterTest, TheLeadsObjectIsFetchedOnceGivesItsBylineAndIsReplacedByTheNext)
{
    const QJsonObject first = LocalCloud::addArtifact(stand.cloud->state(), stand.ws, "plan.md",
                                                      "text/markdown", "# Plan");
    const QString firstId = first.value("id").toString();
    QJsonObject *stored
        = stand.cloud->state().area<LocalCloud::MemoryObjects>().find(stand.ws, firstId);
    ASSERT_TRUE(stored);
    // Changed in the cloud's own copy before the footer fetches it; the source "manual" is what
    // makes the byline read "You".
    stored->insert("metadata", QJsonObject {{"source", "manual"}});
    // The source is a number here, to show later that something other than text gives no byline.
    const QString note = stand.seedObject("note", "Notes", QJsonObject {{"body", "hi"}},
                                          QJsonObject {{"source", 7}});

    footer->setInputs(inputs({file(firstId, "plan.md", "2026-01-01T10:00:00Z")}));
    ASSERT_TRUE(waitUntil([&] { return footer->leadStore().loaded().contains(firstId); }));
    EXPECT_EQ(footer->authorText(), "You \u00B7");
    const std::optional<JournalDeliverable> item = RoomLeadFileStore::leadDeliverable(
        footer->leadStore().loaded(), file(firstId, "plan.md", ""), stand.clock.now());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, MemoryKind::Artifact);
    EXPECT_TRUE(footer->leadTile()->key().has_value());

    // The same lead again asks nothing.
    footer->setInputs(inputs({file(firstId, "plan.md", "2026-01-01T10:00:00Z")}));
    footer->leadStore().load(firstId, stand.ws, *stand.client);
    EXPECT_EQ(objectFetches(firstId), 1);

    // A new lead replaces the held object; not an artifact: a byline source only when it is text.
    footer->setInputs(inputs({file(note, "Notes", "2026-01-01T11:00:00Z"),
                              file(firstId, "plan.md", "2026-01-01T10:00:00Z")}));
    ASSERT_TRUE(waitUntil([&] { return footer->leadStore().loaded().contains(note); }));
    // One object is held at a time: the note has taken the place of the plan, not joined it.
    EXPECT_EQ(footer->leadStore().loaded().size(), 1);
    EXPECT_FALSE(footer->authorText());
    // A note is no artifact, so there is no deliverable to preview, and the tile loses both its
    // key and its picture.
    EXPECT_FALSE(RoomLeadFileStore::leadDeliverable(footer->leadStore().loaded(),
                                                    file(note, "Notes", ""), stand.clock.now()));
    EXPECT_FALSE(footer->leadTile()->key());
    EXPECT_FALSE(footer->leadTile()->showsPicture());
}

TEST_F(RoomRecentFilesFooterTest, AFailedLoadKeepsTheHeldObjectAndStoresNothing)
{
    RoomLeadFileStore store;
    const QString kept = stand.seedObject("note", "Kept");
    TestSupport::runTask(store.load(kept, stand.ws, *stand.client));
    ASSERT_TRUE(store.loaded().contains(kept));
    // The fault is tied to the id "gone", so the loads of the other two objects are not touched by
    // it.
    stand.cloud->faults().add(LocalCloud::Fault::status(500, "boom", "Down.")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/objects/gone"));
    TestSupport::runTask(store.load("gone", stand.ws, *stand.client));
    EXPECT_EQ(store.loaded().keys(), QStringList {kept});
    // A cancelled load stores nothing either.
    const QString later = stand.seedObject("note", "Later");
    // A QCoro task starts running when it is called, so the request is under way before cancel()
    // is reached.
    QCoro::Task<> running = store.load(later, stand.ws, *stand.client);
    store.cancel();
    // The cancelled task is still run to its end, so that a late store would have happened before
    // the check. It is moved because a task can't be copied.
    TestSupport::runTask(std::move(running));
    EXPECT_EQ(store.loaded().keys(), QStringList {kept});
}

TEST(RoomLeadPreviewCrop, CoversTheTileKeepingTheTopAndCentringAcross)
{
    // The tile is 1.6 times as wide as high. A 256 by 400 picture keeps its width, and 256 / 1.6
    // gives a height of 160 from the top. A 400 by 80 one keeps its height, and 80 x 1.6 gives a
    // width of 128, starting at (400 - 128) / 2 = 136.
    const QSizeF tile(128, 80);
    // Taller than the tile: full width, the top kept.
    EXPECT_EQ(RoomLeadPreview::coverSource({256, 400}, tile), QRectF(0, 0, 256, 160));
    // Wider: full height, centred across.
    EXPECT_EQ(RoomLeadPreview::coverSource({400, 80}, tile), QRectF(136, 0, 128, 80));
    // A picture without a size gives an empty rectangle, so there is nothing to draw from.
    EXPECT_EQ(RoomLeadPreview::coverSource({}, tile), QRectF());
}

} // namespace

} // namespace room_recent_files_footer_test
