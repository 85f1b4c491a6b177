// Interrupted work: its texts, the state machine through fake functions, the timeout across a
// suspend, and a decline over the real pending queue, board client and note publisher.
#include "agents/terminal/terminal_registry.h"
#include "coordination/board/coordination_service.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/delivery/pending_delivery.h"
#include "coordination/delivery/workspace_note_publisher.h"
#include "coordination/interrupted_work_store.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/board_hold_registry.h"
#include "event_log.h"
#include "fault_script.h"
#include "quiet_receipts.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

namespace interrupted_work_test {

using namespace InterruptedWorkPolicy;
using namespace std::chrono_literals;
using TestSupport::ManualClock;

// The id is copied rather than moved because the title is built from it: card("1", "a") has the
// title "Title 1" and no room.
HeldCard card(QString id, QString owner, std::optional<QString> room = std::nullopt)
{
    return {id, std::move(owner), "Title " + id, std::move(room)};
}

TEST(InterruptedWorkPolicyTest, TheTextsSayWhatWasHeldAndWhy)
{
    // The empty room name is skipped, and the other two are joined with "and". Each count picks
    // its own verb: "2 cards were" but "1 message was".
    EXPECT_EQ(promptText(2, 1, {"Design", "", "Ops"}),
              "Dizuri was quit while 2 cards were in progress and 1 message was waiting, in "
              "Design and Ops. Nothing has been started yet.");
    // A count of zero is left out of the sentence, and without rooms the "in …" part goes too.
    EXPECT_EQ(promptText(1, 0, {}),
              "Dizuri was quit while 1 card was in progress. Nothing has been started yet.");
    EXPECT_EQ(promptText(0, 3, {"A"}),
              "Dizuri was quit while 3 messages were waiting, in A. Nothing has been started yet.");
    // After a crash, or a run ended otherwise, the text says so: nobody quit it.
    EXPECT_EQ(promptText(1, 0, {}, LastRunEnd::Crashed),
              "Dizuri crashed while 1 card was in progress. Nothing has been started yet.");
    EXPECT_EQ(promptText(0, 1, {}, LastRunEnd::EndedUnquit),
              "Dizuri ended without being quit while 1 message was waiting. Nothing has been "
              "started yet.");
    // Each reason has its own wording for why the cards moved, and the count chooses between "1
    // card" and "3 cards".
    const QList<std::tuple<int, DeclineReason, QString>> notes {
        {1, DeclineReason::TimedOut,
         "↩︎ Moved 1 card back to To Do after the restart — the resume prompt went "
         "unanswered. "
         "Drag a card to In Progress to pick it up again."},
        {1, DeclineReason::Chose,
         "↩︎ Moved 1 card back to To Do after the restart — you chose not to resume. Drag a "
         "card to In Progress to pick it up again."},
        {3, DeclineReason::Unattended,
         "↩︎ Moved 3 cards back to To Do after the restart — Dizuri was running with no "
         "window "
         "open, so there was nowhere to ask. Drag a card to In Progress to pick it up again."},
    };
    for (const auto &[count, reason, text] : notes)
        EXPECT_EQ(releaseNote(count, reason), text);
    // The count also changes the closing words: "Resend it" for one message, "Resend them" for
    // two.
    EXPECT_EQ(droppedMessagesNote(1, DeclineReason::TimedOut),
              "↩︎ 1 message sent before the restart was not typed again — the resume prompt "
              "went unanswered. Resend it to ask again.");
    EXPECT_EQ(droppedMessagesNote(2, DeclineReason::Chose),
              "↩︎ 2 messages sent before the restart were not typed again — you chose not to "
              "resume. Resend them to ask again.");
    // Rooms come in the order first met, without repeats, and a card with no room adds nothing:
    // r2, none, r1, r2 gives r2, r1.
    EXPECT_EQ(
        rooms({card("1", "a", "r2"), card("2", "a"), card("3", "a", "r1"), card("4", "a", "r2")}),
        QStringList({"r2", "r1"}));
}

TEST(InterruptedWorkPolicyTest, TheSummaryHoldsTheSnapshotAgentsCardsInCanonicalForm)
{
    // The card owned by "claude-mcp" matches the snapshot's "claude", as both name the same agent
    // once made canonical; the codex card is dropped. The kept card still carries its owner as it
    // was written.
    const auto held = summary({card("1", "claude-mcp"), card("2", "codex")}, {"claude"}, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->cards, QList<HeldCard> {card("1", "claude-mcp")});
    // Waiting messages are enough for a summary, even when no card belongs to the snapshot's
    // agents.
    const auto messagesOnly = summary({card("2", "codex")}, {"claude"}, 3);
    ASSERT_TRUE(messagesOnly);
    EXPECT_TRUE(messagesOnly->cards.isEmpty());
    EXPECT_EQ(messagesOnly->stashedMessages, 3);
    // With neither a matching card nor a message there is no summary at all, and so nothing to ask
    // about.
    EXPECT_FALSE(summary({card("2", "codex")}, {"claude"}, 0));
}

// The five functions, recorded.
struct Recorded
{
    // The hold switches in the order they were made; a finished question reads true, then false.
    QList<bool> holds;
    // What was held alone for the answer, at each preparation that found work.
    QList<QSet<QString>> heldOnly;
    // Tries, written as "task/owner", including those that then fail.
    QStringList released;
    // Task ids whose release reports failure.
    QSet<QString> failing;
    // Written as "room: text", with "-" standing for no room.
    QStringList notes;
    QList<QSet<QString>> droppedEvents;
    // What a drop reports, per room.
    QHash<QString, int> droppedPerRoom;
    // A release waits until the test lets it go (when set).
    std::shared_ptr<bool> gate;

