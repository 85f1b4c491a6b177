/*
 * Feeds dispatches, replies and task events about a card to the dispatch monitor and compares its
 * claim watches, open records, log lines and returned actions with exact values. Many tests go
 * through observe and then read monitor.state(); the escalation tests call escalateTask directly
 * with the coordinator, the time and the roster lookups. Where a situation would take many events
 * to reach, a test fills a Monitor::State and puts it in place with restore. The ladder log grows
 * through a test, so it is cleared before a comparison of the whole list.
 */
#include "coordination/supervision/coordinator_dispatch_monitor.h"

#include "supervision_test_support.h"

#include <gtest/gtest.h>

namespace monitor_board_test {

namespace {

using Monitor = CoordinatorDispatchMonitor;
using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;
using TallowinKit::CoordinationEvent;
using namespace SupervisionTestSupport;

// Messages carry the scope as their subject and the card in payload.task_id, while task events
// carry the card itself as subject. Claim watches are keyed by card, a bar and the agent id.
const QString scope = QStringLiteral("disc-1");
const QString card = QStringLiteral("obj_0a1b2c3d-0000-4000-8000-00000000abcd");

class BoardTest : public MonitorTest
{
protected:
    BoardTest()
    {
        // With everybody online, no wake or hold note mixes into the results. The third value
        // makes cora launchable, which the test of an offline coordinator needs to get its wake.
        roster.agents = {{"cora", {"Cora", "online", true}},
                         {"ana", {"Ana", "online"}},
                         {"bo", {"Bo", "online"}},
                         {"cy", {"Cy", "online"}}};
    }

    // A person's message about the card.
    CoordinationEvent dispatch(const QString &id, qint64 seq, const QStringList &mentions,
                               const std::optional<QString> &subject = scope)
    {
        // The task_id ties the message to the card; a reply to a message without one resolves its
        // record but arms no claim watch.
        QJsonObject payload = message("Take the card", mentions);
        payload.insert("task_id", card);
        return event(id, "human.message", "manual", subject, seq, payload);
    }

    CoordinationEvent reply(const QString &agent, const QString &id, qint64 seq)
    {
        // The reply names neither the card nor the message it answers, so the monitor has to match
        // it by agent, scope and sequence number.
        return event(id, "agent.message", agent, scope, seq, message("on it"));
    }

