// The open room's tasks, board hooks and lane-rule executor against the stand-in on a manual
// clock: the set-up taking the rooms model, one watch pass 3 s after a board change (restarted by
// another change), the timed rules every minute only while enabled, the watcher pulse's checking,
// verdict and watching, a card reaching done shown for 6 s, the bodies the executor posts, a
// failed post shown as could-not-run, and a refused delete firing no delete rule.
#include "agents/agent_working_state.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/delivery/dispatch_stall_registry.h"
#include "coordination/delivery/workspace_note_publisher.h"
#include "coordination/pipeline/task_event_notifier.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/board_hold_registry.h"
#include "discussion/transcript_cache.h"
#include "foundation/user_defaults.h"
#include "quiet_roster_parts.h"
#include "realtime/subscription_client.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/ports/child_board_purge_confirming.h"
#include "rooms/ports/room_watch_context.h"
#include "rooms/rooms_nav.h"
#include "rooms/setup/task_token_attribution.h"
#include "rooms/supervision/room_pulse.h"
#include "rooms/supervision/room_resume.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/supervision/room_watch.h"
#include "rooms/work_packages_view_model.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/models/room_board_hooks.h"
#include "ui/rooms/interior/models/room_lane_rule_executor.h"
#include "ui/rooms/interior/models/room_open_tasks.h"
#include "ui/rooms/interior/models/room_rules_context.h"

#include "board_objects.h"
#include "recording_claims.h"
#include "room_and_team_doubles.h"
#include "stand_in_client.h"
#include "steps_store_double.h"
#include "task_board.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace room_open_tasks_test {