    // The lambdas point back at this object, so it must stay in place for as long as they may be
    // called.
    InterruptedWork::Functions functions()
    {
        InterruptedWork::Functions f;
        f.setHold = [this](bool hold) { holds << hold; };
        f.holdOnly = [this](QSet<QString> ids) { heldOnly << ids; };
        f.release = [this](QString task, QString owner) { return release(this, task, owner); };
        f.note = [this](std::optional<QString> room, QString text) {
            notes << room.value_or("-") + ": " + text;
        };
        f.dropStashEvents = [this](QSet<QString> ids) {
            droppedEvents << ids;
            return droppedPerRoom;
        };
        return f;
    }

    // What the coroutine needs comes in as parameters, which are kept in its frame while it is
    // suspended.
    static QCoro::Task<bool> release(Recorded *self, QString task, QString owner)
    {
        // Its own share of the gate keeps the flag alive while the loop waits, whatever happens to
        // the member meanwhile.
        const std::shared_ptr<bool> gate = self->gate;
        while (gate && !*gate)
            co_await QCoro::sleepFor(5ms);
        // Recorded once the gate is open but before the result is known, so a failing task shows
        // up here too.
        self->released << task + "/" + owner;
        co_return !self->failing.contains(task);
    }
};

class InterruptedWorkTest : public testing::Test
{
protected:
    void SetUp() override { work.setFunctions(recorded.functions()); }

    // Runs a whole preparation in one go, with the result given by the test instead of a scan of
    // the board.
    void pending(Summary held, QSet<QString> stashed = {})
    {
        work.beginPreparation();
        work.finishPreparation(held, stashed);
    }

