// The navigation chrome's rules over values: room tiles and captions, room statuses and labels,
// which rooms the sidebar lists and shows, the needs-you rollup, the loading-counts cache and the
// room context menu's items.
#include "app/loading_counts_cache.h"
#include "foundation/user_defaults.h"
#include "ui/chrome/room_rows.h"
#include "ui/chrome/sidebar_model.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/rooms/lobby/room_context_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace sidebar_rules_test {

// Builds a room from an id. Only the id is required, so a test spells out just the fields its rule
// reads. The defaults give an active room with no cards and no agents.
WorkPackageSummaryDTO room(const QString &id, const QString &status = "active", int done = 0,
                           int total = 0, QStringList agents = {})
{
    WorkPackageSummaryDTO r;
    r.id = id;
    // The name itself starts with "Room", so room("d") is called "Room d". Labels that put "Room "
    // before the name are therefore expected to read "Room Room d".
    r.name = "Room " + id;
    // A status text that wpStatusMatching does not recognise becomes Unknown instead of leaving an
    // empty optional to dereference.
    r.status = wpStatusMatching(status).value_or(WPStatus::Unknown);
    WPTaskRollup rollup;
    rollup.done = done;
    rollup.total = total;
    rollup.agentIDs = std::move(agents);
    // The rollup is set even when both counts are 0. The tests dereference r.tasks without
    // checking it, so a room built here must have one.
    r.tasks = rollup;
    return r;
}

// Makes active rooms with ids "1" to count, in that order. Expected lists can then be written as
// plain numbers: rooms(3) gives "1", "2", "3". A count of 0 gives an empty list.
QList<WorkPackageSummaryDTO> rooms(int count)
{
    QList<WorkPackageSummaryDTO> all;
    for (int i = 1; i <= count; ++i)
        all.append(room(QString::number(i)));
    return all;
}

// Reduces rooms to their ids, keeping order and repeats, so that comparing the result also checks
// the order and shows a room listed twice.
QStringList ids(const QList<WorkPackageSummaryDTO> &list)
{
    QStringList out;
    for (const auto &r : list)
        out << r.id;
    return out;
}

struct LettersCase
{
    // Becomes part of the generated test's name, so it must be unique within the table and hold
    // only letters, digits and underscores.
    const char *name;
    QString roomName;
    QString letters;
};

class MonogramLetters : public testing::TestWithParam<LettersCase>
{
};

TEST_P(MonogramLetters, FollowTheWordRules)
{
    EXPECT_EQ(roomMonogramLetters(GetParam().roomName), GetParam().letters);
}

// Two plain words give the first letter of each, the first upper case and the second lower: "alpha
// beta" gives "Ab". A first word that holds a number, or stands alone, gives its first two
// characters: "Q3" and "La". Otherwise a later word that starts with a number supplies its first
// digit, as in "Room 12 and more", which gives "R1" and not "Ra". Names of nothing but punctuation
// give "#".
INSTANTIATE_TEST_SUITE_P(
    Names, MonogramLetters,
    testing::Values(LettersCase {"twoWords", "Design review", "Dr"},
                    LettersCase {"oneWord", "Launch", "La"},
                    LettersCase {"numberInFirst", "Q3 planning", "Q3"},
                    LettersCase {"laterNumberWord", "Sprint 7", "S7"},
                    LettersCase {"oneLetter", "X", "X"}, LettersCase {"dash", "-", "#"},
                    LettersCase {"empty", "", "#"}, LettersCase {"punctuation", "?!.", "#"},
                    LettersCase {"leadingNumber", "2024 roadmap", "20"},
                    LettersCase {"firstNumberWordWins", "Room 12 and more", "R1"},
                    LettersCase {"caseOfLetters", "alpha beta", "Ab"},
                    LettersCase {"otherScripts", "Ñandú éxito", "Ñé"}),
    [](const auto &info) { return std::string(info.param.name); });

