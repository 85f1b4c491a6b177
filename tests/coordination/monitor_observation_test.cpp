/*
 * Plays messages from people, agents and the coordinator to the dispatch monitor and checks which
 * records open, which replies close them and which actions come back. Helpers build the events,
 * observe passes them on with the fixture's coordinator and roster, and the results are read from
 * the returned actions, monitor.state() and the ladder log. The later tests cover check_back_min
 * stamps, which can give an agent a quiet window from a limited budget and a horizon that may
 * outlast it. State carries over from event to event, so their order and sequence numbers are part
 * of each case.
 */
#include "coordination/supervision/coordinator_dispatch_monitor.h"

#include "supervision_test_support.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace monitor_observation_test {

namespace {

using Monitor = CoordinatorDispatchMonitor;
using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;
using TallowinKit::CoordinationEvent;
using namespace SupervisionTestSupport;

const QString scope = QStringLiteral("disc-1");

// A small room: a coordinator, agents online and off, a remote one and a paused one.
class ConversationTest : public MonitorTest
{
protected:
    ConversationTest()
    {
        // The agents differ in how they can be reached: bo is offline but can be launched, cy has
        // no status and can't be, rex is remote, pia is online but paused. Changing one of them
        // shifts the actions that several tests expect.
        roster.agents = {{"cora", {"Cora", "online", true}},
                         {"ana", {"Ana", "online"}},
                         {"bo", {"Bo", "offline", true}},
                         {"cy", {"Cy", std::nullopt, false}},
                         {"rex", {"Rex", "online", false, false, true}},
                         {"pia", {"Pia", "online", false, true}}};
    }

    CoordinationEvent person(const QString &id, qint64 seq, const QJsonObject &payload,
                             const QString &type = "human.message")
    {
        // The source "manual" is what makes this a person's message; the type alone doesn't.
        return event(id, type, "manual", scope, seq, payload);
    }

    CoordinationEvent from(const QString &agent, const QString &id, qint64 seq,
                           const QJsonObject &payload = message("done"),
                           const std::optional<QString> &subject = scope)
    {
        // No parent is set, so by default a reply counts for the agent's earlier messages in the
        // scope, not for a single one.
        return event(id, "agent.message", agent, subject, seq, payload);
    }

    CoordinatorNote offlineNote(const QString &target, const QString &onBehalfOf,
                                const QString &text, const QString &source)
    {
        CoordinatorNote note;
        note.kind = CoordinatorNoteKind::OfflineHold;
        note.onBehalfOf = onBehalfOf;
        note.scope = scope;
        note.text = text;
        note.targetAgentId = target;
        note.coordinatorAgentId = "cora";
        note.detail = "offline";
        note.sourceEventId = source;
        return note;
    }