    ManualClock clock;
    ::RecordingTelemetry telemetry;
    // One manual clock fills both clock parameters, so a test moves all of the time that this
    // object sees.
    InterruptedWork work {clock, clock, telemetry};
    Recorded recorded;
};

TEST_F(InterruptedWorkTest, ThePromptIsRaisedOncePerPreparationAndOnlyWhilePending)
{
    // Before any preparation there is nothing to ask, so prompt returns false and does not mark
    // the question as raised.
    EXPECT_FALSE(work.prompt());
    EXPECT_FALSE(work.promptRaised());
    // Set before the preparation, because the summary takes its lastEnd from here: the one passed
    // in below does not name any.
    work.setLastRunEnd(LastRunEnd::Crashed);
    pending({{card("t1", "claude", "r")}, 2}, {"evt_1", "evt_2"});
    EXPECT_EQ(work.state().summary->lastEnd, LastRunEnd::Crashed);
    work.setLastRunEnd(LastRunEnd::Quit);
    // Only the interrupted work waits for the answer.
    EXPECT_EQ(recorded.holds, QList<bool> {true});
    EXPECT_EQ(recorded.heldOnly, QList<QSet<QString>> {QSet<QString>({"evt_1", "evt_2"})});
    EXPECT_TRUE(work.isHeld("t1"));
    EXPECT_FALSE(work.isHeld("t2"));
    EXPECT_TRUE(telemetry.lines.contains("[resume] pending: 1 card(s), 2 stashed message(s)"));
    EXPECT_TRUE(work.prompt());
    // The second call returns false, so the same question is not put twice for one preparation.
    EXPECT_FALSE(work.prompt());
    work.resume();
    EXPECT_EQ(work.state().phase, InterruptedWork::Phase::Settled);
    EXPECT_FALSE(work.isHeld("t1"));
    // Resuming lifts the hold and does nothing else: no card is released and no message is
    // dropped, so the work goes on where it was.
    EXPECT_EQ(recorded.holds, QList<bool>({true, false}));
    EXPECT_TRUE(recorded.released.isEmpty());
    EXPECT_TRUE(recorded.droppedEvents.isEmpty());
    // Nothing happens once settled: no line, no hold call.
    const qsizetype lines = telemetry.lines.size();
    work.resume();
    TestSupport::runTask(work.decline(DeclineReason::Chose));
    EXPECT_EQ(telemetry.lines.size(), lines);
    EXPECT_EQ(recorded.holds.size(), 2);
    // Another workspace's held work is asked about too.
    pending({{card("t9", "codex")}, 0});
    EXPECT_TRUE(work.prompt());
    // A preparation with nothing held settles and releases.
    work.beginPreparation();
    work.finishPreparation(std::nullopt, {});
    EXPECT_EQ(work.state().phase, InterruptedWork::Phase::Settled);
    EXPECT_EQ(recorded.holds.last(), false);
}

TEST_F(InterruptedWorkTest, ADeclineReleasesEachCardInTurnAndNotesEachRoomOnce)
{
    // t2's release fails, so it must be left out of the counts in the notes and the telemetry.
    recorded.failing = {"t2"};
    recorded.droppedPerRoom = {{"r", 1}};
    pending({{card("t1", "claude", "r"), card("t2", "claude", "r"), card("t3", "codex", "r"),
              card("t4", "codex")},
             1},
            {"evt_1"});
    TestSupport::runTask(work.decline(DeclineReason::Chose));
    // The failure of t2 does not stop t3 and t4 from being tried, and the order is that of the
    // summary.
    EXPECT_EQ(recorded.released, QStringList({"t1/claude", "t2/claude", "t3/codex", "t4/codex"}));
    // A line in each room for its cards, and for its messages not typed again.
    EXPECT_EQ(recorded.notes.size(), 3);
    // Room r had three cards, but t2 failed, so its note says 2. The card without a room gets its
    // own note of 1, which makes the 3 released cards in the telemetry line.
    EXPECT_TRUE(recorded.notes.contains("r: " + releaseNote(2, DeclineReason::Chose)));
    EXPECT_TRUE(recorded.notes.contains("-: " + releaseNote(1, DeclineReason::Chose)));
    EXPECT_TRUE(recorded.notes.contains("r: " + droppedMessagesNote(1, DeclineReason::Chose)));
    // What was held at the preparation goes, nothing held since.
    EXPECT_EQ(recorded.droppedEvents, QList<QSet<QString>> {QSet<QString>({"evt_1"})});
    EXPECT_TRUE(telemetry.lines.contains("[resume] declined (chose): released 3 card(s)"));
    EXPECT_TRUE(work.declinedThisLaunch());
    EXPECT_EQ(recorded.holds.last(), false);

    // Unattended the same.
    pending({{}, 2}, {"evt_1", "evt_2"});
    TestSupport::runTask(work.decline(DeclineReason::Unattended));
    EXPECT_EQ(recorded.droppedEvents,
              (QList<QSet<QString>> {QSet<QString>({"evt_1"}), QSet<QString>({"evt_1", "evt_2"})}));
}

TEST_F(InterruptedWorkTest, AResumeOrSecondDeclineDuringADeclineChangesNothing)
{
    // A closed gate stops the decline inside its first release, which leaves time to call resume
    // and decline again in the middle of it.
    recorded.gate = std::make_shared<bool>(false);
    pending({{card("t1", "claude", "r")}, 0});
    bool done = false;
    // The lambda captures nothing and takes pointers instead, because a coroutine's captures
    // belong to the lambda object and not to its frame. The flag turns true when the whole decline
    // is over.
    const auto declineThenMark = [](InterruptedWork *w, bool *flag) -> QCoro::Task<> {
        co_await w->decline(DeclineReason::Chose);
        *flag = true;
    };
    // Not awaited: it runs up to the gate and then returns here.
    declineThenMark(&work, &done);
    // The phase is settled before the first card has been released. That is what makes the two
    // calls below find nothing left to answer.
    EXPECT_EQ(work.state().phase, InterruptedWork::Phase::Settled);
    work.resume();
    work.decline(DeclineReason::TimedOut);
    *recorded.gate = true;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
    // A second decline that took effect would add another t1 release and a note with the timed-out
    // wording.
    EXPECT_EQ(recorded.released, QStringList {"t1/claude"});
    EXPECT_EQ(recorded.notes, QStringList {"r: " + releaseNote(1, DeclineReason::Chose)});
    EXPECT_FALSE(telemetry.lines.contains("[resume] resumed by the reader"));
    EXPECT_EQ(recorded.holds, QList<bool>({true, false}));
}

// Unanswered for 300 s, the question ends: each room is told what its cards and messages came
// to, but it was no decline of the person's, so nothing after it leaves out what was asked
// before the restart.
TEST_F(InterruptedWorkTest, ThreeHundredSecondsWithoutAnswerEndTheQuestionEvenAcrossASuspend)
{
    // The empty key stands for messages that had no room; their note is posted without a room and
    // so shows as "-" below.
    recorded.droppedPerRoom = {{"", 1}};
    pending({{card("t1", "claude", "r")}, 1}, {"evt_1"});
    ASSERT_TRUE(work.prompt());
    // One second short of the limit. The event loop then runs, so a timeout that came too early
    // would be seen.
    clock.advance(299s);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(work.state().phase, InterruptedWork::Phase::Pending);
    // 299 s and 1 s make exactly 300 s, which is enough to end the question.
    clock.advance(1s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recorded.notes.size() == 2; }));
    EXPECT_EQ(recorded.notes.first(), "r: " + releaseNote(1, DeclineReason::TimedOut));
    EXPECT_EQ(recorded.notes.last(), "-: " + droppedMessagesNote(1, DeclineReason::TimedOut));
    EXPECT_FALSE(work.declinedThisLaunch());
    // Without this the next round would post a message note as well, and the count of 3 below
    // would no longer mean one card note.
    recorded.droppedPerRoom.clear();

    // Most of the wait spent suspended: it ends within one slice of the wake.
    pending({{card("t2", "claude", "r")}, 0});
    ASSERT_TRUE(work.prompt());
    clock.advance(10s);
    // 10 s awake and 295 s suspended make 305 s, past the limit. The question is still pending,
    // since the wait is cut into slices and the current one has not run out; the time is checked
    // again when it ends.
    clock.suspend(295s);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(work.state().phase, InterruptedWork::Phase::Pending);
    // One more slice of waking time ends the current wait, and the suspended seconds then count
    // towards the limit.
    clock.advance(std::chrono::seconds(InterruptedWork::timeoutSliceSeconds));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recorded.notes.size() == 3; }));
    EXPECT_TRUE(telemetry.lines.contains("[resume] declined (timedOut): released 1 card(s)"));

    // A resume cancels the timeout.
    pending({{card("t3", "claude")}, 0});
    ASSERT_TRUE(work.prompt());
    work.resume();
    // Well past 300 s, yet the notes stay at 3 because the resume ended the wait for t3.
    clock.advance(400s);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(recorded.notes.size(), 3);
}