    CoordinationEvent board(const QString &type, const QString &id, qint64 seq,
                            const QJsonObject &payload = {})
    {
        return event(id, type, "server", card, seq, payload);
    }
};

TEST_F(BoardTest, AReplyArmsAWatchThatTheBoardClears)
{
    observe(dispatch("e10", 10, {"ana"}));
    observe(reply("ana", "e11", 11), at(12, 1));
    // The watch keeps the dispatch's id and number, e10 and 10, but is stamped with the time of
    // the reply, 12:01.
    const Monitor::ClaimWatch armed {card, "ana", scope, "e10", 10, at(12, 1)};
    EXPECT_EQ(monitor.state().claimWatches.value(card + "|ana"), armed);
    EXPECT_TRUE(ladder.texts().contains("claim watch armed — ana replied to e10 but card " + card
                                        + " has no task event since"));

    // A heartbeat numbered 10, the dispatch's own number, leaves the watch standing; the claim at
    // 12 clears it. That claim names the agent as "Ana", yet it is stored under the id "ana".
    observe(board("task.heartbeat", "b1", 10));
    EXPECT_TRUE(monitor.state().claimWatches.contains(card + "|ana"));
    observe(board("task.claimed", "b2", 12, {{"agent_id", "Ana"}}));
    EXPECT_TRUE(monitor.state().claimWatches.isEmpty());
    EXPECT_EQ(monitor.state().lastClaimByAgent.value("ana"), card);
    EXPECT_EQ(monitor.state().lastTaskEventSeq.value(card), 12);
    EXPECT_EQ(
        ladder.lines->last(),
        (LadderLine {scope, "ana",
                     "claim watch cleared — the board moved card " + card + " (task.claimed)"}));
}

// Two cases get no watch: a message posted in the card's own scope, and a reply by the
// coordinator. Both replies still resolve their records, so pending ends empty.
TEST_F(BoardTest, NoWatchWhenTheCardIsTheScopeOrTheCoordinatorAnswers)
{
    observe(dispatch("e10", 10, {"ana"}, card));
    observe(event("e11", "agent.message", "ana", card, 11, message("done")));
    observe(dispatch("e12", 12, {"cora"}));
    observe(reply("cora", "e13", 13));
    EXPECT_TRUE(monitor.state().claimWatches.isEmpty());
    EXPECT_TRUE(monitor.state().pending.isEmpty());
}

// armClaimWatch is called directly to reach its refusals one by one. A second call for the same
// card and agent is ignored, so the one at 12:05 can't move armedAt on from 12:00.
TEST_F(BoardTest, ArmingTwiceKeepsTheFirstWatch)
{
    Monitor::Pending record;
    record.eventId = "e1";
    record.scope = scope;
    record.coordinator = "cora";
    record.taskId = card;
    record.seq = 5;
    monitor.armClaimWatch(record, "ana", at(12, 0));
    monitor.armClaimWatch(record, "ana", at(12, 5));
    EXPECT_EQ(monitor.state().claimWatches.value(card + "|ana").armedAt, at(12, 0));

    // restore replaces the whole state, so the watch armed above is gone. For ana, task event 6 is
    // later than the record's 5; for bo, the key in claimNudged is enough to refuse.
    Monitor::State state;
    state.lastTaskEventSeq.insert(card, 6);
    state.claimNudged.insert(card + "|bo");
    restore(state);
    monitor.armClaimWatch(record, "ana", at(12, 0)); // the board moved after the dispatch
    monitor.armClaimWatch(record, "bo", at(12, 0)); // already prodded
    EXPECT_TRUE(monitor.state().claimWatches.isEmpty());
}

// Naming ana again leaves her watch in place, though e10 is already closed and e20 opens a new
// record. Naming cy instead drops both ana's watch and her open record e20.
TEST_F(BoardTest, ARedispatchKeepsTheSameAgentsWatchAndRetiresOthers)
{
    observe(dispatch("e10", 10, {"ana"}));
    observe(reply("ana", "e11", 11));
    observe(dispatch("e20", 20, {"ana"}));
    EXPECT_TRUE(monitor.state().claimWatches.contains(card + "|ana"));
    EXPECT_EQ(monitor.state().pending.keys(), QStringList({"e20"}));

    ladder.lines->clear();
    observe(dispatch("e21", 21, {"cy"}));
    EXPECT_TRUE(monitor.state().claimWatches.isEmpty());
    EXPECT_EQ(monitor.state().pending.keys(), QStringList({"e21"}));
    // The order is part of the check: the watch goes first, then the older record, and the new one
    // is tracked last.
    EXPECT_EQ(*ladder.lines,
              QList<LadderLine>(
                  {{scope, "ana", "claim watch retired — card " + card + " re-dispatched as e21"},
                   {scope, "ana",
                    "superseded e20 — card " + card + " re-dispatched as e21; stopped chasing ana"},
                   {scope, "cy", "tracked e21 — waiting on cy from seq 21"}}));
}

// Both agents of e11 are still awaited on e10 for the same card, so e11 opens no record and
// supersedes nothing. The order of the mentions makes no difference.
TEST_F(BoardTest, AnAgentNamedAgainOnACardItIsAwaitedOnIsNotTrackedTwice)
{
    observe(dispatch("e10", 10, {"ana", "bo"}));
    observe(dispatch("e11", 11, {"bo", "ana"}));
    EXPECT_EQ(monitor.state().pending.keys(), QStringList({"e10"}));
    EXPECT_EQ(monitor.state().pending.value("e10").outstanding(), QStringList({"ana", "bo"}));
}

// A message to all retires bo's unanswered share of e10 as well as ana's watch. It opens no record
// of its own, so pending ends empty rather than holding e20.
TEST_F(BoardTest, ARedispatchToEveryoneSupersedesEveryOlderRecordAndWatch)
{
    observe(dispatch("e10", 10, {"ana", "bo"}));
    observe(reply("ana", "e11", 11));
    ASSERT_TRUE(monitor.state().claimWatches.contains(card + "|ana"));
    ASSERT_EQ(monitor.state().pending.value("e10").outstanding(), QStringList({"bo"}));
    observe(dispatch("e20", 20, {"all"}));
    EXPECT_TRUE(monitor.state().pending.isEmpty());
    EXPECT_TRUE(monitor.state().claimWatches.isEmpty());
}

TEST_F(BoardTest, AClosedCardRetiresTheHorizonThatNamedIt)
{
    // The stamp with a task_id gives ana a horizon that names the card, and the claim below
    // records the same card for bo. Completion has to clear both, though they belong to different
    // agents.
    QJsonObject stamped = message("heads down");
    stamped.insert("check_back_min", 10);
    stamped.insert("task_id", card);
    observe(event("e1", "agent.message", "ana", scope, 1, stamped));
    observe(board("task.claimed", "b1", 2, {{"agent_id", "bo"}}));
    // The marks are added to a copy of the live state, so the horizon and the claim made by the
    // events above survive the restore. Completion removes ana's reestimate mark and leaves her
    // publish mark.
    Monitor::State state = monitor.state();
    state.reestimatedAgents = {"ana"};
    state.checkinNotedAgents = {"ana|reestimate", "ana|publish"};
    restore(state);
    ladder.lines->clear();

    observe(board("task.completed", "b2", 3));
    EXPECT_EQ(monitor.declaredHorizon("ana"), std::nullopt);
    EXPECT_TRUE(monitor.state().reestimatedAgents.isEmpty());
    EXPECT_EQ(monitor.state().checkinNotedAgents, QSet<QString>({"ana|publish"}));
    EXPECT_TRUE(monitor.state().lastClaimByAgent.isEmpty());
    EXPECT_EQ(*ladder.lines,
              QList<LadderLine>(
                  {{scope, "ana",
                    "check-back horizon retired — card " + card + " closed (task.completed)"}}));
    // Taking the list empties it, so a retirement is handed out once; a caller that drops the
    // result can't ask again.
    EXPECT_EQ(monitor.takeRetiredHorizonAgents(), QStringList({"ana"}));
    EXPECT_TRUE(monitor.takeRetiredHorizonAgents().isEmpty());
}

// The size is looked at before the new card goes in: 500 entries are kept and become 501, while
// 501 entries are thrown out first and leave 1.
TEST_F(BoardTest, TheCardSequenceMapIsEmptiedAboveFiveHundred)
{
    for (const int size : {500, 501}) {
        Monitor::State state;
        for (int i = 0; i < size; ++i)
            state.lastTaskEventSeq.insert(QStringLiteral("obj_%1").arg(i), i);
        restore(state);
        observe(board("task.ready", "b1", 900));
        EXPECT_EQ(monitor.state().lastTaskEventSeq.size(), size == 500 ? 501 : 1) << size;
    }
}

// --- Capacity ------------------------------------------------------------------------------

TEST_F(BoardTest, TheHundredAndFirstRecordEvictsTheOldestOpenOne)
{
    for (int i = 0; i < 100; ++i) {
        const QString id = QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0'));
        // Sequence numbers run backwards, from 1000 for e000 to 901 for e099, so the oldest by
        // number is the one added last. That tells eviction by number from eviction by id or
        // arrival. The messages name no card, so none supersedes another.
        observe(event(id, "human.message", "manual", scope, 1000 - i, message("q", {"ana"})));
    }
    EXPECT_EQ(monitor.state().pending.size(), 100);
    ladder.lines->clear();
    observe(event("e100", "human.message", "manual", scope, 2000, message("q", {"ana"})));
    EXPECT_EQ(monitor.state().pending.size(), 100);
    EXPECT_FALSE(monitor.state().pending.contains("e099"));
    EXPECT_EQ(ladder.lines->last(),
              (LadderLine {scope, std::nullopt,
                           "evicted OLDEST still-open record e099 — tracker at capacity (its "
                           "ladder is lost)"}));
}

TEST_F(BoardTest, ASettledRecordIsEvictedFirst)
{
    Monitor::State state;
    for (int i = 0; i < 100; ++i) {
        Monitor::Pending p;
        p.eventId = QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0'));
        p.scope = scope;
        p.targets = {"ana"};
        p.seq = i;
        // Three escalations make a record settled, so e040 gives way although e000 to e039 have
        // lower numbers.
        p.escalations = i == 40 ? 3 : 0;
        state.pending.insert(p.eventId, p);
    }
    restore(state);
    // The message has to be in another scope: a person speaking in disc-1 would clear the
    // exhausted e040 there, and with 99 records left nothing would need evicting.
    observe(event("e100", "human.message", "manual", "disc-2", 500, message("q", {"bo"})));
    EXPECT_FALSE(monitor.state().pending.contains("e040"));
    EXPECT_TRUE(monitor.state().pending.contains("e000"));
    EXPECT_EQ(ladder.texts().last(), "evicted settled record e040 — tracker at capacity");
}

// --- Card escalations ----------------------------------------------------------------------

TaskEscalationEvent escalation(const QString &eventId, TaskEscalationEvent::Trigger trigger,
                               const std::optional<QString> &owner = QString("Ana"),
                               const QString &title = "Fix\nlogin")
{
    // The blanks around the scope and the line break in the title get tidied: the expected notes
    // hold the bare scope and “Fix login”. The owner's display name comes out as the id ana in the
    // note's target.
    return {card, eventId, " " + scope + " ", owner, title, trigger};
}

CoordinatorNote escalationNote(const QString &text, const QString &target, const QString &source)
{
    CoordinatorNote note;
    note.kind = CoordinatorNoteKind::TaskEscalation;
    note.onBehalfOf = "cora";
    note.scope = scope;
    note.text = text;
    note.targetAgentId = target;
    note.coordinatorAgentId = "cora";
    note.detail = card;
    note.sourceEventId = source;
    return note;
}

// An escalation gives a note and then an instruction to the coordinator. The same event id gives
// nothing even ten minutes later, so repeats are told by the event and not by time; the new event
// x2 at that time gives both again.
TEST_F(BoardTest, AReclaimedCardIsNotedAndTheCoordinatorInstructedOnce)
{
    const auto actions = monitor.escalateTask(escalation("x1", TaskEscalationEvent::Reclaimed {2}),
                                              coordinator, at(12, 0), roster.lookups());
    EXPECT_EQ(
        actions,
        QList<CoordinatorAction>(
            {CoordinatorAction::note(escalationNote(
                 "↺ “Fix login” was reclaimed from Ana (reclaim 2/3) — it went back to To Do.",
                 "ana", "x1")),
             CoordinatorAction::nudge(
                 "cora", scope,
                 "As COORDINATOR: “Fix login” (" + card
                     + ") was reclaimed from Ana — reclaim 2 of 3, it is back in To Do with no "
                       "owner. Decide now — reassign it to an online agent, wake Ana, or tell the "
                       "human. Use tallowin_claim_task / tallowin_wake_agents, then say what you "
                       "did on the channel with tallowin_publish_event on topic "
                       "\"agent.message\".")}));
    EXPECT_TRUE(monitor
                    .escalateTask(escalation("x1", TaskEscalationEvent::Reclaimed {2}), coordinator,
                                  at(12, 10), roster.lookups())
                    .isEmpty());
    EXPECT_EQ(monitor
                  .escalateTask(escalation("x2", TaskEscalationEvent::Reclaimed {3}), coordinator,
                                at(12, 10), roster.lookups())
                  .size(),
              2);
}

// A title of blanks counts as none: the note falls back to “A task” and the instruction to the
// card's id. Without an owner the note's target is empty. The event's count of 7 doesn't appear in
// the texts, which speak of 3 reclaims.
TEST_F(BoardTest, ADeadLetteredCardWithoutTitleOrOwner)
{
    const auto actions = monitor.escalateTask(
        escalation("x1", TaskEscalationEvent::Exhausted {7}, std::nullopt, "  "), coordinator,
        at(12, 0), roster.lookups());
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0],
              CoordinatorAction::note(escalationNote(
                  "❌ A task failed after 3 reclaims and is dead-lettered — it will not retry on "
                  "its own.",
                  "", "x1")));
    EXPECT_EQ(actions[1].as<CoordinatorAction::Nudge>()->text,
              "As COORDINATOR: task " + card
                  + " has failed after 3 reclaims and is dead-lettered — it will NOT retry by "
                    "itself, and it cannot be reassigned while it is failed. Decide now — if the "
                    "work is still wanted and the failures look like agents stopping rather than "
                    "the task being impossible, call tallowin_reopen_task to put it back in To Do "
                    "and then tallowin_claim_task to give it to an online agent; otherwise split "
                    "it into something smaller, or tell the human it is stuck and why. Then say "
                    "what you did on the channel with tallowin_publish_event on topic "
                    "\"agent.message\".");
}

