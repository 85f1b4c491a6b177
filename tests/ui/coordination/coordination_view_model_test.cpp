/*
 * Tests how the console's model polls, merges the event stream, reports errors and raises reclaim
 * notices. Most tests use a scripted board, where each refresh lists tasks and events, and a
 * manual clock decides when delayed replies land; this makes overlapping refreshes repeatable. The
 * last fixture runs the same model through the real client and service against a local server that
 * shares its clock. Refreshes started without being awaited run up to their first wait, so tests
 * can look at the state in between.
 */
#include "ui/coordination/models/coordination_view_model.h"

#include "api/url_session_api_client.h"
#include "board_cards.h"
#include "board_doubles.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_board.h"
#include "task_runner.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordination_view_model_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using LocalCloud::TaskBoard;
using TallowinKit::JSONValue;
using TestSupport::boardCard;
using TestSupport::boardEvent;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

// The cursor is where the next request resumes: a page with cursor 3 makes the following listing
// ask for events after 3.
EventListResult page(QList<CoordinationEvent> events, qint64 nextCursor)
{
    EventListResult result;
    result.events = std::move(events);
    result.next_cursor = nextCursor;
    return result;
}

// Reduces events to their types in the order given, so a comparison checks both the order and what
// was filtered out.
QStringList types(const QList<CoordinationEvent> &events)
{
    QStringList out;
    for (const CoordinationEvent &event : events)
        out.append(event.type);
    return out;
}

// The model over a scripted board.
class ScriptedConsole : public testing::Test
{
protected:
    // Declared before the board and the model, which keep using it: members are destroyed in
    // reverse order, so the clock goes last.
    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    std::shared_ptr<ScriptedBoard> board = std::make_shared<ScriptedBoard>(clock);
    QList<DiscussionAgent> roster;
    // The roster is read through a function when it is needed, so a test may add agents after the
    // model exists. Both clock arguments are the same object, so one advance moves all the model's
    // timing.
    CoordinationViewModel model {board, QStringLiteral("ws"), [this] { return roster; }, clock,
                                 clock};
};

TEST_F(ScriptedConsole, StartingTwiceRunsOnePollLoopAndOneClockLoop)
{
    model.startPolling();
    model.startPolling();
    EXPECT_EQ(board->count("tasks"), 1) << "the first refresh runs at once";
    // One sleeper belongs to the poll loop and one to the clock loop. A second pair here would
    // mean that the repeated start had launched its own loops.
    EXPECT_EQ(clock.pendingSleepers(), 2);
    clock.advance(5s);
    EXPECT_EQ(board->count("tasks"), 2);
    EXPECT_EQ(model.now(), clock.now()) << "the clock ticked";
    model.stopPolling();
    EXPECT_FALSE(model.isPolling());
    // Thirty seconds is several times the five-second step that brought the second listing, so a
    // surviving loop would show up in the count.
    clock.advance(30s);
    EXPECT_EQ(board->count("tasks"), 2) << "nothing polls once stopped";
    model.startPolling();
    EXPECT_EQ(board->count("tasks"), 3) << "a restart refreshes at once again";
}

TEST_F(ScriptedConsole, AppliesTheBoardAndTheStreamNewestFirstWithHeartbeatsHidden)
{
    // The ready card is expected in the first of six sections and the failed one in the last.
    board->taskReplies = {{QList<CoordinationTask> {boardCard({"a", TaskStatus::Ready}),
                                                    boardCard({"b", TaskStatus::Failed})}}};
    // The mixed case of the heartbeat's type checks that it is recognised whatever its letter
    // case.
    board->eventReplies
        = {{page({boardEvent("1", 1, "task.created"), boardEvent("2", 2, "Task.HEARTBEAT"),
                  boardEvent("3", 3, "task.claimed")},
                 3)}};
    runTask(model.refresh());
    ASSERT_EQ(model.sections().size(), 6);
    EXPECT_EQ(model.sections()[0].tasks.size(), 1);
    EXPECT_EQ(model.sections()[5].tasks.size(), 1);
    EXPECT_EQ(types(model.events()), (QStringList {"task.claimed", "task.created"}));
    EXPECT_FALSE(model.isLoading());

    // Hidden heartbeats are still held by the model. Switching them on only changes the view, so
    // the log must not grow.
    const int requests = board->log.size();
    model.setShowHeartbeats(true);
    EXPECT_EQ(types(model.events()),
              (QStringList {"task.claimed", "Task.HEARTBEAT", "task.created"}));
    EXPECT_EQ(board->log.size(), requests) << "no request for the switch";

    // The first page ended at cursor 3, so this request starts after it instead of fetching the
    // stream again.
    runTask(model.refresh());
    EXPECT_EQ(board->log.last(), "events topic=- after=3 limit=50") << "the next page resumes";
}