    const Monitor::Pending &pending(const QString &id) const
    {
        // The empty record is static so that the returned reference stays valid after the call.
        // For an unknown id a check thus reads default values, which a test for emptiness would
        // also accept. For a known id the reference points into the monitor's state and is to be
        // read before the next event.
        static const Monitor::Pending none;
        const auto it = monitor.state().pending.constFind(id);
        return it == monitor.state().pending.cend() ? none : *it;
    }
};

TEST_F(ConversationTest, APersonsMessageIsTrackedUntilEveryTargetReplies)
{
    // The targets come as a display name and an id and are stored as ids. Ana is online and yields
    // no action; for bo the wake comes before the note that announces it.
    const auto actions = observe(person("e10", 10, message("Status?\n\nPlease", {"Ana", "bo"})));
    EXPECT_EQ(
        actions,
        QList<CoordinatorAction>(
            {CoordinatorAction::wake("bo", scope),
             CoordinatorAction::note(offlineNote(
                 "bo", "cora",
                 "⚠️ Bo is offline — I'm waking it now and will deliver this message once "
                 "it's up.",
                 "e10"))}));
    // This refers to the live record, so its fields are read before the replies below change and
    // finally remove it.
    const Monitor::Pending &record = pending("e10");
    EXPECT_EQ(record.targets, QStringList({"ana", "bo"}));
    EXPECT_EQ(record.scope, scope);
    EXPECT_EQ(record.coordinator, "cora");
    EXPECT_EQ(record.name, "Launch planning");
    EXPECT_EQ(record.seq, 10);
    EXPECT_EQ(record.createdAt, at(12, 0));
    EXPECT_EQ(record.offlineNoted, QSet<QString>({"bo"}));
    EXPECT_EQ(record.bodyExcerpt, "Status? Please");
    EXPECT_TRUE(record.humanOrigin);
    EXPECT_FALSE(record.handedToCoordinator);
    EXPECT_EQ(monitor.state().lastHumanSeqByScope.value(scope), 10);
    EXPECT_EQ(monitor.state().coordinatorByScope.value(scope), "cora");

    // The first reply leaves the record open with ana resolved; the second takes away the last
    // target and with it the record.
    EXPECT_TRUE(observe(from("Ana", "e11", 11)).isEmpty());
    EXPECT_EQ(pending("e10").resolved, QSet<QString>({"ana"}));
    EXPECT_TRUE(observe(from("bo", "e12", 12)).isEmpty());
    EXPECT_FALSE(monitor.state().pending.contains("e10"));
    EXPECT_EQ(ladder.texts(),
              QStringList({"tracked e10 — waiting on ana,bo from seq 10",
                           "resolved e10 — ana replied in scope",
                           "resolved e10 — bo replied in scope (record closed)"}));
    EXPECT_EQ(ladder.lines->first(), (LadderLine {scope, "ana,bo", ladder.texts().first()}));
}

// Reply e9 has a number below the message's 10, and e11 is later but in disc-2. Either mismatch is
// enough to keep e10 open for ana.
TEST_F(ConversationTest, AReplyBeforeTheMessageOrInAnotherScopeResolvesNothing)
{
    observe(person("e10", 10, message("Status?", {"ana"})));
    observe(from("ana", "e9", 9));
    observe(from("ana", "e11", 11, message("elsewhere"), "disc-2"));
    EXPECT_TRUE(pending("e10").resolved.isEmpty());
}

// A reply in a message's thread answers that message: an older one it left unanswered keeps
// waiting for its own reply; a reply in no thread answers every earlier one, as a turn answers
// what it was typed.
TEST_F(ConversationTest, AReplyInAMessagesThreadAnswersThatMessageAlone)
{
    observe(person("e10", 10, message("First?", {"ana"})));
    observe(person("e12", 12, message("Second?", {"ana"})));
    // Both messages wait on ana in one scope, so without the parent her reply would close e10
    // together with e12.
    CoordinationEvent reply = from("ana", "e13", 13);
    reply.parent_id = "e12";
    observe(reply);
    EXPECT_FALSE(monitor.state().pending.contains("e12"));
    EXPECT_TRUE(pending("e10").resolved.isEmpty());
    // An unknown id also gives a record with an empty resolved set, so the line above proves
    // little alone; the event id shows that e10 is still open.
    EXPECT_EQ(pending("e10").eventId, "e10");

    // A reply in a thread the monitor does not track answers as a reply in no thread.
    CoordinationEvent elsewhere = from("ana", "e14", 14);
    elsewhere.parent_id = "e3";
    observe(elsewhere);
    EXPECT_FALSE(monitor.state().pending.contains("e10"));
}

// The person stopped an agent with the message, or its turn for it failed: nothing chases the
// message for that agent any more; the record goes once no target is left.
TEST_F(ConversationTest, AStopOrAFailedTurnEndsTheMessageForItsAgent)
{
    observe(person("e10", 10, message("Status?", {"Ana", "bo"})));
    ASSERT_EQ(pending("e10").targets, QStringList({"ana", "bo"}));
    // endFor takes a name or an id. Rex isn't a target, so nothing changes for him; ending bo
    // removes the record, and the last call finds no record and has to do nothing.
    monitor.endFor("e10", "Ana");
    EXPECT_EQ(pending("e10").resolved, QSet<QString>({"ana"}));
    monitor.endFor("e10", "rex");
    EXPECT_EQ(pending("e10").resolved, QSet<QString>({"ana"}));
    monitor.endFor("e10", "bo");
    EXPECT_FALSE(monitor.state().pending.contains("e10"));
    monitor.endFor("e10", "bo");
}

// Cy is the sole target and can't be launched, so nobody is left to answer. The hold note comes
// first and then the hand-off, which quotes the message; the flag on the record remembers that it
// was handed over.
TEST_F(ConversationTest, UnreachableTargetsAreHeldAndHandedToTheCoordinator)
{
    const auto actions = observe(person("e10", 10, message("Is the build green?", {"cy"})));
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0],
              CoordinatorAction::note(
                  offlineNote("cy", "cora",
                              "⚠️ Cy is offline — I've held this message and will deliver it "
                              "when Cy reconnects.",
                              "e10")));
    EXPECT_EQ(actions[1],
              CoordinatorAction(CoordinatorAction::HandToCoordinator {
                  "cora", scope, "e10",
                  "As COORDINATOR of Launch planning: Cy never answered the human's message: "
                  "\"Is the build green?\". ANSWER THE HUMAN YOURSELF NOW on the channel with "
                  "tallowin_publish_event on topic \"agent.message\" — answer it directly, or "
                  "reassign it and say so."}));
    EXPECT_TRUE(pending("e10").handedToCoordinator);
}

// Pia is online but paused, so there is no offline note, just the hand-off. The payload is built
// by hand to have attachments and no text; the sentence then leaves the quotation out instead of
// showing empty quotes.
TEST_F(ConversationTest, AHandOffWithoutTextSaysTheHumanWasNotAnswered)
{
    const QJsonObject files {
        {"mentions", QJsonArray {"Pia"}},
        {"attachments", QJsonArray {QJsonObject {{"object_id", "obj_f"}, {"filename", "a.png"}}}}};
    const auto actions = observe(person("e10", 10, files));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].as<CoordinatorAction::HandToCoordinator>()->text,
              "As COORDINATOR of Launch planning: Pia never answered the human. ANSWER THE HUMAN "
              "YOURSELF NOW on the channel with tallowin_publish_event on topic "
              "\"agent.message\" — answer it directly, or reassign it and say so.");
}

