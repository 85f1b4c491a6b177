/*
 * Drives the roster store with a scripted service and a clock moved by hand, so slow replies,
 * polls and workspace switches happen in a chosen order. Starting the store on a workspace begins
 * loading, waiting runs the event loop until the result shows, and moving the clock brings the
 * next poll. The fixture shares the wake and busy registries, the room overrides and the managed
 * name with the store, and tests read its effects there. The tables further down check the store's
 * static lookups, which need no running store.
 */
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "discussion_doubles.h"
#include "manual_clock.h"
#include "realtime/managed_coordinator_name.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace workspace_roster_store_test {

using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// Only the id and the coordinator matter to these tests; the other members are filler.
WorkspaceDTO row(const QString &id, std::optional<QString> coordinator)
{
    return WorkspaceDTO {id, "W", "w", {}, "t", "t", std::move(coordinator), QStringLiteral("t")};
}

// A discussion service whose replies come from the test, each after its own delay on the
// test's clock.
class FakeDiscussionService final : public DiscussionServiceDouble
{
public:
    explicit FakeDiscussionService(TestSupport::ManualClock &clock)
        : m_clock(clock)
    { }

    // The parameter is taken by value because the coroutine can stay suspended in the sleep long
    // after the caller's argument is gone. A workspace with no entry gets an empty list without
    // delay.
    QCoro::Task<APIResult<QList<DiscussionAgent>>> listAgents(QString workspaceId) override
    {
        // The read is counted and the reply picked before the sleep. A test can therefore wait for
        // the count to know that a fetch is in flight, and later changes to the lists do not alter
        // that pending reply.
        ++agentReads;
        const auto delay = delays.value(workspaceId);
        const auto reply = agents.value(workspaceId);
        // Without a delay the reply must not depend on the clock, since many tests wait for the
        // first load without moving it.
        if (delay.count() > 0)
            co_await m_clock.sleep(delay);
        co_return reply;
    }
    QCoro::Task<APIResult<WorkspaceDTO>> fetchWorkspace(QString workspaceId) override
    {
        ++rowReads;
        co_return rows.contains(workspaceId) ? APIResult<WorkspaceDTO>(rows.value(workspaceId))
                                             : APIResult<WorkspaceDTO>(APIError::notFound());
    }
    // The argument is recorded before the failure check, so a test can see what was sent even when
    // the call is refused. A failure leaves the stored row as it was; a success updates it, so
    // later reads of the row agree with the reply.
    QCoro::Task<APIResult<WorkspaceDTO>>
    setWorkspaceCoordinator(QString workspaceId, std::optional<QString> agentId) override
    {
        sentCoordinator = agentId;
        if (failCoordinator)
            co_return APIError::server("boom", "Broken");
        rows[workspaceId].coordinatorAgentId = agentId;
        co_return rows.value(workspaceId);
    }

    QHash<QString, QList<DiscussionAgent>> agents;
    QHash<QString, std::chrono::milliseconds> delays;
    QHash<QString, WorkspaceDTO> rows;
    int agentReads = 0;
    int rowReads = 0;
    bool failCoordinator = false;
    // The outer optional is empty until a call arrives. An empty inner one means a call came in
    // that asked for no coordinator.
    std::optional<std::optional<QString>> sentCoordinator;

private:
    TestSupport::ManualClock &m_clock;
};

// Room overrides that count the pulls asked of them.
class CountingOverrides final : public RoomCoordinatorOverrides
{
public:
    QCoro::Task<> pull() override
    {
        ++pulls;
        co_return;
    }
    int pulls = 0;
};