namespace {

using namespace std::chrono_literals;
using namespace RoomBoardRules;
using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using LocalCloud::TaskBoard;
using TestSupport::runTask;
using TestSupport::waitUntil;
using Outcome = RoomRulesRunner::Activity::Outcome;

// The watch context, the rules reader and the room's tasks all get this one object, so throughout
// these tests no agent counts as working and the sleep and publish notices change nothing.
class Nobody final : public AgentWorkingState
{
public:
    bool isWorking(const QString &, const QDateTime &) const override { return false; }
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
};

// What the watch reads of the program: the stand-in's workspace, nobody to deliver to.
class WatchContext final : public RoomWatchContext
{
public:
    // The clock and the working state are held by reference and must outlive this context. In the
    // fixture both are declared before it, so they are destroyed after it.
    WatchContext(TestSupport::ManualClock &clock, QString workspace,
                 const AgentWorkingState &working)
        : m_clock(clock)
        , m_workspace(std::move(workspace))
        , m_working(working)
        , m_resumes(clock)
    { }
    TallowinKit::Sleeper &sleeper() override { return m_clock; }
    std::optional<QString> selectedWorkspaceId() const override { return m_workspace; }
    QCoro::Task<std::optional<WorkPackageDetailDTO>> roomDetail(QString, QString) override
    {
        co_return std::nullopt;
    }
    RoomBoardIndex &boardIndex() override { return m_index; }
    const RoomCoordinatorOverrides &coordinatorOverrides() const override { return m_overrides; }
    const SeatReading &seats() const override { return m_seats; }
    QList<DiscussionAgent> rosterAgents() const override { return {}; }
    QList<DiscussionAgent> rosterParticipants() const override { return {}; }
    std::optional<QString> workspaceCoordinator() const override { return std::nullopt; }
    // The services refer to this object's own members, so what a pass records in them stays here.
    // The holds and usage are different objects from the fixture's `holds` and `usage`, and
    // filling those does not reach a watch pass.
    RoomWatchServices passServices() override
    {
        return {m_clock, m_working, m_usage, m_holds, m_resumes, m_telemetry, nullptr};
    }

private:
    TestSupport::ManualClock &m_clock;
    QString m_workspace;
    const AgentWorkingState &m_working;
    RoomBoardIndex m_index;
    RoomCoordinatorOverrides m_overrides;
    FakePersonaReading m_seats;
    AgentUsageSnapshots m_usage;
    BoardHoldRegistry m_holds;
    RoomResumeRegistry m_resumes;
    DispatchTelemetrySink m_telemetry;
};

// The model needs an answer before it purges child boards. This one is a plain no, given without
// waiting, so no test can stall on a question to the user.
class NeverPurge final : public ChildBoardPurgeConfirming
{
public:
    QCoro::Task<bool> confirmPurge(QString, QList<Board>) override { co_return false; }
};

class RoomOpenTasksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        confirmation.install(std::make_unique<NeverPurge>());
        // The manual clock is passed for both of the last two parameters, so the model's waits and
        // its time of day move together.
        model = makeWorkPackagesViewModel(
            *stand.client, stand.ws,
            {index, nav, transcripts, claims, taskEvents, confirmation, stand.clock, stand.clock});
        roomID = room("Ship the beta", "Beta");
        todo = card(roomID, "Write the notes");
        second = card(roomID, "Check the “links”");
        // The room and cards were made behind the model's back, so it has to load after they
        // exist. A test that adds another room must load again for the same reason.
        ASSERT_TRUE(runTask(model->load()));
    }

    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    BoardObjects &board() { return state().area<BoardObjects>(); }
    QString prefix() const { return "/api/workspaces/" + stand.ws; }

    // An objective and a name are separate: the posted bodies below carry the name, "Beta", not
    // "Ship the beta". Passing a parent's id makes the new room a child board of it.
    QString room(const QString &objective, const QString &name, const QString &parent = {})
    {
        BoardObjects::NewWorkPackage wanted {objective, name, std::nullopt};
        wanted.parentId = parent;
        return board().createWorkPackage(state(), stand.ws, wanted).value("id").toString();
    }
    // Creating the task alone puts it on no board; the "contains" link made afterwards places it
    // in the room. New cards land in the "ready" lane, which is where the tests move them from.
    QString card(const QString &in, const QString &title)
    {
        const QString id = state()
                               .area<TaskBoard>()
                               .create(state(), stand.ws, title, {}, "manual")
                               .value("id")
                               .toString();
        board().attach(state(), stand.ws, in, id, "contains");
        return id;
    }

    // The room on screen with its tasks, hooks and executor, as the room's screen composes them.
    void open(const QString &id)
    {
        // The order of construction matters: the reader needs the open room, the executor needs
        // the reader, and the tasks need both the reader and the executor.
        openRoom = std::make_unique<OpenRoom>(
            OpenRoom::Services {*model, router, recipes, roster, overrides, holds, steps, nav,
                                rules, watch, defaults, claims, stand.clock, stand.clock},
            OpenRoom::Inputs {.api = *stand.client,
                              .workspaceId = stand.ws,
                              .roomID = id,
                              .onOpenObject = [](const QString &) {}});
        reader = std::make_unique<RoomRulesContextReader>(*openRoom, nobody, stand.clock);
        // The publisher is looked up through a function instead of being handed over, so a test
        // can set `notes` to null after the room is open and the next note already finds no
        // delivery.
        executor = std::make_unique<RoomLaneRuleExecutor>(
            *openRoom, RoomLaneRuleExecutor::Services {*reader, [this]() -> HostNotePublisher * {
                                                           return notes;
                                                       }});
        tasks = std::make_unique<RoomOpenTasks>(
            *openRoom,
            RoomOpenTasks::Services {watchContext, pulses, stalls, nobody, *reader, *executor});
        hooks = std::make_unique<RoomBoardHooks>(
            *openRoom, RoomBoardHooks::Services {*reader, attribution, usage});
        // The presence comes first because the tasks and hooks work on a room that is already
        // shown; `close()` undoes the three in the reverse order.
        openRoom->presence().appear();
        tasks->appear();
        hooks->appear();
        // The set-up ends with the model's refresh running.
        ASSERT_TRUE(waitUntil([&] { return model->isAutoRefreshing(); }));
        // The wait above has let the set-up finish, so the board must be loaded by now. Tests that
        // read lanes right after `open()` rely on it.
        ASSERT_TRUE(openRoom->board().loaded());
    }
    // The hooks and tasks stop while the room still counts as shown, and the presence goes last.
    void close()
    {
        hooks->disappear();
        tasks->disappear();
        openRoom->presence().disappear();
    }
    // A test may have closed the room itself, or never opened it, so the closing runs just for a
    // room still on screen. It has to happen before the members are destroyed, while the objects
    // the tasks and hooks refer to still exist.
    void TearDown() override
    {
        if (openRoom && openRoom->presence().shown())
            close();
    }

    // Goes through the model, so the lane table and the server both get their say. An empty result
    // from `runTask` counts as a failed move, the same as false.
    bool move(const QString &cardId, const QString &from, const QString &to)
    {
        const std::optional<bool> moved
            = runTask(model->moveCard(cardId, from, to, QString("claude"), std::nullopt, false));
        return moved && *moved;
    }
    QString laneOf(const QString &cardId) const
    {
        for (const RoomBoardColumn &column : openRoom->board().columns()) {
            for (const RoomBoardTask &task : column.tasks) {
                if (task.taskObjectId() == cardId)
                    return column.key;
            }
        }
        return {};
    }
    QList<QJsonObject> postedEvents() const
    {
        QList<QJsonObject> bodies;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received()) {
            if (request.method == "POST" && request.path == prefix() + "/events")
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }
    // A rule made this way starts enabled: the tests that want it to fire just append it, and the
    // timed one has to switch it off explicitly.
    RoomRule rule(const QString &id, RuleMoment moment, const QString &lane, RuleAction action)
    {
        return RoomRule {.id = id, .moment = moment, .lane = lane, .action = action};
    }

    TestSupport::StandInClient stand;
    RoomBoardIndex index;
    // The defaults and the rules file both live in this folder, so it is declared before them and
    // each test starts with no saved settings or rules.
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
    RoomsNav nav {defaults};
    DiscussionTranscriptCache transcripts;
    TestSupport::RecordingClaims claims;
    TaskEventNotifier taskEvents;
    ChildBoardPurgeConfirmation confirmation;
    std::unique_ptr<WorkPackagesViewModel> model;
    DashboardRouter router;
    FakePersonaReading recipes;
    TestSupport::QuietRosterParts rosterParts {stand.clock};
    WorkspaceRosterStore roster {stand.clock, stand.clock, rosterParts.collaborators()};
    RoomCoordinatorOverrides overrides;
    BoardHoldRegistry holds;
    StepsStoreDouble steps;
    RoomRulesStore rules {folder.filePath("rooms/board-rules.json"), stand.clock, stand.clock};
    RoomWatch watch;
    Nobody nobody;
    WatchContext watchContext {stand.clock, stand.ws, nobody};
    RoomPulseRegistry pulses;
    DispatchStallRegistry stalls;
    TaskTokenAttribution attribution;
    AgentUsageSnapshots usage;
    SubscriptionClient subscriptions {*stand.client};
    WorkspaceNotePublisher publisher {subscriptions, stand.ws, "host-test"};
    // What the executor's lookup function returns. Null stands for a delivery that is not running.
    HostNotePublisher *notes = &publisher;

    QString roomID;
    QString todo;
    QString second;
    // These five follow the order in which `open()` builds them, so at the end the hooks and tasks
    // are destroyed before the executor, the reader and the room they refer to.
    std::unique_ptr<OpenRoom> openRoom;
    std::unique_ptr<RoomRulesContextReader> reader;
    std::unique_ptr<RoomLaneRuleExecutor> executor;
    std::unique_ptr<RoomOpenTasks> tasks;
    std::unique_ptr<RoomBoardHooks> hooks;
};

} // namespace

