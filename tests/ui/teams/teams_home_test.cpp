// The teams home without a window: presence of a cast member's seats on the injected clock, the
// crews strip's flow walk with its two differences from the kit's, the adaptive columns, and the
// controller's derived texts over a fake persona and team store, a roster and the rooms.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "cli_table_probes.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/managed_coordinator_name.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/rooms_nav.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "ui/kit/first_run_overlay_state.h"
#include "ui/teams/home/teams_home_cards.h"
#include "ui/teams/home/teams_home_controller.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace teams_home_test {

using Presence = TeamsHomeController::Presence;
using namespace std::chrono_literals;

namespace {

// Gives each persona the same colour, #10B981, which differs from the #3B82F6 that the cast test
// expects for an agent without a persona, so a mix-up of the two shows. The kind stays at the
// recipe's default; the crew needs test sets it itself.
AgentRecipe persona(const QString &id, const QString &name, const QString &role = "Writer",
                    int avatar = 2)
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.name = name;
    recipe.role = role;
    recipe.avatar = avatar;
    recipe.colorHex = "#10B981";
    return recipe;
}

// Answers straight from its public fields, so a test changes the store by assigning to them, even
// after the controller is built. The fields are not checked against each other: current can name a
// team that deployed does not hold, and one test relies on that.
class FakeStore final : public PersonaReading
{
public:
    QList<SavedTeam> savedTeams() const override { return saved; }
    QList<DeployedTeam> deployedTeams() const override { return deployed; }
    QList<AgentRecipe> allRecipes() const override { return library; }
    std::optional<QString> currentTeamId() const override { return current; }
    QHash<QString, QString> teamByRoom() const override { return byRoom; }
    QHash<QString, QString> personaByAgent() const override { return bindings; }
    std::optional<AgentRecipe> recipe(const QString &agentId) const override
    {
        // Walks the bindings because a QHash lookup is case-sensitive, while an agent id has to
        // match here in any case. A binding to a persona the library lacks ends in nullopt, just
        // like an agent with no binding.
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it) {
            if (it.key().compare(agentId, Qt::CaseInsensitive) != 0)
                continue;
            for (const AgentRecipe &r : library)
                if (r.id == it.value())
                    return r;
        }
        return std::nullopt;
    }
    std::optional<int> avatarIndex(const QString &agentId) const override
    {
        // contains() is asked first because value() gives 0 for a missing key, which would read as
        // a bound picture with index 0. Unlike in recipe(), the id must match in exact case.
        return avatars.contains(agentId) ? std::optional(avatars.value(agentId)) : std::nullopt;
    }

    QList<SavedTeam> saved;
    QList<DeployedTeam> deployed;
    QList<AgentRecipe> library;
    std::optional<QString> current;
    // Room id to team id. A QHash keeps no order, so whatever order the controller gives the rooms
    // must come from the controller.
    QHash<QString, QString> byRoom;
    // Agent id to persona id; several agents may share a persona, as "ada-1" and "ada-2" do in
    // runNightDesk.
    QHash<QString, QString> bindings;
    QHash<QString, int> avatars;
};

class Overlays final : public FirstRunOverlayState
{
public:
    bool firstDeployVisible() const override { return visible; }
    // Set by the empty home's test after the controller exists, to show that the new-team cue
    // gives way while the overlay is up.
    bool visible = false;
};

WorkPackageSummaryDTO room(const QString &id, const QString &name)
{
    WorkPackageSummaryDTO summary;
    summary.id = id;
    summary.name = name;
    // Built from the id so that a title which falls back to the objective can be told from one
    // taken from the name: room("r-1", "") must show as "Objective of r-1".
    summary.objective = "Objective of " + id;
    return summary;
}

} // namespace

// ---- presence ----------------------------------------------------------------------------