// A message that names nobody falls to the coordinator, just like one that names her. She is
// online, so neither gives an action.
TEST_F(ConversationTest, AMessageOnlyToTheCoordinatorTracksTheCoordinator)
{
    EXPECT_TRUE(observe(person("e10", 10, message("Cora, plan?", {"Cora"}))).isEmpty());
    EXPECT_EQ(pending("e10").targets, QStringList({"cora"}));
    EXPECT_TRUE(observe(person("e11", 11, message("Anyone?"))).isEmpty());
    EXPECT_EQ(pending("e11").targets, QStringList({"cora"}));
}

// One way for the coordinator to be offline, with the full list of actions expected for it.
struct CoordinatorOfflineCase
{
    // Becomes the suffix of the test's name, so it has to be unique among the cases and free of
    // blanks.
    const char *name;
    bool launchable;
    QList<CoordinatorAction> actions;
};

class CoordinatorOfflineTest
    : public ConversationTest
    , public testing::WithParamInterface<CoordinatorOfflineCase>
{
};

// onBehalfOf stays unset: the coordinator is the one who is offline, so the note doesn't speak in
// her voice as offlineNote does.
CoordinatorNote impersonalNote(const QString &text)
{
    CoordinatorNote note;
    note.kind = CoordinatorNoteKind::OfflineHold;
    note.scope = scope;
    note.text = text;
    note.targetAgentId = "cora";
    note.coordinatorAgentId = "cora";
    note.detail = "offline";
    note.sourceEventId = "e10";
    return note;
}

TEST_P(CoordinatorOfflineTest, SpeaksImpersonallyAboutTheCoordinator)
{
    // A launchable coordinator adds a wake before the note; otherwise the note stands alone. No
    // hand-off is expected in either case, though the sole target is out of reach, since she would
    // be handed her own message.
    roster.agents["cora"].status = "offline";
    roster.agents["cora"].launchable = GetParam().launchable;
    EXPECT_EQ(observe(person("e10", 10, message("Plan?", {"cora"}))), GetParam().actions);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, CoordinatorOfflineTest,
    testing::Values(
        CoordinatorOfflineCase {
            "Launchable",
            true,
            {CoordinatorAction::wake("cora", scope),
             CoordinatorAction::note(impersonalNote("⚠️ Cora is offline — waking it now and "
                                                    "delivering this message once it's up."))}},
        CoordinatorOfflineCase {
            "NotLaunchable",
            false,
            {CoordinatorAction::note(impersonalNote(
                "⚠️ Cora is offline — this message is held and will be delivered when Cora "
                "reconnects."))}}),
    [](const auto &info) { return std::string(info.param.name); });

// A remote agent is taken out of the targets. If that leaves none, the message isn't tracked at
// all: it doesn't fall to the coordinator as a message without mentions does.
TEST_F(ConversationTest, RemoteAddresseesAreDropped)
{
    observe(person("e10", 10, message("Both of you", {"Rex", "ana"})));
    EXPECT_EQ(pending("e10").targets, QStringList({"ana"}));
    EXPECT_TRUE(observe(person("e11", 11, message("Rex only", {"rex"}))).isEmpty());
    EXPECT_FALSE(monitor.state().pending.contains("e11"));
}

// Cy is as unreachable as in the person's case, but here the coordinator is the sender, so no
// hand-off follows the note. She is also left out of the targets of her own message.
TEST_F(ConversationTest, TheCoordinatorsDispatchTracksItsTargetsWithoutAHandOff)
{
    const auto actions = observe(
        event("e10", "agent.message", "cora", scope, 10, message("Cy, take this", {"cy", "cora"})));
    EXPECT_EQ(actions.size(), 1); // the hold note only
    EXPECT_EQ(pending("e10").targets, QStringList({"cy"}));
    EXPECT_FALSE(pending("e10").humanOrigin);
}

// The last flag marks the coordinator as hosted by the server. Wakes and hold notes still come,
// but the hand-off action is left out, even for e11 with cy as its sole target. The record is
// nevertheless marked as handed over.
TEST_F(ConversationTest, AServerHostedCoordinatorKeepsOnlyHoldsAndWakes)
{
    coordinator = {"cora", "Launch planning", false, true, true};
    const auto actions = observe(person("e10", 10, message("Both", {"bo", "cy"})));
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0].as<CoordinatorAction::Wake>());
    EXPECT_EQ(actions[1].as<CoordinatorAction::Note>()->note.targetAgentId, "bo");
    EXPECT_EQ(actions[2].as<CoordinatorAction::Note>()->note.targetAgentId, "cy");

    const auto unreachable = observe(person("e11", 11, message("Cy?", {"cy"})));
    ASSERT_EQ(unreachable.size(), 1);
    EXPECT_EQ(unreachable[0].as<CoordinatorAction::Note>()->note.kind,
              CoordinatorNoteKind::OfflineHold);
    EXPECT_TRUE(pending("e11").handedToCoordinator);
}