// Opening the room is enough for all of this; the test makes no further call. The owner check
// compares the model's interior owner with this room's own token, so a model held by another
// screen would fail it.
TEST_F(RoomOpenTasksTest, OpeningTheRoomTakesTheModelLoadsItsDetailAndWiresItsRules)
{
    open(roomID);
    EXPECT_EQ(model->interiorOwner(), openRoom->presence().interiorToken());
    EXPECT_EQ(model->selectedID(), roomID);
    EXPECT_EQ(model->detail()->workPackage.id, roomID);
    EXPECT_TRUE(model->isAutoRefreshing());
    EXPECT_EQ(watch.openRoomID(), roomID);
    // A room without a team asks for one, once.
    EXPECT_TRUE(openRoom->sheets().showTeamPrompt());
    EXPECT_EQ(openRoom->sheets().promptedRoomID(), roomID);
    EXPECT_TRUE(openRoom->rulesRunner().executor().postInChat.isInstalled());
    EXPECT_TRUE(openRoom->rulesRunner().executor().move.isInstalled());
}

TEST_F(RoomOpenTasksTest, AMoveGivesOneWatchPassThreeSecondsLaterAndASecondMoveRestartsTheWait)
{
    open(roomID);
    QSignalSpy passes(tasks.get(), &RoomOpenTasks::watchTicked);
    // Ten seconds is well past the 3 s wait, so the pass caused by opening is over and cleared,
    // and the counts below belong to the moves alone.
    stand.clock.advance(10s); // the opening board's own pass
    passes.clear();

    ASSERT_TRUE(move(todo, "ready", "progress"));
    // The 3 s start when the change reaches the open room, not when the move is sent. Advancing
    // the clock before the board shows the new lane could let the time pass before the wait has
    // begun.
    ASSERT_TRUE(waitUntil([&] { return laneOf(todo) == "progress"; }));
    stand.clock.advance(2999ms);
    EXPECT_EQ(passes.count(), 0);
    stand.clock.advance(1ms);
    EXPECT_EQ(passes.count(), 1);

    ASSERT_TRUE(move(todo, "progress", "done"));
    ASSERT_TRUE(waitUntil([&] { return laneOf(todo) == "done"; }));
    // The second move comes 2 s into the wait of the first. After 2 s more, 4 s have passed since
    // the first move but 2 s since the second, so the count stays at 1. One further second
    // completes 3 s after the second move and gives a single pass for both.
    stand.clock.advance(2s);
    ASSERT_TRUE(move(second, "ready", "progress"));
    ASSERT_TRUE(waitUntil([&] { return laneOf(second) == "progress"; }));
    stand.clock.advance(2s);
    EXPECT_EQ(passes.count(), 1);
    stand.clock.advance(1s);
    EXPECT_EQ(passes.count(), 2);
}