// The owner is present here but a null string, and both texts then say “its owner”, the
// instruction in two places.
TEST_F(BoardTest, AReclaimWithoutOwnerSaysItsOwner)
{
    const auto actions
        = monitor.escalateTask(escalation("x1", TaskEscalationEvent::Reclaimed {1}, QString()),
                               coordinator, at(12, 0), roster.lookups());
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].as<CoordinatorAction::Note>()->note.text,
              "↺ “Fix login” was reclaimed from its owner (reclaim 1/3) — it went back to To Do.");
    EXPECT_EQ(actions[1].as<CoordinatorAction::Nudge>()->text.count("its owner"), 2);
}

TEST_F(BoardTest, ALongBlockedCard)
{
    const auto actions = monitor.escalateTask(
        escalation("x1", TaskEscalationEvent::StaleBlocked {}, QString("bo")), coordinator,
        at(12, 0), roster.lookups());
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(
        actions[0].as<CoordinatorAction::Note>()->note.text,
        "🧊 “Fix login” has been blocked long enough that the reason is worth re-reading "
        "— nothing moves it on its own.");
    EXPECT_EQ(actions[1].as<CoordinatorAction::Nudge>()->text,
              "As COORDINATOR: “Fix login” (" + card
                  + ") has been sitting in Blocked for a long time. Nothing in the system will "
                    "move it — a block is never auto-cleared. Work out whether the blocker still "
                    "holds: if it can go on now, call tallowin_unblock_task, or hand it to "
                    "whoever can with payload.task_id set; if it is waiting on something that "
                    "will never arrive, call tallowin_release_task so it goes back to To Do; if "
                    "it needs the person, POSE it — never describe it in prose: "
                    "tallowin_publish_event on topic \"agent.message\" with "
                    "payload.decision_request {id, question, options, to: \"human\", task_id: \""
                  + card
                  + "\", needs, recommended}, the question its agent's reason put as a choice, "
                    "2-5 options that are the ways out, recommended your pick; one question per "
                    "room at a time, oldest block first. Then say what you did with "
                    "tallowin_publish_event on topic \"agent.message\".");
}