TEST_F(ScriptedConsole, TopicFilterOfBlanksIsNoTopicAndTheSameTextChangesNothing)
{
    board->eventReplies = {{page({boardEvent("1", 1, "task.created")}, 1)}};
    runTask(model.refresh());
    // Three blanks differ from the empty filter as text, so a fetch starts, but they mean the same
    // stream: the cursor stays at 1 and no topic is sent.
    model.setTopicFilter(QStringLiteral("   "));
    waitUntil([&] { return !model.isLoading(); });
    EXPECT_EQ(board->log.last(), "events topic=- after=1 limit=50");
    // The script repeats its only page, so event 1 arrives twice; it must be held once.
    EXPECT_EQ(model.events().size(), 1);
    const int requests = board->log.size();
    model.setTopicFilter(QStringLiteral("   "));
    EXPECT_EQ(board->log.size(), requests);
}

TEST_F(ScriptedConsole, ChangingTheTopicDropsTheRefreshUnderWayAndFetchesTheFirstPage)
{
    // The first refresh gets the reply that takes 2s and the second the one that takes 1s, so the
    // newer refresh finishes first and the older one wakes after it.
    board->taskReplies = {{QList<CoordinationTask> {boardCard({"slow", TaskStatus::Ready})}, 2s},
                          {QList<CoordinationTask> {boardCard({"new", TaskStatus::Ready})}, 1s}};
    board->eventReplies = {{page({boardEvent("1", 1, "task.created")}, 1)},
                           {page({boardEvent("9", 9, "room.note")}, 9)}};
    model.refresh();
    EXPECT_TRUE(model.isLoading());
    model.setTopicFilter(QStringLiteral("room-1"));
    EXPECT_TRUE(model.events().isEmpty()) << "a new topic starts empty";
    // The second refresh's event request is in the log while its task listing still sleeps, so the
    // two listings don't wait for each other. It has no cursor, because the new topic has not been
    // read yet.
    EXPECT_EQ(board->log.last(), "events topic=room-1 after=- limit=50");
    clock.advance(1s);
    EXPECT_EQ(types(model.events()), (QStringList {"room.note"}));
    // Now the first refresh wakes with the card "slow" and event 1. Both must be discarded, or
    // they would replace the newer board and mix another stream into the topic.
    clock.advance(1s);
    EXPECT_EQ(model.allTasks().first().id, "new") << "the dropped refresh left no board";
    EXPECT_EQ(types(model.events()), (QStringList {"room.note"}));

    // Back to no topic: the unfiltered stream as last fetched, at once.
    model.setTopicFilter(QString());
    // The fetch begun by this switch still waits for its 1s reply, so the view shows only what was
    // stored for no topic.
    EXPECT_TRUE(model.events().isEmpty()) << "the dropped refresh never filled it";
}

TEST_F(ScriptedConsole, RaisesOneNoticeForTheLaterReclaimOfAPageAndNoneForSeenEvents)
{
    board->taskReplies
        = {{QList<CoordinationTask> {boardCard({"t2", TaskStatus::Ready, {}, {}, "Deploy"})}}};
    const auto reclaim = [](const char *id, qint64 seq, const char *task) {
        return boardEvent(
            id, seq, "task.reclaimed",
            {{"task_id", JSONValue::string(task)}, {"prev_owner", JSONValue::string("codex")}});
    };
    // Gives the id "codex" a display name, which the notice below has to use.
    roster.append(DiscussionAgent {.id = "codex", .agentId = "codex", .displayName = "Codex"});
    // Both reclaims arrive in one page, and only the later, r2 for task t2, becomes the notice.
    // The second page repeats them to show that known events stay silent.
    board->eventReplies = {{page({reclaim("r1", 1, "t1"), reclaim("r2", 2, "t2")}, 2)},
                           {page({reclaim("r1", 1, "t1"), reclaim("r2", 2, "t2")}, 2)}};
    runTask(model.refresh());
    ASSERT_TRUE(model.reclaimToast());
    // Compares the whole notice: the event's id, the title, a body made from the card's title and
    // the agent's name, and the task to show.
    EXPECT_EQ(
        *model.reclaimToast(),
        (CoordinationViewModel::ReclaimToast {"r2", "Task returned to queue",
                                              "\"Deploy\" \u2014 Codex's lease expired", "t2"}));
    model.clearReclaimToast();
    runTask(model.refresh());
    EXPECT_FALSE(model.reclaimToast()) << "events already held raise nothing";
}