TEST_F(RoomOpenTasksTest, ATimedRuleTicksEveryMinuteOnlyWhileItIsEnabled)
{
    rules.append(rule("stale", RuleMoment::OnLaneStale, "ready",
                      {.verb = RuleAction::Verb::PostInChat, .text = "Still waiting"}),
                 roomID);
    // The rule is switched off before the room opens, so the two minutes that follow would give
    // two ticks if a disabled rule were enough to start the timer.
    rules.setEnabled(false, "stale", roomID);
    open(roomID);
    QSignalSpy ticks(tasks.get(), &RoomOpenTasks::rulesTicked);
    stand.clock.advance(2min);
    EXPECT_EQ(ticks.count(), 0);

    // Enabling the rule starts the minute in a room already open, without a tick at once: nothing
    // at 59 s, the first at 60 s, the second at 120 s.
    rules.setEnabled(true, "stale", roomID);
    stand.clock.advance(59s);
    EXPECT_EQ(ticks.count(), 0);
    stand.clock.advance(1s);
    EXPECT_EQ(ticks.count(), 1);
    stand.clock.advance(60s);
    EXPECT_EQ(ticks.count(), 2);

    rules.setEnabled(false, "stale", roomID);
    // Three minutes would add three ticks if the timer were still running, so a count still at 2
    // shows that switching the rule off stops it.
    stand.clock.advance(3min);
    EXPECT_EQ(ticks.count(), 2);
}