// The store is declared last and so destroyed first, while the clock, the registries, the
// overrides and the managed name handed to it still exist.
class WorkspaceRosterStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        service = std::make_shared<FakeDiscussionService>(clock);
        service->agents["A"] = {rosterAgent(
            "claude", "claude", {.rowId = "row-claude", .kind = "claude", .status = "online"})};
        service->agents["B"] = {rosterAgent(
            "codex", "codex", {.rowId = "row-codex", .kind = "codex", .status = "online"})};
        // The spaces are deliberate: " coder-1 " must show as the agent "coder-1", and the blank
        // text of workspace B must count as no coordinator.
        service->rows["A"] = row("A", QStringLiteral(" coder-1 "));
        service->rows["B"] = row("B", QStringLiteral("  "));
        store = std::make_unique<WorkspaceRosterStore>(
            clock, clock,
            RosterCollaborators {waking,
                                 busy,
                                 overrides,
                                 managedName,
                                 [] {
                                     // The second member is this computer's host id, left unknown
                                     // here. The test about other hosts builds its own store to
                                     // supply one.
                                     return LocalHostPresence {{"claude", "codex"}, {}, true};
                                 },
                                 {}});
    }

    QStringList agentIds() const
    {
        QStringList ids;
        for (const auto &a : store->agents())
            ids << a.agentId;
        return ids;
    }

    TestSupport::ManualClock clock;
    std::shared_ptr<FakeDiscussionService> service;
    AgentWakeRegistry waking {clock};
    AgentBusyRegistry busy {clock};
    ManagedCoordinatorName managedName;
    CountingOverrides overrides;
    std::unique_ptr<WorkspaceRosterStore> store;
};

// The coordinator comes from the workspace row and not from the agent list: "coder-1" is shown
// although the roster holds only "claude".
TEST_F(WorkspaceRosterStoreTest, FirstRefreshLoadsRosterAndCoordinator)
{
    store->start(QStringLiteral("A"), service);
    ASSERT_TRUE(waitUntil([&] { return store->hasLoaded(); }));
    EXPECT_EQ(agentIds(), QStringList {"claude"});
    EXPECT_EQ(store->participants().size(), 1);
    EXPECT_EQ(store->coordinator(), WorkspaceCoordinator::agent("coder-1"));
    EXPECT_EQ(store->workspaceRow()->id, "A");
}

// Once the read count is 1, the fetch is waiting on the clock. Starting with no workspace ends
// that session, and only then do the 5 s pass.
TEST_F(WorkspaceRosterStoreTest, FetchInFlightAtSignOutIsDropped)
{
    service->delays["A"] = 5s;
    store->start(QStringLiteral("A"), service);
    ASSERT_TRUE(waitUntil([&] { return service->agentReads == 1; }));
    store->start(std::nullopt, service);
    clock.advance(5s);
    // Gives a late reply real time to arrive. Without this the checks could pass simply because
    // nothing had been delivered yet.
    TestSupport::processEventsFor(20ms);
    EXPECT_TRUE(store->agents().isEmpty());
    EXPECT_FALSE(store->hasLoaded());
    EXPECT_EQ(store->coordinator(), WorkspaceCoordinator::unknown());
}

// B answers without delay while A's reply still waits for its 5 s, so the loaded state can only
// come from B. The roster is checked again after A's reply is due, and the coordinator must still
// be B's, which is none.
TEST_F(WorkspaceRosterStoreTest, FetchOfThePreviousWorkspaceNeverReplacesTheNewOne)
{
    service->delays["A"] = 5s;
    store->start(QStringLiteral("A"), service);
    ASSERT_TRUE(waitUntil([&] { return service->agentReads == 1; }));
    store->start(QStringLiteral("B"), service);
    ASSERT_TRUE(waitUntil([&] { return store->hasLoaded(); }));
    EXPECT_EQ(agentIds(), QStringList {"codex"});
    clock.advance(5s);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(agentIds(), QStringList {"codex"});
    EXPECT_EQ(store->coordinator(), WorkspaceCoordinator::none());
}

// The first load reads both roster and row. Each 3 s step then brings one more roster read, so
// nine steps reach 27 s with ten roster reads and still one row read. The tenth step reaches 30 s
// and brings the second row read.
TEST_F(WorkspaceRosterStoreTest, RowIsReReadOnlyAfterThirtySeconds)
{
    store->start(QStringLiteral("A"), service);
    ASSERT_TRUE(waitUntil([&] { return store->hasLoaded(); }));
    EXPECT_EQ(service->rowReads, 1);
    EXPECT_EQ(overrides.pulls, 1) << "the room overrides are pulled with the row";
    for (int i = 0; i < 9; ++i) {
        clock.advance(3s);
        // Waiting after each step lets that poll run at its own time before the clock moves again.
        // With i at 0 the count must be 2: the first load and this poll.
        ASSERT_TRUE(waitUntil([&] { return service->agentReads == i + 2; }));
    }
    EXPECT_EQ(service->rowReads, 1); // 27 s
    EXPECT_EQ(overrides.pulls, 1);
    clock.advance(3s);
    ASSERT_TRUE(waitUntil([&] { return service->rowReads == 2; })); // 30 s
    EXPECT_EQ(overrides.pulls, 2);
    // Applying a row makes the next refresh read it again although no time has passed since the
    // last read, and the overrides are pulled along with it.
    store->applyWorkspaceRow(QStringLiteral("A"));
    runTask(store->refresh(false));
    EXPECT_EQ(service->rowReads, 3);
    EXPECT_EQ(overrides.pulls, 3);
}

