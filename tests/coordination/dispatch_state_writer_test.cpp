#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_state_writer.h"
#include "delivery_world.h"
#include "discussion/discussion_agent.h"
#include "discussion/workspace_coordinator.h"
#include "no_room_knowledge.h"
#include "realtime/subscription_client.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace dispatch_state_writer_test {

using Monitor = CoordinatorDispatchMonitor;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Holds what outlives a single writer: cloud, directory, monitor and clock. Tests make their own
// writers, so one test can go through several launches.
class DispatchStateWriterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        // A fixed start makes each stamp and age follow from the advances a test makes.
        stand.clock.setWallClock(QDateTime(QDate(2026, 5, 5), QTime(12, 0), Qt::UTC));
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        callbacks.listAgents = [](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            // The second name has white space around it, so the tests also show that the stored
            // target is the trimmed "Codex".
            co_return QList<DiscussionAgent> {
                rosterAgent("claude", "Claude",
                            {.rowId = "claude", .kind = "claude", .status = "online"}),
                rosterAgent("codex", " Codex\t",
                            {.rowId = "codex", .kind = "codex", .status = "online"})};
        };
        callbacks.fetchWorkspaceCoordinator = []() -> QCoro::Task<WorkspaceCoordinator> {
            co_return WorkspaceCoordinator::agent(QStringLiteral("claude"));
        };
        directory = std::make_unique<CoordinatorDirectory>(stand.ws, callbacks, stand.clock,
                                                           noRooms.collaborators());
        // Both refreshes must succeed before a writer is made: one supplies the names for targets,
        // the other makes claude the coordinator under which the asks are filed.
        ASSERT_TRUE(runTask(directory->refreshRoster()));
        ASSERT_TRUE(runTask(directory->refreshCoordinators()));
        monitor = std::make_unique<Monitor>();
    }

    // A writer of a new launch: nothing read back yet. `local`: this host runs the coordinator.
    std::unique_ptr<CoordinatorDispatchStateWriter> makeWriter(bool local = true)
    {
        // The writer is handed the fixture's own monitor object. That is why openAsk and answerAll
        // assign a new value into it and never replace the pointer, which would leave a living
        // writer with a destroyed monitor.
        CoordinatorDispatchStateWriter::Collaborators c {
            .directory = *directory,
            .monitor = *monitor,
            .subscriptions = *subscriptions,
            .boardHolds = holds,
            .interrupted = world.interrupted,
            .boardIndex = world.boardIndex,
            .recipes = world.seats,
            .steps = world.steps,
            .clock = stand.clock,
            .workspaceId = stand.ws,
            .subscriber = QStringLiteral("console-native:dev"),
            .resolve = [local](const QString &id, const QString &name) {
                // `local` is captured by value because the writer calls this after makeWriter has
                // returned.
                return CoordinatorContext {id, name, local, true, false};
            }};
        return std::make_unique<CoordinatorDispatchStateWriter>(std::move(c));
    }

    // Adds an ask to a copy of the monitor's state and builds the monitor anew from it, so earlier
    // asks stay. Ids follow the number pending (e1, e2, e3), which stays unique because asks are
    // only added or all removed together.
    void openAsk(const QString &ask, int minutesAgo)
    {
        Monitor::State state = monitor->state();
        Monitor::Pending record;
        record.eventId = QStringLiteral("e%1").arg(state.pending.size() + 1);
        record.scope = QStringLiteral("__general__");
        record.coordinator = QStringLiteral("claude");
        record.targets = {QStringLiteral("codex")};
        // The ask is dated back from the manual clock, so minutesAgo is its age at once, without
        // moving the time for anything else.
        record.createdAt = stand.clock.now().addSecs(-60 * minutesAgo);
        record.bodyExcerpt = ask;
        state.pending.insert(record.eventId, record);
        *monitor = Monitor(Monitor::Constants {}, &Monitor::writeLadderLine, state);
    }

    void answerAll() { *monitor = Monitor(Monitor::Constants {}, &Monitor::writeLadderLine, {}); }

    // Counts requests that arrived, so a PUT answered with an error is included.
    int writes() const
    {
        return stand.cloud->countReceived(
            "PUT",
            QStringLiteral("/api/workspaces/%1/facts/dispatch-state:__general__").arg(stand.ws));
    }

    // No answer, a failed answer and a missing fact all come back as nullopt, so a test that needs
    // a fact has to assert it before using its fields.
    std::optional<DispatchStateFact> stored()
    {
        const auto value = runTask(subscriptions->readFact(
            stand.ws, DispatchStateFact::factKey(QStringLiteral("__general__"))));
        if (!value || !value->ok() || !value->value())
            return std::nullopt;
        return DispatchStateFact::decode(*value->value());
    }

    // Ticks until the writes settle.
    void tick(CoordinatorDispatchStateWriter &writer)
    {
        writer.syncAll();
        // Gives the requests started by the sync time to go out and be answered. The manual clock
        // does not move meanwhile.
        TestSupport::processEventsFor(std::chrono::milliseconds(50));
    }

    // Declared first because the world below is built on its clock, and destroyed last for the
    // same reason.
    TestSupport::StandInClient stand;
    std::unique_ptr<SubscriptionClient> subscriptions;
    TestSupport::DeliveryWorld world {stand.clock, stand.clock};
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    std::unique_ptr<Monitor> monitor;
    BoardHoldRegistry holds;
};

