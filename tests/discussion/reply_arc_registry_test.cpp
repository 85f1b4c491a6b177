/*
 * Exercises the receipt shown under a sent message: the arc's stages, what may move them, when
 * silence settles them, and the caption and glyph they read as. Tests drive a registry through its
 * public calls on a manual clock and count its change signal; sweep gets its time as an argument,
 * so limits are checked to the second. Marks and pane reports may come before the arc begins, and
 * then decide where it begins. Settled stages are also written to a file and read back by a second
 * registry. The caption tests need no registry, since text and glyph follow from the values passed
 * in.
 */
#include "discussion/reply_arc_registry.h"

#include "discussion/message_delivery_registry.h"

#include "manual_clock.h"

#include <QSignalSpy>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace reply_arc_registry_test {

using namespace std::chrono_literals;

namespace {

using Stage = ReplyArcStage;

// The clock is declared first because the registry is built on it, and the spy last because it
// connects to the registry. The spy is there from the start, so it counts each change a test
// causes, set-up included.
struct Arcs
{
    TestSupport::ManualClock clock;
    ReplyArcRegistry registry {clock};
    QSignalSpy changes {&registry, &ReplyArcRegistry::changed};

    // Dereferences the arc without a check, so it may be used only for an arc that exists; tests
    // for absence ask the registry directly.
    Stage stage(const QString &id) const { return registry.arc(id)->stage; }
    // An arc "m" at `from`, moved by `move`.
    void arcAt(const Stage &from)
    {
        // Sequence number 10 and no expected responders: a later reply in "room" from any agent,
        // such as one numbered 11, can answer this arc.
        registry.begin("m", "room", 10, {});
        using Kind = Stage::Kind;
        // Reaches the wanted stage only by calls that the program itself can make, so the registry
        // is never in a state it could not get into on its own.
        switch (from.kind) {
        case Kind::Sent:
            break;
        case Kind::Delivering:
        case Kind::Delivered:
            registry.promote("m", from);
            break;
        case Kind::Waking:
        case Kind::Held:
            // One call serves both offline stages; its last argument picks waking when true and
            // held when false.
            registry.markOffline("m", from.value, from.kind == Kind::Waking);
            break;
        case Kind::Chasing:
            registry.markChasing("m", from.attempt, from.of);
            break;
        case Kind::Fallback:
            registry.advance("m", from.value);
            break;
        case Kind::Answered:
            // Number 11 lies just above the arc's 10, which is what lets this reply answer it.
            registry.observeReply("room", from.value, 11, true, false, std::nullopt, false);
            break;
        case Kind::NeedsYou:
            registry.markNeedsYou("m");
            break;
        case Kind::Stopped:
            registry.markStopped("m", from.value, from.reached);
            break;
        case Kind::WaitingForTurn:
            registry.promote("m", from);
            break;
        case Kind::NotAnsweredBeforeQuit:
            registry.markNotAnsweredBeforeQuit("m");
            break;
        case Kind::TurnFailed:
            registry.markTurnFailed("m", from.value, from.detail);
            break;
        }
        // Confirms that set-up arrived where it was told to. A stage the registry would store
        // differently, such as one with another text or another spelling of an agent's name, shows
        // up here and not as a puzzling failure of the move under test.
        ASSERT_EQ(stage("m"), from);
    }
};

// The events that can reach an arc. Their arguments are fixed in the switch below, so the table's
// expected stages must use the same values: "codex" offline or busy, chase 2 of 3, hand-over to
// "Ondrel".
enum class Move {
    ReceiptSent,
    ReceiptReceived,
    OfflineWaking,
    OfflineHeld,
    Chase,
    Hand,
    NeedsYou,
    WaitForTurn
};

struct TransitionCase
{
    // Becomes the test's suffix, so it has to be unique within the table and made of letters and
    // digits.
    const char *name;
    Stage from;
    Move move;
    Stage to;
};

class ReplyArcTransitions : public ::testing::TestWithParam<TransitionCase>
{
};

// Each row gets its own registry: the arc is brought to `from`, one event is applied, and the
// stage is compared. Where `to` equals `from`, the event has to be ignored.
TEST_P(ReplyArcTransitions, FollowTheTable)
{
    const TransitionCase &c = GetParam();
    Arcs a;
    a.arcAt(c.from);
    switch (c.move) {
    case Move::ReceiptSent:
        a.registry.promote("m", Stage::delivering());
        break;
    case Move::ReceiptReceived:
        a.registry.promote("m", Stage::delivered());
        break;
    case Move::OfflineWaking:
        a.registry.markOffline("m", "codex", true);
        break;
    case Move::OfflineHeld:
        a.registry.markOffline("m", "codex", false);
        break;
    case Move::Chase:
        a.registry.markChasing("m", 2, 3);
        break;
    case Move::Hand:
        // The stage keeps the name as it was given, "Ondrel", whereas the set of responders stores
        // names in lower case.
        a.registry.advance("m", "Ondrel");
        break;
    case Move::NeedsYou:
        a.registry.markNeedsYou("m");
        break;
    case Move::WaitForTurn:
        a.registry.promote("m", Stage::waitingForTurn("codex"));
        break;
    }
    EXPECT_EQ(a.stage("m"), c.to);
}

// The rows describe a road that is not walked backwards. Receipts move an arc on while it is sent,
// waking, held or waiting for the turn, but not once it is chased, handed over or answered. An
// offline report changes nothing after delivery. A chase may overtake delivery or the wait for a
// turn, but not a hand-over. An answer outranks every later event tried here.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyArcTransitions,
    ::testing::Values(
        TransitionCase {"SentReceiptFromSent", Stage::sent(), Move::ReceiptSent,
                        Stage::delivering()},
        TransitionCase {"SentReceiptFromWaking", Stage::waking("codex"), Move::ReceiptSent,
                        Stage::delivering()},
        TransitionCase {"SentReceiptAfterDelivered", Stage::delivered(), Move::ReceiptSent,
                        Stage::delivered()},
        TransitionCase {"SentReceiptOnChasing", Stage::chasing(1, 3), Move::ReceiptSent,
                        Stage::chasing(1, 3)},
        TransitionCase {"ReceivedBeforeSent", Stage::sent(), Move::ReceiptReceived,
                        Stage::delivered()},
        TransitionCase {"ReceivedFromHeld", Stage::held("codex"), Move::ReceiptReceived,
                        Stage::delivered()},
        TransitionCase {"ReceivedOnFallback", Stage::fallback("ondrel"), Move::ReceiptReceived,
                        Stage::fallback("ondrel")},
        TransitionCase {"ReceiptOnAnswered", Stage::answered("codex"), Move::ReceiptReceived,
                        Stage::answered("codex")},
        TransitionCase {"OfflineFromDelivering", Stage::delivering(), Move::OfflineWaking,
                        Stage::waking("codex")},
        TransitionCase {"OfflineHeldFromWaking", Stage::waking("codex"), Move::OfflineHeld,
                        Stage::held("codex")},
        TransitionCase {"OfflineOnDelivered", Stage::delivered(), Move::OfflineWaking,
                        Stage::delivered()},
        TransitionCase {"OfflineOnChasing", Stage::chasing(1, 3), Move::OfflineHeld,
                        Stage::chasing(1, 3)},
        TransitionCase {"ChaseFromDelivered", Stage::delivered(), Move::Chase,
                        Stage::chasing(2, 3)},
        TransitionCase {"ChaseFromSent", Stage::sent(), Move::Chase, Stage::chasing(2, 3)},
        TransitionCase {"ChaseOnFallback", Stage::fallback("ondrel"), Move::Chase,
                        Stage::fallback("ondrel")},
        TransitionCase {"ChaseOnNeedsYou", Stage::needsYou("no reply"), Move::Chase,
                        Stage::needsYou("no reply")},
        TransitionCase {"HandFromChasing", Stage::chasing(3, 3), Move::Hand,
                        Stage::fallback("Ondrel")},
        TransitionCase {"HandOnAnswered", Stage::answered("codex"), Move::Hand,
                        Stage::answered("codex")},
        TransitionCase {"FinalFromFallback", Stage::fallback("ondrel"), Move::NeedsYou,
                        Stage::needsYou("no reply")},
        TransitionCase {"FinalOnAnswered", Stage::answered("codex"), Move::NeedsYou,
                        Stage::answered("codex")},
        TransitionCase {"WaitingForTheTurnFromDelivering", Stage::delivering(), Move::WaitForTurn,
                        Stage::waitingForTurn("codex")},
        TransitionCase {"WaitingForTheTurnOnDelivered", Stage::delivered(), Move::WaitForTurn,
                        Stage::delivered()},
        TransitionCase {"HandOverReportedAfterTheWaitBegan", Stage::waitingForTurn("codex"),
                        Move::ReceiptSent, Stage::waitingForTurn("codex")},
        TransitionCase {"TypedAfterTheTurn", Stage::waitingForTurn("codex"), Move::ReceiptReceived,
                        Stage::delivered()},
        TransitionCase {"ChaseWhileWaitingForTheTurn", Stage::waitingForTurn("codex"), Move::Chase,
                        Stage::chasing(2, 3)},
        // A failed turn stays said: neither a late receipt nor a timeout's follow-up moves it.
        TransitionCase {"ReceiptAfterTheTurnFailed", Stage::turnFailed("codex", "API Error"),
                        Move::ReceiptReceived, Stage::turnFailed("codex", "API Error")},
        TransitionCase {"NeedsYouAfterTheTurnFailed", Stage::turnFailed("codex", "API Error"),
                        Move::NeedsYou, Stage::turnFailed("codex", "API Error")},
        TransitionCase {"HandAfterTheTurnFailed", Stage::turnFailed("codex", "API Error"),
                        Move::Hand, Stage::turnFailed("codex", "API Error")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReplyArcRegistry, BeginKeepsTheFirstArcAndCanonicalResponders)
{
    Arcs a;
    // Names are brought to one form before they are stored: "Claude-Code" becomes "claude",
    // "CODEX" becomes "codex", and the empty name is dropped. Replies can then be matched whatever
    // spelling they use.
    a.registry.begin("m", "room", 5, {"Claude-Code", "", "CODEX"});
    const ReplyArcState first = *a.registry.arc("m");
    EXPECT_EQ(first.responders, (QSet<QString> {"claude", "codex"}));
    EXPECT_EQ(first.stage, Stage::sent());
    EXPECT_EQ(first.startedAt, a.clock.now());
    EXPECT_EQ(first.lastMovedAt, first.startedAt);
    // Moves the clock so that an arc wrongly started again would show a different start time.
    a.clock.advance(5s);
    // A second begin for the same id is ignored even though its scope, number and responders
    // differ.
    a.registry.begin("m", "other", 9, {"cursor"});
    a.registry.begin("", "room", 1, {});
    // A list holding only an empty name leaves no expected responders, the same as giving none.
    a.registry.begin("e", "room", 6, {""});
    EXPECT_EQ(*a.registry.arc("m"), first);
    EXPECT_TRUE(a.registry.arc("e")->responders.isEmpty());
    // Only "m" and "e" were really begun; the repeated id and the empty id must not announce a
    // change.
    EXPECT_EQ(a.changes.size(), 2);
}

TEST(ReplyArcRegistry, AtTwoHundredArcsTheOldestSettledGoesFirstElseTheOldest)
{
    Arcs a;
    // Fills the registry to its limit with arcs one second apart, so that "oldest" has a single
    // meaning: m0 first, then m1.
    for (int i = 0; i < 200; ++i) {
        a.registry.begin(QStringLiteral("m%1").arg(i), "room", i, {});
        a.clock.advance(1s);
    }
    // The 201st arc. None is settled yet, so the oldest, m0, makes room and the count stays at
    // 200.
    a.registry.begin("new1", "room", 300, {});
    EXPECT_EQ(a.registry.arcs().size(), 200);
    EXPECT_FALSE(a.registry.arc("m0"));
    a.registry.markNeedsYou("new1"); // the newest arc, settled
    // Settled arcs are given up before open ones whatever their age: new1 goes although it was the
    // newest, and m1, now the oldest, stays.
    a.registry.begin("new2", "room", 301, {});
    EXPECT_FALSE(a.registry.arc("new1"));
    EXPECT_TRUE(a.registry.arc("m1"));
}

TEST(ReplyArcRegistry, RepliesAnswerOlderOpenArcsOfTheirScopeOrTheOneTheyThread)
{
    Arcs a;
    a.registry.begin("h1", "room", 10, {});
    a.registry.begin("h2", "room", 11, {});
    a.registry.begin("elsewhere", "lobby", 9, {});
    a.registry.begin("mine", "dm", 3, {"codex"});
    // Equal sequence numbers, acknowledgements and ready announcements answer nothing.
    a.registry.observeReply("room", "claude", 11, true, false, std::nullopt, false);
    // The reply is numbered 11. h1 at 10 is older and answered; h2 at 11 is not older than the
    // reply, so it stays open.
    EXPECT_EQ(a.stage("h2"), Stage::sent());
    EXPECT_EQ(a.stage("h1"), Stage::answered("claude"));
    a.registry.observeReply("room", "claude", 20, true, true, std::nullopt, false);
    a.registry.observeReply("room", "claude", 20, true, false, std::nullopt, true);
    // A reply without an author answers nothing, even with a number high enough.
    a.registry.observeReply("room", "", 20, true, false, std::nullopt, false);
    EXPECT_EQ(a.stage("h2"), Stage::sent());

    // Threaded to one arc: only that one; a parent in another scope counts as untargeted.
    a.registry.begin("h3", "room", 12, {});
    // The parent id is trimmed before it is looked up, and "claude-mcp" counts as "claude". h2 is
    // older than this reply as well, yet stays open, because threading limits the answer to h3.
    a.registry.observeReply("room", "claude-mcp", 20, true, false, QString(" h3\n"), false);
    EXPECT_EQ(a.stage("h3"), Stage::answered("claude"));
    EXPECT_EQ(a.stage("h2"), Stage::sent());
    // The parent belongs to "lobby" while the reply is in "room". It therefore acts as an ordinary
    // reply in its own scope: h2, 11 against 21, is answered, and the arc in the lobby is left
    // alone.
    a.registry.observeReply("room", "cursor", 21, true, false, QString("elsewhere"), false);
    EXPECT_EQ(a.stage("h2"), Stage::answered("cursor"));
    EXPECT_EQ(a.stage("elsewhere"), Stage::sent());

    // An arc that expects codex is not answered by another agent.
    a.registry.observeReply("dm", "claude", 30, true, false, std::nullopt, false);
    EXPECT_EQ(a.stage("mine"), Stage::sent());
    // Right agent, right scope and a higher number, but with the fourth argument false it answers
    // nothing. The same call with true, two lines on, does.
    a.registry.observeReply("dm", "Codex", 31, false, false, std::nullopt, false);
    EXPECT_EQ(a.stage("mine"), Stage::sent());
    a.registry.observeReply("dm", "Codex", 31, true, false, std::nullopt, false);
    EXPECT_EQ(a.stage("mine"), Stage::answered("codex"));
    // h1, h2 and h3 have all been answered by now; the lobby's arc never was.
    EXPECT_EQ(a.registry.unansweredCount("room"), 0);
    EXPECT_EQ(a.registry.unansweredCount("lobby"), 1);
}

// A message the person's stop caught keeps saying so: no receipt, follow-up or sweep moves it,
// a later report that it was in the stopped turn only strengthens it, and an answer that came
// after all still answers it.
TEST(ReplyArcRegistry, AStoppedArcStaysStoppedUntilAnAnswer)
{
    Arcs a;
    a.arcAt(Stage::stopped("coder", false));
    a.registry.promote("m", Stage::delivered());
    a.registry.markNeedsYou("m");
    a.registry.markChasing("m", 1, 3);
    a.registry.markOffline("m", "coder", true);
    // 4000 seconds is beyond the hour at which an arc is settled however recently it moved, so
    // neither age nor quiet applies to a stopped arc.
    a.registry.sweep(a.clock.now().addSecs(4000));
    EXPECT_EQ(a.stage("m"), Stage::stopped("coder", false));
    a.registry.markStopped("m", "coder", true);
    EXPECT_EQ(a.stage("m"), Stage::stopped("coder", true));
    // The report works in one direction only: false may become true, but true does not go back to
    // false.
    a.registry.markStopped("m", "coder", false);
    EXPECT_EQ(a.stage("m"), Stage::stopped("coder", true));
    a.registry.observeReply("room", "coder", 11, true, false, std::nullopt, false);
    EXPECT_EQ(a.stage("m"), Stage::answered("coder"));
}

TEST(ReplyArcRegistry, AReplyAfterASweepToNeedsYouStillAnswersTheArc)
{
    Arcs a;
    a.registry.begin("h", "room", 10, {});
    // 60 seconds is the quiet limit of an arc still at sent, so the sweep settles it at once.
    a.clock.advance(60s);
    a.registry.sweep(a.clock.now());
    EXPECT_EQ(a.stage("h"), Stage::needsYou("no reply"));
    // Settled for want of a reply is not answered: the arc goes on counting until a reply comes.
    EXPECT_EQ(a.registry.unansweredCount("room"), 1);
    a.registry.observeReply("room", "codex", 11, true, false, std::nullopt, false);
    EXPECT_EQ(a.stage("h"), Stage::answered("codex"));
    EXPECT_EQ(a.registry.unansweredCount("room"), 0);
}

struct QuietCase
{
    const char *name;
    Stage stage;
    // In seconds, counted from the arc's last move.
    int limit;
};

class ReplyArcSweep : public ::testing::TestWithParam<QuietCase>
{
};

// Tests both sides of the limit. For a delivered arc with 960, a sweep at 959 seconds changes
// nothing and one at 960 settles it. The first sweep must not count as a move itself, or the
// second would come too early.
TEST_P(ReplyArcSweep, SettlesExactlyAtTheStagesQuietLimit)
{
    const QuietCase &c = GetParam();
    Arcs a;
    a.arcAt(c.stage);
    const QDateTime moved = a.registry.arc("m")->lastMovedAt;
    a.registry.sweep(moved.addSecs(c.limit - 1));
    EXPECT_EQ(a.stage("m"), c.stage);
    a.registry.sweep(moved.addSecs(c.limit));
    EXPECT_EQ(a.stage("m"), Stage::needsYou("no reply"));
}

// How long silence is accepted depends on what is being waited for: 60 seconds for an arc still at
// sent, up to 1200 for one held for an offline agent or being chased.
INSTANTIATE_TEST_SUITE_P(Limits, ReplyArcSweep,
                         ::testing::Values(QuietCase {"Waking", Stage::waking("codex"), 180},
                                           QuietCase {"Held", Stage::held("codex"), 1200},
                                           QuietCase {"Chasing", Stage::chasing(1, 3), 1200},
                                           QuietCase {"Fallback", Stage::fallback("ondrel"), 300},
                                           QuietCase {"Sent", Stage::sent(), 60},
                                           QuietCase {"Delivering", Stage::delivering(), 120},
                                           QuietCase {"Delivered", Stage::delivered(), 960}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReplyArcRegistry, AnArcThatKeepsMovingIsStillSettledAtAnHour)
{
    Arcs a;
    a.registry.begin("m", "room", 1, {});
    const QDateTime start = a.registry.arc("m")->startedAt;
    // Thirty steps of 119 seconds make 3570. The arc switches between waking and held each time,
    // so it is a real move every time and no quiet limit, 180 seconds at the least, is ever
    // reached.
    for (int i = 0; i < 30; ++i) {
        a.clock.advance(119s);
        a.registry.markOffline("m", "codex", i % 2 == 0);
    }
    // The last step had i = 29, an odd number, so the arc is held at this point and the next call
    // repeats that very stage.
    const qsizetype moves = a.changes.size();
    a.registry.markOffline("m", "codex", false); // repeats the current stage: not a move
    EXPECT_EQ(a.changes.size(), moves);
    // At 3599 seconds the last move is only 29 seconds old, so quiet cannot settle the arc. What
    // settles it one second later is its age alone.
    a.registry.sweep(start.addSecs(3599));
    EXPECT_FALSE(a.stage("m").isSettled());
    a.registry.sweep(start.addSecs(3600));
    EXPECT_EQ(a.stage("m"), Stage::needsYou("no reply"));
}

// A message waiting in the agent's pane for its turn to end reached nobody: neither its quiet
// nor its age settles it, however long the turn runs.
TEST(ReplyArcRegistry, AMessageWaitingForTheTurnIsNotSettled)
{
    Arcs a;
    a.arcAt(Stage::delivering());
    a.registry.promote("m", Stage::waitingForTurn("codex"));
    const QDateTime start = a.registry.arc("m")->startedAt;
    // Two hours from the start, twice the age at which other open arcs are settled.
    a.registry.sweep(start.addSecs(7200));
    EXPECT_EQ(a.stage("m"), Stage::waitingForTurn("codex"));
    // Typed at last, its wait for the answer begins.
    a.registry.promote("m", Stage::delivered());
    const QDateTime typed = a.registry.arc("m")->lastMovedAt;
    // One second short of the 960 allowed to a delivered arc, counted from when the message was
    // typed.
    a.registry.sweep(typed.addSecs(959));
    EXPECT_EQ(a.stage("m"), Stage::delivered());
}

struct EarlyCase
{
    const char *name;
    // Applied to a registry that has no arc "m" yet. The call must not create one, only leave word
    // for when it begins.
    std::function<void(ReplyArcRegistry &)> mark;
    Stage stage; // the arc's stage once it begins
};

class ReplyArcEarlyMarks : public ::testing::TestWithParam<EarlyCase>
{
};

// A message no conversation has read yet (a restart's, a stop's on a message carried in) has no
// arc: the mark waits and the arc begins at it, not at "Sent" to be swept to "No reply"; only an
// answer moves it on. A reset forgets what waits.
TEST_P(ReplyArcEarlyMarks, AnArcBegunLaterStartsAtTheMark)
{
    Arcs a;
    GetParam().mark(a.registry);
    EXPECT_FALSE(a.registry.arc("m"));
    a.registry.begin("m", "room", 10, {});
    EXPECT_EQ(a.stage("m"), GetParam().stage);
    // Begun at the mark, the arc must also be out of the sweep's reach: two hours later it still
    // reads the same.
    a.registry.sweep(a.registry.arc("m")->startedAt.addSecs(7200));
    EXPECT_EQ(a.stage("m"), GetParam().stage);
    a.registry.observeReply("room", "codex", 11, true, false, std::nullopt, false);
    EXPECT_EQ(a.stage("m"), Stage::answered("codex"));

    // Marked again and then reset: neither the old arc nor a waiting mark may survive, so the next
    // begin starts at sent like any new message.
    GetParam().mark(a.registry);
    a.registry.reset();
    a.registry.begin("m", "room", 10, {});
    EXPECT_EQ(a.stage("m"), Stage::sent());
}

// Two of the marks are given "Codex" and are expected as "codex": a name that waits for its arc is
// brought to the same form as one set on an existing arc.
INSTANTIATE_TEST_SUITE_P(
    Marks, ReplyArcEarlyMarks,
    ::testing::Values(EarlyCase {"NotAnsweredBeforeTheQuit",
                                 [](ReplyArcRegistry &r) { r.markNotAnsweredBeforeQuit("m"); },
                                 Stage::notAnsweredBeforeQuit()},
                      EarlyCase {"StoppedInItsTurn",
                                 [](ReplyArcRegistry &r) { r.markStopped("m", "Codex", true); },
                                 Stage::stopped("codex", true)},
                      EarlyCase {"DroppedByAStop",
                                 [](ReplyArcRegistry &r) { r.markStopped("m", "codex", false); },
                                 Stage::stopped("codex", false)},
                      EarlyCase {
                          "ItsTurnFailed",
                          [](ReplyArcRegistry &r) { r.markTurnFailed("m", "Codex", "API Error"); },
                          Stage::turnFailed("codex", "API Error")}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReportedCase
{
    const char *name;
    // Called on a delivery registry that shares the arc registry, so a report reaches the arcs by
    // the road's own route and not by a direct mark.
    std::function<void(MessageDeliveryRegistry &)> report; // what the road reported first
    Stage stage; // the arc's stage once it begins
};

class ReplyArcReportedEarly : public ::testing::TestWithParam<ReportedCase>
{
};

// The send path hands a message to the agents before its conversation begins its arc: what the
// pane reported meanwhile is where the arc begins, never back along the road, and a reset
// forgets it.
TEST_P(ReplyArcReportedEarly, AnArcBegunAfterThePaneReportedStartsThere)
{
    Arcs a;
    // Both registries run on the same clock, and the receipts are built on the arc registry. The
    // reports go in here and the result is read there.
    MessageDeliveryRegistry receipts(a.registry, a.clock);
    GetParam().report(receipts);
    EXPECT_FALSE(a.registry.arc("m"));
    a.registry.begin("m", "room", 10, {"codex"});
    EXPECT_EQ(a.stage("m"), GetParam().stage);
    a.registry.observeReply("room", "codex", 11, true, false, std::nullopt, false);
    EXPECT_EQ(a.stage("m"), Stage::answered("codex"));

    // A new delivery registry, because the first one has already seen "m" and could treat the same
    // report as a repeat. Only the arc registry is reset afterwards, and that alone must be enough
    // to forget the report.
    MessageDeliveryRegistry later(a.registry, a.clock);
    GetParam().report(later);
    a.registry.reset();
    a.registry.begin("m", "room", 10, {});
    EXPECT_EQ(a.stage("m"), Stage::sent());
}

// The cases with two reports check their order. Of two reports the one further along the road
// wins, whichever came last.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReplyArcReportedEarly,
    ::testing::Values(
        ReportedCase {
            "TakenUpForDelivery",
            [](MessageDeliveryRegistry &r) { r.mark("m", MessageDeliveryRegistry::Receipt::Sent); },
            Stage::delivering()},
        ReportedCase {"WaitingForTheTurn",
                      [](MessageDeliveryRegistry &r) { r.markWaitingForTurn("m", "Codex"); },
                      Stage::waitingForTurn("codex")},
        ReportedCase {"TypedAtOnce",
                      [](MessageDeliveryRegistry &r) { r.markReceived("m", "codex"); },
                      Stage::delivered()},
        ReportedCase {"WaitingThenHandedOver",
                      [](MessageDeliveryRegistry &r) {
                          r.markWaitingForTurn("m", "codex");
                          // The hand-over is reported after the wait began, but being handed over
                          // is the earlier step, so the arc stays at waiting.
                          r.mark("m", MessageDeliveryRegistry::Receipt::Sent);
                      },
                      Stage::waitingForTurn("codex")},
        ReportedCase {"WaitedThenTyped",
                      [](MessageDeliveryRegistry &r) {
                          r.markWaitingForTurn("m", "codex");
                          r.markReceived("m", "codex");
                      },
                      Stage::delivered()},
        ReportedCase {"TypedThenAStaleWaitingReport",
                      [](MessageDeliveryRegistry &r) {
                          r.markReceived("m", "codex");
                          // The message has already been typed, so a waiting report that arrives
                          // late must not take it back from delivered.
                          r.markWaitingForTurn("m", "codex");
                      },
                      Stage::delivered()},
        ReportedCase {"StoppedWhileWaiting",
                      [](MessageDeliveryRegistry &r) {
                          r.markWaitingForTurn("m", "codex");
                          // A stop does replace the wait: the message was still in the pane and
                          // will not be answered by that turn.
                          r.markStopped("m", "codex", false);
                      },
                      Stage::stopped("codex", false)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReplyArcRegistry, AdvanceOnASettledArcAddsTheCoordinatorOnce)
{
    Arcs a;
    // Set up without expected responders, so the set compared below holds only what advance adds.
    a.arcAt(Stage::answered("codex"));
    const QDateTime before = a.registry.arc("m")->lastMovedAt;
    a.clock.advance(5s);
    a.registry.advance("m", "Ondrel");
    EXPECT_EQ(a.stage("m"), Stage::answered("codex"));
    EXPECT_EQ(a.registry.arc("m")->responders, QSet<QString> {"ondrel"});
    // The stage stands still but the time of the last move does not: taking in the coordinator
    // counts as a change to the arc.
    EXPECT_GT(a.registry.arc("m")->lastMovedAt, before);
    const qsizetype changes = a.changes.size();
    // The same coordinator in another spelling adds nothing, and an unknown id is ignored; neither
    // may announce a change.
    a.registry.advance("m", "ondrel");
    a.registry.advance("unknown", "ondrel");
    EXPECT_EQ(a.changes.size(), changes);
}

// What a settled receipt says that the history cannot tell again is kept across a restart: a
// message read again (before the file was taken up or after) reads as it was, one answered
// since reads answered, and a message that moved on is no longer kept.
TEST(ReplyArcRegistry, SettledReceiptsReadTheSameAfterARestart)
{
    QTemporaryDir home;
    // The folder "reply-arcs" does not exist yet, so the registry has to create it before it can
    // write.
    const QString file = home.filePath("reply-arcs/ws.json");
    {
        // This inner block stands for the first run: its registry is destroyed at the closing
        // brace, and only the file is left for the next one.
        Arcs a;
        a.registry.keepIn(file);
        for (const char *id : {"m1", "m2", "m4", "m5"})
            a.registry.begin(id, "room", 10, {"codex"});
        a.registry.markStopped("m1", "Codex", true);
        a.registry.markTurnFailed("m2", "codex", "API Error");
        a.registry.markNotAnsweredBeforeQuit("m3"); // never read in this run
        a.registry.markNeedsYou("m4");
        // Number 9 is below the arcs' 10, so this reply answers none of them and their marks stay.
        a.registry.observeReply("room", "codex", 9, true, false, std::nullopt, false);
        a.registry.markNeedsYou("m5");
        // Number 11 would be high enough for all the arcs, but the reply is threaded to m5 and so
        // answers that one alone. Its kept receipt has to go with it.
        a.registry.observeReply("room", "codex", 11, true, false, QStringLiteral("m5"), false);
        // The mask covers the permission bits of the group and of others, so only the owner may
        // have access to the file.
        EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0);
    }
    Arcs next;
    next.registry.begin("m1", "room", 10, {"codex"}); // read before the file was taken up
    next.registry.keepIn(file);
    for (const char *id : {"m2", "m3", "m4", "m5"})
        next.registry.begin(id, "room", 10, {"codex"});
    // m1 had already begun at sent when the file was taken up, so keepIn has to correct existing
    // arcs as well as those begun later.
    EXPECT_EQ(next.stage("m1"), Stage::stopped("codex", true));
    EXPECT_EQ(next.stage("m2"), Stage::turnFailed("codex", "API Error"));
    EXPECT_EQ(next.stage("m3"), Stage::notAnsweredBeforeQuit());
    EXPECT_EQ(next.stage("m4"), Stage::needsYou(ReplyArcRegistry::noReply));
    EXPECT_EQ(next.stage("m5"), Stage::sent()) << "answered: nothing kept";
    // Answering m4 in the second run must also remove it from the file; the third run below
    // depends on that.
    next.registry.observeReply("room", "codex", 12, true, false, QStringLiteral("m4"), false);
    EXPECT_EQ(next.stage("m4"), Stage::answered("codex"));

    // A reset (the workspace left) forgets them, and writes nothing more.
    next.registry.reset();
    // After the reset the registry is no longer tied to the file. If this mark were written from
    // the emptied memory, m1's entry could be lost with it.
    next.registry.markNeedsYou("m9");
    Arcs third;
    third.registry.keepIn(file);
    third.registry.begin("m4", "room", 10, {"codex"});
    // Gone since its answer in the second run, so it begins at sent.
    EXPECT_EQ(third.stage("m4"), Stage::sent());
    third.registry.begin("m1", "room", 10, {"codex"});
    // Still there: a reset clears what is in memory and leaves the file as it was, ready for the
    // workspace to be opened again.
    EXPECT_EQ(third.stage("m1"), Stage::stopped("codex", true));
}

TEST(ReplyArcRegistry, ResetAnnouncesOnlyWhenItEmptiedSomething)
{
    Arcs a;
    a.registry.reset();
    EXPECT_EQ(a.changes.size(), 0);
    a.registry.begin("m", "room", 1, {});
    a.registry.begin("n", "room", 2, {});
    a.registry.reset();
    // Two begins and one reset that had something to clear. The reset of the empty registry at the
    // start added nothing.
    EXPECT_EQ(a.changes.size(), 3);
    EXPECT_TRUE(a.registry.arcs().isEmpty());
}

struct CaptionCase
{
    Stage stage;
    const char *name;
    // Whether the agent has been seen at work. In this table it separates the two delivered rows:
    // "is working" with moving dots, or "Waiting for" with a clock.
    bool observed;
    const char *text;
    ReplyArcCaption::Glyph glyph;
};

TEST(ReplyArcCaption, TextsAndGlyphsFollowTheStage)
{
    using ReplyArcCaption::Glyph;
    using Tone = ReplyArcCaption::Tone;
    // The glyph that has no symbol name; its first value being true makes it the moving dots.
    const Glyph dots {true, {}, Tone::Muted};
    // The name is trimmed before use. Three spaces leave nothing, so the text falls back to "the
    // agent", while "\tCo\ndex " loses its ends and keeps the line break inside. An answered arc
    // has an empty text, since the reply speaks for itself, but it still has a glyph.
    const QList<CaptionCase> cases {
        {Stage::waking("codex"), "   ", false, "Waking the agent\u2026", dots},
        {Stage::held("codex"),
         "Codex",
         false,
         "Codex is offline \u2014 will deliver when back",
         {false, "moon.zzz", Tone::Muted}},
        {Stage::chasing(2, 3),
         "",
         false,
         "No reply yet \u2014 following up (2/3)",
         {false, "clock.arrow.circlepath", Tone::Muted}},
        {Stage::fallback("ondrel"),
         "Ondrel",
         false,
         "Asked Ondrel to answer",
         {false, "arrow.triangle.turn.up.right.diamond", Tone::Muted}},
        {Stage::answered("codex"), "Codex", false, "", {false, "clock", Tone::Muted}},
        {Stage::needsYou("no reply"),
         "",
         false,
         "No reply \u2014 needs you",
         {false, "exclamationmark.circle", Tone::Warning}},
        {Stage::sent(), "", false, "Sent", {false, "checkmark.circle", Tone::Muted}},
        {Stage::delivering(), "", false, "Delivering\u2026", dots},
        {Stage::delivered(), "\tCo\ndex ", true, "Co\ndex is working\u2026", dots},
        {Stage::delivered(),
         "Codex",
         false,
         "Waiting for Codex\u2026",
         {false, "clock", Tone::Muted}},
        {Stage::waitingForTurn("codex"),
         "Codex",
         false,
         "Waiting for Codex\u2019s turn to end \u2014 its console reaches Codex now",
         {false, "terminal", Tone::Muted}},
        {Stage::notAnsweredBeforeQuit(),
         "Codex",
         false,
         "Not answered before Dizuri quit \u2014 resend it to ask again",
         {false, "arrow.clockwise", Tone::Muted}},
        {Stage::turnFailed("coder", "API Error: Can't reach the API server"),
         "Coder",
         false,
         "Coder\u2019s turn ended in an error: API Error: Can't reach the API server",
         {false, "exclamationmark.circle", Tone::Warning}},
    };
    for (const CaptionCase &c : cases) {
        EXPECT_EQ(ReplyArcCaption::text(c.stage, c.name, c.observed), QString(c.text))
            << c.stage.name().toStdString();
        EXPECT_EQ(ReplyArcCaption::glyph(c.stage, c.observed), c.glyph)
            << c.stage.name().toStdString();
    }
}

struct StateCaptionCase
{
    const char *name;
    Stage stage;
    // The rows name only the inputs that matter to them; those left out keep their defaults. With
    // none given, the agent reads as offline.
    AgentLiveStateInputs agent;
    const char *text;
    ReplyArcCaption::Glyph glyph;
};

// A message on its way to an agent, or waiting for it, says why no answer comes from it now:
// the caption reads the agent's one state, never "Waiting for" an agent that cannot answer.
TEST(ReplyArcCaption, AnAgentThatCannotAnswerNowSaysWhy)
{
    using ReplyArcCaption::Glyph;
    using Tone = ReplyArcCaption::Tone;
    using Need = TerminalAttention::Need;
    const Glyph dots {true, {}, Tone::Muted};
    const Glyph warning {false, "exclamationmark.circle", Tone::Warning};
    const Glyph asleep {false, "moon.zzz", Tone::Muted};
    // The first value says that the tool ended while starting. It decides between "couldn’t start"
    // here and "stopped running" in the row where it is false.
    const PaneEnd atStart {true, "Its coding tool ended while starting (code 1)."};
    // Several rows set more than one input to fix which one is told. Needing a sign-in wins over
    // thinking, the trust question wins over starting, and a tool that ended wins over being
    // offline. The last rows show stages whose own words stand whatever the agent's state: held,
    // handed over and settled.
    const QList<StateCaptionCase> cases {
        {"ReadyWaitsForIt",
         Stage::delivered(),
         {.isOnline = true},
         "Waiting for Coder\u2026",
         {false, "clock", Tone::Muted}},
        {"ReadyDelivering", Stage::delivering(), {.isOnline = true}, "Delivering\u2026", dots},
        {"ShutDown", Stage::delivered(), {}, "Coder is offline", asleep},
        {"Starting",
         Stage::sent(),
         {.isOnline = true, .isStarting = true},
         "Waking Coder\u2026",
         dots},
        {"SignedOut",
         Stage::delivering(),
         {.isOnline = true, .need = Need::SignIn, .isThinking = true},
         "Coder needs signing in",
         warning},
        {"AtItsTrustQuestion",
         Stage::sent(),
         {.isStarting = true, .need = Need::FolderTrust},
         "Coder waits for you to trust its folder",
         warning},
        {"AtAQuestion",
         Stage::delivered(),
         {.isOnline = true, .need = Need::Answer},
         "Coder needs you \u2014 open its console",
         warning},
        {"ItsInputLineKeepsText",
         Stage::delivered(),
         {.isOnline = true, .need = Need::InputLine},
         "Coder has text in its input line \u2014 open its console and clear it",
         warning},
        {"Paused",
         Stage::delivered(),
         {.isOnline = true, .isPaused = true},
         "Coder is paused",
         {false, "pause.circle", Tone::Muted}},
        {"Stopped",
         Stage::delivered(),
         {.isOnline = true, .isStoppedByPerson = true},
         "Coder was stopped",
         {false, "stop.circle", Tone::Muted}},
        {"EndedAtStart",
         Stage::waking("coder"),
         {.end = atStart},
         "Coder couldn\u2019t start",
         warning},
        {"EndedLater",
         Stage::delivered(),
         {.isOnline = true, .end = PaneEnd {false, "Its coding tool ended (code 0)."}},
         "Coder stopped running",
         warning},
        // Held, it is delivered when the agent is back, as the stage says.
        {"HeldWhileOffline",
         Stage::held("coder"),
         {},
         "Coder is offline \u2014 will deliver when back",
         asleep},
        // Supervision took the message up: its own words stand.
        {"HandedToTheCoordinator",
         Stage::fallback("lead"),
         {},
         "Asked Coder to answer",
         {false, "arrow.triangle.turn.up.right.diamond", Tone::Muted}},
        {"Settled",
         Stage::needsYou("no reply"),
         {.isPaused = true},
         "No reply \u2014 needs you",
         warning},
    };
    for (const StateCaptionCase &c : cases) {
        // The name and the unobserved flag are the same for every row, so a difference in text
        // comes from the stage or the agent's state. The name shown is the one passed here: the
        // hand-over row stores "lead" in its stage and still reads "Coder".
        EXPECT_EQ(ReplyArcCaption::text(c.stage, "Coder", false, c.agent), QString(c.text))
            << c.name;
        EXPECT_EQ(ReplyArcCaption::glyph(c.stage, false, c.agent), c.glyph) << c.name;
    }
}

} // namespace

} // namespace reply_arc_registry_test
