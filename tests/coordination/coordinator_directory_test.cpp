/*
 * Checks how a directory decides which agent coordinates a scope, and how it caches the roster,
 * discussions and rooms that decision rests on. Callbacks read a shared, editable `Server` and
 * count each request, so a test can change the answers, move the manual clock and see whether a
 * refresh really asked again. Fakes for room boards, teams and overrides supply what is known
 * locally. Tests normally fill these first, refresh the directory, let it observe events where a
 * scope must be tied to a room, and then query it. Many cases spell ids with suffixes, capitals or
 * spaces to pin which calls canonicalise their input and which do not.
 */
#include "coordination/supervision/coordinator_directory.h"
#include "manual_clock.h"
#include "room_and_team_doubles.h"
#include "roster_agents.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordinator_directory_test {

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

// The name is derived from the id, so "d1" is expected back as "Talk d1" wherever a discussion's
// own coordinator is found.
Discussion discussion(const QString &id, std::optional<QString> coordinator,
                      std::optional<QString> purpose = std::nullopt)
{
    Discussion d;
    d.id = id;
    d.name = QStringLiteral("Talk ") + id;
    d.coordinatorAgentId = std::move(coordinator);
    d.purpose = std::move(purpose);
    return d;
}

// The scope goes into the subject and the room into the payload, the two places the directory
// reads them from. Every event has the same id, so nothing here can tell two events apart by it.
CoordinationEvent event(std::optional<QString> scope, std::optional<QString> room = std::nullopt,
                        const QString &type = QStringLiteral("agent.message"),
                        const QString &source = QStringLiteral("codex"),
                        const QString &text = QStringLiteral("hello"))
{
    CoordinationEvent e;
    e.id = QStringLiteral("evt-1");
    e.type = type;
    e.source = source;
    e.subject_object_id = std::move(scope);
    JSONValue::Object payload {{QStringLiteral("text"), JSONValue::string(text)}};
    // Without a room the key is absent, which is not the same as a blank room.
    if (room)
        payload.insert(QStringLiteral("room_id"), JSONValue::string(*room));
    e.payload = JSONValue::object(payload);
    return e;
}

// The name that goes with the workspace default. In the lookup cases it also shows which route
// gave the answer, since an override may name the same agent.
const QString lobby = QStringLiteral("Lobby");

// What the callbacks answer, and how often they were asked; a delay holds a reply on the clock.
struct Server
{
    QList<DiscussionAgent> agents;
    QList<Discussion> discussions;
    // Unknown leaves the directory's current default as it is, so a test that sets nothing here
    // has no default.
    WorkspaceCoordinator coordinator = WorkspaceCoordinator::unknown();
    // No value means that the fetch failed; an empty list is a successful answer with no rooms.
    std::optional<QList<WorkPackageSummaryDTO>> rooms;
    // Applies to the agent and discussion lists only; the other two reads answer at once.
    std::chrono::milliseconds delay {0};
    int agentFetches = 0;
    int discussionFetches = 0;
    int coordinatorReads = 0;
    int roomFetches = 0;
};

// The closures share ownership of the server but merely point at the clock, so the clock has to
// outlive the directory and any reply still waiting.
CoordinatorDirectory::Callbacks callbacksOf(std::shared_ptr<Server> server,
                                            TestSupport::ManualClock &clock)
{
    // Capturing the reference by value would copy the clock, and advancing the test's own clock
    // would then never wake the sleeper.
    TestSupport::ManualClock *time = &clock;
    CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
    callbacks.listAgents = [server, time](QString) -> QCoro::Task<QList<DiscussionAgent>> {
        // Counted before the wait, so a request still in flight is already included.
        ++server->agentFetches;
        // Copied before the wait: the reply is the server's state when it was asked, whatever a
        // test changes meanwhile. The copy also lives in the coroutine's frame, so after the sleep
        // nothing captured is touched, even if the directory and its closures are gone by then.
        const QList<DiscussionAgent> reply = server->agents;
        if (server->delay.count() > 0)
            co_await time->sleep(server->delay);
        co_return reply;
    };
    callbacks.listDiscussions = [server, time](QString) -> QCoro::Task<QList<Discussion>> {
        ++server->discussionFetches;
        const QList<Discussion> reply = server->discussions;
        if (server->delay.count() > 0)
            co_await time->sleep(server->delay);
        co_return reply;
    };
    // Replies are const copies: co_return moves from a non-const lvalue.
    callbacks.fetchWorkspaceCoordinator = [server]() -> QCoro::Task<WorkspaceCoordinator> {
        ++server->coordinatorReads;
        const WorkspaceCoordinator reply = server->coordinator;
        co_return reply;
    };
    callbacks.listWorkPackages
        = [server]() -> QCoro::Task<std::optional<QList<WorkPackageSummaryDTO>>> {
        ++server->roomFetches;
        const std::optional<QList<WorkPackageSummaryDTO>> reply = server->rooms;
        co_return reply;
    };
    return callbacks;
}