// A change is shown before the service answers. The blank choice shows as none, then the refusal
// brings back "coder-1", so the signal fires twice. The second call succeeds, and its value stays.
TEST_F(WorkspaceRosterStoreTest, SetCoordinatorShowsAtOnceAndRevertsOnFailure)
{
    store->start(QStringLiteral("A"), service);
    ASSERT_TRUE(waitUntil([&] { return store->hasLoaded(); }));
    service->failCoordinator = true;
    QList<WorkspaceCoordinator> shown;
    // Connected only after the load, so the list holds just the changes made by the calls below
    // and not the initial "coder-1".
    QObject::connect(store.get(), &WorkspaceRosterStore::coordinatorChanged, store.get(),
                     [&] { shown << store->coordinator(); });
    runTask(store->setCoordinator(QStringLiteral("  ")));
    EXPECT_EQ(shown,
              (QList<WorkspaceCoordinator> {WorkspaceCoordinator::none(),
                                            WorkspaceCoordinator::agent("coder-1")}));
    // The blank text reaches the service unchanged; only the shown value treats it as none.
    EXPECT_EQ(service->sentCoordinator, std::optional<QString>(QStringLiteral("  ")));
    EXPECT_EQ(store->coordinator(), WorkspaceCoordinator::agent("coder-1"));
    service->failCoordinator = false;
    runTask(store->setCoordinator(QStringLiteral("codex")));
    EXPECT_EQ(store->coordinator(), WorkspaceCoordinator::agent("codex"));
}

// Each agent covers one case: "claude" is an online participant, "coord" supplies the managed
// name, "weird" has a kind that does not make it a participant, and "codex" is launched but still
// starting.
TEST_F(WorkspaceRosterStoreTest, RefreshSettlesWakingAndBusyMarksAndNamesTheManagedCoordinator)
{
    service->agents["A"] = {
        rosterAgent("claude", "claude",
                    {.rowId = "row-claude", .kind = "claude", .status = "online"}),
        rosterAgent("coord", " Ondrel ",
                    {.rowId = "row-coord", .kind = "tallowin", .status = "online"}),
        rosterAgent("weird", "weird",
                    {.rowId = "row-weird", .kind = "toaster", .status = "online"}),
        rosterAgent("codex", "codex", {.rowId = "row-codex", .kind = "codex", .status = "online"})};
    // The marks are set before the start because the first load is what settles them.
    waking.markWaking("claude");
    waking.markWaking("weird");
    // Its pane runs here and its CLI is not ready yet: listed online, it still starts.
    waking.markWaking("codex");
    waking.markLaunched("codex");
    busy.begin("claude", "Starting", true, true);
    store->start(QStringLiteral("A"), service);
    ASSERT_TRUE(waitUntil([&] { return store->hasLoaded(); }));
    EXPECT_FALSE(waking.isWaking("claude"));
    EXPECT_TRUE(waking.isWaking("weird")); // online but not a participant
    EXPECT_TRUE(waking.isWaking("codex"));
    EXPECT_TRUE(busy.entry("claude")); // online seen before offline: not cleared
    EXPECT_EQ(managedName.get(), QStringLiteral("Ondrel"));

    // Index 0 is "claude". The busy entry ends only after the agent has been seen offline and then
    // online: the offline refresh sets sawOpposite and keeps the entry, and the following online
    // one removes it.
    service->agents["A"][0].effectiveStatus = "offline";
    runTask(store->refresh(true));
    EXPECT_TRUE(busy.entry("claude")->sawOpposite);
    service->agents["A"][0].effectiveStatus = "online";
    runTask(store->refresh(true));
    EXPECT_FALSE(busy.entry("claude"));

    // Stopping clears the managed name within the call, as no event loop runs before the check.
    // The record that some workspace was once loaded survives the stop.
    store->start(std::nullopt, service);
    EXPECT_EQ(managedName.get(), std::nullopt);
    EXPECT_TRUE(store->hasLoadedAnyWorkspace());
}