TEST_F(RoomOpenTasksTest, AQuietRoomShowsCheckingThenTheVerdictThenWatching)
{
    open(roomID);
    // The last conversation is put 40 s back, which is long enough for the room to count as quiet.
    // A fresh stamp does the opposite, as the end of this test shows.
    pulses.stampActivity(roomID, stand.clock.now().addSecs(-40));
    stand.clock.advance(2s);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside the state would otherwise split it into several macro arguments.
    EXPECT_EQ(
        pulses.state(roomID),
        (RoomPulse::State {RoomPulse::Phase::Checking, "Checking the room…", "reading the board"}));
    // The phases follow one another in time: checking shows at 2 s, the verdict at 3.1 s and
    // watching at 7.1 s. The 2 in both texts counts the two cards from the set-up, neither of them
    // done.
    stand.clock.advance(1100ms);
    EXPECT_EQ(pulses.state(roomID),
              (RoomPulse::State {RoomPulse::Phase::Verdict, "Waiting on pickup",
                                 "2 cards still waiting · just now"}));
    stand.clock.advance(4s);
    EXPECT_EQ(
        pulses.state(roomID),
        (RoomPulse::State {RoomPulse::Phase::Watching, "Watching the room", "2 cards still open"}));
    // New conversation in the room hides it at the next pass.
    pulses.stampActivity(roomID, stand.clock.now());
    stand.clock.advance(2s);
    EXPECT_EQ(pulses.state(roomID).phase, RoomPulse::Phase::Hidden);
}

TEST_F(RoomOpenTasksTest, ClosingTheRoomKeepsACheckOrVerdictAndHidesAnyOtherPulse)
{
    open(roomID);
    pulses.stampActivity(roomID, stand.clock.now().addSecs(-40));
    stand.clock.advance(2s);
    ASSERT_EQ(pulses.state(roomID).phase, RoomPulse::Phase::Checking);
    close();
    // In an open room the verdict would replace the check after 1.1 s. Ten seconds without a
    // change show that closing has stopped the pulse's steps, while the registry, which outlives
    // the room, keeps the last state.
    stand.clock.advance(10s);
    EXPECT_EQ(pulses.state(roomID).phase, RoomPulse::Phase::Checking);

    open(roomID);
    stand.clock.advance(2s);
    stand.clock.advance(1100ms);
    stand.clock.advance(4s);
    ASSERT_EQ(pulses.state(roomID).phase, RoomPulse::Phase::Watching);
    close();
    // Read straight after closing, with no time passed: the hiding is done by the closing itself
    // and not by a later pass.
    EXPECT_EQ(pulses.state(roomID).phase, RoomPulse::Phase::Hidden);
}

TEST_F(RoomOpenTasksTest, ACardReachingDoneIsShownForSixSecondsAndADoneBoardAnnouncesNothing)
{
    // The room is selected in the model without being opened, so `second` can reach Done before
    // the open room exists. Opening must then take that card as known and announce nothing.
    ASSERT_TRUE(runTask(model->select(roomID)));
    ASSERT_TRUE(move(second, "ready", "progress"));
    ASSERT_TRUE(move(second, "progress", "done"));
    open(roomID);
    EXPECT_TRUE(openRoom->completions().recent().isEmpty());

    // A card passes through "progress" on its way to Done because the lane table has no direct
    // step from "ready". The stop in between must not be announced.
    ASSERT_TRUE(move(todo, "ready", "progress"));
    EXPECT_TRUE(openRoom->completions().recent().isEmpty());
    ASSERT_TRUE(move(todo, "progress", "done"));
    ASSERT_TRUE(waitUntil([&] { return !openRoom->completions().recent().isEmpty(); }));
    EXPECT_EQ(openRoom->completions().recent().first().id, todo);
    EXPECT_EQ(openRoom->completions().recent().first().taskTitle, "Write the notes");
    // The clock has stood still since the announcement, so the 6 s are exact: at 5999 ms the card
    // is still there, and at 6000 ms it is gone.
    stand.clock.advance(5999ms);
    EXPECT_EQ(openRoom->completions().recent().size(), 1);
    stand.clock.advance(1ms);
    EXPECT_TRUE(openRoom->completions().recent().isEmpty());
}