class DirectoryTest : public testing::Test
{
protected:
    // The persona fake and the directory work on the same index, so a parent board set by a test
    // is seen by both.
    DirectoryTest() { recipes.index = &index; }

    // Returns a fresh directory and leaves `built` alone, for tests that need other callbacks.
    std::unique_ptr<CoordinatorDirectory> make(CoordinatorDirectory::Callbacks callbacks)
    {
        return std::make_unique<CoordinatorDirectory>(
            QStringLiteral("ws-1"), std::move(callbacks), clock,
            CoordinatorDirectoryCollaborators {index, recipes, overrides});
    }
    // Built on first use and kept from then on, so a test can prepare the server and fakes
    // beforehand. Later changes to the server count too, because the callbacks read it at each
    // call.
    CoordinatorDirectory &directory()
    {
        if (!built)
            built = make(callbacksOf(server, clock));
        return *built;
    }
    // Loads the server's roster, default and discussions into the directory.
    void load()
    {
        // The result is not checked, since one lookup case loads an empty roster on purpose.
        runTask(directory().refreshRoster());
        runTask(directory().refreshCoordinators());
    }

    TestSupport::ManualClock clock;
    std::shared_ptr<Server> server = std::make_shared<Server>();
    FakeRoomBoardIndex index;
    FakePersonaReading recipes;
    FakeRoomOverrides overrides;
    // Declared last, so it is destroyed before the clock and the fakes it was built with.
    std::unique_ptr<CoordinatorDirectory> built;
};

// Lookup order and fallbacks of `coordinator`.
struct LookupCase
{
    const char *name;
    // Runs before the directory exists, so it can only prepare what the directory will read.
    std::function<void(Server &, FakeRoomBoardIndex &, FakePersonaReading &, FakeRoomOverrides &)>
        setUp;
    std::optional<QString> scope;
    std::optional<CoordinatorInfo> expected;
    // Events the directory observes before the lookup.
    QList<CoordinationEvent> observed = {};
};

// Takes the parameter interface on its own because the fixture is already a `testing::Test`;
// `TestWithParam` would bring in that base a second time.
class CoordinatorLookupTest
    : public DirectoryTest
    , public testing::WithParamInterface<LookupCase>
{
};

TEST_P(CoordinatorLookupTest, FindsTheScopesCoordinator)
{
    GetParam().setUp(*server, index, recipes, overrides);
    load();
    // Events are observed after loading, so a discussion is already known when its scope is tied
    // to a room.
    for (const CoordinationEvent &e : GetParam().observed)
        directory().learnScopeRoom(e);
    EXPECT_EQ(directory().coordinator(GetParam().scope), GetParam().expected);
}

// Gives two local agents, with codex as the default. The default is written "Codex-MCP" while the
// cases expect "codex", so each of them also checks that the id is made canonical.
const auto withDefault = [](Server &s) {
    s.agents = {
        rosterAgent("claude", "claude",
                    {.rowId = "row-claude", .kind = "claude", .status = "online"}),
        rosterAgent("codex", "codex", {.rowId = "row-codex", .kind = "codex", .status = "online"})};
    s.coordinator = WorkspaceCoordinator::agent(QStringLiteral("Codex-MCP"));
};

INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinatorLookupTest,
    testing::Values(
        LookupCase {"AbsentScopeGivesTheDefault",
                    [](Server &s, auto &, auto &, auto &) { withDefault(s); }, std::nullopt,
                    CoordinatorInfo {"codex", std::nullopt, lobby}},
        LookupCase {"BlankScopeGivesTheDefault",
                    [](Server &s, auto &, auto &, auto &) { withDefault(s); }, " \n\t",
                    CoordinatorInfo {"codex", std::nullopt, lobby}},
        LookupCase {"BlankScopeWithoutDefaultGivesNone",
                    [](Server &s, auto &, auto &, auto &) {
                        // An agent is online here but none was chosen as default, and the
                        // directory does not pick one by itself.
                        s.agents = {rosterAgent(
                            "claude", "claude",
                            {.rowId = "row-claude", .kind = "claude", .status = "online"})};
                    },
                    "", std::nullopt},
        LookupCase {"DiscussionCoordinatorIsCanonicalWithItsPurpose",
                    [](Server &s, auto &, auto &, auto &) {
                        withDefault(s);
                        // Spaces, capitals and suffix all go: " Claude-MCP " is found as "claude",
                        // and the padded scope " d1 " still matches.
                        s.discussions = {discussion("d1", " Claude-MCP ", "Ship it")};
                    },
                    " d1 ", CoordinatorInfo {"claude", "Ship it", "Talk d1"}},
        LookupCase {"DiscussionCoordinatorNotLocalGivesTheDefaultNotTheOverride",
                    [](Server &s, auto &, auto &, FakeRoomOverrides &o) {
                        withDefault(s);
                        // The roster has no cursor, so this coordinator is refused. The lookup
                        // then goes straight to the default and skips the override for the same
                        // scope.
                        s.discussions = {discussion("d1", "cursor")};
                        o.byRoom = {{"d1", "claude"}};
                    },
                    "d1", CoordinatorInfo {"codex", std::nullopt, lobby}},
        LookupCase {"RemoteAgentIsNotLocal",
                    [](Server &s, auto &, auto &, auto &) {
                        withDefault(s);
                        // The visitor is online and in the roster, yet its kind rules it out;
                        // "Remote" with a capital counts as remote.
                        s.agents.append(rosterAgent(
                            "visitor", "visitor",
                            {.rowId = "row-visitor", .kind = "Remote", .status = "online"}));
                        s.discussions = {discussion("d1", "visitor")};
                    },
                    "d1", CoordinatorInfo {"codex", std::nullopt, lobby}},
        LookupCase {
            "WithoutARosterAnyCoordinatorIsAcceptable",
            [](Server &s, auto &, auto &, auto &) { s.discussions = {discussion("d1", "anyone")}; },
            "d1", CoordinatorInfo {"anyone", std::nullopt, "Talk d1"}},
        LookupCase {"RoomOverrideNamedByItsTitle",
                    [](Server &s, FakeRoomBoardIndex &i, auto &, FakeRoomOverrides &o) {
                        withDefault(s);
                        // The override's id is made canonical as well, so "Claude-Code" passes the
                        // roster check as "claude".
                        o.byRoom = {{"room-1", "Claude-Code"}};
                        i.titles = {{"room-1", "Harbour works"}};
                    },
                    "room-1", CoordinatorInfo {"claude", std::nullopt, "Harbour works"}},
        LookupCase {"RoomOverrideNamedByItsDeployedTeam",
                    [](Server &s, auto &, FakePersonaReading &r, FakeRoomOverrides &o) {
                        withDefault(s);
                        o.byRoom = {{"room-1", "claude"}};
                        // The room has no title here, so the name of its deployed team is used.
                        r.deployed = {{"room-1", DeployedTeam {"team-1", "Night shift"}}};
                    },
                    "room-1", CoordinatorInfo {"claude", std::nullopt, "Night shift"}},
        LookupCase {"RoomOverrideWithoutTitleOrTeam",
                    [](Server &s, auto &, auto &, FakeRoomOverrides &o) {
                        withDefault(s);
                        // With neither a title nor a team the answer falls back to the wording
                        // "this room".
                        o.byRoom = {{"room-1", "claude"}};
                    },
                    "room-1", CoordinatorInfo {"claude", std::nullopt, "this room"}},
        LookupCase {"ParentRoomOverrideServesAChildBoard",
                    [](Server &s, FakeRoomBoardIndex &i, auto &, FakeRoomOverrides &o) {
                        withDefault(s);
                        // The board has no override of its own, so both the coordinator and the
                        // title come from its parent: board-2 leads to room-1, which gives claude
                        // and "Harbour works".
                        i.parents = {{"board-2", "room-1"}};
                        i.titles = {{"room-1", "Harbour works"}};
                        o.byRoom = {{"room-1", "claude"}};
                    },
                    "board-2", CoordinatorInfo {"claude", std::nullopt, "Harbour works"}},
        LookupCase {"ChildAndParentWithoutOverrideFallBackToTheDefault",
                    [](Server &s, FakeRoomBoardIndex &i, auto &, auto &) {
                        withDefault(s);
                        i.parents = {{"board-2", "room-1"}};
                    },
                    "board-2", CoordinatorInfo {"codex", std::nullopt, lobby}},
        LookupCase {"UnacceptableOverrideFallsToTheDefault",
                    [](Server &s, auto &, auto &, FakeRoomOverrides &o) {
                        withDefault(s);
                        // An override for an agent outside the roster is passed over, not
                        // returned.
                        o.byRoom = {{"room-1", "stranger"}};
                    },
                    "room-1", CoordinatorInfo {"codex", std::nullopt, lobby}},
        LookupCase {"UnacceptableDefaultGivesNone",
                    [](Server &s, auto &, auto &, auto &) {
                        s.agents = {rosterAgent(
                            "claude", "claude",
                            {.rowId = "row-claude", .kind = "claude", .status = "online"})};
                        // The default has to pass the roster check too. It fails, and claude is
                        // not offered in its place.
                        s.coordinator = WorkspaceCoordinator::agent("stranger");
                    },
                    "d9", std::nullopt},
        LookupCase {"MemoisedDiscussionIsLookedUpUnderItsRoom",
                    [](Server &s, auto &, FakePersonaReading &r, FakeRoomOverrides &o) {
                        withDefault(s);
                        s.discussions = {discussion("d1", "claude")};
                        // The cast is what lets the observed event tie d1 to room-1. From then on
                        // the room decides and the discussion's own claude is ignored. Codex is
                        // both override and default here, so "this room" instead of "Lobby" shows
                        // that the override answered.
                        r.cast = {{"room-1", {"codex"}}};
                        o.byRoom = {{"room-1", "codex"}};
                    },
                    "d1",
                    CoordinatorInfo {"codex", std::nullopt, "this room"},
                    {event("d1", "room-1")}},
        LookupCase {"MemoisedDiscussionWithoutOverrideGetsTheDefault",
                    [](Server &s, auto &, FakePersonaReading &r, auto &) {
                        withDefault(s);
                        s.discussions = {discussion("d1", "claude")};
                        // Once tied to room-1, d1 does not go back to its discussion's
                        // coordinator: without an override the answer is the default, codex, and
                        // not claude.
                        r.cast = {{"room-1", {"codex"}}};
                    },
                    "d1",
                    CoordinatorInfo {"codex", std::nullopt, lobby},
                    {event("d1", "room-1")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DirectoryTest, TheWorkspaceDefaultFollowsAgentNoneAndUnknown)
{
    // No roster is loaded in this test, so any agent is accepted as the default.
    server->coordinator = WorkspaceCoordinator::agent(QStringLiteral("Claude-Code"));
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().workspaceDefaultCoordinator(),
              (CoordinatorInfo {"claude", std::nullopt, lobby}));

    server->coordinator = WorkspaceCoordinator::unknown();
    // Coordinator refreshes are at least 30 s apart. Without this step the call would ask nothing,
    // and the check below would pass for the wrong reason; the read count at the end guards
    // against that.
    clock.advance(30s);
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().coordinator(std::nullopt)->agentID, "claude") << "unknown keeps it";

    // None is a definite answer and clears the default, whereas unknown keeps it.
    server->coordinator = WorkspaceCoordinator::none();
    clock.advance(30s);
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().workspaceDefaultCoordinator(), std::nullopt);
    EXPECT_EQ(server->coordinatorReads, 3);
}