TEST_F(ScriptedConsole, ShowingTheReclaimedTaskAsksForAScrollAndClearsTheNotice)
{
    // The first event names its task and the second names none, so the second notice has nothing
    // to scroll to.
    board->eventReplies
        = {{page({boardEvent("x", 1, "task.reclaim_exhausted", {}, QStringLiteral("t7"))}, 1)},
           {page({boardEvent("y", 2, "task.reclaim_exhausted")}, 2)}};
    runTask(model.refresh());
    ASSERT_TRUE(model.reclaimToast());
    EXPECT_EQ(model.reclaimToast()->title, "Reclaim limit reached");
    model.showReclaimedTask();
    EXPECT_EQ(model.scrollToTaskId(), "t7");
    EXPECT_FALSE(model.reclaimToast());

    // Clears the earlier request; otherwise "t7" would still be set and the check for no scroll
    // target below would fail.
    model.clearScrollToTaskId();
    runTask(model.refresh());
    ASSERT_TRUE(model.reclaimToast());
    EXPECT_EQ(model.reclaimToast()->taskId, std::nullopt);
    model.showReclaimedTask();
    EXPECT_EQ(model.scrollToTaskId(), std::nullopt);
    EXPECT_FALSE(model.reclaimToast());
}

TEST_F(ScriptedConsole, OfflineTurnsTheConsoleOfflineUntilTheNextSuccess)
{
    board->eventReplies = {{page({boardEvent("1", 1, "task.created")}, 1)}};
    runTask(model.refresh());
    // One failure followed by a success: the next two refreshes take them in turn, and later ones
    // repeat the success.
    board->taskReplies = {{APIError::offline()}, {QList<CoordinationTask>()}};
    runTask(model.refresh());
    EXPECT_FALSE(model.isOnline());
    EXPECT_EQ(model.errorMessage(), coordinationErrorText(APIError::offline()));
    EXPECT_EQ(model.events().size(), 1) << "the last stream stays";
    runTask(model.refresh());
    EXPECT_TRUE(model.isOnline());
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // Here the task listing succeeds and only the event listing fails. The error must still be
    // shown, without marking the console offline.
    board->eventReplies = {{APIError::notFound()}};
    runTask(model.refresh());
    EXPECT_TRUE(model.isOnline()) << "only connectivity turns it offline";
    EXPECT_EQ(model.errorMessage(), coordinationErrorText(APIError::notFound()));
}

TEST_F(ScriptedConsole, AStoppedPollShowsNoErrorButACancelledRequestDoes)
{
    // The cancelled reply lands one second later, when polling has already stopped, so the model
    // must take it as the result of the stop and stay silent.
    board->taskReplies = {{APIError::cancelled(), 1s}};
    model.startPolling();
    model.stopPolling();
    clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.errorMessage(), std::nullopt);

    // The same error in a refresh that nobody stopped is an ordinary failure and is shown.
    board->taskReplies = {{APIError::cancelled()}};
    runTask(model.refresh());
    EXPECT_EQ(model.errorMessage(), coordinationErrorText(APIError::cancelled()));
}

// A refresh's failure counts only while it is the newest: one overtaken by a success leaves
// no error behind.
TEST_F(ScriptedConsole, ASlowFailureOvertakenByASuccessLeavesNoError)
{
    // The first call fails after 3s, while the second succeeds at once and so is done before it.
    // When the failure finally lands, it must change neither the error nor the online state.
    board->taskReplies = {{APIError::offline(), 3s}, {QList<CoordinationTask>()}};
    model.refresh();
    runTask(model.refresh());
    EXPECT_TRUE(model.isOnline());
    clock.advance(3s);
    EXPECT_TRUE(waitUntil([&] { return !model.isLoading(); }));
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_TRUE(model.isOnline());
}

