// The shared progress record and its merge, and two computers of one workspace keeping a room's
// run in step through the stand-in's facts.
#include "teams/steps/builtin_recipes.h"
#include "teams/steps/step_report_scan.h"
#include "teams/steps/steps_progress_sync.h"
#include "teams/steps/workflow_recipe_folder_store.h"

#include "facts.h"
#include "fault_script.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace steps_progress_test {

namespace {

using LocalCloud::Fault;
using TestSupport::waitUntil;
using Kind = StepsProgressMerge::Action::Kind;

// The version and run keep their defaults, which the first test shows to be 1. The stamp is taken
// as raw text, so tests can also pass one that is no time at all.
StepsProgressRecord record(const char *set, int total, int current, const char *updatedAt)
{
    StepsProgressRecord r;
    r.set = QString::fromUtf8(set);
    r.total = total;
    r.current = current;
    r.toldBy = QStringLiteral("human");
    r.updatedAt = QString::fromUtf8(updatedAt);
    return r;
}

} // namespace

TEST(StepsProgressRecordTest, WritesSevenKeysWhenNothingOptionalIsThere)
{
    const StepsProgressRecord r = record("standard-ticket", 4, 2, "2025-01-01T10:00:00.000Z");
    // The keys stand in alphabetical order, as QJsonObject keeps them, so the text can be compared
    // whole. Optional fields that are not set are left out rather than written as null.
    EXPECT_EQ(r.jsonText(),
              R"({"current":2,"run":1,"set":"standard-ticket","told_by":"human","total":4,)"
              R"("updated_at":"2025-01-01T10:00:00.000Z","v":1})");
    EXPECT_EQ(StepsProgressRecord::parse(r.jsonText()), r);
}

struct ParseCase
{
    const char *name;
    const char *text;
    // Only whether a record comes back is checked here, not its contents.
    bool valid;
};

class RecordParseTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(RecordParseTest, AcceptsOnlyValidRecords)
{
    EXPECT_EQ(StepsProgressRecord::parse(QString::fromUtf8(GetParam().text)).has_value(),
              GetParam().valid);
}

// Adds the two fields that the cases don't vary. The argument must be a string literal, since it
// is joined to its neighbours by literal concatenation; the commas inside it don't split the
// macro's arguments.
#define RECORD(fields)                                                                             \
    "{" fields ",\"told_by\":\"human\",\"updated_at\":\"2025-01-01T10:00:00.000Z\"}"

// With a total of 3, current may be 4 (finished) but not 5. The huge total is the largest int,
// where total + 1 would overflow, so the range check has to hold without that sum in an int. A
// null "at" is accepted like a missing one, whereas a number given as text is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, RecordParseTest,
    testing::Values(
        ParseCase {"Valid", RECORD(R"("v":1,"set":"a","total":3,"run":1,"current":2)"), true},
        ParseCase {"VersionTwo", RECORD(R"("v":2,"set":"a","total":3,"run":1,"current":2)"), false},
        ParseCase {"ClearValue", "{}", false}, ParseCase {"NotJson", "steps", false},
        ParseCase {"UpperCaseSet",
                   RECORD(R"("v":1,"set":"Standard","total":3,"run":1,"current":2)"), false},
        ParseCase {"SpaceInSet", RECORD(R"("v":1,"set":"a b","total":3,"run":1,"current":2)"),
                   false},
        ParseCase {"PastTheFinish", RECORD(R"("v":1,"set":"a","total":3,"run":1,"current":5)"),
                   false},
        ParseCase {"Finished", RECORD(R"("v":1,"set":"a","total":3,"run":1,"current":4)"), true},
        ParseCase {"RunZero", RECORD(R"("v":1,"set":"a","total":3,"run":0,"current":1)"), false},
        ParseCase {"NullAt", RECORD(R"("v":1,"set":"a","total":3,"run":1,"current":1,"at":null)"),
                   true},
        ParseCase {"HugeTotal",
                   RECORD(R"("v":1,"set":"a","total":2147483647,"run":1,"current":2147483647)"),
                   true},
        ParseCase {"TotalAsText", RECORD(R"("v":1,"set":"a","total":"3","run":1,"current":1)"),
                   false}),
    [](const auto &info) { return std::string(info.param.name); });