TEST_F(DirectoryTest, TheDiscussionMapIsReplacedWholeAndKeptOverAnEmptyList)
{
    // The third discussion has a blank coordinator and gets no entry, hence two keys for three
    // discussions.
    server->discussions
        = {discussion("d1", "claude"), discussion("d2", "codex"), discussion("d3", "  ")};
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().coordinatorByScope().keys().size(), 2);

    server->discussions = {};
    clock.advance(30s);
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().coordinatorByScope().size(), 2) << "an empty list changes nothing";

    // d1 has lost its coordinator and must disappear, which merging into the old map would not
    // achieve. d2 is listed twice, and the later entry replaces cursor.
    server->discussions
        = {discussion("d1", std::nullopt), discussion("d2", "cursor"), discussion("d2", "Codex")};
    clock.advance(30s);
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(directory().coordinatorByScope().keys(), QList<QString> {"d2"});
    EXPECT_EQ(directory().coordinatorByScope().value("d2").agentID, "codex") << "the later wins";
}

// The fetch time is noted when a refresh starts, not when it ends. That is what turns away a
// second refresh while the first is still waiting.
TEST_F(DirectoryTest, CoordinatorRefreshStampsBeforeItWaits)
{
    server->delay = 5s;
    server->discussions = {discussion("d1", "claude")};
    bool firstDone = false;
    // The closure is a named local because the coroutine reaches its captures through it; a
    // temporary would be gone by the time the wait ends.
    const auto refreshFirst = [&]() -> QCoro::Task<> {
        co_await directory().refreshCoordinators();
        firstDone = true;
    };
    // A QCoro task starts at once, so the first refresh is already waiting for its reply when this
    // returns. The task is kept until the wait is over.
    auto first = refreshFirst();
    // A refresh that starts while the first waits does nothing.
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(server->discussionFetches, 1);
    clock.advance(5s);
    EXPECT_TRUE(firstDone);
    // Later refreshes must answer without a wait, as nothing advances the clock while `runTask`
    // runs.
    server->delay = 0s;
    EXPECT_EQ(directory().lastCoordinatorFetch(), clock.now().addSecs(-5));

    // Five seconds have passed already, so this makes 29 since the stamp; one more second reaches
    // the limit of 30, where the next fetch is due.
    clock.advance(24s);
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(server->discussionFetches, 1) << "29 s after the start";
    clock.advance(1s);
    runTask(directory().refreshCoordinators());
    EXPECT_EQ(server->discussionFetches, 2);
}