TEST_F(RoomOpenTasksTest, AChildBoardEmptiesTheCompletionsAndAnnouncesOnlyItsNewlyDoneCards)
{
    const QString child = room("The milestone", "Milestone", roomID);
    const QString first = card(child, "Draft the plan");
    ASSERT_TRUE(runTask(model->load()));
    open(roomID);
    ASSERT_TRUE(move(todo, "ready", "progress"));
    ASSERT_TRUE(move(todo, "progress", "done"));
    ASSERT_EQ(openRoom->completions().recent().size(), 1);

    ASSERT_TRUE(runTask(model->openBoard(child)));
    // No time has passed since the room's card was announced, so the list is empty because the
    // board changed and not because the 6 s ran out.
    EXPECT_TRUE(openRoom->completions().recent().isEmpty());
    EXPECT_EQ(openRoom->board().scopeID(), child);
    ASSERT_TRUE(move(first, "ready", "progress"));
    ASSERT_TRUE(move(first, "progress", "done"));
    ASSERT_TRUE(waitUntil([&] { return !openRoom->completions().recent().isEmpty(); }));
    EXPECT_EQ(openRoom->completions().recent().first().id, first);

    // Back on the room's own board its done card is known already.
    ASSERT_TRUE(runTask(model->openBoard(std::nullopt)));
    EXPECT_TRUE(openRoom->completions().recent().isEmpty());
    stand.clock.advance(10s);
    EXPECT_TRUE(openRoom->completions().recent().isEmpty());
}