#undef RECORD

TEST(StepsProgressRecordTest, TurnsIntoProgressByWhoToldIt)
{
    // The stamp "x" is no time, which doesn't matter here: the progress is built from the other
    // fields.
    StepsProgressRecord r = record("a", 3, 2, "x");
    r.toldBy = QStringLiteral("coordinator");
    r.toldByAgent = QStringLiteral("Lead");
    r.at = QStringLiteral("2025-01-01T10:00:00.500Z");
    // An unreadable time is dropped on its own and leaves the run start empty; the rest of the
    // record is still used.
    r.runStartedAt = QStringLiteral("garbage");
    const WorkflowStepProgress p = r.progress();
    EXPECT_EQ(p.source, WorkflowStepProgress::Source::reported(QStringLiteral("Lead")));
    EXPECT_EQ(p.at, QDateTime(QDate(2025, 1, 1), QTime(10, 0, 0, 500), QTimeZone::utc()));
    EXPECT_FALSE(p.runStartedAt);
    // A coordinator without an agent's name can't be a reported source, so the progress falls back
    // to cards.
    r.toldByAgent.reset();
    EXPECT_EQ(r.progress().source, WorkflowStepProgress::Source::cards());
    // The teller is compared with regard to case: "Human" is not "human" and falls back to cards
    // as well.
    r.toldBy = QStringLiteral("Human");
    EXPECT_EQ(r.progress().source, WorkflowStepProgress::Source::cards());
}

TEST(StepsProgressRecordTest, TheLocalRecordBringsStepAndRunWithinRange)
{
    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    WorkflowRecipeFolderStore store(dir.path(), clock);
    WorkflowRecipe three = builtInRecipes().back();
    store.arm(three, QStringLiteral("room"), clock.now());
    // Both numbers are out of range on purpose. Step 7 is brought down to 4, the finished value of
    // a list of three, and run 0 is raised to 1, so the record built from them stays within what
    // parse accepts.
    WorkflowStepProgress odd;
    odd.current = 7;
    odd.run = 0;
    odd.source = WorkflowStepProgress::Source::reported(QStringLiteral("lead"));
    store.setProgress(odd, QStringLiteral("room"));
    const std::optional<StepsProgressRecord> local
        = StepsProgressRecord::fromLocal(QStringLiteral("room"), store, clock.now());
    ASSERT_TRUE(local);
    EXPECT_EQ(local->current, 4);
    EXPECT_EQ(local->run, 1);
    EXPECT_EQ(local->toldBy, u"coordinator");
    EXPECT_EQ(local->toldByAgent, u"lead");
    // No list is armed in this scope, so there is nothing to share and no record comes back.
    EXPECT_FALSE(StepsProgressRecord::fromLocal(QStringLiteral("other"), store, clock.now()));
}

TEST(StepsProgressRecordTest, StampsCompareAsTimesWhenBothReadElseAsTexts)
{
    EXPECT_TRUE(isNewerStamp("2025-01-01T10:00:00Z", "2025-01-01T09:59:59.999Z"));
    EXPECT_TRUE(isNewerStamp("b", "a"));
    // Only one side reads as a time, so both are compared as texts, and "b" sorts after the digit
    // "2".
    EXPECT_TRUE(isNewerStamp("b", "2025-01-01T10:00:00.000Z"));
    EXPECT_FALSE(isNewerStamp("b", "b"));
    // Both texts name the same instant, so neither is newer although they are spelled differently.
    EXPECT_FALSE(isNewerStamp("2025-01-01T10:00:00.000Z", "2025-01-01T10:00:00Z"));
}