TEST_F(ConversationTest, NotEnforcingIsTracedOncePerScopeUntilEnforcedAgain)
{
    // Seven events give four lines: e1, e3 and e5 each bring a new reason, while e2 and e4 repeat
    // the last one and stay silent. e6 goes through the fixture's enforcing coordinator, after
    // which e7 logs the first reason again.
    const std::optional<CoordinatorContext> none;
    const auto names = roster.displayNames();
    const auto lookups = roster.lookups();
    // In both contexts the coordinator isn't on this host; the flag after that one tells a
    // coordinator who is elsewhere from one who is on no host.
    const CoordinatorContext elsewhere {"cora", "Launch", false, true, false};
    const CoordinatorContext gone {"cora", "Launch", false, false, false};
    monitor.observe(person("e1", 1, message("a", {"ana"})), none, at(12, 0), names, lookups);
    monitor.observe(person("e2", 2, message("b", {"ana"})), none, at(12, 0), names, lookups);
    monitor.observe(person("e3", 3, message("c", {"ana"})), elsewhere, at(12, 0), names, lookups);
    monitor.observe(person("e4", 4, message("d", {"ana"})), elsewhere, at(12, 0), names, lookups);
    monitor.observe(person("e5", 5, message("e", {"ana"})), gone, at(12, 0), names, lookups);
    EXPECT_TRUE(monitor.state().pending.isEmpty());
    observe(from("ana", "e6", 6));
    monitor.observe(person("e7", 7, message("f", {"ana"})), none, at(12, 0), names, lookups);

    EXPECT_EQ(*ladder.lines,
              QList<LadderLine>(
                  {{scope, std::nullopt, "not enforcing — no coordinator resolved for scope"},
                   {scope, std::nullopt, "not enforcing — coordinator cora is on another host"},
                   {scope, std::nullopt,
                    "not enforcing — coordinator cora is OFFLINE (on no host) — no host enforces "
                    "this scope"},
                   {scope, std::nullopt, "not enforcing — no coordinator resolved for scope"}}));
}

TEST_F(ConversationTest, ABudgetNoteRetiresItsTargetsRecordsInTheScope)
{
    observe(person("e1", 1, message("a", {"ana", "bo"})));
    observe(person("e2", 2, message("b", {"ana"})));
    observe(event("e3", "human.message", "manual", "disc-2", 3, message("c", {"ana"})));
    ladder.lines->clear();

    // Three records are open at this point, two in this scope and one in disc-2. The first two
    // notes miss, one by its kind and one by its blank target, so all three stay.
    const auto other = event("n0", "coordinator.note", "cora", scope, 4,
                             {{"kind", "reply_timeout"}, {"target_agent_id", "ana"}});
    EXPECT_TRUE(observe(other).isEmpty());
    const auto blank = event("n1", "coordinator.note", "cora", scope, 5,
                             {{"kind", "budget_exhausted"}, {"target_agent_id", ""}});
    EXPECT_TRUE(observe(blank).isEmpty());
    EXPECT_EQ(monitor.state().pending.size(), 3);
    // A coordinator's note doesn't count as a post by her, so no publish number is stored.
    EXPECT_FALSE(monitor.state().lastPublishSeq.contains("cora"));

    // The target matches in capitals too. e1 goes as a whole although bo never answered it; e3
    // stays because it is in another scope.
    const auto budget = event("n2", "coordinator.note", "cora", scope, 6,
                              {{"kind", "budget_exhausted"}, {"target_agent_id", "ANA"}});
    EXPECT_TRUE(observe(budget).isEmpty());
    EXPECT_EQ(monitor.state().pending.keys(), QStringList({"e3"}));
    EXPECT_EQ(*ladder.lines,
              QList<LadderLine>(
                  {{scope, "ana", "retired 2 — ana is out of budget (budget_exhausted note n2)"}}));
}