// --- Over the stand-in ------------------------------------------------------------------------

TEST(InterruptedWorkStandInTest, ADeclineMovesTheClaimedCardBackAndTellsItsRoom)
{
    TestSupport::StandInClient stand;
    ASSERT_TRUE(stand.cloud);
    auto &board = stand.cloud->state().area<LocalCloud::TaskBoard>();
    const QString taskId = board.create(stand.cloud->state(), stand.ws, "Ship it", "", "claude")
                               .value("id")
                               .toString();
    // The claim must be accepted, because the decline is meant to undo it.
    ASSERT_FALSE(board.act(stand.cloud->state(), stand.ws, taskId, "claim", "claude", {}).refusal);

    CoordinationService boardClient(*stand.client);
    SubscriptionClient subscriptions(*stand.client);
    WorkspaceNotePublisher notes(subscriptions, stand.ws, "console-native:host");
    TerminalRegistry registry;
    ::RecordingTelemetry telemetry;
    BoardHoldRegistry holds;
    TestSupport::QuietReceipts quiet {stand.clock};
    // The real queue is used, so the test can see which messages wait for an answer and which are
    // gone.
    PendingDeliveryQueue queue(stand.ws, {registry, telemetry, stand.clock, holds, quiet.receipts});
    TallowinKit::CoordinationEvent stashed;
    stashed.id = "evt_held";
    stashed.created_at = stand.clock.now().toString(Qt::ISODateWithMs);
    queue.byAgent.insert("claude", {stashed});
    // The preparation below is not given the queue, so it can find the waiting message only
    // through what is saved here.
    PendingDeliveryStore::save(stand.ws, queue.byAgent);
    // The snapshot names the agents whose cards are looked for; without one the preparation would
    // settle at once.
    InterruptedWorkStore::save(stand.ws, {"claude"}, stand.clock.now());

    InterruptedWork work(stand.clock, stand.clock, telemetry);
    InterruptedWork::Functions functions;
    // Lifting the hold also clears the ids that wait for the answer, so nothing stays back after
    // the question is settled.
    functions.setHold = [&queue](bool hold) {
        queue.hold = hold;
        if (!hold)
            queue.awaitingAnswer.clear();
    };
    // Narrows the hold from the whole queue to these ids. They are set before the general hold is
    // lifted, so the messages pass from one to the other without a gap.
    functions.holdOnly = [&queue](QSet<QString> ids) {
        queue.awaitingAnswer = ids;
        queue.hold = false;
    };
    // Dropped from memory and from the saved store, or the next start would load the same messages
    // again. The count is given under the empty key, meaning no room.
    functions.dropStashEvents = [&queue, &stand](QSet<QString> ids) {
        queue.byAgent = PendingDeliveryStore::removingEvents(ids, queue.byAgent);
        PendingDeliveryStore::save(stand.ws, queue.byAgent);
        return QHash<QString, int> {{"", int(ids.size())}};
    };
    functions.release = [&boardClient, &stand](QString task, QString owner) {
        // The outer lambda is a plain function that starts an inner coroutine without captures.
        // The client pointer and copies of the strings go in as parameters, so they last across
        // the co_await.
        return [](CoordinationService *client, QString ws, QString task,
                  QString owner) -> QCoro::Task<bool> {
            const TaskResult released = co_await client->releaseTask(ws, task, owner);
            co_return released.ok();
        }(&boardClient, stand.ws, task, owner);
    };
    // The kind "session_restore" is what the check further down uses to tell these notes from
    // other events.
    functions.note = [&notes](std::optional<QString> room, QString text) {
        notes.post(text, room,
                   HostNotePublisher::makePayload("session_restore", "", QString(), false));
    };
    work.setFunctions(functions);

    const RoomBoardIndex noRooms;
    TestSupport::runTask(InterruptedWorkPreparation::prepare(&work, stand.ws, boardClient, noRooms,
                                                             stand.clock.now()));
    // Asserted rather than expected, because the summary is dereferenced in the checks that
    // follow.
    ASSERT_EQ(work.state().phase, InterruptedWork::Phase::Pending);
    // Only the interrupted work waits for the answer.
    EXPECT_FALSE(queue.hold);
    EXPECT_EQ(queue.awaitingAnswer, QSet<QString> {"evt_held"});
    // The preparation uses up the snapshot, so another start does not ask about the same run
    // again.
    EXPECT_FALSE(InterruptedWorkStore::load(stand.ws));
    EXPECT_EQ(work.state().summary->stashedMessages, 1);
    EXPECT_EQ(work.stashedEventIDs(), QSet<QString> {"evt_held"});
    ASSERT_EQ(work.state().summary->cards.size(), 1);
    EXPECT_TRUE(work.isHeld(taskId));

    TestSupport::runTask(work.decline(DeclineReason::Chose));
    EXPECT_FALSE(queue.hold);
    EXPECT_TRUE(queue.awaitingAnswer.isEmpty());
    EXPECT_TRUE(queue.byAgent.isEmpty());
    const QJsonObject released = *board.task(stand.ws, taskId);
    // Seen from the board's side: the card has left its claimed state for "ready", and the claim
    // is gone from its metadata.
    EXPECT_EQ(released.value("content").toObject().value("status").toString(), "ready");
    EXPECT_FALSE(released.value("metadata").toObject().contains("claim"));
    const auto notesPosted = [&] {
        QStringList texts;
        for (const QJsonObject &event :
             stand.cloud->state().area<LocalCloud::EventLog>().events(stand.ws)) {
            const QJsonObject payload = event.value("payload").toObject();
            if (event.value("type").toString() == "coordinator.note"
                && payload.value("kind").toString() == "session_restore")
                texts << payload.value("text").toString();
        }
        return texts;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notesPosted().size() == 2; }));
    EXPECT_EQ(
        notesPosted(),
        (QStringList {"↩︎ Moved 1 card back to To Do after the restart — you chose not to "
                      "resume. Drag a card to In Progress to pick it up again.",
                      "↩︎ 1 message sent before the restart was not typed again — you chose "
                      "not to resume. Resend it to ask again."}));
}