TEST(StepsProgressMergeTest, DecidesByTheLastAgreementOrTheOwnLastChange)
{
    // The arguments of decide are the local record, the workspace's record and the last one both
    // sides agreed on. The local stamp of 12:00 is later than most of the others, which shows
    // below that it doesn't settle the matter by itself.
    const StepsProgressRecord local = record("standard-ticket", 4, 2, "2025-01-01T12:00:00.000Z");
    EXPECT_EQ(StepsProgressMerge::decide(local, std::nullopt, std::nullopt).kind, Kind::Push);
    // The workspace's record is an hour newer but belongs to another set, so its step means
    // nothing for this list and the local record is pushed.
    EXPECT_EQ(StepsProgressMerge::decide(
                  local, record("release-plan", 4, 3, "2025-01-01T13:00:00.000Z"), std::nullopt)
                  .kind,
              Kind::Push);
    // Local, workspace and agreement differ only in the stamp, which is no reason to write.
    EXPECT_EQ(StepsProgressMerge::decide(
                  local, record("standard-ticket", 4, 2, "2025-01-01T01:00:00.000Z"), local)
                  .kind,
              Kind::None);

    const StepsProgressRecord last = record("standard-ticket", 4, 1, "2025-01-01T10:00:00.000Z");
    // One millisecond past the agreement is enough to count as changed by someone else. It is
    // adopted even though the local step has moved too, from 1 to 2.
    const StepsProgressRecord later = record("standard-ticket", 4, 3, "2025-01-01T10:00:00.001Z");
    EXPECT_EQ(StepsProgressMerge::decide(local, later, last),
              (StepsProgressMerge::Action {Kind::Adopt, later}));
    // The step differs, but the stamp equals that of the agreement, so it is not newer and the
    // local change goes out.
    EXPECT_EQ(StepsProgressMerge::decide(
                  local, record("standard-ticket", 4, 3, "2025-01-01T10:00:00.000Z"), last)
                  .kind,
              Kind::Push);

    // Without an agreement: a local run not started takes any other record...
    EXPECT_EQ(StepsProgressMerge::decide(local, later, std::nullopt).kind, Kind::Adopt);
    // ...and a started one only a record built after its own last change.
    StepsProgressRecord started = local;
    // Compared with the workspace's stamp just past 10:00: a local change at 11:00 is later and is
    // pushed, one at 09:00 is earlier and gives way.
    started.at = QStringLiteral("2025-01-01T11:00:00.000Z");
    EXPECT_EQ(StepsProgressMerge::decide(started, later, std::nullopt).kind, Kind::Push);
    started.at = QStringLiteral("2025-01-01T09:00:00.000Z");
    EXPECT_EQ(StepsProgressMerge::decide(started, later, std::nullopt).kind, Kind::Adopt);
}

namespace {

const QString room = QStringLiteral("room_1");

// One computer of the workspace: its own recipes folder, store and sync, wired as the bootstrap
// wires them.
struct Computer
{
    explicit Computer(TestSupport::StandInClient &standIn)
        : store(folder.path(), standIn.clock)
        , sync(store, standIn.clock)
        , facts(std::make_shared<SubscriptionClient>(*standIn.client))
    {
        // This is what makes a plain store call in the tests end in a push. The lambda captures
        // this, so a Computer has to stay where it was built.
        store.onProgressChanged = [this](const QString &scope) { sync.schedulePush(scope); };
    }
    // Says only that no write is under way for the room, not that one took place, so waits for a
    // certain outcome also look at the fact.
    bool settled() const { return !sync.isWriting(room); }