struct PresenceCase
{
    // Becomes part of the gtest name, so it must be unique within the table and made of letters
    // and digits, without spaces or dashes.
    const char *name;
    // The seats may be blank, absent from the roster or spelled in another case than the roster's
    // ids; the table has a row for each.
    QStringList seats;
    QList<DiscussionAgent> agents;
    // The working mark of "ada": seconds before now it began, and whether it waits on a
    // background task from then; none: no entry.
    std::optional<int> workedSecondsAgo;
    // Read only when workedSecondsAgo is set.
    bool awaitingBackground;
    Presence presence;
};

class PresenceTest : public testing::TestWithParam<PresenceCase>
{
};

TEST_P(PresenceTest, FollowsTheRosterAndTheRegistrysCurrency)
{
    const PresenceCase &c = GetParam();
    TestSupport::ManualClock clock;
    BugReportRecording claims;
    AgentWorkingRegistry working {claims, clock};
    const QDateTime now = clock.now();
    if (c.workedSecondsAgo) {
        // The mark is backdated instead of the clock being advanced, so one reading of now serves
        // both the mark's age and the presence query.
        const QDateTime began = now.addSecs(-*c.workedSecondsAgo);
        // With true as its third argument, stop leaves a mark that still counts as work for a
        // while: one from 200 s ago gives Working, one from 400 s ago no longer does.
        working.stop("ada", "pane", true, began, WorkEndReason::ObservedIdle, std::nullopt);
        // Observing the turn's end at the same instant turns the mark into a background wait,
        // which stays current much longer: at 1300 s it still gives Working, at 1400 s only
        // Online.
        if (c.awaitingBackground)
            working.observeTurnEnd("ada", "pane", true, began);
    }
    EXPECT_EQ(TeamsHomeController::presence(c.seats, c.agents, working, now), c.presence);
}

