// The Rooms navigation's values and what it keeps in the user defaults: the selection's kept
// form, the fallback of a room that left the list, live rooms, combined roll-ups, the recent
// rooms of each workspace, the reset at a workspace switch and what a restart reads back.
#include "rooms/rooms_nav.h"

#include "foundation/user_defaults.h"

#include "task_runner.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rooms_nav_test {

namespace {

using TestSupport::runTask;

// With the defaults the room is live and top-level; giving a parent makes it a child board, giving
// a time makes it archived. The other fields keep their default values.
WorkPackageSummaryDTO summary(const QString &id, std::optional<QString> parent = std::nullopt,
                              std::optional<QString> archived = std::nullopt)
{
    WorkPackageSummaryDTO room;
    room.id = id;
    room.parentId = std::move(parent);
    room.archivedAt = std::move(archived);
    return room;
}

struct StoredFormCase
{
    const char *name;
    QString stored;
    // Empty when the stored text must be refused.
    std::optional<RoomSelection> read;
};

class StoredForm : public testing::TestWithParam<StoredFormCase>
{
};

// An accepted text must also be written back unchanged, so a form that is read but then normalised
// would fail here. Refused texts have no way back and skip that check.
TEST_P(StoredForm, ReadsBackOnlyTheThreeForms)
{
    const StoredFormCase &c = GetParam();
    EXPECT_EQ(RoomSelection::fromStored(c.stored), c.read);
    if (c.read)
        EXPECT_EQ(c.read->storedForm(), c.stored) << "written as it is read";
}

// What follows "room:" is the id exactly as it stands, so "room: wp 1 " keeps both outer spaces.
// The prefix with no id after it is refused, and so are a near miss such as "rooms" and the word
// "all" in capitals.
INSTANTIATE_TEST_SUITE_P(
    Selections, StoredForm,
    testing::Values(StoredFormCase {"all", "all", RoomSelection::allRooms()},
                    StoredFormCase {"lobby", "lobby", RoomSelection::lobby()},
                    StoredFormCase {"room", "room:wp_1", RoomSelection::room("wp_1")},
                    StoredFormCase {"roomIdUntrimmed", "room: wp 1 ",
                                    RoomSelection::room(" wp 1 ")},
                    StoredFormCase {"roomWithoutId", "room:", std::nullopt},
                    StoredFormCase {"rooms", "rooms", std::nullopt},
                    StoredFormCase {"empty", "", std::nullopt},
                    StoredFormCase {"upperCase", "ALL", std::nullopt}),
    [](const testing::TestParamInfo<StoredFormCase> &info) { return info.param.name; });

struct EffectiveCase
{
    const char *name;
    RoomSelection selection;
    // False while the list has not arrived, when a missing room proves nothing.
    bool listLoaded;
    RoomSelection expected;
};

class Effective : public testing::TestWithParam<EffectiveCase>
{
};

TEST_P(Effective, ARoomGoneFromTheLoadedListFallsBackToAllRooms)
{
    const EffectiveCase &c = GetParam();
    const QList<WorkPackageSummaryDTO> live {summary("wp_1"), summary("wp_2")};
    EXPECT_EQ(effectiveRoomSelection(c.selection, live, c.listLoaded), c.expected);
}

// The room wp_9 is not in the list of wp_1 and wp_2. With the list loaded it falls back to all
// rooms; before that it stays selected, or a room kept from the last run would be lost at each
// start. The lobby and all rooms are not looked up in the list.
INSTANTIATE_TEST_SUITE_P(
    Selections, Effective,
    testing::Values(
        EffectiveCase {"liveRoom", RoomSelection::room("wp_2"), true, RoomSelection::room("wp_2")},
        EffectiveCase {"goneRoom", RoomSelection::room("wp_9"), true, RoomSelection::allRooms()},
        EffectiveCase {"goneRoomBeforeLoad", RoomSelection::room("wp_9"), false,
                       RoomSelection::room("wp_9")},
        EffectiveCase {"lobby", RoomSelection::lobby(), true, RoomSelection::lobby()},
        EffectiveCase {"allRooms", RoomSelection::allRooms(), true, RoomSelection::allRooms()}),
    [](const testing::TestParamInfo<EffectiveCase> &info) { return info.param.name; });

TEST(RoomListValues, LiveRoomsDropArchivedRoomsAndChildBoardsEvenOfListedParents)
{
    // Room b goes because it has a parent, even though that parent is itself listed, and c goes
    // because it has an archive time. The two that stay, a and d, keep the order they came in.
    const QList<WorkPackageSummaryDTO> all {summary("a"), summary("b", QString("a")),
                                            summary("c", std::nullopt, QString("2026-01-01")),
                                            summary("d")};
    QStringList ids;
    for (const WorkPackageSummaryDTO &room : liveRooms(all))
        ids << room.id;
    EXPECT_EQ(ids, (QStringList {"a", "d"}));
}

TEST(RoomListValues, ACombinedRollupAddsCountsAndStatusesAndListsEachAgentOnceSorted)
{
    // The agent milo is listed twice and out of order on purpose: the result must be sorted and
    // free of repeats even when there are no boards to add.
    const WPTaskRollup room {.total = 3,
                             .done = 1,
                             .active = 1,
                             .blocked = 1,
                             .failed = 0,
                             .unassigned = 0,
                             .agentIDs = {"milo", "ada", "milo"},
                             .byStatus = {{"running", 2}}};
    EXPECT_EQ(combinedRollup(room, {}).agentIDs, (QStringList {"ada", "milo"}));
    EXPECT_EQ(combinedRollup(room, {}).total, 3);

    const WPTaskRollup board {.total = 5,
                              .done = 0,
                              .active = 1,
                              .blocked = 0,
                              .failed = 2,
                              .unassigned = 4,
                              .agentIDs = {"codex", "ada"},
                              .byStatus = {{"running", 1}, {"ready", 4}}};
    // The counts are added field by field, for example total 3 + 5 + 0 = 8 and active 1 + 1 + 0 =
    // 2. The empty roll-up at the end changes nothing. In byStatus, equal keys add up, running 2 +
    // 1 = 3, while ready comes from the board alone.
    const WPTaskRollup both = combinedRollup(room, {board, WPTaskRollup {}});
    EXPECT_EQ(both.total, 8);
    EXPECT_EQ(both.done, 1);
    EXPECT_EQ(both.active, 2);
    EXPECT_EQ(both.blocked, 1);
    EXPECT_EQ(both.failed, 2);
    EXPECT_EQ(both.unassigned, 4);
    EXPECT_EQ(both.agentIDs, (QStringList {"ada", "codex", "milo"}));
    EXPECT_EQ(both.byStatus, (QHash<QString, qint64> {{"running", 3}, {"ready", 4}}));
}

// Both objects are held by pointer so that restart() can replace them within one test while the
// folder, and the file in it, stay.
class RoomsNavigation : public testing::Test
{
protected:
    QString path() const { return folder.filePath("defaults.ini"); }
    QString stored() { return defaults->stringValue(RoomsNav::selectionKey); }
    // Reads the list under the workspace's own key, past the navigation, so a test can tell what
    // was written from what is merely shown.
    QStringList storedRecent(const QString &workspace)
    {
        return defaults->stringListValue(RoomsNav::recentKeyPrefix + workspace);
    }
    // The program started again over the same file.
    void restart()
    {
        // The navigation goes before the defaults it was built on, since replacing the defaults
        // first would leave it standing on a destroyed object.
        nav.reset();
        defaults = std::make_unique<UserDefaults>(path());
        nav = std::make_unique<RoomsNav>(*defaults);
    }