    // The order of the members matters: the store is built on the folder's path and the sync on
    // the store, and destruction runs the other way, so the folder goes after both.
    QTemporaryDir folder;
    WorkflowRecipeFolderStore store;
    StepsProgressSync sync;
    std::shared_ptr<SubscriptionClient> facts;
};

class TwoComputers : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a cloud. Both computers
        // then join the same workspace, each with its own client.
        ASSERT_TRUE(standIn.cloud);
        a.sync.configure(standIn.ws, a.facts);
        b.sync.configure(standIn.ws, b.facts);
    }
    std::optional<StepsProgressRecord> shared(const QString &ws, const QString &scope)
    {
        const QJsonValue value = standIn.cloud->state()
                                     .area<LocalCloud::Facts>()
                                     .find(ws, StepsProgressSync::factKey(scope))
                                     .value_or(QJsonObject())
                                     .value(QStringLiteral("value"));
        return value.isString() ? StepsProgressRecord::parse(value.toString()) : std::nullopt;
    }
    bool hasFact(const QString &ws, const QString &scope)
    {
        return standIn.cloud->state()
            .area<LocalCloud::Facts>()
            .find(ws, StepsProgressSync::factKey(scope))
            .has_value();
    }
    // Counts requests on arrival, so a write whose reply is still held is already included.
    int factWrites(const QString &scope)
    {
        int writes = 0;
        for (const LocalCloud::HttpRequest &request : standIn.cloud->received())
            writes += request.method == "PUT"
                && request.path.endsWith(StepsProgressSync::factKey(scope));
        return writes;
    }
    // Both computers share this clock, and it is moved by hand. Without the step, two changes in a
    // row would carry the same stamp, and the merge adopts only a newer one.
    void later() { standIn.clock.advance(std::chrono::seconds(30)); }

    // Must stay above the computers, which are built from its clock and client and have to be
    // destroyed before it.
    TestSupport::StandInClient standIn;
    Computer a {standIn};
    Computer b {standIn};
    const WorkflowRecipe &list = builtInRecipes().front(); // four steps
};

} // namespace

TEST_F(TwoComputers, ProgressTravelsBothWaysAndTheHumanWritesOver)
{
    // B arms first and its fact is awaited, so A meets an existing record when it arms 30 seconds
    // later.
    b.store.arm(list, room, standIn.clock.now());
    ASSERT_TRUE(waitUntil([&] { return b.settled() && hasFact(standIn.ws, room); }));
    later();
    a.store.arm(list, room, standIn.clock.now());
    ASSERT_TRUE(waitUntil([&] { return a.settled(); }));

    // A's coordinator reports step 3 in chat; A pushes it.
    later();
    const WorkflowStepProgress reported
        = applyingReport(a.store.progress(room), {3, QStringLiteral("lead"), standIn.clock.now()},
                         int(list.phases.size()), standIn.clock.now());
    // Setting the progress is enough to start the push, through the store's callback.
    a.store.setProgress(reported, room);
    ASSERT_TRUE(waitUntil([&] {
        return a.settled() && shared(standIn.ws, room) && shared(standIn.ws, room)->current == 3;
    }));
    EXPECT_EQ(shared(standIn.ws, room)->toldBy, u"coordinator");

    // B's next pull adopts it.
    later();
    // B is asked to pull here; its store is then expected to hold A's step together with its
    // source, so that the agent's name survives the trip.
    ASSERT_TRUE(TestSupport::runTask(b.sync.pull(room)));
    EXPECT_EQ(b.store.progress(room).current, 3);
    EXPECT_EQ(b.store.progress(room).source, WorkflowStepProgress::Source::reported("lead"));

    // B's human unticks to step 2: written over the workspace's further step.
    later();
    // Marking a step that is already done goes back to it: from step 3, markStep(2) gives 2.
    // Marking one not yet done moves past it, so markStep(4) further down gives 5, the finished
    // value of four steps.
    b.store.markStep(2, room, standIn.clock.now());
    ASSERT_TRUE(waitUntil([&] { return b.settled() && shared(standIn.ws, room)->current == 2; }));
    EXPECT_EQ(shared(standIn.ws, room)->toldBy, u"human");

    // Another run on B is written too.
    later();
    b.store.markStep(4, room, standIn.clock.now());
    ASSERT_TRUE(waitUntil([&] { return b.settled() && shared(standIn.ws, room)->current == 5; }));
    later();
    // A restart counts the run up to 2 and returns to step 1, a lower step that still has to
    // replace the finished one in the workspace.
    b.store.restartRun(room, standIn.clock.now());
    ASSERT_TRUE(waitUntil([&] { return b.settled() && shared(standIn.ws, room)->run == 2; }));
    EXPECT_EQ(shared(standIn.ws, room)->current, 1);

    // The general discussion stays on each computer.
    b.store.arm(list, StepsProgressSync::generalScope, standIn.clock.now());
    b.store.markStep(1, StepsProgressSync::generalScope, standIn.clock.now());
    TestSupport::runTask(b.sync.pull(StepsProgressSync::generalScope));
    // There is no event to wait for when nothing should happen, so a push scheduled by mistake
    // gets a short time to show itself.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(hasFact(standIn.ws, StepsProgressSync::generalScope));
    // Covers requests of every method, so the pull above may not even have read the scope.
    for (const LocalCloud::HttpRequest &request : standIn.cloud->received())
        EXPECT_FALSE(request.path.contains(StepsProgressSync::generalScope));

    // Disarmed: the fact is cleared.
    b.store.disarm(room);
    // Clearing leaves the fact in place with a value that no longer parses, hence no shared record
    // while hasFact stays true. The agreement for the room is forgotten too.
    ASSERT_TRUE(waitUntil([&] { return b.settled() && !shared(standIn.ws, room); }));
    EXPECT_TRUE(hasFact(standIn.ws, room));
    EXPECT_FALSE(b.sync.lastSynced().contains(room));
}