TEST_F(ConversationTest, TheCoordinatorsReplyAfterBareWakesKeepsTheAskOpenAndNudgesOnce)
{
    observe(person("e10", 10, message("Cora, get this done", {"cora"})));
    // Settling the two agents leaves them as woken with nothing said to them. While such bare
    // wakes stand, cora's own reply doesn't close the person's message.
    monitor.settleAgent("ana", scope, at(12, 1));
    monitor.settleAgent("Bo", scope, at(12, 1));
    ladder.lines->clear();

    const auto first = observe(from("cora", "e11", 11, message("On it")), at(12, 2));
    EXPECT_EQ(first,
              QList<CoordinatorAction>({CoordinatorAction::nudge(
                  "cora", scope, Monitor::bareWakeNudgeText({"Ana", "Bo"}))}));
    // The flag limits the nudge to one for this record: e12 gives no action, yet the held line is
    // logged for e11 and e12 alike.
    EXPECT_TRUE(pending("e10").wakeNudged);
    EXPECT_TRUE(observe(from("cora", "e12", 12, message("Still on it")), at(12, 3)).isEmpty());
    EXPECT_TRUE(monitor.state().pending.contains("e10"));
    const QString held = "held e10 open — cora woke ana,bo and nothing has been dispatched to "
                         "them yet";
    EXPECT_EQ(ladder.texts(), QStringList({held, held}));

    // Addressing the woken agents clears their wakes; the coordinator's next post answers.
    observe(from("cora", "e13", 13, message("Ana, Bo: please", {"ana", "bo"})), at(12, 4));
    // e13 does two things at once: it addresses both woken agents, which clears the wakes, and as
    // a later post by cora it closes e10.
    EXPECT_FALSE(monitor.state().bareWakes.contains(scope));
    EXPECT_FALSE(monitor.state().pending.contains("e10"));
}

TEST_F(ConversationTest, APersonSpeakingClearsExhaustedRecordsOfTheScope)
{
    observe(person("e1", 1, message("a", {"ana"})));
    observe(person("e2", 2, message("b", {"bo"})));
    // The escalation counts are set on a copy and restored. e1 at 3 is exhausted and goes when the
    // person speaks; e2 at 2 isn't yet and stays. e3 names nobody and is tracked for the
    // coordinator.
    Monitor::State state = monitor.state();
    state.pending["e1"].escalations = 3;
    state.pending["e2"].escalations = 2;
    restore(state);
    ladder.lines->clear();

    observe(person("e3", 3, message("hello?")), at(12, 5));
    EXPECT_EQ(monitor.state().pending.keys(), QStringList({"e2", "e3"}));
    EXPECT_EQ(ladder.lines->first(),
              (LadderLine {scope, "ana", "exhausted record e1 cleared — human spoke in scope"}));
}

// An agent may post any event type; only the server-filled source says a person spoke.
TEST_F(ConversationTest, AnAgentsHumanTypedEventActsAsNoPersonsMessage)
{
    // Things that a person's message would change are set up first: an exhausted record, a bare
    // wake for bo and a last human number of 1. The event from "claude" has to leave each as it
    // is; the same text from "manual" in e3 changes them all.
    observe(person("e1", 1, message("a", {"ana"})));
    Monitor::State state = monitor.state();
    state.pending["e1"].escalations = 3;
    restore(state);
    monitor.settleAgent("bo", scope, at(12, 1));

    const auto impostor = event("e2", "human.message", "claude", scope, 2,
                                message("Cy, Bo: launch now", {"cy", "bo"}));
    EXPECT_TRUE(observe(impostor, at(12, 2)).isEmpty());
    EXPECT_EQ(monitor.state().pending.keys(), QStringList({"e1"}));
    EXPECT_TRUE(monitor.state().bareWakes.value(scope).contains("bo"));
    EXPECT_EQ(monitor.state().lastHumanSeqByScope.value(scope), 1);

    const auto real = event("e3", "human.message", "manual", scope, 3,
                            message("Cy, Bo: launch now", {"cy", "bo"}));
    EXPECT_FALSE(observe(real, at(12, 3)).isEmpty());
    EXPECT_EQ(monitor.state().pending.keys(), QStringList({"e3"}));
    EXPECT_FALSE(monitor.state().bareWakes.contains(scope));
    EXPECT_EQ(monitor.state().lastHumanSeqByScope.value(scope), 3);
}

// Bo and cy are offline, yet a message to all gives neither a wake nor a hold note, and it doesn't
// fall to the coordinator either.
TEST_F(ConversationTest, EveryoneAddressedOpensNoRecord)
{
    EXPECT_TRUE(observe(person("e1", 1, message("All hands", {"all"}))).isEmpty());
    EXPECT_TRUE(monitor.state().pending.isEmpty());
}

TEST_F(ConversationTest, ReadyAnnouncementsOnlyClearCheckIns)
{
    Monitor::State state;
    state.checkinNotedAgents = {"ana|publish", "ana|reestimate", "bo|publish"};
    restore(state);
    // The announcement is recognised although a line break follows it. It clears both of ana's
    // check-in marks and leaves bo's, but no publish number is stored, so announcing oneself
    // doesn't count as posting.
    const auto ready = from("ana", "r1", 40, message("🟢 Ready and listening\n"));
    EXPECT_TRUE(observe(ready, at(12, 0)).isEmpty());
    EXPECT_FALSE(monitor.state().lastPublishSeq.contains("ana"));
    EXPECT_EQ(monitor.state().checkinNotedAgents, QSet<QString>({"bo|publish"}));
}