// Cards held by the snapshot's agents are found claimed, then running, page by page, each with
// its room; a failed page ends only its status.
TEST(InterruptedWorkStandInTest, TheScanHoldsClaimedThenRunningCardsOfTheSnapshotsAgents)
{
    TestSupport::StandInClient stand;
    ASSERT_TRUE(stand.cloud);
    auto &board = stand.cloud->state().area<LocalCloud::TaskBoard>();
    // Makes a card and claims it for the agent; with run set it is started too, so it is found
    // under "running" instead of "claimed".
    const auto card = [&](const QString &title, const QString &agent, bool run) {
        const QString id
            = board.create(stand.cloud->state(), stand.ws, title, "", agent).value("id").toString();
        EXPECT_FALSE(board.act(stand.cloud->state(), stand.ws, id, "claim", agent, {}).refusal);
        if (run)
            EXPECT_FALSE(board.act(stand.cloud->state(), stand.ws, id, "start", agent, {}).refusal);
        return id;
    };
    // 300 cards are more than one page of 250, so the scan must follow the cursor. The owner is
    // spelled "Claude-Code" to show that it still counts as claude.
    for (int i = 0; i < 300; ++i)
        card(QString("Run %1").arg(i), "Claude-Code", true);
    const QString claimed = card("Claimed", "claude", false);
    // Codex is not in the snapshot, so this card must not add to the 301 held ones.
    card("Someone else's", "codex", true);

    CoordinationService boardClient(*stand.client);
    // The claimed card lies in a room's sub-board: its room is the room, not the sub-board.
    RoomBoardIndex rooms;
    WorkPackageSummaryDTO room {.id = "obj_room", .objective = "Ship"};
    WorkPackageSummaryDTO sub {.id = "obj_sub", .objective = "Docs", .parentId = "obj_room"};
    rooms.rebuild({room, sub});
    // Filed under obj_sub, whose parent is obj_room; the room expected on the held card is
    // therefore obj_room.
    rooms.recordTasks({claimed}, "obj_sub");
    const RoomBoardIndex noRooms;
    ::RecordingTelemetry telemetry;
    InterruptedWork work(stand.clock, stand.clock, telemetry);
    QList<bool> holds;
    // Just the hold is wired up, as these scans release no card and post no note.
    InterruptedWork::Functions functions;
    functions.setHold = [&holds](bool hold) { holds << hold; };
    work.setFunctions(functions);
    const auto scan = [&](const QStringList &agents) {
        // Saved anew for each scan, because a preparation consumes it. The records are cleared as
        // well, so the checks below see one scan alone.
        InterruptedWorkStore::save(stand.ws, agents, stand.clock.now());
        holds.clear();
        telemetry.lines.clear();
        stand.cloud->clearReceived();
        TestSupport::runTask(InterruptedWorkPreparation::prepare(&work, stand.ws, boardClient,
                                                                 rooms, stand.clock.now()));
    };

    scan({"claude-mcp"});
    ASSERT_EQ(work.state().phase, InterruptedWork::Phase::Pending);
    const Summary held = *work.state().summary;
    // One claimed card and 300 running ones; the codex card is left out.
    ASSERT_EQ(held.cards.size(), 301);
    EXPECT_EQ(held.cards.first().taskID, claimed) << "claimed cards come first";
    EXPECT_EQ(held.cards.first().roomID, QString("obj_room"));
    // This running card was not recorded in any board, so it has no room.
    EXPECT_EQ(held.cards.last().roomID, std::nullopt);
    // The owner has become "claude", although the cards were created for "Claude-Code".
    EXPECT_EQ(held.cards.last().ownerID, "claude");
    EXPECT_EQ(holds, QList<bool> {true}) << "lifted for all but the interrupted work, not here";
    EXPECT_EQ(telemetry.lines, QStringList {"[resume] pending: 301 card(s), 0 stashed message(s)"});
    QStringList statuses;
    for (const LocalCloud::HttpRequest &request : stand.cloud->received())
        statuses << request.queryValue("status").value_or("") + ":"
                + request.queryValue("cursor").value_or("");
    // The claimed cards fit on one page. The running ones are 301 with the codex card, so a second
    // request starts from cursor 250.
    EXPECT_EQ(statuses, (QStringList {"claimed:", "running:", "running:250"}));

    // The second page of running cards fails: the first page's stay.
    stand.cloud->faults().add(LocalCloud::Fault::status(503, "down", "Down")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/tasks")
                                  .withQuery("status", "running")
                                  .nth(2));
    scan({"claude"});
    ASSERT_EQ(work.state().phase, InterruptedWork::Phase::Pending);
    // The one claimed card and the 250 from the first running page: a failed page costs its own
    // cards, not those already found.
    EXPECT_EQ(work.state().summary->cards.size(), 251);

    // No snapshot: settled at once, the hold off, no request.
    InterruptedWorkStore::remove(stand.ws);
    holds.clear();
    stand.cloud->clearReceived();
    TestSupport::runTask(InterruptedWorkPreparation::prepare(&work, stand.ws, boardClient, noRooms,
                                                             stand.clock.now()));
    EXPECT_EQ(work.state().phase, InterruptedWork::Phase::Settled);
    // The hold still goes on at the start of the preparation and comes off as soon as no snapshot
    // is found.
    EXPECT_EQ(holds, (QList<bool> {true, false}));
    EXPECT_TRUE(stand.cloud->received().isEmpty());
}

} // namespace interrupted_work_test