TEST_F(TwoComputers, ChangesDuringASlowWriteCauseExactlyOneMorePushWithTheLatestRecord)
{
    a.store.arm(list, room, standIn.clock.now());
    ASSERT_TRUE(waitUntil([&] { return a.settled() && hasFact(standIn.ws, room); }));
    // Taken after arming has settled, so the pushes caused by arming don't enter the count.
    const int before = factWrites(room);

    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    standIn.cloud->faults().add(
        Fault::held(gate).on("PUT",
                             QStringLiteral("/api/workspaces/%1/facts/%2")
                                 .arg(standIn.ws, StepsProgressSync::factKey(room))));
    a.store.markStep(1, room, standIn.clock.now());
    // The write has to have reached the server before the next changes are made; otherwise they
    // could all fit into the first push.
    ASSERT_TRUE(waitUntil([&] { return factWrites(room) == before + 1; }));
    a.store.markStep(2, room, standIn.clock.now());
    a.store.markStep(3, room, standIn.clock.now());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return a.settled(); }));
    // One held write plus one for both later changes. The second carries step 4, the state after
    // markStep(3), so the step in between is never written on its own.
    EXPECT_EQ(factWrites(room), before + 2);
    EXPECT_EQ(shared(standIn.ws, room)->current, 4);
}

TEST_F(TwoComputers, ASwitchDuringAHeldPushWritesNothingToTheNewWorkspace)
{
    // Created for the same development user, so that the client can also write there at the end of
    // the test.
    const QString other = standIn.cloud->state()
                              .createWorkspace(QStringLiteral("Other"), QStringLiteral("other"),
                                               LocalCloud::LocalCloudServer::developmentUser.id)
                              .id;
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Holding the read, not the write, stops the push midway: it has begun for the old workspace
    // but has written nothing yet.
    standIn.cloud->faults().add(
        Fault::held(gate).on("GET",
                             QStringLiteral("/api/workspaces/%1/facts/%2")
                                 .arg(standIn.ws, StepsProgressSync::factKey(room))));
    a.store.arm(list, room, standIn.clock.now());
    a.store.markStep(1, room, standIn.clock.now());
    // The switch must come while the request is under way, so the test waits until the server has
    // received one.
    ASSERT_TRUE(waitUntil([&] { return !standIn.cloud->received().isEmpty(); }));

    // The switch comes before the gate opens, so the reply belongs to a workspace that is no
    // longer configured. The push must then end without writing to either one and without
    // recording an agreement.
    a.sync.configure(other, std::make_shared<SubscriptionClient>(*standIn.client));
    gate->open();
    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(hasFact(other, room));
    EXPECT_FALSE(hasFact(standIn.ws, room));
    EXPECT_TRUE(a.sync.lastSynced().isEmpty());

    // The new workspace's own pushes go on as usual.
    a.store.markStep(2, room, standIn.clock.now());
    // The abandoned push must not leave the room marked as writing, or settled would stay false
    // and this wait would fail.
    ASSERT_TRUE(waitUntil([&] { return a.settled() && hasFact(other, room); }));
}

} // namespace steps_progress_test