TEST_F(ConversationTest, APublishRecordsTheSenderAndClearsItsWalls)
{
    Monitor::State state;
    state.wallNoted.record(scope, {"ana", "bo"});
    restore(state);
    // e4 is seen after e5 but has the lower number, so ana's number stays 5 and her scope stays
    // unset, as e5 had no subject. Posting also takes her out of the wall notes and leaves bo
    // there.
    observe(from("Ana", "e5", 5, message("x"), std::nullopt));
    observe(from("ana", "e4", 4), at(12, 0));
    EXPECT_EQ(monitor.publishSeq("ana"), 5);
    EXPECT_EQ(monitor.state().lastPublishScope.value("ana"), std::nullopt);
    EXPECT_EQ(monitor.state().wallNoted.byAgent.keys(), QStringList({"bo"}));
}

// The blank line becomes one space before the cut, so the 300 characters kept are 200 + 1 + 99.
TEST_F(ConversationTest, ALongBodyIsCutAfterItsLinesAreJoined)
{
    const QString line = QString(200, QLatin1Char('a'));
    observe(person("e1", 1, message(line + "\n\n" + line, {"ana"})));
    EXPECT_EQ(pending("e1").bodyExcerpt, line + " " + QString(99, QLatin1Char('a')));
}

TEST_F(ConversationTest, AnUnreadableCreationTimeCountsAsNow)
{
    CoordinationEvent e = person("e1", 1, message("a", {"ana"}));
    // This text can't be read as a time, so the record takes the time passed to observe, 13:30.
    e.created_at = "yesterday";
    observe(e, at(13, 30));
    EXPECT_EQ(pending("e1").createdAt, at(13, 30));
}

// One conversation in a room, event after event: a person, the coordinator, agents, the
// board and a budget note.
TEST_F(ConversationTest, AScriptedConversationYieldsTheExpectedActionsAndState)
{
    const QString card = "obj_0a1b2c3d-0000-4000-8000-00000000abcd";
    QJsonObject ask = message("Ana, Bo: ship the release notes", {"Ana", "Bo"});
    ask.insert("task_id", card);
    QJsonObject stamped = message("on it");
    stamped.insert("check_back_min", 20);

    // Each step has its own expected actions, so an empty list checks that nothing is done.
    struct Step
    {
        CoordinationEvent event;
        QDateTime now;
        QList<CoordinatorAction> actions;
    };
    // r2 must not resolve e1 for bo: a ready announcement isn't an answer, and e8 resolves it
    // later. e7 names just the remote rex and opens no record. e9 names nobody and so waits on
    // cora, whose e10 closes it.
    const QList<Step> script {
        {person("e1", 1, ask),
         at(12, 0),
         {CoordinatorAction::wake("bo", scope),
          CoordinatorAction::note(offlineNote("bo", "cora",
                                              "⚠️ Bo is offline — I'm waking it now and will "
                                              "deliver this message once it's up.",
                                              "e1"))}},
        {from("bo", "r2", 2, message("🟢 Ready and listening")), at(12, 1), {}},
        {from("ana", "e3", 3, stamped), at(12, 2), {}},
        {event("b4", "task.claimed", "server", card, 4, {{"agent_id", "ana"}}), at(12, 3), {}},
        {from("cora", "e5", 5, message("Cy, take the QA pass", {"Cy"})),
         at(12, 4),
         {CoordinatorAction::note(offlineNote("cy", "cora",
                                              "⚠️ Cy is offline — I've held this message and "
                                              "will deliver it when Cy reconnects.",
                                              "e5"))}},
        {event("n6", "coordinator.note", "cora", scope, 6,
               {{"kind", "budget_exhausted"}, {"target_agent_id", "cy"}}),
         at(12, 5),
         {}},
        {person("e7", 7, message("Rex?", {"Rex"})), at(12, 6), {}},
        {from("bo", "e8", 8, message("notes shipped")), at(12, 7), {}},
        {person("e9", 9, message("Cora, anything else?")), at(12, 8), {}},
        {from("cora", "e10", 10, message("All done")), at(12, 9), {}},
    };
    // The id in the failure text tells which step went wrong. The steps share one monitor, so a
    // first failure can cause later ones.
    for (const Step &step : script)
        EXPECT_EQ(observe(step.event, step.now), step.actions) << step.event.id.toStdString();

    const Monitor::State &state = monitor.state();
    EXPECT_TRUE(state.pending.isEmpty());
    // Bo answered after the board had moved the card: nothing to watch.
    EXPECT_TRUE(state.claimWatches.isEmpty());
    EXPECT_EQ(state.lastClaimByAgent.value("ana"), card);
    EXPECT_EQ(state.lastTaskEventSeq.value(card), 4);
    // Ana's stamp came with e3, before her claim b4, and had no task_id, so the horizon names the
    // scope and not the card. The later claim doesn't rename it.
    EXPECT_EQ(monitor.declaredHorizon("ana"),
              (AgentQuietWindow::DeclaredHorizon {20, at(12, 2), scope, std::nullopt, scope}));
    // The window counts from e3: 12:02 plus 20 minutes.
    EXPECT_EQ(state.quietWindows.value("ana").until, at(12, 22));
    EXPECT_EQ(monitor.publishSeq("bo"), 8);
    EXPECT_EQ(monitor.publishSeq("cora"), 10);
    EXPECT_EQ(state.lastHumanSeqByScope.value(scope), 9);
    // Arming the watch is logged before the reply that caused it is logged as resolving e1.
    // Messages that open no record, such as e7, leave no line here.
    EXPECT_EQ(
        ladder.texts(),
        QStringList({
            "tracked e1 — waiting on ana,bo from seq 1",
            "claim watch armed — ana replied to e1 but card " + card + " has no task event since",
            "resolved e1 — ana replied in scope",
            "claim watch cleared — the board moved card " + card + " (task.claimed)",
            "tracked e5 — waiting on cy from seq 5",
            "retired 1 — cy is out of budget (budget_exhausted note n6)",
            "resolved e1 — bo replied in scope (record closed)",
            "tracked e9 — waiting on cora from seq 9",
            "resolved e9 — cora replied in scope (record closed)",
        }));
}