// The palette index must depend on the id alone, so that a room keeps its colour slot between
// calls. Recomputing the hash constants here catches a change of algorithm that would still give
// values in range.
TEST(RoomPaletteIndex, IsFnv1aOfTheIdModuloTheCount)
{
    // A count of 0 or less is expected to give index 0. Without that case the modulo would divide
    // by zero or work with a negative count.
    EXPECT_EQ(roomPaletteIndex("anything", 0), 0);
    EXPECT_EQ(roomPaletteIndex("anything", -3), 0);
    // 14695981039346656037 % 6 for the empty id.
    EXPECT_EQ(roomPaletteIndex("", 6), int(14695981039346656037ULL % 6));
    // FNV-1a 64 of "a" is 0xaf63dc4c8601ec8c.
    EXPECT_EQ(roomPaletteIndex("a", 6), int(0xaf63dc4c8601ec8cULL % 6));
    // The last id is not ASCII, so its encoded form is longer than one byte. Each id is hashed
    // twice to show that the result repeats.
    for (const QString id : {"wp_1", "wp_2", "room-x", "Ω"}) {
        const int index = roomPaletteIndex(id, 6);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 6);
        EXPECT_EQ(index, roomPaletteIndex(id, 6));
    }
}

// Names are made distinct and sorted before they are counted. {"Ada", "Ada"} is one agent,
// "Reviewer" and "Builder" come out alphabetically, and the four entries of the last line hold
// three different names, which gives "3 agents working".
TEST(RoomWorkingCaption, NamesUpToTwoThenCounts)
{
    EXPECT_EQ(roomWorkingCaption({}), "Working");
    EXPECT_EQ(roomWorkingCaption({"Ada", "Ada"}), "Ada is working");
    EXPECT_EQ(roomWorkingCaption({"Reviewer", "Builder"}), "Builder and Reviewer are working");
    EXPECT_EQ(roomWorkingCaption({"C", "A", "B", "A"}), "3 agents working");
}

// One row of the status table: the room's state, who is waiting or working, and both texts
// expected from it, the visible status and the spoken label.
struct StatusCase
{
    const char *name;
    QString status;
    int done;
    int total;
    // Whether the room's one agent is in the set of agents waiting on the person.
    bool attention;
    bool working;
    // Names for the visible status only. The accessibility label is not given them.
    QStringList names;
    RoomRowStatus expected;
    QString label;
};

class RoomStatuses : public testing::TestWithParam<StatusCase>
{
};

TEST_P(RoomStatuses, FirstMatchingLineWins)
{
    const StatusCase &c = GetParam();
    // The room lists its agent as "claude-code" while the attention set below holds "claude". The
    // needsYouOverBlocked row expects a match, so it also covers the two spellings of one agent.
    const WorkPackageSummaryDTO r = room("d", c.status, c.done, c.total, {"claude-code"});
    const QSet<QString> attention = c.attention ? QSet<QString> {"claude"} : QSet<QString> {};
    // The mark is worked out once and handed to both the status and the label, so the two texts
    // are checked against the same decision.
    const std::optional<RoomMark> mark = SidebarRules::roomMark(r, *r.tasks, attention);
    EXPECT_EQ(SidebarRules::roomStatus(r, *r.tasks, mark, c.working, c.names), c.expected);
    EXPECT_EQ(SidebarRules::roomAccessibilityLabel(r, *r.tasks, mark, c.working), c.label);
}