// The wake and the note come for each event, while the instruction is limited in time: at 12:01:59
// it is held back, at exactly 12:02 it is due again. The one held back doesn't restart the two
// minutes.
TEST_F(BoardTest, AnOfflineCoordinatorIsWokenFirstAndNudgedAtMostEveryTwoMinutes)
{
    roster.agents["cora"].status = std::nullopt;
    const auto first = monitor.escalateTask(escalation("x1", TaskEscalationEvent::StaleBlocked {}),
                                            coordinator, at(12, 0), roster.lookups());
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0], CoordinatorAction::wake("cora", scope));
    const auto second = monitor.escalateTask(escalation("x2", TaskEscalationEvent::StaleBlocked {}),
                                             coordinator, at(12, 1, 59), roster.lookups());
    ASSERT_EQ(second.size(), 2);
    EXPECT_TRUE(second[0].as<CoordinatorAction::Wake>());
    EXPECT_TRUE(second[1].as<CoordinatorAction::Note>());
    EXPECT_EQ(monitor
                  .escalateTask(escalation("x3", TaskEscalationEvent::StaleBlocked {}), coordinator,
                                at(12, 2), roster.lookups())
                  .size(),
              3);
}

// A coordinator on another host gets no actions from here, but the reclaim still ends its owner's
// quiet. At 12:05 the window and the horizon would run on until 12:20, so the event clears them
// and not their expiry. It isn't entered in seenEscalations either.
TEST_F(BoardTest, ACoordinatorElsewhereGetsNothingButTheOwnersQuietIsCleared)
{
    Monitor::State state;
    state.quietWindows.insert("ana", {at(12, 20), AgentQuietWindow::Seconds(1200)});
    state.quietSpent.insert("ana", AgentQuietWindow::Seconds(1200));
    state.declaredHorizons.insert("ana", {20, at(12, 0), scope, std::nullopt, card});
    state.reestimatedAgents = {"ana"};
    restore(state);
    const CoordinatorContext elsewhere {"cora", "Launch planning", false, true, false};
    EXPECT_TRUE(monitor
                    .escalateTask(escalation("x1", TaskEscalationEvent::Reclaimed {1}), elsewhere,
                                  at(12, 5), roster.lookups())
                    .isEmpty());
    EXPECT_TRUE(monitor.state().quietWindows.isEmpty());
    EXPECT_TRUE(monitor.state().quietSpent.isEmpty());
    EXPECT_TRUE(monitor.state().declaredHorizons.isEmpty());
    EXPECT_TRUE(monitor.state().reestimatedAgents.isEmpty());
    EXPECT_TRUE(monitor.state().seenEscalations.isEmpty());
}

TEST_F(BoardTest, TheEscalationLedgerKeepsTheNewestTwoHundred)
{
    // The ids run from x0 to x200, one more than the ledger holds, so x0 drops out and x1 becomes
    // the first. The set has to shrink with the order list; once forgotten, x0 is acted on again
    // as if new.
    for (int i = 0; i < 201; ++i) {
        monitor.escalateTask(
            escalation(QStringLiteral("x%1").arg(i), TaskEscalationEvent::Reclaimed {1}),
            coordinator, at(12, 0), roster.lookups());
    }
    EXPECT_EQ(monitor.state().escalationOrder.size(), 200);
    EXPECT_EQ(monitor.state().seenEscalations.size(), 200);
    EXPECT_EQ(monitor.state().escalationOrder.first(), card + "|reclaimed|x1");
    EXPECT_FALSE(monitor
                     .escalateTask(escalation("x0", TaskEscalationEvent::Reclaimed {1}),
                                   coordinator, at(12, 0), roster.lookups())
                     .isEmpty());
}

} // namespace

} // namespace monitor_board_test