// Its CLI ended here, and then the person started it on another computer: the roster lists it
// online there, and it no longer reads as ended here. Listed online by this host, or while this
// host's id is not known yet, the end stands.
TEST_F(WorkspaceRosterStoreTest, AnEndHereIsForgottenOnceTheAgentRunsOnAnotherHost)
{
    const auto hostedBy = [](const QString &hostId) {
        return DiscussionAgent::HostedBy {.hostId = hostId, .name = hostId};
    };
    // The store's callback captures this by reference, so the id assigned further down is seen by
    // the refreshes after it.
    std::optional<QString> localHostId;
    // Replaces the store from SetUp before it was ever started. The registries stay the same, so
    // the recorded end is visible to the new store.
    store = std::make_unique<WorkspaceRosterStore>(
        clock, clock,
        RosterCollaborators {waking,
                             busy,
                             overrides,
                             managedName,
                             [&] {
                                 return LocalHostPresence {{}, localHostId, true};
                             },
                             {}});
    const PaneEnd ended {.reason = QStringLiteral("Its coding tool ended (code 1).")};
    service->agents["A"] = {rosterAgent(
        "claude", "claude", {.rowId = "row-claude", .kind = "claude", .status = "online"})};
    service->agents["A"][0].hostedBy = hostedBy("laptop");
    // The end is recorded before the start, so the first load already has to decide about it. With
    // the local id unknown, "laptop" cannot be told apart from this computer, and the end is kept.
    waking.recordEnd("claude", ended);
    store->start(QStringLiteral("A"), service);
    ASSERT_TRUE(waitUntil([&] { return store->hasLoaded(); }));
    EXPECT_EQ(waking.end("claude"), ended) << "whose host it is, is not known yet";

    localHostId = QStringLiteral("desk");
    service->agents["A"][0].hostedBy = hostedBy("desk");
    runTask(store->refresh(true));
    EXPECT_EQ(waking.end("claude"), ended) << "listed by this host, whose pane ended";

    service->agents["A"][0].hostedBy = hostedBy("laptop");
    service->agents["A"][0].effectiveStatus = "offline";
    runTask(store->refresh(true));
    EXPECT_EQ(waking.end("claude"), ended) << "offline on the other host";

    // Only now do all conditions hold: the local id is known ("desk"), the agent is hosted
    // elsewhere ("laptop") and it is online there.
    service->agents["A"][0].effectiveStatus = "online";
    runTask(store->refresh(true));
    EXPECT_EQ(waking.end("claude"), std::nullopt);
}

// The expectation is a row id and not an agent id, because two entries in one list can share the
// agent id, as both "claude" entries do in one case. An empty expectation means that nothing
// matches.
struct ResolveCase
{
    const char *name;
    QList<DiscussionAgent> agents;
    std::optional<QString> id;
    std::optional<QString> expectedRow;
};

class ResolveAgentTest : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(ResolveAgentTest, PicksTheBestMatch)
{
    const auto found = WorkspaceRosterStore::resolveAgent(GetParam().id, GetParam().agents);
    EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, GetParam().expectedRow);
}