// --- Quiet windows through observation ---------------------------------------------------

class CheckBackTest : public ConversationTest
{
protected:
    void post(const QString &agent, const QDateTime &now, const std::optional<QJsonValue> &stamp,
              const QStringList &mentions = {})
    {
        QJsonObject payload = message("update", mentions);
        // Without a stamp the field is left out altogether, which is what an undeclared post means
        // in these tests.
        if (stamp)
            payload.insert("check_back_min", *stamp);
        // A rising number keeps a post from being passed over as older than the one before.
        ++seq;
        observe(event(QStringLiteral("p%1").arg(seq), "agent.message", agent, scope, seq, payload),
                now);
    }

    std::optional<AgentQuietWindow::Grant> window(const QString &agent) const
    {
        const auto it = monitor.state().quietWindows.constFind(agent);
        return it == monitor.state().quietWindows.cend()
            ? std::nullopt
            : std::optional<AgentQuietWindow::Grant>(*it);
    }
    double spent(const QString &agent) const
    {
        // An agent without an entry also reads as 0, so tests of a cleared budget ask
        // quietSpent.contains instead.
        return monitor.state().quietSpent.value(agent).count();
    }

    qint64 seq = 100;
};

TEST_F(CheckBackTest, StampsDrawOnOneBudgetUntilAnUndeclaredPost)
{
    // 20 minutes take 1200 s of the budget, and the window runs to 12:20.
    post("ana", at(12, 0), 20);
    EXPECT_EQ(window("ana"),
              (AgentQuietWindow::Grant {at(12, 20), AgentQuietWindow::Seconds(1200)}));
    EXPECT_EQ(spent("ana"), 1200);
    const AgentQuietWindow::DeclaredHorizon first {20, at(12, 0), scope, std::nullopt, scope};
    EXPECT_EQ(monitor.declaredHorizon("ana"), first);

    // The second stamp, given as a string, asks for 1200 s again but gets 600 s, counted from
    // 12:05, which brings the total to 1800. The window thus ends earlier than before, at 12:15,
    // and the part of the first one not yet used isn't given back.
    post("ana", at(12, 5), "20");
    EXPECT_EQ(window("ana"),
              (AgentQuietWindow::Grant {at(12, 15), AgentQuietWindow::Seconds(600)}));
    EXPECT_EQ(spent("ana"), 1800);

    // With the budget used up the window stays at 12:15, but the horizon is still renewed at
    // 12:06: it records what the agent declared, not what it was granted.
    post("ana", at(12, 6), 20);
    EXPECT_EQ(window("ana")->until, at(12, 15));
    EXPECT_EQ(monitor.declaredHorizon("ana")->declaredAt, at(12, 6));
}

// A stamp of 2 minutes sets a horizon but opens no window; 3 minutes is enough for one, of 180 s.
TEST_F(CheckBackTest, ShortStamps)
{
    post("ana", at(12, 0), 2);
    EXPECT_EQ(monitor.declaredHorizon("ana")->minutes, 2);
    EXPECT_EQ(window("ana"), std::nullopt);
    post("bo", at(12, 0), 3);
    EXPECT_EQ(window("bo")->seconds, AgentQuietWindow::Seconds(180));
}

TEST_F(CheckBackTest, AStampThatComesToZeroChangesNothing)
{
    post("ana", at(12, 0), 20);
    const Monitor::State before = monitor.state();
    // Unlike a malformed stamp, "0.4" leaves the window, the budget and the horizon untouched, so
    // the post isn't treated as undeclared either.
    post("ana", at(12, 1), "0.4");
    EXPECT_EQ(monitor.state().quietWindows, before.quietWindows);
    EXPECT_EQ(monitor.state().quietSpent, before.quietSpent);
    EXPECT_EQ(monitor.state().declaredHorizons, before.declaredHorizons);
}