TEST_F(RoomOpenTasksTest, TheExecutorsBodiesCarryTheScopeTheBoardsNameAndOneLine)
{
    const QString child = room("The milestone", "Milestone", roomID);
    ASSERT_TRUE(runTask(model->load()));
    open(roomID);
    struct Row
    {
        const char *name;
        std::optional<QString> board; // the child board shown
        bool ask;
        QString agent;
        // A row with `ask` set puts its question here and leaves the title empty; a notice puts
        // the card's id here and its title in the next field.
        QString cardOrQuestion;
        QString title;
        QJsonObject body;
    };
    const QString curly = "Check the “links”";
    // A notice names its card under "task_id", while an ask carries the board under "room_id".
    // Text is brought to one line by turning each run of white space into one space and dropping
    // it at the end: "Is it\n\nready?\tsay so " becomes "Is it ready? say so". The curly quotes in
    // a card's title stay as they are inside the notice's own quotes.
    const QList<Row> rows {
        {"NoticeOnTheRoom", std::nullopt, false, "claude", second, curly,
         QJsonObject {{"topic", "agent.message"},
                      {"type", "human.message"},
                      {"subject_object_id", roomID},
                      {"payload",
                       QJsonObject {{"text",
                                     "@claude you're on “" + curly + "” (" + second
                                         + ") — it's assigned to you and started. Pick it up "
                                           "when you can, and say here when it's done."},
                                    {"mentions", QJsonArray {"claude"}},
                                    {"discussion_name", "Beta"},
                                    {"task_id", second}}}}},
        {"AskOnTheRoom",
         std::nullopt,
         true,
         "codex",
         "Is it\n\nready?\tsay so ",
         {},
         QJsonObject {{"topic", "agent.message"},
                      {"type", "human.message"},
                      {"subject_object_id", roomID},
                      {"payload",
                       QJsonObject {{"text", "@codex Is it ready? say so"},
                                    {"mentions", QJsonArray {"codex"}},
                                    {"discussion_name", "Beta"},
                                    {"room_id", roomID}}}}},
        {"AskOnTheChildBoard",
         child,
         true,
         "codex",
         "Done?",
         {},
         QJsonObject {{"topic", "agent.message"},
                      {"type", "human.message"},
                      {"subject_object_id", child},
                      {"payload",
                       QJsonObject {{"text", "@codex Done?"},
                                    {"mentions", QJsonArray {"codex"}},
                                    {"discussion_name", "Milestone"},
                                    {"room_id", child}}}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The board shown carries over from row to row, and a row without one does not switch
        // back. Rows for the room itself must therefore come before the child's row, and the note
        // after the loop goes out on the child board.
        if (row.board)
            ASSERT_TRUE(runTask(model->openBoard(row.board)));
        const qsizetype before = postedEvents().size();
        // Two layers of optional: the outer one is empty when the task gave no result, the inner
        // one holds the error text. A successful post is an outer value with nothing inside.
        const std::optional<std::optional<QString>> failure = row.ask
            ? runTask(executor->postAgentAsk(row.agent, row.cardOrQuestion))
            : runTask(executor->postDispatchNotice(row.agent, row.cardOrQuestion, row.title));
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, std::nullopt);
        ASSERT_EQ(postedEvents().size(), before + 1);
        // Compares the whole body, nested payload included, so a missing or an extra key fails the
        // row; the order of keys does not matter.
        EXPECT_EQ(postedEvents().last(), row.body);
    }
    // The rule's note goes out as the host's, on the board shown.
    ASSERT_TRUE(runTask(executor->postInChat(" ")));
    const QJsonObject note = postedEvents().last();
    EXPECT_EQ(note.value("type"), "coordinator.note");
    EXPECT_EQ(note.value("subject_object_id"), child);
    EXPECT_EQ(note.value("payload").toObject(),
              (QJsonObject {{"text", " "},
                            {"kind", "board_rule"},
                            {"target_agent_id", ""},
                            {"coordinator_agent_id", ""}}));
}

TEST_F(RoomOpenTasksTest, AFailedPostShowsInTheRulesActivityAsCouldNotRunWithTheErrorText)
{
    rules.append(rule("say", RuleMoment::OnEnterLane, "progress",
                      {.verb = RuleAction::Verb::PostInChat, .text = "Started"}),
                 roomID);
    open(roomID);
    RoomRulesRunner &runner = openRoom->rulesRunner();
    // Three uses for the three posts that must fail: the rule's note after the move, then the
    // dispatch and the ask made directly below.
    stand.cloud->faults().add(Fault::status(500, "unavailable", "The event log is down")
                                  .on("POST", prefix() + "/events")
                                  .times(3));
    // Built by the model's own function from the same code and message as the fault, so the test
    // checks that the texts agree without fixing their wording.
    const QString expected = WorkPackagesViewModel::errorText(
        APIError::server("unavailable", "The event log is down"));

    ASSERT_TRUE(move(todo, "ready", "progress"));
    // The move itself succeeds; the rule runs because of it and its post fails afterwards, so the
    // activity has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return !runner.activity().isEmpty(); }));
    EXPECT_EQ(runner.activity().first().ruleID, "say");
    EXPECT_EQ(runner.activity().first().outcome, Outcome::CouldntRun);
    EXPECT_EQ(runner.activity().first().detail, expected);

    // A dispatch and an ask answer the failure too, so their rules cannot count as run.
    using Answer = std::optional<std::optional<QString>>;
    EXPECT_EQ(runTask(executor->dispatch("claude", todo, "Write the notes")), Answer(expected));
    EXPECT_EQ(runTask(executor->ask("claude", "Ready?")), Answer(expected));

    // Without a running delivery the note is not posted, and the rule says so.
    notes = nullptr;
    EXPECT_EQ(runTask(executor->postInChat("Hello")),
              std::optional<std::optional<QString>>(RoomLaneRuleExecutor::deliveryNotRunning));
}

TEST_F(RoomOpenTasksTest, TheExecutorsOwnAnswersForEmptyRulesAFollowUpAndARefusedMove)
{
    open(roomID);
    using Answer = std::optional<std::optional<QString>>;
    EXPECT_EQ(runTask(executor->postInChat("")), Answer(RoomLaneRuleExecutor::nothingToSay));
    EXPECT_EQ(runTask(executor->createFollowUp("")), Answer(RoomLaneRuleExecutor::noTitle));

    const Answer added = runTask(executor->createFollowUp("Review the notes"));
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, std::nullopt);
    // The answer says that the task was created, but the card shows once the board has been
    // refreshed, hence the wait.
    EXPECT_TRUE(waitUntil([&] {
        // The columns are kept in a local list so that both iterators come from the same one while
        // the search runs.
        const QList<RoomBoardColumn> columns = openRoom->board().columns();
        return std::any_of(columns.cbegin(), columns.cend(), [](const RoomBoardColumn &column) {
            return std::any_of(
                column.tasks.cbegin(), column.tasks.cend(),
                [](const RoomBoardTask &task) { return task.title() == "Review the notes"; });
        });
    }));

    // The lane table does not connect To Do with Done: nothing is sent and no error is left.
    EXPECT_EQ(runTask(executor->move(todo, "ready", "done")),
              Answer(RoomLaneRuleExecutor::moveRefused));
    EXPECT_EQ(laneOf(todo), "ready");
    // A move the server refuses answers its error text.
    ASSERT_TRUE(move(todo, "ready", "progress"));
    stand.cloud->faults().add(Fault::status(409, "conflict", "Someone else holds it")
                                  .on("POST", prefix() + "/tasks/" + todo + "/block"));
    const Answer refused = runTask(executor->move(todo, "progress", "blocked"));
    // Both layers are checked before the text is read through `**refused`: there must be a result,
    // and it must hold an error.
    ASSERT_TRUE(refused && *refused);
    EXPECT_EQ(**refused, model->error().value_or(QString()));
    // Keeps the two kinds of refusal apart: this text must come from the server's answer and not
    // be the fixed one given when the lane table forbids a move.
    EXPECT_FALSE(refused->value() == RoomLaneRuleExecutor::moveRefused);
}