TEST_F(DispatchStateWriterTest, WritesOpenAsksOnceAndCutsAnAskByCharacters)
{
    auto writer = makeWriter();
    // The emoji with its skin tone is one visible character but two code points and four UTF-16
    // units. The ask therefore has 150 + 1 + 49 = 200 characters.
    const QString longAsk = QString(150, u'a') + QStringLiteral("👍🏽") + QString(49, u'b');
    openAsk(longAsk, 3);
    tick(*writer);
    ASSERT_TRUE(waitUntil([&] { return writes() == 1; }));
    const auto fact = stored();
    ASSERT_TRUE(fact);
    ASSERT_EQ(fact->outstanding.size(), 1);
    const DispatchStateFact::Outstanding &ask = fact->outstanding.first();
    // The cut text has 150 + 1 + 8 characters and the ellipsis, 160 in all, although QString
    // counts 163 units. Counting units would keep fewer b's.
    EXPECT_EQ(*ask.ask, QString(150, u'a') + QStringLiteral("👍🏽") + QString(8, u'b') + u'…');
    EXPECT_EQ(ask.targets, QStringList {QStringLiteral("Codex")});
    EXPECT_EQ(ask.ageMin, 3);
    EXPECT_EQ(fact->resumeBrief,
              QStringLiteral("1 dispatch(es) still open — waiting on Codex (3m)."));
    EXPECT_EQ(fact->updatedByHost, QStringLiteral("console-native:dev"));
    EXPECT_FALSE(fact->planPointer);
    EXPECT_FALSE(fact->carriedFrom);

    // Only the stamp moved: nothing to write.
    stand.clock.advance(std::chrono::seconds(20));
    // The ask is now 3 min 20 s old and still counts as 3 minutes, so age and brief are unchanged.
    tick(*writer);
    EXPECT_EQ(writes(), 1);
}

// The four launches happen at 0, 2, 23 and 25 hours after the first stamp. The ask is carried at 2
// and 23 and dropped at 25.
TEST_F(DispatchStateWriterTest, ARestartCarriesYoungAsksWithTheirFirstStampOnly)
{
    openAsk(QStringLiteral("Ship it"), 5);
    auto first = makeWriter();
    tick(*first);
    ASSERT_TRUE(waitUntil([&] { return writes() == 1; }));
    const QString firstStamp = stored()->updatedAt;
    first.reset();
    // The new monitor knows of no ask, so what the next launch writes can only come from the
    // stored fact.
    answerAll();

    stand.clock.advance(std::chrono::hours(2));
    auto second = makeWriter();
    tick(*second); // reads back, writes nothing yet
    EXPECT_EQ(writes(), 1);
    tick(*second);
    ASSERT_TRUE(waitUntil([&] { return writes() == 2; }));
    auto carried = stored();
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->carriedFrom, firstStamp);
    EXPECT_EQ(carried->outstanding.size(), 1);
    second.reset();

    // The next launch keeps the first stamp, and 24 h after it carries nothing.
    stand.clock.advance(std::chrono::hours(21));
    auto third = makeWriter();
    tick(*third);
    tick(*third);
    ASSERT_TRUE(waitUntil([&] { return writes() == 3; }));
    // The second launch wrote its own, later stamp, which must not replace the first. Measured
    // from that one, the ask would be only 23 h old at the fourth launch and would be carried on
    // again.
    EXPECT_EQ(stored()->carriedFrom, firstStamp);
    third.reset();
    stand.clock.advance(std::chrono::hours(2));
    auto fourth = makeWriter();
    tick(*fourth);
    tick(*fourth);
    ASSERT_TRUE(waitUntil([&] { return writes() == 4; }));
    // The expired ask is removed by a write, so the stored fact doesn't go on showing it.
    EXPECT_TRUE(stored()->outstanding.isEmpty());
    EXPECT_FALSE(stored()->carriedFrom);
}