class MalformedStampTest
    : public CheckBackTest
    , public testing::WithParamInterface<QJsonValue>
{
};

TEST_P(MalformedStampTest, EndsTheWindowLikeAnUndeclaredPost)
{
    // The window and the budget entry go, as after a post without a stamp. The horizon of 20
    // minutes stays, because at 12:01 it is still running.
    post("ana", at(12, 0), 20);
    post("ana", at(12, 1), GetParam());
    EXPECT_EQ(window("ana"), std::nullopt);
    EXPECT_FALSE(monitor.state().quietSpent.contains("ana"));
    EXPECT_EQ(monitor.declaredHorizon("ana")->minutes, 20);
}

// A negative number, a word, a boolean and a number that is too large are refused alike; the last
// isn't cut down to a permitted value.
INSTANTIATE_TEST_SUITE_P(Stamps, MalformedStampTest,
                         testing::Values(QJsonValue("-5"), QJsonValue("abc"), QJsonValue(true),
                                         QJsonValue(100000)));

TEST_F(CheckBackTest, AnUndeclaredPostKeepsARunningHorizonAndClearsAnExpiredOne)
{
    post("ana", at(12, 0), 20);
    Monitor::State state = monitor.state();
    state.reestimatedAgents = {"ana"};
    restore(state);

    // The horizon runs from 12:00 to 12:20. At 12:10 just the window, the budget entry and the
    // reestimate mark go; by 12:25 it has passed, and the same kind of post removes it too.
    post("ana", at(12, 10), std::nullopt);
    EXPECT_EQ(window("ana"), std::nullopt);
    EXPECT_FALSE(monitor.state().quietSpent.contains("ana"));
    EXPECT_TRUE(monitor.declaredHorizon("ana"));
    EXPECT_FALSE(monitor.state().reestimatedAgents.contains("ana"));

    post("ana", at(12, 25), std::nullopt);
    EXPECT_EQ(monitor.declaredHorizon("ana"), std::nullopt);
}

TEST_F(CheckBackTest, TheCoordinatorsStampForOneAgentIsAnEstimateOnItsBehalf)
{
    // A single addressee makes the stamp an estimate for ana, with cora kept as the one who
    // declared it. Neither of them gets a quiet window from it, and cora gets no horizon.
    post("cora", at(12, 0), 15, {"ana"});
    const auto horizon = monitor.declaredHorizon("ana");
    ASSERT_TRUE(horizon);
    EXPECT_EQ(*horizon, (AgentQuietWindow::DeclaredHorizon {15, at(12, 0), scope, "cora", scope}));
    EXPECT_EQ(AgentQuietWindow::estimateText(horizon), "estimated ~15m by the coordinator");
    EXPECT_EQ(window("ana"), std::nullopt);
    EXPECT_EQ(window("cora"), std::nullopt);
    EXPECT_EQ(monitor.declaredHorizon("cora"), std::nullopt);
}

TEST_F(CheckBackTest, TheCoordinatorsStampForSeveralAgentsIsItsOwn)
{
    // With two addressees the stamp belongs to cora herself: she gets the horizon and a window of
    // 15 × 60 = 900 s. A message to all is treated the same way, so her horizon becomes 10
    // minutes.
    post("cora", at(12, 0), 15, {"ana", "bo"});
    EXPECT_EQ(monitor.declaredHorizon("ana"), std::nullopt);
    EXPECT_EQ(monitor.declaredHorizon("cora")->minutes, 15);
    EXPECT_EQ(window("cora")->seconds, AgentQuietWindow::Seconds(900));

    post("cora", at(12, 1), 10, {"all"});
    EXPECT_EQ(monitor.declaredHorizon("cora")->minutes, 10);
}

TEST_F(CheckBackTest, AHorizonNamesThePayloadCardThenTheLastClaimThenTheEventsCard)
{
    const QString card = "obj_0a1b2c3d-0000-4000-8000-00000000abcd";
    const QString claimed = "obj_0a1b2c3d-0000-4000-8000-0000000000ff";
    QJsonObject payload = message("working");
    payload.insert("check_back_min", 10);
    payload.insert("task_id", card);
    observe(event("c1", "agent.message", "ana", scope, 1, payload));
    EXPECT_EQ(monitor.declaredHorizon("ana")->card, card);

    // Bo and cy send no task_id. Bo's horizon takes the card of his last claim, which is stored
    // under his id although the event says "Bo"; cy has claimed nothing and gets the subject of
    // the post, here the scope.
    observe(event("t1", "task.claimed", "bo", claimed, 2, {{"agent_id", "Bo"}}));
    post("bo", at(12, 0), 10);
    EXPECT_EQ(monitor.declaredHorizon("bo")->card, claimed);
    post("cy", at(12, 0), 10);
    EXPECT_EQ(monitor.declaredHorizon("cy")->card, scope);
}

} // namespace

} // namespace monitor_observation_test