TEST_F(ScriptedConsole, ACardActionClearsTheErrorAndReloadsOrShowsItsOwnFailure)
{
    // The failed first listing leaves an error in place, so that the action has something to
    // clear.
    board->taskReplies = {{APIError::notFound()}, {QList<CoordinationTask>()}};
    runTask(model.refresh());
    ASSERT_TRUE(model.errorMessage());

    board->actionResult = boardCard({"t1", TaskStatus::Failed});
    QStringList errorsSeen;
    // Records the value at each change. A single "none" shows that the error was cleared once and
    // didn't come back during the reload.
    QObject::connect(&model, &CoordinationViewModel::errorMessageChanged, &model,
                     [&] { errorsSeen.append(model.errorMessage().value_or("none")); });
    const int listings = board->count("tasks");
    runTask(model.fail(QStringLiteral("t1")));
    // The action's line is third from the end because the reload adds two more, one for tasks and
    // one for events.
    EXPECT_EQ(board->log.at(board->log.size() - 3),
              "fail t1 console-native failed via native console");
    EXPECT_EQ(errorsSeen, (QStringList {"none"})) << "cleared before the reload";
    EXPECT_EQ(board->count("tasks"), listings + 1);

    // A refused action puts its own error on show. As nothing is reloaded, the action stays the
    // last line in the log.
    board->actionResult = APIError::forbidden(QStringLiteral("not_holder"));
    runTask(model.block(QStringLiteral("t1"), CoordinationViewModel::blockReason));
    EXPECT_EQ(model.errorMessage(),
              coordinationErrorText(APIError::forbidden(QStringLiteral("not_holder"))));
    EXPECT_EQ(board->count("tasks"), listings + 1) << "no reload after a failure";
    EXPECT_EQ(board->log.last(), "block t1 console-native paused via native console");
}

// The model against the stand-in's board.
class LiveConsole : public testing::Test
{
protected:
    // Builds the chain from the server up to the model. A fatal failure here keeps the test body
    // from running, so the body can use the pointers without checking them.
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Board", "board", LocalCloudServer::developmentUser.id)
                          .id;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        model = std::make_unique<CoordinationViewModel>(
            std::make_shared<CoordinationService>(*api), workspaceId,
            [] { return QList<DiscussionAgent>(); }, clock, clock);
    }

    // Creates the task directly in the server's state and returns its id; the model learns of it
    // only at its next poll.
    QString newTask(const QString &title)
    {
        return board()
            .create(cloud->state(), workspaceId, title, {}, "dev-user")
            .value("id")
            .toString();
    }
    // The server's own board, through which a test can act as another agent without going through
    // the client.
    TaskBoard &board() { return cloud->state().area<TaskBoard>(); }

    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<URLSessionAPIClient> api;
    // Declared after the client and the server, so it is destroyed before both.
    std::unique_ptr<CoordinationViewModel> model;
    QString workspaceId;
};

TEST_F(LiveConsole, FillsOnTheFirstPollClaimsAsTheConsoleAndNoticesAnExpiredLease)
{
    const QString ready = newTask(QStringLiteral("Write the docs"));
    const QString held = newTask(QStringLiteral("Fix login"));
    // Another agent takes the second task for 60 seconds before the model's first poll, so that
    // poll already finds one ready card and one claimed card.
    board().act(cloud->state(), workspaceId, held, "claim", "codex", {{"lease_seconds", 60}});

    model->startPolling();
    ASSERT_TRUE(waitUntil([&] { return !model->events().isEmpty(); }));
    EXPECT_EQ(model->sections()[0].tasks.first().id, ready);
    EXPECT_EQ(model->sections()[1].tasks.first().id, held);

    // The claim goes to the server and the model reloads before the call ends. The card therefore
    // moves from the first section to the second, where it comes after the one already held.
    runTask(model->claim(ready));
    const CoordinationTask claimed = model->sections()[1].tasks.last();
    EXPECT_EQ(claimed.id, ready);
    EXPECT_EQ(TaskClaim::fromMetadata(claimed.metadata)->agentId, "console-native");
    // As the claim carries the console's own agent id, the next step offered is Start.
    EXPECT_EQ(TaskRowActions::primary(claimed, model->agentId()), TaskRowActions::Kind::Start);

    // The server's clock passes the other card's lease; the next poll brings the reclaim.
    // (Polling pauses meanwhile: a request in flight would see its own time-out pass.)
    model->stopPolling();
    // One second past the 60-second lease. The console polls again only after this jump, so its
    // first new refresh finds the reclaim.
    clock.advance(61s);
    model->startPolling();
    ASSERT_TRUE(waitUntil([&] { return model->reclaimToast().has_value(); }));
    EXPECT_EQ(model->reclaimToast()->title, "Task returned to queue");
    // The roster given to this model is empty, so the previous owner can't be named and the
    // general wording is used.
    EXPECT_EQ(model->reclaimToast()->body, "\"Fix login\" \u2014 Unknown agent's lease expired");
    EXPECT_EQ(model->reclaimToast()->taskId, held);
}

} // namespace

} // namespace coordination_view_model_test