// Content counts as written only after the cloud accepted it: the same ask goes out again after
// the 503, and a third tick then sends nothing.
TEST_F(DispatchStateWriterTest, AFailedWriteIsSentAgainAtTheNextTick)
{
    auto writer = makeWriter();
    openAsk(QStringLiteral("Ship it"), 1);
    stand.cloud->faults().add(
        LocalCloud::Fault::status(503, "down", "Down.")
            .on("PUT",
                QStringLiteral("/api/workspaces/%1/facts/dispatch-state:__general__").arg(stand.ws))
            .times(1));
    tick(*writer);
    ASSERT_TRUE(waitUntil([&] { return writes() == 1; }));
    EXPECT_FALSE(stored());
    tick(*writer);
    ASSERT_TRUE(waitUntil([&] { return writes() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return stored().has_value(); }));
    tick(*writer);
    EXPECT_EQ(writes(), 2);
}

// The three syncs run without the event loop between them, so the first request cannot finish
// before the others ask. Two writes result, not three, because the second content is overtaken
// while it waits.
TEST_F(DispatchStateWriterTest, AScopeHasOneWriteInFlightAndItsNewestContentFollows)
{
    auto writer = makeWriter();
    openAsk(QStringLiteral("First"), 1);
    writer->syncAll(); // in flight
    openAsk(QStringLiteral("Second"), 1);
    writer->syncAll(); // waits for the first
    openAsk(QStringLiteral("Third"), 1);
    writer->syncAll(); // replaces the waiting one
    ASSERT_TRUE(waitUntil([&] { return writes() == 2; }));
    // A wrong third write could arrive late, so the count is checked again after a pause.
    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(writes(), 2);
    ASSERT_TRUE(stored());
    // The last write holds all three asks, so skipping the middle one lost nothing.
    EXPECT_EQ(stored()->outstanding.size(), 3);
}

// Two ticks are needed, since the first tick of a writer may only read back and would prove little
// by itself.
TEST_F(DispatchStateWriterTest, AnotherHostsCoordinatorIsNotWrittenHere)
{
    auto writer = makeWriter(false);
    openAsk(QStringLiteral("Ship it"), 1);
    tick(*writer);
    tick(*writer);
    EXPECT_EQ(writes(), 0);
}

TEST(DispatchStateBrief, NamesFourGroupsAndCountsTheRest)
{
    QList<DispatchStateFact::Outstanding> entries;
    for (int i = 0; i < 5; ++i) {
        DispatchStateFact::Outstanding entry;
        entry.targets = {QStringLiteral("T%1").arg(i)};
        // The second entry waits on nobody, so the brief falls back to its target and says T1
        // where the others say W0, W2 and W3.
        entry.waitingOn = i == 1 ? QStringList {} : QStringList {QStringLiteral("W%1").arg(i)};
        entry.ageMin = i;
        entries.append(entry);
    }
    // Five entries give four names and "+1 more". An age of 0 minutes is left out, which is why W0
    // has no brackets.
    EXPECT_EQ(CoordinatorDispatchStateWriter::resumeBrief(entries),
              QStringLiteral("5 dispatch(es) still open — waiting on W0; T1 (1m); W2 (2m); W3 "
                             "(3m) (+1 more)."));
    EXPECT_EQ(CoordinatorDispatchStateWriter::resumeBrief({}), QString());
}

} // namespace dispatch_state_writer_test