// How often the roster is fetched.
struct RosterFetchCase
{
    const char *name;
    // An empty list makes the first fetch one that stores nothing.
    QList<DiscussionAgent> firstReply;
    std::chrono::milliseconds gap;
    int expectedFetches;
    // What the second refresh returns: true only when it fetched and stored a roster, so a
    // throttled call gives false.
    bool secondStored;
};

class RosterFetchTest
    : public DirectoryTest
    , public testing::WithParamInterface<RosterFetchCase>
{
};

TEST_P(RosterFetchTest, FetchesWhenStale)
{
    server->agents = GetParam().firstReply;
    // Compared as an optional, so a refresh that never finishes fails here whatever value was
    // expected.
    EXPECT_EQ(runTask(directory().refreshRoster()), !GetParam().firstReply.isEmpty());
    server->agents = {rosterAgent("claude", "claude",
                                  {.rowId = "row-claude", .kind = "claude", .status = "online"}),
                      rosterAgent("cursor", "cursor",
                                  {.rowId = "row-cursor", .kind = "cursor", .status = "online"})};
    clock.advance(GetParam().gap);
    EXPECT_EQ(runTask(directory().refreshRoster()), GetParam().secondStored);
    EXPECT_EQ(server->agentFetches, GetParam().expectedFetches);
}