    // The initialisers below use path() and then *defaults, so the folder has to be declared first
    // and the navigation last.
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(path());
    std::unique_ptr<RoomsNav> nav = std::make_unique<RoomsNav>(*defaults);
};

TEST_F(RoomsNavigation, AnOpenedRoomIsKeptFirstAmongTheEightNewestOfItsWorkspace)
{
    nav->setWorkspace(QString("ws_1"));
    // Nine rooms are opened for a list of eight. Each new one goes to the front, so wp_1, the
    // oldest, drops off the end.
    for (int i = 1; i <= 9; ++i)
        nav->setSelection(RoomSelection::room(QString("wp_%1").arg(i)));
    EXPECT_EQ(stored(), "room:wp_9");
    const QStringList eight {"wp_9", "wp_8", "wp_7", "wp_6", "wp_5", "wp_4", "wp_3", "wp_2"};
    EXPECT_EQ(nav->recentRoomIDs(), eight);
    EXPECT_EQ(storedRecent("ws_1"), eight);

    // The lobby is no room and leaves no entry: after it the list still begins with wp_9 until
    // wp_5 is opened.
    nav->setSelection(RoomSelection::lobby());
    // The room wp_5 is already in the list, so it moves from fifth place to the front and the
    // length stays eight. Nothing drops off the end this time.
    nav->setSelection(RoomSelection::room("wp_5"));
    EXPECT_EQ(nav->recentRoomIDs(),
              (QStringList {"wp_5", "wp_9", "wp_8", "wp_7", "wp_6", "wp_4", "wp_3", "wp_2"}))
        << "moved to the front without a second entry";
    EXPECT_EQ(stored(), "room:wp_5");
}

TEST_F(RoomsNavigation, AssigningTheSameSelectionAgainWritesNothing)
{
    nav->setWorkspace(QString("ws_1"));
    nav->setSelection(RoomSelection::room("wp_1"));
    nav->setSelection(RoomSelection::room("wp_2"));
    // The spies start after the two real changes, so they count just what the repeated assignment
    // causes.
    QSignalSpy writes(defaults.get(), &UserDefaults::changed);
    QSignalSpy changes(nav.get(), &RoomsNav::changed);
    nav->setSelection(RoomSelection::room("wp_2"));
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(nav->recentRoomIDs(), (QStringList {"wp_2", "wp_1"}));
}

// Recent rooms are stored under a key that ends in the workspace id. With no workspace there is no
// key to write to, so the selection is kept and the recent list is not.
TEST_F(RoomsNavigation, ARoomOpenedBeforeAnyWorkspaceIsSelectedButNotRecent)
{
    nav->setSelection(RoomSelection::room("wp_1"));
    EXPECT_EQ(stored(), "room:wp_1");
    EXPECT_TRUE(nav->recentRoomIDs().isEmpty());
    EXPECT_TRUE(defaults->keys(RoomsNav::recentKeyPrefix).isEmpty());
}

TEST_F(RoomsNavigation, EachWorkspaceKeepsItsOwnRecentRoomsAndNoWorkspaceShowsNone)
{
    nav->setWorkspace(QString("ws_1"));
    nav->setSelection(RoomSelection::room("a1"));
    // Setting the workspace swaps the recent list for the one stored under the new id, which is
    // still empty for ws_2.
    nav->setWorkspace(QString("ws_2"));
    EXPECT_TRUE(nav->recentRoomIDs().isEmpty());
    nav->setSelection(RoomSelection::room("b1"));
    nav->setSelection(RoomSelection::room("b2"));
    // Leaving the workspace clears what is shown but not what is stored, and that is why ws_1 can
    // bring back its room a1 further down.
    nav->setWorkspace(std::nullopt);
    EXPECT_TRUE(nav->recentRoomIDs().isEmpty());
    EXPECT_EQ(storedRecent("ws_2"), (QStringList {"b2", "b1"})) << "nothing deleted";
    nav->setWorkspace(QString("ws_1"));
    EXPECT_EQ(nav->recentRoomIDs(), QStringList {"a1"});
}

TEST_F(RoomsNavigation, AMalformedRecentListReadsEmptyAndTheNextRoomWritesAFreshOne)
{
    // A number where a list is expected must read as no recent rooms and must not stop the next
    // opened room from replacing it.
    defaults->setValue(RoomsNav::recentKeyPrefix + "ws_1", 42);
    nav->setWorkspace(QString("ws_1"));
    EXPECT_TRUE(nav->recentRoomIDs().isEmpty());
    nav->setSelection(RoomSelection::room("wp_1"));
    EXPECT_EQ(storedRecent("ws_1"), QStringList {"wp_1"});
}

// Each pass writes a text that cannot be read and restores from it. The selection must stay at all
// rooms, the value the navigation starts with.
TEST_F(RoomsNavigation, AnUnreadableKeptSelectionIsIgnored)
{
    for (const QString &unreadable : {QString("room:"), QString("rooms"), QString()}) {
        defaults->setValue(RoomsNav::selectionKey, unreadable);
        nav->restoreSelection();
        EXPECT_EQ(nav->selection(), RoomSelection::allRooms()) << unreadable.toStdString();
    }
}

TEST_F(RoomsNavigation, TheSelectionAndEachWorkspacesRecentRoomsComeBackAfterARestart)
{
    nav->setWorkspace(QString("ws_1"));
    nav->setSelection(RoomSelection::room("a1"));
    nav->setSelection(RoomSelection::room("a2"));
    nav->setWorkspace(QString("ws_2"));
    nav->setSelection(RoomSelection::room("b1"));
    // The new defaults object reads from the file, so the values have to be written out before the
    // restart.
    defaults->sync();

    restart();
    // Building the navigation does not read the kept selection. It shows all rooms until a
    // workspace is entered.
    EXPECT_EQ(nav->selection(), RoomSelection::allRooms());
    // The first workspace entered after a start restores the kept selection. No client is needed
    // for this, as both the selection and the recent rooms come from the defaults.
    runTask(nav->enterWorkspace(nullptr, QString("ws_2")));
    EXPECT_EQ(nav->selection(), RoomSelection::room("b1")) << "restored at launch";
    EXPECT_EQ(nav->recentRoomIDs(), QStringList {"b1"});
    nav->setWorkspace(QString("ws_1"));
    EXPECT_EQ(nav->recentRoomIDs(), (QStringList {"a2", "a1"}));
}

TEST_F(RoomsNavigation, AWorkspaceSwitchEmptiesTheStateAndShowsAllRooms)
{
    // The first entry only sets the scene. It has no earlier workspace to leave, so the reset
    // under test comes with the second entry below.
    runTask(nav->enterWorkspace(nullptr, QString("ws_1")));
    nav->setSelection(RoomSelection::room("a1"));
    // From here on each piece of state gets a value that differs from its empty one, so a field
    // the switch forgets to clear shows up below.
    nav->setRooms({summary("a1")});
    nav->recordRollup("a1", WPTaskRollup {.total = 2});
    nav->setAttentionAgentIDs({"claude"});
    nav->createRequested = true;
    nav->archiveRequested = "a1";
    nav->clearRequested = "a1";
    nav->renameRequested = "a1";

    // Leaving ws_1 for ws_2 counts as a switch, so the selection goes to all rooms and is stored
    // that way. Unlike the first entry after a start, it does not bring back the kept room.
    runTask(nav->enterWorkspace(nullptr, QString("ws_2")));
    EXPECT_EQ(nav->selection(), RoomSelection::allRooms());
    EXPECT_EQ(stored(), "all");
    EXPECT_TRUE(nav->rooms().isEmpty());
    // The summary carries no roll-up of its own, so zeros here prove that the recorded one, with
    // its total of 2, is gone.
    EXPECT_EQ(nav->rollup(summary("a1")), WPTaskRollup {});
    EXPECT_TRUE(nav->attentionAgentIDs().isEmpty());
    EXPECT_FALSE(nav->createRequested);
    EXPECT_FALSE(nav->archiveRequested);
    EXPECT_FALSE(nav->clearRequested);
    EXPECT_EQ(nav->renameRequested, "a1") << "only the create, archive and clear requests go";
    EXPECT_EQ(nav->workspaceID(), "ws_2");
}

TEST_F(RoomsNavigation, TheRecordedRollupWinsOverTheRoomsOwnAndNeitherGivesZeros)
{
    WorkPackageSummaryDTO room = summary("a1");
    // The room's own roll-up is what shows until a figure is recorded under its id: first 4, then
    // 9. The summary itself is not changed in between.
    room.tasks = WPTaskRollup {.total = 4};
    EXPECT_EQ(nav->rollup(room).total, 4);
    nav->recordRollup("a1", WPTaskRollup {.total = 9});
    EXPECT_EQ(nav->rollup(room).total, 9);
    EXPECT_EQ(nav->rollup(summary("b1")), WPTaskRollup {});
}

} // namespace

} // namespace rooms_nav_test