using Tone = RoomRowStatus::Tone;
// The rows follow the order of precedence. A needs-you mark beats a blocked status, and a blocked
// mark beats work in progress and hides the 1 of 3 count. With no mark, work comes before
// progress: 2 of 5 with Ada working gives "Ada is working · 2 of 5", while the label says only
// "work in progress". A total of 0 drops the count, leaving "Working" or "No cards yet". A shipped
// room shows "Shipped", though its label still gives 5 of 5.
INSTANTIATE_TEST_SUITE_P(Table, RoomStatuses,
                         testing::Values(StatusCase {"needsYouOverBlocked",
                                                     "blocked",
                                                     0,
                                                     0,
                                                     true,
                                                     false,
                                                     {},
                                                     {"Needs you", Tone::Attention},
                                                     "Room Room d, needs you"},
                                         StatusCase {"blocked",
                                                     "blocked",
                                                     1,
                                                     3,
                                                     false,
                                                     true,
                                                     {},
                                                     {"Blocked", Tone::Attention},
                                                     "Room Room d, blocked"},
                                         StatusCase {"workingNoCards",
                                                     "active",
                                                     0,
                                                     0,
                                                     false,
                                                     true,
                                                     {},
                                                     {"Working", Tone::Normal},
                                                     "Room Room d, work in progress"},
                                         StatusCase {
                                             "workingWithCards",
                                             "active",
                                             2,
                                             5,
                                             false,
                                             true,
                                             {"Ada"},
                                             {"Ada is working · 2 of 5", Tone::Normal},
                                             "Room Room d, 2 of 5 tasks done, work in progress"},
                                         StatusCase {"shippedAllDone",
                                                     "shipped",
                                                     5,
                                                     5,
                                                     false,
                                                     false,
                                                     {},
                                                     {"Shipped", Tone::Quiet},
                                                     "Room Room d, 5 of 5 tasks done"},
                                         StatusCase {"abandoned",
                                                     "abandoned",
                                                     0,
                                                     0,
                                                     false,
                                                     false,
                                                     {},
                                                     {"Abandoned", Tone::Quiet},
                                                     "Room Room d"},
                                         StatusCase {"idleProgress",
                                                     "active",
                                                     3,
                                                     5,
                                                     false,
                                                     false,
                                                     {},
                                                     {"3 of 5 done", Tone::Quiet},
                                                     "Room Room d, 3 of 5 tasks done"},
                                         StatusCase {"noCards",
                                                     "active",
                                                     0,
                                                     0,
                                                     false,
                                                     false,
                                                     {},
                                                     {"No cards yet", Tone::Quiet},
                                                     "Room Room d"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct VisibleCase
{
    const char *name;
    int count;
    // Empty stands for the lobby being selected.
    std::optional<int> selected; // 1-based
    bool showingAll;
    QStringList shown;
    // How many rooms the list leaves out, expected to be count minus the number shown.
    int hidden;
};

class VisibleRooms : public testing::TestWithParam<VisibleCase>
{
};

TEST_P(VisibleRooms, FirstFivePlusTheSelectedOne)
{
    const VisibleCase &c = GetParam();
    // The number doubles as the room's id, because rooms() numbers its ids from 1.
    const RoomSelection selection
        = c.selected ? RoomSelection::room(QString::number(*c.selected)) : RoomSelection::lobby();
    // The qualifier is needed: a plain VisibleRooms here would mean the test fixture of the same
    // name.
    const SidebarRules::VisibleRooms visible
        = SidebarRules::visibleRooms(rooms(c.count), selection, c.showingAll);
    EXPECT_EQ(ids(visible.rooms), c.shown);
    EXPECT_EQ(visible.hiddenCount, c.hidden);
}

// With 8 rooms and the seventh selected, the first five and room 7 show, so 8 - 6 = 2 stay hidden.
// Selecting the third adds nothing, as it is already among the five, and leaves 3 hidden. Exactly
// five rooms hide none, and showing all ignores the limit.
INSTANTIATE_TEST_SUITE_P(
    Table, VisibleRooms,
    testing::Values(VisibleCase {"seventhSelected", 8, 7, false, {"1", "2", "3", "4", "5", "7"}, 2},
                    VisibleCase {"thirdSelected", 8, 3, false, {"1", "2", "3", "4", "5"}, 3},
                    VisibleCase {"lobby", 8, std::nullopt, false, {"1", "2", "3", "4", "5"}, 3},
                    VisibleCase {
                        "expanded", 8, 7, true, {"1", "2", "3", "4", "5", "6", "7", "8"}, 0},
                    VisibleCase {"five", 5, 5, false, {"1", "2", "3", "4", "5"}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ListedRooms, RecentRoomsLeaveTheListAndFocusNarrowsIt)
{
    // Rooms "1" to "6" serve as the full list for the calls below.
    const QList<WorkPackageSummaryDTO> all = rooms(6);
    const QList<WorkPackageSummaryDTO> recent
        = SidebarRules::recentRooms(all, {"gone", "2", "5", "2"});
    // The result follows the order of the ids passed in, not that of the rooms. The unknown id
    // "gone" is dropped, and the repeated "2" is kept.
    EXPECT_EQ(ids(recent), QStringList({"2", "5", "2"}));
    // Seven known ids give only the first five, so the recent list has a limit of its own.
    EXPECT_EQ(ids(SidebarRules::recentRooms(rooms(8), {"1", "2", "3", "4", "5", "6", "7"})),
              QStringList({"1", "2", "3", "4", "5"}));
    // Rooms 2 and 5 are in the recent list, so they are taken out here and do not appear twice in
    // the sidebar.
    EXPECT_EQ(ids(SidebarRules::listedRooms(all, RoomSelection::lobby(), false, recent, true)),
              QStringList({"1", "3", "4", "6"}));
    EXPECT_EQ(ids(SidebarRules::listedRooms(all, RoomSelection::room("4"), true, recent, false)),
              QStringList({"4"}));
    // Focus on a room that no longer exists gives an empty list. It does not fall back to listing
    // every room.
    EXPECT_TRUE(SidebarRules::listedRooms(all, RoomSelection::room("deleted"), true, recent, false)
                    .isEmpty());
}

TEST(RoomsSkeleton, SizedByTheCachedCount)
{
    using SidebarRules::roomsSkeletonCount;
    // A cached count of 12 is cut to 5 placeholder rows, the same limit as the collapsed list.
    // With the last flag set, the next line expects all 12.
    EXPECT_EQ(roomsSkeletonCount(false, false, true, 12, false), 5);
    EXPECT_EQ(roomsSkeletonCount(false, false, true, 12, true), 12);
    // A cached 0 still gives one row, so a loading list is not blank. With no cached count at all,
    // the guess is two rows.
    EXPECT_EQ(roomsSkeletonCount(false, false, true, 0, false), 1);
    EXPECT_EQ(roomsSkeletonCount(false, false, true, std::nullopt, false), 2);
    // Each of these three calls changes one of the first three flags from the calls above. Any
    // single change is enough for no skeleton, even though a count is cached.
    EXPECT_EQ(roomsSkeletonCount(false, true, true, 12, false), std::nullopt);
    EXPECT_EQ(roomsSkeletonCount(true, false, true, 12, false), std::nullopt);
    EXPECT_EQ(roomsSkeletonCount(false, false, false, 12, false), std::nullopt);
}

TEST(WorkingRooms, BoardsCountForTheirRoomAndNamesResolve)
{
    const QList<WorkPackageSummaryDTO> all = rooms(3);
    // Maps an agent to the scope it works in, which may be a board or a room. "board-9" leads to
    // room 1 through the parent lookup, "2" and "3" are room ids already, and "x" is neither, so
    // ghost counts for no room.
    const QHash<QString, QString> scopes {
        {"claude", "board-9"}, {"codex", "2"}, {"ghost", "x"}, {"blank", "3"}};
    const auto parent = [](const QString &board) -> std::optional<QString> {
        return board == "board-9" ? std::optional<QString>("1") : std::nullopt;
    };
    // The extra parentheses around the set are required: the preprocessor would otherwise split
    // the macro's arguments at the commas inside the braces.
    EXPECT_EQ(SidebarRules::workingRoomIDs(all, scopes, parent), (QSet<QString> {"1", "2", "3"}));
    const QHash<QString, QStringList> names = SidebarRules::workingNamesByRoom(
        all, scopes, parent, [](const QString &agent) -> std::optional<QString> {
            // The padded name checks trimming: " Ada " must come out as "Ada". The blank one below
            // trims to nothing and must not be added as an empty name.
            if (agent == "claude")
                return QString(" Ada ");
            if (agent == "blank")
                return QString("  ");
            return std::nullopt;
        });
    EXPECT_EQ(names.value("1"), QStringList {"Ada"});
    // Tests contains() because value() would return an empty list both for an absent room and for
    // one stored without names. Room 2 still counts as working above, so a working room can have
    // no names; roomWorkingCaption has a plain "Working" for an empty list.
    EXPECT_FALSE(names.contains("2")) << "the roster does not know codex";
    EXPECT_FALSE(names.contains("3")) << "a blank name adds nothing";
}

TEST(NeedsYouRollup, CountsHiddenRoomsThatNeedThePerson)
{
    const QList<WorkPackageSummaryDTO> all = rooms(8);
    const QSet<QString> shown {"1", "2", "3", "4", "5"};
    const QSet<QString> needing {"2", "6", "8"};
    // The predicate decides who needs the person, and the rollup removes rooms already on show. Of
    // 2, 6 and 8, room 2 is visible, which leaves 6 and 8 in list order.
    const QList<WorkPackageSummaryDTO> rollup = SidebarRules::rollupRooms(
        all, shown, [&](const WorkPackageSummaryDTO &r) { return needing.contains(r.id); });
    EXPECT_EQ(ids(rollup), QStringList({"6", "8"}));
    EXPECT_EQ(SidebarRules::rollupPillText(2), "2 more needs you");
    EXPECT_EQ(SidebarRules::rollupAccessibilityLabel(2), "2 more rooms need you");
    EXPECT_EQ(SidebarRules::roomCountText(1), "1 room");
    EXPECT_EQ(SidebarRules::showAllText(8), "All 8 rooms");
    // A blocked room without an agent waiting on the person does not count.
    const WorkPackageSummaryDTO blocked = room("b", "blocked", 0, 0, {"codex"});
    EXPECT_EQ(SidebarRules::roomMark(blocked, *blocked.tasks, {}), RoomMark::Blocked);
}

// Comparing whole lists fixes the order too: Published goes between Files and Usage, and the other
// entries keep their places.
TEST(SecondaryDestinations, PublishedOnlyWhileHostingIsAvailable)
{
    using D = AppDestination;
    EXPECT_EQ(SidebarRules::secondaryDestinations(false),
              (QList<D> {D::Journal, D::Team, D::Files, D::Usage}));
    EXPECT_EQ(SidebarRules::secondaryDestinations(true),
              (QList<D> {D::Journal, D::Team, D::Files, D::Published, D::Usage}));
}

// Each test gets a new fixture, and so its own settings file in its own temporary folder. Nothing
// recorded by one test can reach another or the user's real settings.
class LoadingCounts : public testing::Test
{
protected:
    // The order of these three members matters. Each is built from the one before it, and
    // destruction runs in reverse, so the folder is removed after the objects that use it.
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
    LoadingCountsCache cache {defaults};
};

TEST_F(LoadingCounts, CapsKeepsKindsApartAndReadsTheLastWorkspace)
{
    using Kind = LoadingCountsCache::Kind;
    cache.record(Kind::Rooms, 40, "ws_1");
    // 40 is stored as 24, the upper limit for a count.
    EXPECT_EQ(cache.count(Kind::Rooms, QString("ws_1")), 24);
    cache.record(Kind::Rooms, -1, "ws_1");
    EXPECT_EQ(cache.count(Kind::Rooms, QString("ws_1")), 24) << "a negative count changes nothing";
    cache.record(Kind::Participants, 3, "ws_2");
    EXPECT_EQ(cache.count(Kind::Participants, std::nullopt), 3) << "the last recorded workspace";
    // The last workspace is now ws_2, which has a participants count but no rooms count. The
    // answer is empty and does not fall back to the 24 held for ws_1.
    EXPECT_EQ(cache.count(Kind::Rooms, std::nullopt), std::nullopt);
    cache.record(Kind::Rooms, 5, "");
    EXPECT_EQ(defaults.stringValue(LoadingCountsCache::lastWorkspaceKey), "");
    EXPECT_EQ(cache.count(Kind::Rooms, QString("ws_1")), 24);
    EXPECT_EQ(LoadingCountsCache::taskID(QString("ws_1"), true, 5), "ws_1|true|5");
    // Without a workspace the first field is empty but its separator stays, so the other fields
    // keep their positions.
    EXPECT_EQ(LoadingCountsCache::taskID(std::nullopt, false, 0), "|false|0");
}

TEST_F(LoadingCounts, CorruptDataReadsEmptyAndIsReplaced)
{
    using Kind = LoadingCountsCache::Kind;
    // Written straight to the settings, past the cache, because record() has no way to store
    // malformed data.
    defaults.setValue(LoadingCountsCache::countsKey, QByteArray("{not json"));
    // Names a last workspace so that the lookup below has one to use. Otherwise it could come back
    // empty for lack of a workspace and prove nothing about the damaged counts.
    defaults.setValue(LoadingCountsCache::lastWorkspaceKey, "ws_1");
    EXPECT_EQ(cache.count(Kind::Rooms, std::nullopt), std::nullopt);
    // Recording over unreadable data must start a new set of counts, not fail or keep the old
    // bytes.
    cache.record(Kind::Participants, 7, "ws_9");
    EXPECT_EQ(cache.count(Kind::Participants, QString("ws_9")), 7);
    EXPECT_EQ(cache.count(Kind::Rooms, QString("ws_1")), std::nullopt);
}

TEST(RoomContextMenuItems, TeamSubmenuFollowsTheDeployedTeams)
{
    WorkPackageSummaryDTO r = room("wp");
    // A name of only spaces counts as no name, so the archive title below is expected to use the
    // objective.
    r.name = "  ";
    r.objective = "Design review";
    const QList<RoomMenuItem> none = roomContextMenuItems(r, {}, std::nullopt);
    // Stops the test on a wrong size, since the fixed positions read below would otherwise point
    // at other items or past the end.
    ASSERT_EQ(none.size(), 14);
    EXPECT_EQ(none.at(0).title, "Open Room");
    EXPECT_EQ(none.at(6).action, RoomMenuItem::Action::Webhooks);
    EXPECT_EQ(none.at(10).kind, RoomMenuItem::Kind::Report);
    EXPECT_EQ(none.at(12), roomArchiveItem(r));
    EXPECT_EQ(none.at(12).title, "Archive “Design review”");
    EXPECT_EQ(none.at(12).systemImage, "archivebox");
    EXPECT_TRUE(none.at(12).destructive);
    EXPECT_EQ(none.at(13), roomClearItem());
    EXPECT_EQ(none.at(13).systemImage, "trash");
    EXPECT_TRUE(none.at(13).destructive);
    // Refers into the list held by none, so it is valid only while that list lives unchanged.
    const QList<RoomMenuItem> &team = none.at(4).children;
    ASSERT_EQ(team.size(), 3);
    EXPECT_EQ(team.at(0).kind, RoomMenuItem::Kind::Text);
    EXPECT_EQ(team.at(0).title, "No teams deployed");
    // The last entry stands for having no team. It is checked because the room has none, and
    // disabled because there is no team to leave.
    EXPECT_TRUE(team.at(2).checked);
    EXPECT_FALSE(team.at(2).enabled);

    // The room now has team t2, so the check mark moves to the second team, and the last entry
    // becomes available for leaving it.
    const QList<RoomMenuItem> withTeam
        = roomContextMenuItems(r, {{"t1", "Builders"}, {"t2", "Reviewers"}}, QString("t2"));
    const QList<RoomMenuItem> &teams = withTeam.at(4).children;
    ASSERT_EQ(teams.size(), 4);
    EXPECT_FALSE(teams.at(0).checked);
    EXPECT_TRUE(teams.at(1).checked);
    EXPECT_TRUE(teams.at(3).enabled);

    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
    RoomsNav nav {defaults};
    int shown = 0;
    int opened = 0;
    // Choosing the no-team entry leaves a request in nav with an empty team id and switches to the
    // rooms once. The two counters tell the callbacks apart: the first opens the room, the second
    // shows the rooms.
    performRoomMenuItem(
        teams.at(3), r, nav, [&] { ++opened; }, [&] { ++shown; });
    EXPECT_EQ(nav.teamChangeRequested, (RoomTeamChangeRequest {"wp", std::nullopt}));
    EXPECT_EQ(shown, 1);
    performRoomMenuItem(
        withTeam.at(0), r, nav, [&] { ++opened; }, [&] { ++shown; });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown, 1) << "opening the room shows no rooms first";
    EXPECT_FALSE(nav.renameRequested.has_value());
}

// The room still holds the id of a team that is no longer offered. Checking the no-team entry
// would wrongly say that the room has none, so nothing is checked, yet that entry stays enabled to
// let the person clear the old id.
TEST(RoomContextMenuItems, ATeamGoneFromTheListChecksNothingAndLeavesNoTeamOpen)
{
    const QList<RoomMenuItem> items = roomContextMenuItems(
        room("wp"), {{"t1", "Builders"}, {"t2", "Builders"}}, QString("t_gone"));
    const QList<RoomMenuItem> &teams = items.at(4).children;
    ASSERT_EQ(teams.size(), 4);
    EXPECT_FALSE(teams.at(0).checked);
    EXPECT_FALSE(teams.at(1).checked);
    EXPECT_EQ(teams.at(1).teamId, "t2") << "two teams of one name told apart by their ids";
    EXPECT_FALSE(teams.at(3).checked);
    EXPECT_TRUE(teams.at(3).enabled);
}

// The bug-report screens' item as the menu sees it: one action per subject asked for.
struct RecordingReports final : ReportBugMenu
{
    // Subjects in the order they were asked for, so a test can check both what was reported and
    // how often.
    QList<BugReportSubject> subjects;
    QAction *makeItem(const BugReportSubject &subject, std::optional<BugClaimKind> claimKind,
                      QObject *parent) override
    {
        // Has to be an EXPECT: the ASSERT macros return without a value, which does not compile in
        // a function that returns a pointer.
        EXPECT_FALSE(claimKind);
        subjects.append(subject);
        return new QAction(QStringLiteral("Report this room"), parent);
    }
};

TEST(RoomContextMenuItems, TheBuiltMenuReportsTheRoomAndCopiesExactlyItsId)
{
    WorkPackageSummaryDTO r = room("wp_7");
    r.name = "Design review";
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
    RoomsNav nav {defaults};
    RecordingReports reports;
    // Records which callbacks ran and in what order. An empty list proves that neither did.
    QStringList calls;
    QMenu *menu = buildRoomContextMenu(
        roomContextMenuItems(r, {}, std::nullopt), r, nav, reports, [&] { calls << "open"; },
        [&] {
            // Runs when an item is triggered. The check inside the callback is what proves the
            // order, since looking at nav afterwards could not tell which came first.
            calls << "showRooms";
            EXPECT_FALSE(nav.archiveRequested) << "the request comes after the switch";
        },
        nullptr);
    ASSERT_EQ(reports.subjects.size(), 1);
    EXPECT_EQ(reports.subjects[0].kind, BugReportSubject::Kind::Room);
    EXPECT_EQ(reports.subjects[0].id, "wp_7");
    EXPECT_EQ(reports.subjects[0].text, "Design review");
    // Separators have no text of their own, so a dash stands in for them. The list then lines up
    // with the menu's positions, which the triggers below rely on: 6 for webhooks, 8 for the copy
    // and 12 for the archive.
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(texts,
              (QStringList {"Open Room", "—", "Rename…", "Edit purpose…", "Team", "Remote agents…",
                            "Incoming webhooks…", "—", "Copy Room ID", "—", "Report this room", "—",
                            "Archive “Design review”", "Clear conversation"}));

    // Puts a different text on the clipboard first, so that an id left there earlier cannot make
    // the check pass.
    QApplication::clipboard()->setText("something else");
    menu->actions().at(8)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "wp_7");
    EXPECT_TRUE(calls.isEmpty()) << "copying switches nothing";
    menu->actions().at(12)->trigger();
    EXPECT_EQ(calls, QStringList {"showRooms"});
    EXPECT_EQ(nav.archiveRequested, "wp_7");
    calls.clear();
    // Needed before the next trigger: the showRooms callback expects no archive request, and the
    // one just made would fail that check.
    nav.archiveRequested.reset();
    menu->actions().at(6)->trigger();
    EXPECT_EQ(calls, QStringList {"showRooms"});
    EXPECT_EQ(nav.webhooksRequested, "wp_7");
    // The menu was built with a null last argument and is freed by hand here, after the last use
    // of its actions.
    delete menu;
}

// The flag chooses the wording. For a board the question is about clearing the board itself; for a
// room it names the conversation in it, so the person does not expect the room to go.
TEST(RoomContextMenuItems, TheClearConfirmationsNameTheBoardOrTheRoomsConversation)
{
    EXPECT_EQ(roomClearConfirmTitle(true, "Sprint board"), "Clear “Sprint board”?");
    EXPECT_EQ(roomClearConfirmTitle(false, "Design review"),
              "Clear conversation in “Design review”?");
}

} // namespace sidebar_rules_test