// The limit is inclusive: 29 s is too early and 30 s is enough. An empty reply does not start the
// interval, so one second later the roster is fetched again.
INSTANTIATE_TEST_SUITE_P(
    Cases, RosterFetchTest,
    testing::Values(
        RosterFetchCase {
            "TwiceWithin30sFetchesOnce",
            {rosterAgent("claude", "claude",
                         {.rowId = "row-claude", .kind = "claude", .status = "online"})},
            29s,
            1,
            false},
        RosterFetchCase {
            "After30sFetchesAgain",
            {rosterAgent("claude", "claude",
                         {.rowId = "row-claude", .kind = "claude", .status = "online"})},
            30s,
            2,
            true},
        RosterFetchCase {"AfterAnEmptyFetchFetchesAgain", {}, 1s, 2, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DirectoryTest, AnEmptyRosterFetchKeepsTheLastRosterAndNames)
{
    // Of " Ada\n " only the outer spaces are removed and the newline stays, unlike scopes, where a
    // newline counts as blank. The second name is blank and gets no entry.
    server->agents
        = {rosterAgent("Claude-MCP", " Ada\n ",
                       {.rowId = "row-Claude-MCP", .kind = "claude", .status = "online"}),
           rosterAgent("codex", "  ", {.rowId = "row-codex", .kind = "codex", .status = "online"})};
    ASSERT_TRUE(runTask(directory().refreshRoster()).value_or(false));
    const QDateTime fetched = clock.now();
    EXPECT_EQ(directory().nameByAgent(), (QHash<QString, QString> {{"claude", "Ada\n"}}));

    server->agents = {};
    // Past the 30 s limit, so the empty answer really is fetched and then discarded.
    clock.advance(31s);
    // The fallback is the opposite of what is expected, so an unfinished task fails as well.
    EXPECT_FALSE(runTask(directory().refreshRoster()).value_or(true));
    EXPECT_EQ(directory().lastRoster().size(), 2);
    // The stamp still marks the last roster that was kept, so the next refresh is not held back by
    // the empty one.
    EXPECT_EQ(directory().lastRosterFetch(), fetched);
    EXPECT_EQ(directory().displayName("claude"), "Ada\n");
    EXPECT_EQ(directory().displayName("codex"), std::nullopt) << "a blank name";
}

TEST_F(DirectoryTest, WithNoReadsEveryRefreshIsANoOp)
{
    auto bare = make(CoordinatorDirectory::Callbacks::none());
    EXPECT_EQ(runTask(bare->refreshRoster()), false);
    runTask(bare->refreshCoordinators());
    // Two optionals are nested: the outer one says that the task finished, the inner one that it
    // brought no list.
    EXPECT_EQ(runTask(bare->reloadRoomIndex()).value(), std::nullopt);
    EXPECT_EQ(bare->coordinator("d1"), std::nullopt);
    // Without a roster nothing can be launched, although a coordinator would be accepted in the
    // same state.
    EXPECT_FALSE(bare->isLaunchable("claude"));
}

TEST_F(DirectoryTest, TheRoomIndexIsRefetchedAfter60sOrAtOnceAfterAFailure)
{
    server->rooms = std::nullopt;
    // The clock does not move between the two calls, so the second fetch can only come from the
    // failure leaving no interval behind.
    runTask(directory().refreshRoomIndex());
    runTask(directory().refreshRoomIndex());
    EXPECT_EQ(server->roomFetches, 2) << "a failed fetch is retried at once";
    EXPECT_TRUE(index.rebuilds.isEmpty());

    server->rooms = QList<WorkPackageSummaryDTO> {{"room-1"}};
    runTask(directory().refreshRoomIndex());
    clock.advance(59s);
    runTask(directory().refreshRoomIndex());
    EXPECT_EQ(server->roomFetches, 3);
    // One rebuild for three fetches: the failures did not touch the index, and the call at 59 s
    // did not fetch.
    EXPECT_EQ(index.rebuilds, (QList<QList<WorkPackageSummaryDTO>> {{{"room-1"}}}));

    // Comes 59 s after the last fetch, when an ordinary refresh would still be held back.
    EXPECT_EQ(runTask(directory().reloadRoomIndex()).value_or(std::nullopt)->size(), 1);
    EXPECT_EQ(server->roomFetches, 4) << "a reload has no throttle";
    // Sixty seconds after the reload and 119 after the last ordinary fetch, so a refresh is due
    // whichever of the two is counted from.
    clock.advance(60s);
    runTask(directory().refreshRoomIndex());
    EXPECT_EQ(server->roomFetches, 5);
}

TEST_F(DirectoryTest, PrepareRoomIndexRefreshesOnlyForAnUnknownRoom)
{
    server->rooms = QList<WorkPackageSummaryDTO> {};
    recipes.cast = {{"room-1", {"claude"}}};
    index.cardBoards = {{"card-1", "room-2"}};
    // Each event lacks a reason to fetch: its scope is a staffed room, it names no room, its room
    // is known, or its scope is a known card. The unknown room-9 in the first and last does not
    // matter, because the scope already settles the question.
    const QList<CoordinationEvent> quiet {event("room-1", "room-9"), event("d1"),
                                          event("d1", "room-1"), event("card-1", "room-9")};
    for (const CoordinationEvent &e : quiet)
        runTask(directory().prepareRoomIndex(e));
    EXPECT_EQ(server->roomFetches, 0);
    // Neither the scope nor the room can be placed now, so the index is fetched.
    runTask(directory().prepareRoomIndex(event("d1", "room-9")));
    EXPECT_EQ(server->roomFetches, 1);
}

TEST_F(DirectoryTest, OnlyOpaqueScopesOfStaffedRoomsAreMemoised)
{
    recipes.cast = {{"room-1", {"claude"}}, {"room-2", {"codex"}}};
    // Three events that must leave no entry: the scope is itself a staffed room, the room has no
    // cast, and the scope is blank.
    directory().learnScopeRoom(event("room-2", "room-1"));
    directory().learnScopeRoom(event("d1", "room-3"));
    directory().learnScopeRoom(event("  ", "room-1"));
    EXPECT_TRUE(directory().roomByOpaqueScope().isEmpty());
    // Scope and room are both stored trimmed.
    directory().learnScopeRoom(event(" d1 ", " room-1 "));
    directory().learnScopeRoom(event("d2", "room-1"));
    // A later event moves the scope, so d2 ends in room-2.
    directory().learnScopeRoom(event("d2", "room-2"));
    EXPECT_EQ(directory().roomByOpaqueScope(),
              (QHash<QString, QString> {{"d1", "room-1"}, {"d2", "room-2"}}));
}

TEST_F(DirectoryTest, The201stMemoEntryEmptiesTheMemoIncludingItself)
{
    recipes.cast = {{"room-1", {"claude"}}};
    // Fills the memo to its limit with d0 to d199, all distinct so that each adds an entry.
    for (int i = 0; i < 200; ++i)
        directory().learnScopeRoom(event(QStringLiteral("d%1").arg(i), "room-1"));
    EXPECT_EQ(directory().roomByOpaqueScope().size(), 200);
    // Going over the limit clears everything instead of dropping the oldest, and d200 is not kept
    // either. A scope is tied to its room again only by a further event.
    directory().learnScopeRoom(event("d200", "room-1"));
    EXPECT_TRUE(directory().roomByOpaqueScope().isEmpty());
}

TEST_F(DirectoryTest, CanonicalScopeReadsTheMemoThenTheCardsRoom)
{
    recipes.cast = {{"room-1", {"claude"}}};
    // card-1 lies directly on a room, while card-2 lies on a board whose parent is the room, so
    // the second needs one step more.
    index.cardBoards = {{"card-1", "room-5"}, {"card-2", "board-2"}};
    index.parents = {{"board-2", "room-6"}};
    EXPECT_EQ(directory().canonicalScope(" card-1 "), "room-5");
    EXPECT_EQ(directory().canonicalScope("card-2"), "room-6") << "a child board's parent";
    EXPECT_EQ(directory().canonicalScope("card-9"), std::nullopt);
    EXPECT_EQ(directory().canonicalScope(" "), std::nullopt);
    // room-1 has a cast, so the event is remembered and takes precedence over the card's own
    // room-5.
    directory().learnScopeRoom(event("card-1", "room-1"));
    EXPECT_EQ(directory().canonicalScope("card-1"), "room-1") << "the memo wins";
}

// Who gets an event that names nobody.
struct RecipientCase
{
    const char *name;
    CoordinationEvent event;
    // Spelled as the caller has them; the answer must be one of these strings, not its canonical
    // form.
    QSet<QString> candidates;
    // No value means that nobody receives the event on the coordinator's account.
    std::optional<QString> expected;
};

class RecipientTest
    : public DirectoryTest
    , public testing::WithParamInterface<RecipientCase>
{
};

TEST_P(RecipientTest, IsTheScopesCoordinator)
{
    server->agents = {
        rosterAgent("claude", "claude",
                    {.rowId = "row-claude", .kind = "claude", .status = "online"}),
        rosterAgent("codex", "codex", {.rowId = "row-codex", .kind = "codex", .status = "online"})};
    // No workspace default is set, so d2 has no coordinator to fall back on.
    server->discussions = {discussion("d1", "claude")};
    load();
    EXPECT_EQ(directory().coordinatorRecipient(GetParam().event, GetParam().candidates),
              GetParam().expected);
}

// The coordinator is claude, and "Claude-MCP" is recognised as the same agent but returned as
// passed. Notes, ready announcements and the coordinator's own events go to nobody, the last even
// when the source is spelled "Claude-Code". If the coordinator is not a candidate, the remaining
// candidate is not used instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipientTest,
    testing::Values(
        RecipientCase {"TheCandidateAsPassed", event("d1"), {"Claude-MCP", "codex"}, "Claude-MCP"},
        RecipientCase {"ACoordinatorNote", event("d1", {}, "coordinator.note"), {"claude"}, {}},
        RecipientCase {"AReadyAnnouncement",
                       event("d1", {}, "agent.message", "codex", "\n🟢 Ready and listening\n"),
                       {"claude"},
                       {}},
        RecipientCase {"TheCoordinatorsOwnEvent",
                       event("d1", {}, "agent.message", "Claude-Code"),
                       {"claude"},
                       {}},
        RecipientCase {"TheCoordinatorIsNoCandidate", event("d1"), {"codex"}, {}},
        RecipientCase {"AScopeWithoutCoordinator", event("d2"), {"claude"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DirectoryTest, TheNameIndexNeverLetsANameCaptureAnotherAgentsId)
{
    // agent-7 is named "codex", which is another agent's id, so that name must lead to the agent
    // with the id. claude and cursor share a name that differs only in case, and the first in the
    // roster keeps it.
    server->agents = {
        rosterAgent("agent-7", "codex",
                    {.rowId = "row-agent-7", .kind = "codex", .status = "online"}),
        rosterAgent("codex", "Codex", {.rowId = "row-codex", .kind = "codex", .status = "online"}),
        rosterAgent("claude", "Ada", {.rowId = "row-claude", .kind = "claude", .status = "online"}),
        rosterAgent("cursor", "ada", {.rowId = "row-cursor", .kind = "cursor", .status = "online"}),
        rosterAgent("Kit", "kit", {.rowId = "row-Kit", .kind = "claude", .status = "online"})};
    load();
    EXPECT_EQ(directory().agentIDsByName(),
              (QHash<QString, QString> {{"codex", "codex"}, {"ada", "claude"}, {"kit", "kit"}}));
    EXPECT_EQ(directory().rosterAgentIDs(),
              (QSet<QString> {"agent-7", "codex", "claude", "cursor", "kit"}));
}

TEST_F(DirectoryTest, RosterQueriesCanonicaliseTheRosterAndOnlySomeArguments)
{
    // The first two rows become the same id, claude, with different statuses, so the roster order
    // decides which one is read.
    server->agents
        = {rosterAgent("Claude-MCP", "Ada",
                       {.rowId = "row-Claude-MCP", .kind = " Claude ", .status = "offline"}),
           rosterAgent("claude", "Ada", {.rowId = "row-claude", .status = "online"}),
           rosterAgent("visitor", "Guest",
                       {.rowId = "row-visitor", .kind = " REMOTE ", .status = "online"}),
           rosterAgent("helper", "Ondrel",
                       {.rowId = "row-helper", .kind = "tallowin", .status = "online"})};
    load();
    EXPECT_EQ(directory().effectiveStatus("claude"), "offline") << "the first in roster order";
    EXPECT_EQ(directory().effectiveStatus("Claude-MCP"), std::nullopt) << "not canonicalised";
    // The kind " Claude " is trimmed and lowered before it is judged, but the id passed in is not,
    // so "Claude" below finds nothing.
    EXPECT_TRUE(directory().isLaunchable("claude"));
    EXPECT_FALSE(directory().isLaunchable("Claude"));
    // Being online is not enough; this agent's kind is not one that can be launched.
    EXPECT_FALSE(directory().isLaunchable("helper"));
    // Here the argument is made canonical, as it is for `displayName`, but not for
    // `effectiveStatus` or `isLaunchable`.
    EXPECT_TRUE(directory().isRemote("Visitor"));
    EXPECT_FALSE(directory().isRemote("claude"));
    EXPECT_EQ(directory().displayName("CLAUDE-CODE"), "Ada");
}

TEST_F(DirectoryTest, TeamAgentsAreTheCurrentTeamsWhenOneIsSelected)
{
    recipes.cast = {{"room-1", {"claude", "codex"}}};
    index.parents = {{"board-2", "room-1"}};
    // The board has no cast itself and is answered through its parent, room-1.
    EXPECT_EQ(directory().teamAgentIDs(event("board-2")), (QSet<QString> {"claude", "codex"}));
    EXPECT_EQ(directory().teamAgentIDs(event("d1")), QSet<QString>());

    // Once a current team is set it replaces the cast entirely: cursor alone is returned, not
    // cursor added to claude and codex.
    recipes.currentTeam = QHash<QString, QSet<QString>> {{"room-1", {"cursor"}}};
    EXPECT_EQ(directory().teamAgentIDs(event("board-2")), (QSet<QString> {"cursor"}));
    EXPECT_EQ(directory().teamAgentIDs(event("d1")), QSet<QString>());
}

TEST_F(DirectoryTest, RoomTeamTests)
{
    recipes.teams = {{"room-1", "team-1"}};
    recipes.cast = {{"room-1", {"claude"}}};
    index.parents = {{"board-2", "room-1"}};
    // This check takes the id exactly as given, while the cast check below trims it and also looks
    // at the parent.
    EXPECT_TRUE(directory().roomHasBoundTeam("room-1"));
    EXPECT_FALSE(directory().roomHasBoundTeam(" room-1")) << "not trimmed";
    EXPECT_TRUE(directory().roomHasCastTeam(" room-1 "));
    EXPECT_TRUE(directory().roomHasCastTeam("board-2")) << "through the parent room";
    EXPECT_FALSE(directory().roomHasCastTeam("room-3"));
    EXPECT_FALSE(directory().roomHasCastTeam(" "));
    // The first id with a cast wins and is returned trimmed. board-2 qualifies through its parent
    // but is returned as itself, and room-1 after it is not reached.
    EXPECT_EQ(directory().roomIdWithCastTeam(" d1 ", " board-2 ", "room-1"), "board-2");
    // When none qualifies the first id comes back untouched, spaces included.
    EXPECT_EQ(directory().roomIdWithCastTeam(" d1 ", "room-3", std::nullopt), " d1 ");
}

TEST_F(DirectoryTest, ARefreshInFlightWhenTheDirectoryIsDroppedChangesNothing)
{
    server->delay = 5s;
    server->agents = {rosterAgent("claude", "claude",
                                  {.rowId = "row-claude", .kind = "claude", .status = "online"})};
    // The refresh runs as far as the server's delay and is suspended there when the directory is
    // destroyed.
    auto refresh = directory().refreshRoster();
    built.reset();
    // Resumes the refresh with its directory gone. It has to notice this and return false without
    // storing the reply it receives.
    clock.advance(5s);
    EXPECT_EQ(runTask(std::move(refresh)), false);
}

} // namespace

} // namespace coordinator_directory_test