// Together the rows fix the precedence. A seat counts only if the roster knows it and its status
// is exactly "online"; one such seat among several is enough. The registry can then raise Online
// to Working, but never lifts an offline seat, even with a mark only 10 s old. Seat ids resolve
// more loosely than statuses: "ADA" finds "ada", and the alias "claude-mcp" finds "claude".
INSTANTIATE_TEST_SUITE_P(
    Table, PresenceTest,
    testing::Values(
        PresenceCase {"noSeatOnline",
                      {"ada"},
                      {rosterAgent("ada", "ada",
                                   {.rowId = "row-ada", .kind = "claude", .status = "offline"})},
                      std::nullopt,
                      false,
                      Presence::Offline},
        PresenceCase {
            "statusDiffersInCase",
            {"ada"},
            {rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude", .status = "Online"})},
            std::nullopt,
            false,
            Presence::Offline},
        PresenceCase {"noStatus",
                      {"ada"},
                      {rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude"})},
                      std::nullopt,
                      false,
                      Presence::Offline},
        PresenceCase {
            "blankAndUnknownSeats",
            {"", "ghost"},
            {rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude", .status = "online"})},
            std::nullopt,
            false,
            Presence::Offline},
        PresenceCase {
            "oneOfflineOneOnlineWithoutEntry",
            {"bo", "ada"},
            {rosterAgent("bo", "bo", {.rowId = "row-bo", .kind = "claude", .status = "offline"}),
             rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude", .status = "online"})},
            std::nullopt,
            false,
            Presence::Online},
        PresenceCase {
            "progress200sAgoIsCurrent",
            {"bo", "ada"},
            {rosterAgent("bo", "bo", {.rowId = "row-bo", .kind = "claude", .status = "offline"}),
             rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude", .status = "online"})},
            200,
            false,
            Presence::Working},
        PresenceCase {
            "progress400sAgoIsNot",
            {"bo", "ada"},
            {rosterAgent("bo", "bo", {.rowId = "row-bo", .kind = "claude", .status = "offline"}),
             rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude", .status = "online"})},
            400,
            false,
            Presence::Online},
        PresenceCase {
            "backgroundWait1300sAgoIsCurrent",
            {"ada"},
            {rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude", .status = "online"})},
            1300,
            true,
            Presence::Working},
        PresenceCase {
            "backgroundWait1400sAgoIsNot",
            {"ada"},
            {rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude", .status = "online"})},
            1400,
            true,
            Presence::Online},
        PresenceCase {"workingButOfflineCountsOffline",
                      {"ada"},
                      {rosterAgent("ada", "ada",
                                   {.rowId = "row-ada", .kind = "claude", .status = "offline"})},
                      10,
                      false,
                      Presence::Offline},
        PresenceCase {
            "seatSpelledInOtherCaseResolves",
            {"ADA"},
            {rosterAgent("ada", "ada", {.rowId = "row-ada", .kind = "claude", .status = "online"})},
            10,
            false,
            Presence::Working},
        PresenceCase {"toolAliasResolves",
                      {"claude-mcp"},
                      {rosterAgent("claude", "claude",
                                   {.rowId = "row-claude", .kind = "claude", .status = "online"})},
                      std::nullopt,
                      false,
                      Presence::Online}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the crews strip ---------------------------------------------------------------------

namespace {

// A child of a fixed natural size that would take a narrower proposal (like wrapped text).
FlowItem fixed(qreal w, qreal h = 10)
{
    // The answer to a proposed width differs from the natural size in height as well, so a layout
    // that narrows a child is caught: fixed(200) offered 120 would come back as 120 by 20, where
    // the table expects 200 by 10.
    return {
        [w, h](std::optional<qreal> width) { return width ? QSizeF(*width, h * 2) : QSizeF(w, h); },
        false};
}

} // namespace

struct StripCase
{
    const char *name;
    QList<FlowItem> items;
    // None asks for the natural size on a single row; 0 is a real width and makes the strip wrap.
    std::optional<qreal> width;
    QSizeF size;
    // Left empty, only the size is compared, which is how the two rows without children use it.
    QList<QRectF> frames;
};

class FlowStripTest : public testing::TestWithParam<StripCase>
{
};

TEST_P(FlowStripTest, MeasuresAndPlaces)
{
    const StripCase &c = GetParam();
    // The 8 is the gap both between neighbours in a row and between rows, so with children 10 high
    // the second row starts at 18 and the third at 36.
    const FlowResult result = flowStripArrange(c.items, c.width, 8);
    EXPECT_EQ(result.size, c.size);
    if (!c.frames.isEmpty()) {
        EXPECT_EQ(result.frames, c.frames);
    }
}

// Without a width the row adds a gap after each child: 100 + 8 + 50 + 8 + 30 + 8 = 204. With a
// width, the size reports that width whatever the children take. A child moves down when its right
// edge would pass the width: at 150 the second would end at 158 and wraps, while the third ends at
// 88 and joins it. The first child never wraps, so even width 0 gives three rows and no blank one,
// 3 * 10 + 2 * 8 = 46 high.
INSTANTIATE_TEST_SUITE_P(
    Table, FlowStripTest,
    testing::Values(
        StripCase {"emptyWithoutWidth", {}, std::nullopt, QSizeF(0, 0), {}},
        StripCase {"emptyWithWidth", {}, 300, QSizeF(300, 0), {}},
        // The natural width counts the gap after the last child.
        StripCase {"naturalWidthKeepsTrailingSpacing",
                   {fixed(100), fixed(50), fixed(30)},
                   std::nullopt,
                   QSizeF(204, 10),
                   {QRectF(0, 0, 100, 10), QRectF(108, 0, 50, 10), QRectF(166, 0, 30, 10)}},
        StripCase {"wrapsWhereTheNextWouldPass",
                   {fixed(100), fixed(50), fixed(30)},
                   150,
                   QSizeF(150, 28),
                   {QRectF(0, 0, 100, 10), QRectF(0, 18, 50, 10), QRectF(58, 18, 30, 10)}},
        StripCase {"zeroWidthPutsEachOnItsOwnRow",
                   {fixed(20), fixed(20), fixed(20)},
                   0,
                   QSizeF(0, 46),
                   {QRectF(0, 0, 20, 10), QRectF(0, 18, 20, 10), QRectF(0, 36, 20, 10)}},
        // A child wider than the row keeps its width and overflows its own row.
        StripCase {"wideChildIsNotNarrowed",
                   {fixed(40), fixed(200), fixed(40)},
                   120,
                   QSizeF(120, 46),
                   {QRectF(0, 0, 40, 10), QRectF(0, 18, 200, 10), QRectF(0, 36, 40, 10)}},
        StripCase {"childEndingAtTheEdgeStays",
                   {fixed(120), fixed(1)},
                   120,
                   QSizeF(120, 28),
                   {QRectF(0, 0, 120, 10), QRectF(0, 18, 1, 10)}}),
    [](const auto &info) { return std::string(info.param.name); });

// The arguments act as the width, the smallest and largest column and the gap; the result is the
// column count and the width of each. A further column appears once it fits at its smallest size
// together with a gap.
TEST(AdaptiveColumns, FitAsManyAsTheWidthAllows)
{
    EXPECT_EQ(AdaptiveGridLayout::columns(214, 214, 280, 12), qMakePair(1, 214));
    // One short of two columns, which need 214 + 12 + 214 = 440. The single column grows, but
    // stops at 280 and leaves the rest of the width unused.
    EXPECT_EQ(AdaptiveGridLayout::columns(439, 214, 280, 12), qMakePair(1, 280));
    EXPECT_EQ(AdaptiveGridLayout::columns(440, 214, 280, 12), qMakePair(2, 214));
    // Four columns take 4 * 214 + 3 * 12 = 892 and a fifth would need 1118, so the 8 left over are
    // shared out: (900 - 36) / 4 = 216.
    EXPECT_EQ(AdaptiveGridLayout::columns(900, 214, 280, 12), qMakePair(4, 216));
    // There is always at least one column, and it shrinks below the smallest size when the width
    // itself is smaller.
    EXPECT_EQ(AdaptiveGridLayout::columns(100, 214, 280, 12), qMakePair(1, 100));
}

// ---- the controller ----------------------------------------------------------------------

class TeamsHomeModel : public testing::Test
{
protected:
    TeamsHomeModel()
    {
        store.library = {persona("ada", "Ada", "Lead writer", 3), persona("bo", "Bo", "Editor"),
                         persona("cy", "Cy", "Critic")};
        // Built in the constructor's body, when all the fields it is given exist. The tests change
        // those fields afterwards and expect the controller's next answer to follow, without any
        // refresh call on it.
        home = std::make_unique<TeamsHomeController>(
            TeamsHomeController::Services {store, roster, working, nav, overlays, readiness, clock,
                                           CrewPreset::all(), managedName, [] {}},
            TeamsHomeController::Handlers {
                [this] { events << "compose"; },
                [this](const QString &id) { events << "crew " + id; },
                [this](const QString &id) { events << "manage " + id; },
                [this](const QString &id) { events << "room " + id; },
                [this] { events << "rooms"; },
                [this](const QString &name, const QString &lead, const QStringList &members) {
                    // Each handler adds one line of text, so a test can check both which action
                    // fired and what it carried by comparing strings.
                    events << "use " + name + " " + lead + " " + members.join(",");
                }});
    }

    // "Night Desk" runs: Ada leads (two seats), Bo and an unbound agent are cast; it is saved.
    void runNightDesk()
    {
        // Only "night-desk" has a deployed counterpart. "Day Desk" stays saved but idle, which
        // gives the tests a team that must not read as live.
        store.saved = {SavedTeam {"night-desk", "Night Desk", "ada", {"bo"}, std::nullopt},
                       SavedTeam {"day-desk", "Day Desk", "cy", {}, std::nullopt}};
        // The seats are chosen to differ: "stray" is in the roster and has a picture but no
        // persona, and "ghost" appears nowhere else, so it has to drop out of the cast.
        store.deployed = {DeployedTeam {.id = "night-desk",
                                        .name = "Night Desk",
                                        .leadAgentId = "ada-1",
                                        .agentIds = {"ada-2", "bo-1", "stray", "ghost"}}};
        store.current = "night-desk";
        store.bindings = {{"ada-1", "ada"}, {"ada-2", "ada"}, {"bo-1", "bo"}};
        store.avatars = {{"stray", 5}};
        // Ada's lead seat is offline and her second is online, so her presence shows whether all
        // of a persona's seats are looked at or just the lead.
        roster.setAgents(
            {rosterAgent("ada-1", "ada-1",
                         {.rowId = "row-ada-1", .kind = "claude", .status = "offline"}),
             rosterAgent("ada-2", "ada-2",
                         {.rowId = "row-ada-2", .kind = "claude", .status = "online"}),
             rosterAgent("bo-1", "Bo the Editor",
                         {.rowId = "row-bo-1", .kind = "claude", .status = "offline"}),
             rosterAgent("stray", "Stray",
                         {.rowId = "row-stray", .kind = "claude", .status = "online"})});
    }

    // Fields are initialised from top to bottom and destroyed in reverse, so each must stand below
    // those it is built from: defaults needs dir, while working, roster and readiness need clock.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    TestSupport::ManualClock clock;
    BugReportRecording claims;
    AgentWorkingRegistry working {claims, clock};
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    RoomsNav nav {defaults};
    Overlays overlays;
    TestSupport::TableCLIProbes probes;
    CLICatalogSource catalog;
    CLIReadinessStore readiness {probes, catalog, clock};
    FakeStore store;
    ManagedCoordinatorName managedName;
    QStringList events;
    // Kept last so that it is destroyed first, while the services it was given are still alive.
    std::unique_ptr<TeamsHomeController> home;
};

TEST_F(TeamsHomeModel, EmptyHomeAsksForAFirstTeam)
{
    EXPECT_TRUE(home->isEmpty());
    EXPECT_EQ(home->title(), "Assemble your first team");
    EXPECT_EQ(home->subtitle(),
              "A team is a cast you keep and deploy into rooms. Start from a "
              "ready-made crew, or build your own from the bench.");
    EXPECT_EQ(home->savedSectionTitle(), "Start a team");
    EXPECT_EQ(home->savedSectionTrailing(), std::nullopt);
    EXPECT_FALSE(home->runningTeam());
    EXPECT_TRUE(home->wantsNewTeamCue());
    overlays.visible = true;
    EXPECT_FALSE(home->wantsNewTeamCue());
}

// The team "other" is both saved and deployed, yet is not live, because liveness follows the
// current team and "gone" matches no deployed one. The saved team alone is enough to change the
// title from the first-team text.
TEST_F(TeamsHomeModel, RunningTeamNotAmongTheDeployedDoesNotCount)
{
    store.current = "gone";
    store.deployed = {DeployedTeam {.id = "other", .name = "Other"}};
    store.saved = {SavedTeam {"other", "Other", "ada", {}, std::nullopt}};
    EXPECT_FALSE(home->runningTeam());
    EXPECT_FALSE(home->isLive(store.saved.first()));
    EXPECT_EQ(home->title(), "Your teams");
}

TEST_F(TeamsHomeModel, CastGroupsSeatsByPersonaWithPresence)
{
    runNightDesk();
    // Gives Bo's offline seat a fresh mark, so that the Offline expected below proves the roster's
    // status wins over the registry.
    working.stop("bo-1", "pane", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    using Member = TeamsHomeController::CastMember;
    // Ada's two seats are one member (online through her second seat); Bo is offline whatever
    // his registry says, and keeps the roster's name; the unbound agent takes the roster's name,
    // its bound picture and the default colour; the ghost has neither name nor persona.
    EXPECT_EQ(home->castMembers(),
              (QList<Member> {
                  Member {"ada", "ada-1", "Lead writer", 3, "#10B981", Presence::Online},
                  Member {"bo", "Bo the Editor", "Editor", 2, "#10B981", Presence::Offline},
                  Member {"stray", "Stray", std::nullopt, 5, "#3B82F6", Presence::Online},
              }));
    // Ada and Stray are online out of three members. The ghost is missing from the total too, and
    // Ada's two seats count once.
    EXPECT_EQ(home->onlineSummary(), "2 of 3 online");
    // Marks Ada's second seat, the online one. She turns to Working, and the summary stays at 2
    // because Working counts as online.
    working.stop("ada-2", "pane", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    EXPECT_EQ(home->castMembers().first().presence, Presence::Working);
    EXPECT_EQ(home->onlineSummary(), "2 of 3 online");
    // The working mark stops counting at the first read after it is no longer current.
    clock.advance(361s);
    EXPECT_EQ(home->castMembers().first().presence, Presence::Online);
}

TEST_F(TeamsHomeModel, RoomsOfTheRunningTeamRecentFirst)
{
    runNightDesk();
    EXPECT_EQ(home->openTitle(), "Open Rooms");
    EXPECT_EQ(home->roomChipText(), std::nullopt);
    // With no room bound to the running team, opening the first room falls back to the rooms list.
    home->openFirstRoom();
    EXPECT_EQ(events, (QStringList {"rooms"}));

    // "r-x" belongs to another team, so it must stay out of the result although it is among the
    // recent rooms set below.
    store.byRoom = {
        {"r-b", "night-desk"}, {"r-a", "night-desk"}, {"r-c", "night-desk"}, {"r-x", "day-desk"}};
    nav.setRooms({room("r-a", "Alpha"), room("r-c", "Gamma")});
    nav.setRecentRoomIDs({"r-c", "r-x"});
    // "r-c" leads as the only recent room of this team; the others follow by id. "r-b" is kept
    // although the rooms list does not hold it.
    EXPECT_EQ(home->runningRooms(), (QStringList {"r-c", "r-a", "r-b"}));
    EXPECT_EQ(home->openTitle(), "Open Gamma");
    // The chip names the first room and counts the other two, the unlisted "r-b" included; in the
    // menu that room goes by the plain word "Room".
    EXPECT_EQ(home->roomChipText(), "# Gamma +2");
    EXPECT_EQ(
        home->openMenuEntries(),
        (QList<QPair<QString, QString>> {{"r-c", "Gamma"}, {"r-a", "Alpha"}, {"r-b", "Room"}}));
    home->openFirstRoom();
    EXPECT_EQ(events.last(), "room r-c");

    // One room the rooms list does not know: no chip, "Open Rooms", still opened by id.
    store.byRoom = {{"r-b", "night-desk"}};
    EXPECT_EQ(home->openTitle(), "Open Rooms");
    // The menu is empty with a single room, whereas the same unlisted room had an entry while
    // there were three.
    EXPECT_TRUE(home->openMenuEntries().isEmpty());
    home->openFirstRoom();
    EXPECT_EQ(events.last(), "room r-b");
}

TEST_F(TeamsHomeModel, SavedTeamsWithTheirPersonasAndLiveFlag)
{
    runNightDesk();
    AgentRecipe snapshot = persona("bo", "Bo (saved copy)", "Editor");
    // The snapshot changes only the name, so the result shows which copy was used: Bo comes from
    // the team's own snapshot, while Ada, who has none, comes from the library.
    store.saved[0].personaSnapshots = QMap<QString, AgentRecipe> {{"bo", snapshot}};
    store.saved.append(
        SavedTeam {"coord", "Coordinated", "ondrel-managed", {"gone", "cy", "cy"}, std::nullopt});
    EXPECT_EQ(home->title(), "Your teams");
    EXPECT_EQ(home->subtitle(), "Your cast, grouped into teams you deploy into rooms.");
    EXPECT_EQ(home->savedSectionTitle(), "Your teams");
    EXPECT_EQ(home->savedSectionTrailing(), "3 saved");
    QStringList names;
    for (const AgentRecipe &p : home->teamPersonas(store.saved[0]))
        names << p.name;
    EXPECT_EQ(names, (QStringList {"Ada", "Bo (saved copy)"}));
    names.clear();
    // The managed seat gives the coordinator; an unknown id is left out; repeats stay.
    for (const AgentRecipe &p : home->teamPersonas(store.saved[2]))
        names << p.id;
    EXPECT_EQ(names, (QStringList {"ondrel-managed", "cy", "cy"}));
    EXPECT_TRUE(home->isLive(store.saved[0]));
    EXPECT_FALSE(home->isLive(store.saved[1]));
    EXPECT_EQ(home->manageCastTeamId(), "night-desk");
    EXPECT_FALSE(home->wantsNewTeamCue());

    // A live team's footer names its first bound room by id, only when it is listed.
    store.byRoom = {{"r-2", "night-desk"}, {"r-1", "night-desk"}};
    // By id "r-1" comes before "r-2". Since "r-1" is not listed yet, there is no title at all; the
    // listed "r-2" does not step in.
    nav.setRooms({room("r-2", "Second")});
    EXPECT_EQ(home->deployedRoomTitle(store.saved[0]), std::nullopt);
    // Once listed, "r-1" has an empty name, so the footer shows its objective.
    nav.setRooms({room("r-2", "Second"), room("r-1", "")});
    EXPECT_EQ(home->deployedRoomTitle(store.saved[0]), "Objective of r-1");
    EXPECT_EQ(home->deployedRoomTitle(store.saved[1]), std::nullopt);
}

// The two texts have different sources: the title needs only a running team, while the section
// title looks at the saved ones and goes back to its starting text. Managing the cast needs the
// running team's saved entry, so no id is offered.
TEST_F(TeamsHomeModel, RunningButUnsavedTeamOffersNoManageCast)
{
    runNightDesk();
    store.saved = {};
    EXPECT_EQ(home->title(), "Your teams");
    EXPECT_EQ(home->savedSectionTitle(), "Start a team");
    EXPECT_EQ(home->manageCastTeamId(), std::nullopt);
}

// The preset lists "bo" before "ada", the reverse of the library, so the result also shows that
// the crew's own order is kept.
TEST_F(TeamsHomeModel, CrewMembersSkipUnknownIds)
{
    const CrewPreset crew {"pod", "Pod", "build", "A pod", {"bo", "nobody", "ada"}};
    QStringList ids;
    for (const AgentRecipe &p : home->crewMembers(crew))
        ids << p.id;
    EXPECT_EQ(ids, (QStringList {"bo", "ada"}));
}

// A crew's chip says, before the person picks it, what its personas need here as they would be
// made: nothing where the one tool here takes them, the tool they need where none does.
TEST_F(TeamsHomeModel, CrewNeedsSayWhatThePersonasNeedHereAsTheyWouldBeMade)
{
    // Both personas ask for "claude", so the Codex step below shows that the kind a recipe names
    // is not binding when another tool is the one present.
    AgentRecipe writer = persona("ada", "Ada");
    writer.kind = "claude";
    AgentRecipe editor = persona("bo", "Bo");
    editor.kind = "claude";
    store.library = {writer, editor};
    const CrewPreset crew {"pod", "Pod", "build", "A pod", {"ada", "bo"}};

    probes.states = {};
    // Changing the probes' states alone does not reach the controller's answer; each step runs a
    // refresh to its end before asking.
    TestSupport::runTask(readiness.refresh());
    EXPECT_EQ(home->crewNeeds(crew), "2 personas need Claude Code");

    probes.states = {{"codex", CLIAuthProbe::AuthState::SignedIn}};
    TestSupport::runTask(readiness.refresh());
    EXPECT_EQ(home->crewNeeds(crew), std::nullopt) << "both run on Codex, the one tool here";

    probes.states = {{"claude", CLIAuthProbe::AuthState::SignedIn}};
    TestSupport::runTask(readiness.refresh());
    EXPECT_EQ(home->crewNeeds(crew), std::nullopt);
}

// Only 1 takes the singular; 0 reads as a plural.
TEST_F(TeamsHomeModel, AgentCountText)
{
    EXPECT_EQ(agentCountText(0), "0 agents");
    EXPECT_EQ(agentCountText(1), "1 agent");
    EXPECT_EQ(agentCountText(3), "3 agents");
}

} // namespace teams_home_test