// Ids are compared in canonical form, so "claude" and "claude-mcp" match each other and "X" finds
// "x". Among matches with a kind, an online one wins: asking for "claude" gives row-claude-mcp
// when row-claude is offline. A match with a kind beats an online one without, and if neither rule
// helps the first match is taken. A blank id matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveAgentTest,
    testing::Values(
        ResolveCase {
            "OnlineWins",
            {rosterAgent("claude", "claude",
                         {.rowId = "row-claude", .kind = "claude", .status = "offline"}),
             rosterAgent("claude-mcp", "claude-mcp",
                         {.rowId = "row-claude-mcp", .kind = "claude", .status = "online"})},
            QStringLiteral("claude"),
            QStringLiteral("row-claude-mcp")},
        ResolveCase {
            "KindBeatsOnlineWithoutKind",
            {rosterAgent("claude", "claude",
                         {.rowId = "row-claude", .kind = "claude", .status = "offline"}),
             rosterAgent("claude", "claude", {.rowId = "nokind-claude", .status = "online"})},
            QStringLiteral("claude"),
            QStringLiteral("row-claude")},
        ResolveCase {"CanonicalIdsCompared",
                     {rosterAgent("claude", "claude",
                                  {.rowId = "row-claude", .kind = "claude", .status = "offline"})},
                     QStringLiteral("claude-mcp"),
                     QStringLiteral("row-claude")},
        ResolveCase {"FallsBackToFirst",
                     {rosterAgent("x", "x", {.rowId = "nokind-x", .status = "offline"})},
                     QStringLiteral("X"),
                     QStringLiteral("nokind-x")},
        ResolveCase {"BlankId",
                     {rosterAgent("claude", "claude",
                                  {.rowId = "row-claude", .kind = "claude", .status = "online"})},
                     QStringLiteral(" \t"),
                     std::nullopt},
        ResolveCase {"CapitalOnlineIsOffline",
                     {rosterAgent("codex", "codex",
                                  {.rowId = "row-codex", .kind = "codex", .status = "offline"}),
                      [] {
                          // Built in a lambda called in place, since the status has to be changed
                          // after construction. The comparison is case-sensitive: "Online" does
                          // not count as online, so row-codex is kept.
                          auto a = rosterAgent(
                              "codex-mcp", "codex-mcp",
                              {.rowId = "row-codex-mcp", .kind = "codex", .status = "offline"});
                          a.effectiveStatus = "Online";
                          return a;
                      }()},
                     QStringLiteral("codex"),
                     QStringLiteral("row-codex")},
        ResolveCase {"NoMatch",
                     {rosterAgent("claude", "claude",
                                  {.rowId = "row-claude", .kind = "claude", .status = "online"})},
                     QStringLiteral("codex"),
                     std::nullopt}),
    [](const testing::TestParamInfo<ResolveCase> &info) { return info.param.name; });

// The alias "claude-code" finds "claude", and the name comes back without its space and tab. A
// name of spaces only counts as missing: the lookup returns no value instead of an empty text, and
// the index by kind leaves "codex" out.
TEST(RosterLookupTest, DisplayNamesAndIndexByKind)
{
    const QList<DiscussionAgent> agents = {
        rosterAgent("claude", " Ondrel\t",
                    {.rowId = "row-claude", .kind = "claude", .status = "online"}),
        rosterAgent("codex", "   ", {.rowId = "row-codex", .kind = "codex", .status = "online"})};
    EXPECT_EQ(WorkspaceRosterStore::displayName(QStringLiteral("claude-code"), agents), "Ondrel");
    EXPECT_EQ(WorkspaceRosterStore::displayName(QStringLiteral("codex"), agents), std::nullopt);
    EXPECT_EQ(WorkspaceRosterStore::agentIndexByKind(agents),
              (QHash<QString, QString> {{"claude", "Ondrel"}}));
}

struct ConflictCase
{
    const char *name;
    QList<PresenceConflict> conflicts;
    std::optional<QString> text;
};

class PresenceConflictTextTest : public testing::TestWithParam<ConflictCase>
{
};

// The id asked for is in capitals while the cases list "agent-1", so each expected text also
// depends on a comparison that ignores case.
TEST_P(PresenceConflictTextTest, WordsTheFirstMatch)
{
    EXPECT_EQ(WorkspaceRosterStore::presenceConflictText("AGENT-1", GetParam().conflicts),
              GetParam().text);
}

// An empty host name is worded like a missing host, so the text never ends in a blank. The first
// match decides alone: when it has no host, a second match naming "Desk" is not used. With no
// match there is no text at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresenceConflictTextTest,
    testing::Values(ConflictCase {"NamedHost",
                                  {{"agent-1", "s", PresenceConflict::Host {"h", "Dizuri Desk"}}},
                                  QStringLiteral("Already running on Dizuri Desk")},
                    ConflictCase {"NoHost",
                                  {{"agent-1", "s", std::nullopt}},
                                  QStringLiteral("Already running on another computer")},
                    ConflictCase {"EmptyHostName",
                                  {{"agent-1", "s", PresenceConflict::Host {"h", ""}}},
                                  QStringLiteral("Already running on another computer")},
                    ConflictCase {"OnlyFirstMatchCounts",
                                  {{"agent-1", "s", std::nullopt},
                                   {"agent-1", "s", PresenceConflict::Host {"h", "Desk"}}},
                                  QStringLiteral("Already running on another computer")},
                    ConflictCase {"NoMatch", {{"agent-2", "s", std::nullopt}}, std::nullopt}),
    [](const testing::TestParamInfo<ConflictCase> &info) { return info.param.name; });

} // namespace

} // namespace workspace_roster_store_test