TEST_F(RoomOpenTasksTest, ADeleteTheServerRefusesFiresNoDeleteRule)
{
    rules.append(rule("gone", RuleMoment::OnDelete, "ready",
                      {.verb = RuleAction::Verb::PostInChat, .text = "A card went"}),
                 roomID);
    open(roomID);
    RoomRulesRunner &runner = openRoom->rulesRunner();
    const auto deleteCard = [&](const QString &cardId) {
        // The order matters: the runner hears of the deletion while the card is still on the
        // board, and is told afterwards whether it went through. Just the successful branch passes
        // the rules' context.
        runner.deletionRequested(cardId, openRoom->board().scopeID());
        const std::optional<bool> deleted = runTask(model->deleteTask(cardId));
        if (deleted && *deleted)
            runner.cardDeleted(cardId, openRoom->board().scopeID(), reader->context());
        else
            runner.deletionFailed(cardId);
    };
    // The test counts on this fault being used up by the first delete, since the second one, made
    // below, has to succeed.
    stand.cloud->faults().add(
        Fault::status(403, "forbidden", "Not yours").on("DELETE", {}, Fault::PathMatch::Prefix));
    const qsizetype before = postedEvents().size();
    deleteCard(todo);
    // Gives a note sent late the time to show up. The empty activity adds that the rule was not
    // even tried, as a failed run would have left an entry.
    stand.clock.advance(5s);
    EXPECT_EQ(postedEvents().size(), before);
    EXPECT_TRUE(runner.activity().isEmpty());

    // The same steps with a delete that the server accepts, which shows that the rule does work
    // and that the silence before came from the refusal.
    deleteCard(second);
    ASSERT_TRUE(waitUntil([&] { return postedEvents().size() == before + 1; }));
    EXPECT_EQ(postedEvents().last().value("payload").toObject().value("text"), "A card went");
}

} // namespace room_open_tasks_test
