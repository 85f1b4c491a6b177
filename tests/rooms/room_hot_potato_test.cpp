// The hot-potato selections over a board and cast, and the three decisions with their holds,
// cooldowns, re-ask intervals and the resume rule.
#include "rooms/supervision/room_hot_potato.h"
#include "rooms/supervision/room_hot_potato_decisions.h"
#include "rooms/supervision/room_hot_potato_texts.h"

#include "hot_potato_fixtures.h"
#include "roster_agents.h"

#include <gtest/gtest.h>

namespace room_hot_potato_test {

namespace {

using namespace RoomHotPotato;
using namespace HotPotatoFixtures;

// A fixed "now" for the whole file, so that ages to the second don't depend on the clock. It has
// to stay above the boards and the decision table, which call at() and read it while the file's
// globals are being set up in order.
const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Positive seconds lie in the past: at(7200) is "2026-03-01T10:00:00Z", two hours before noon. The
// result is text because cards carry their times as raw strings.
QString at(qint64 secondsBeforeNoon)
{
    return noon.addSecs(-secondsBeforeNoon).toString(Qt::ISODate);
}

// Changes a copy of the card's fields and lets the return turn it back into a card, so the
// fixture's own card stays as it was.
RoomBoardTask claimed(const QString &id, const QString &agent)
{
    RoomBoardTask::Fields card = task(id).fields();
    card.agentID = agent;
    return card;
}

RoomBoardTask held(const RoomBoardTask &task)
{
    RoomBoardTask::Fields card = task.fields();
    card.held = true;
    return card;
}

// Keeps the order of the cards, so comparing the result checks the sorting as well as the
// selection.
QStringList ids(const QList<Card> &cards)
{
    QStringList out;
    for (const Card &card : cards)
        out.append(card.id);
    return out;
}

} // namespace

TEST(HotPotatoSelections, ToDoAndOpenCardsAreOldestFirstByTheRawTimeThenId)
{
    // The four lists given to board() are To Do, In Progress, Blocked and Done, in that order; the
    // lanes expected below depend on it.
    const auto columns
        = board({task("c", "2026-03-01T10:00:00Z"), task("b", "2026-03-01T09:00:00Z"),
                 task("a", "2026-03-01T10:00:00Z")},
                {task("p", "2026-03-01T08:00:00Z")}, {[] {
                    RoomBoardTask::Fields card = task("x", "2026-03-01T09:30:00Z").fields();
                    card.blockerReason = "the key";
                    return card;
                }()},
                {task("d", "2026-01-01T00:00:00Z")});
    // "b" is from 09:00, and "a" and "c" share 10:00, so the id decides between them although "c"
    // was put on the board first.
    EXPECT_EQ(ids(unstartedCards(columns)), QStringList({"b", "a", "c"}));
    const QList<Card> open = openCards(columns);
    // The lanes are merged by time, not listed one after another: 08:00, 09:00, 09:30, then the
    // two from 10:00. "d" is the oldest card of all and is missing because it is done.
    EXPECT_EQ(ids(open), QStringList({"p", "b", "x", "a", "c"}));
    EXPECT_EQ(open[0].lane, "progress");
    EXPECT_EQ(open[0].blockerReason, std::nullopt);
    EXPECT_EQ(open[2].lane, "blocked");
    EXPECT_EQ(open[2].blockerReason, "the key");
    EXPECT_EQ(unstartedCards(columns)[0].lane, std::nullopt) << "only open cards carry a lane";
}

TEST(HotPotatoSelections, HeldCardsWaitForThePersonAndAreOfferedToNobody)
{
    // Blocked for 9000 seconds, this card is past the 7200 that make it stale, so the hold alone
    // keeps it out of the review.
    RoomBoardTask stale = held(task("h2", "2026-03-01T09:00:00Z", at(9000)));
    const auto columns = board({held(task("h1")), task("r")}, {}, {stale});
    EXPECT_EQ(ids(unstartedCards(columns)), QStringList({"r"}));
    EXPECT_EQ(ids(openCards(columns)), QStringList({"r"}));
    EXPECT_TRUE(staleBlockedCards(columns, noon).isEmpty());
}

TEST(HotPotatoSelections, ABlockedCardIsStaleFromTwoHoursOnLongestBlockedFirst)
{
    // The age is taken from the third argument of task(). "young" is one second short of two
    // hours, "a" and "b" are exactly on it and count, and the tie between them goes by id. A card
    // with no time, or with text that is no date such as "yesterday", is not stale, since its wait
    // can't be measured.
    const auto columns
        = board({}, {},
                {task("young", "", at(7199)), task("b", "", at(7200)), task("a", "", at(7200)),
                 task("old", "", at(90000)), task("none"), task("junk", "", "yesterday")});
    EXPECT_EQ(ids(staleBlockedCards(columns, noon)), QStringList({"old", "a", "b"}));
    EXPECT_EQ(staleBlockedCards(columns, noon)[0].lane, std::nullopt);
}

TEST(HotPotatoSelections, FreeAgentsAreOnlineWithAKindIdleAndEachCanonicalIdOnce)
{
    // Nearly every member here fails for one reason of its own. "claude-code" becomes "claude" and
    // takes that id first, so the second Claude is a repeat; "codex" holds the In Progress card,
    // whose agent is written "Codex"; "gemini" has no kind and "cursor" no status; "antigravity"
    // and "qwen" are each in one of the two sets passed in. That leaves the first Claude, with its
    // own display name, and "opencode".
    const QList<DiscussionAgent> cast {
        rosterAgent("claude-code", "Claude", {.kind = "claude", .status = "online"}),
        rosterAgent("claude", "Claude again", {.kind = "claude", .status = "online"}),
        rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"}),
        rosterAgent("gemini", "Gemini", {.status = "online"}),
        rosterAgent("cursor", "Cursor", {.kind = "claude"}),
        rosterAgent("antigravity", "Anti", {.kind = "claude", .status = "online"}),
        rosterAgent("qwen", "Qwen", {.kind = "claude", .status = "online"}),
        rosterAgent("opencode", "Open", {.kind = "claude", .status = "online"})};
    const auto columns = board({}, {claimed("p", "Codex")});
    const QList<Free> free = freeAgents(columns, cast, {"antigravity"}, {"qwen"});
    EXPECT_EQ(free, (QList<Free> {{"claude", "Claude"}, {"opencode", "Open"}}));
}

TEST(HotPotatoSelections, TheCoordinatorSeatIsFoundTrimmedAndCanonical)
{
    const QList<DiscussionAgent> cast {
        rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"}),
        rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"})};
    // The id is trimmed and then made canonical, so " claude-code\n" finds the member "claude" and
    // returns the member's id, not the text that was given.
    EXPECT_EQ(coordinatorSeat(QString(" claude-code\n"), cast),
              std::pair(QString("claude"), QString("Claude")));
    // Blank, absent and outside the cast all give no seat, which the decisions below report as one
    // hold, NoCoordinator.
    EXPECT_EQ(coordinatorSeat(QString(" \t\n"), cast), std::nullopt);
    EXPECT_EQ(coordinatorSeat(std::nullopt, cast), std::nullopt);
    EXPECT_EQ(coordinatorSeat(QString("gemini"), cast), std::nullopt);
}

TEST(HotPotatoSelections, AServerHostedCoordinatorIsTheFirstMatchingMembersKind)
{
    const QList<DiscussionAgent> cast {
        rosterAgent("scout", "Scout", {.kind = "tallowin", .status = "online"}),
        rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"})};
    EXPECT_TRUE(isServerHosted("scout", cast));
    EXPECT_FALSE(isServerHosted("claude", cast));
    // An id that matches no member has no kind to read, and the answer is then false.
    EXPECT_FALSE(isServerHosted("nobody", cast));
}

TEST(HotPotatoSelections, LaneTestsReadTheFirstColumnOfTheirLane)
{
    EXPECT_FALSE(hasOpenWork(board({}, {}, {}, {task("d")})));
    EXPECT_TRUE(hasOpenWork(board({}, {}, {task("b")})));
    EXPECT_TRUE(hasBlocked(board({}, {}, {task("b")})));
    EXPECT_FALSE(hasInProgress(board({task("r")})));
    EXPECT_TRUE(hasToDo(board({task("r")})));
    // board({}) already has an empty "ready" column, so the one appended here is a second of the
    // same lane. hasToDo stops at the first and finds nothing, while hasOpenWork still sees the
    // card "late".
    QList<RoomBoardColumn> twice = board({});
    twice.append({"ready", "Again", {task("late")}});
    EXPECT_FALSE(hasToDo(twice)) << "only the first column of a lane counts";
    EXPECT_TRUE(hasOpenWork(twice));
    EXPECT_FALSE(hasInProgress({}));
}

TEST(HotPotatoSelections, TheSignatureChangesOnlyWhenACardComesGoesOrChangesLane)
{
    const QString signature = boardSignature(board({task("a"), task("b")}, {}, {}, {task("z")}));
    // Each entry is lane and id joined by a colon, and the sorted entries are joined by a bar.
    // "done" comes first because of the alphabet, not because of the board's order.
    EXPECT_EQ(signature, "done:z|ready:a|ready:b") << "entries sort as plain strings";
    RoomBoardTask::Fields retitled = task("b").fields();
    retitled.title = "Another title";
    // Neither the new title nor the swapped order of "a" and "b" shows in the signature; moving
    // "b" to In Progress, on the next line, does.
    EXPECT_EQ(boardSignature(board({retitled, task("a")}, {}, {}, {task("z")})), signature);
    EXPECT_NE(boardSignature(board({task("a")}, {task("b")}, {}, {task("z")})), signature);
    EXPECT_EQ(boardSignature({}), "");
}

TEST(HotPotatoResume, InterruptedCardsWereLastUpdatedStrictlyBeforeTheLaunch)
{
    // noon stands for the launch here. A card updated at that very second is not interrupted, nor
    // is one whose time is absent or unreadable. The result keeps the order of the input:
    // "long-before" is older than "before" and still comes second.
    const QList<Card> cards {{"before", "", at(1), {}, {}},
                             {"exactly", "", at(0), {}, {}},
                             {"none", "", {}, {}, {}},
                             {"junk", "", QString("soon"), {}, {}},
                             {"long-before", "", at(86400), {}, {}}};
    EXPECT_EQ(RoomResume::interruptedCardIDs(cards, noon), QStringList({"before", "long-before"}));
}

namespace {

// A room whose coordinator Claude is idle and online beside a free Codex, with one To Do card.
Snapshot room(QList<RoomBoardColumn> columns = board({task("r1")}))
{
    // As it stands this room makes pickup ask, so a case that changes one thing shows what that
    // one thing does.
    Snapshot snapshot;
    snapshot.columns = std::move(columns);
    snapshot.cast = {rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"}),
                     rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"})};
    // Deliberately not the id in the cast: the decisions have to resolve it to "claude", the id
    // each ask is expected to carry.
    snapshot.coordinatorID = "claude-code";
    snapshot.boardLoaded = true;
    snapshot.rosterKnown = true;
    snapshot.boardLabel = "Launch";
    snapshot.now = noon;
    return snapshot;
}

// Records an earlier ask that named these cards. Negative seconds put it after noon, as when the
// clock has been set back since.
Snapshot askedBefore(Snapshot snapshot, qint64 seconds, QSet<QString> cards)
{
    snapshot.lastAskedAt = noon.addSecs(-seconds);
    snapshot.lastAskedCardIDs = std::move(cards);
    return snapshot;
}

// "b1" has been blocked for 8000 seconds, more than the 7200 a review needs.
const auto staleBoard = board({}, {}, {task("b1", "2026-03-01T01:00:00Z", at(8000))});
// One card waiting and one in progress. The second matters for the stall cases, where an answer
// from the coordinator holds the next ask only while something is in progress.
const auto openBoard = board({task("r1")}, {task("p1")});

using Decision = Outcome (*)(const Snapshot &);

struct DecisionCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char *name;
    // The three decisions share one signature, which lets a single table run them all.
    Decision decide;
    Snapshot snapshot;
    std::optional<Hold> hold; // none: an ask
};

// GoogleTest prints a parameter through this operator when it finds one; without it a failing case
// would be shown as raw bytes.
std::ostream &operator<<(std::ostream &out, const DecisionCase &c)
{
    return out << c.name;
}

// Takes the snapshot by value and returns the changed copy, so a case can't leak its change into
// another.
Snapshot with(Snapshot snapshot, auto change)
{
    change(snapshot);
    return snapshot;
}

// Where several holds could apply, a case also fixes which is reported. BoardHeld wins even on an
// empty Snapshot with no board loaded. Other cards wait out a 30 second cooldown, and an ask dated
// in the future counts as inside it. The same cards wait longer: 900 seconds for a pickup, 14400
// for a review, 180 for a stall. One new card is enough to leave the "same cards" rule: with "p1"
// new, 31 seconds pass even after five idle asks, while 29 are still in the cooldown.
const QList<DecisionCase> decisionCases {
    {"HeldBeforeAnythingElsePickup", pickup,
     with(Snapshot {}, [](Snapshot &s) { s.boardHeld = true; }), Hold::BoardHeld},
    {"HeldBeforeAnythingElseReview", blockedReview,
     with(Snapshot {}, [](Snapshot &s) { s.boardHeld = true; }), Hold::BoardHeld},
    {"HeldBeforeAnythingElseStall", boardStall,
     with(Snapshot {}, [](Snapshot &s) { s.boardHeld = true; }), Hold::BoardHeld},
    {"BoardNotLoaded", pickup, with(room(), [](Snapshot &s) { s.boardLoaded = false; }),
     Hold::BoardNotLoaded},
    {"RosterUnknown", boardStall, with(room(), [](Snapshot &s) { s.rosterKnown = false; }),
     Hold::RosterUnknown},
    {"OnlyDoneCardsPickup", pickup, room(board({}, {}, {}, {task("d")})), Hold::NothingUnstarted},
    {"OnlyDoneCardsReview", blockedReview, room(board({}, {}, {}, {task("d")})),
     Hold::NothingStale},
    {"OnlyDoneCardsStall", boardStall, room(board({}, {}, {}, {task("d")})), Hold::BoardFinished},
    {"OnlyHeldCardsStall", boardStall, room(board({held(task("h"))})), Hold::BoardFinished},
    {"NoCoordinator", pickup, with(room(), [](Snapshot &s) { s.coordinatorID = " "; }),
     Hold::NoCoordinator},
    {"CoordinatorOutsideTheCast", blockedReview,
     with(room(staleBoard), [](Snapshot &s) { s.coordinatorID = "gemini"; }), Hold::NoCoordinator},
    {"ServerHostedCoordinator", pickup,
     with(room(),
          [](Snapshot &s) {
              // Added to the cast as well as named coordinator, so that the seat is found and the
              // hold comes from its kind, not from a missing coordinator.
              s.cast.prepend(
                  rosterAgent("scout", "Scout", {.kind = "tallowin", .status = "online"}));
              s.coordinatorID = "scout";
          }),
     Hold::ServerHosted},
    {"CoordinatorSeenWorking", pickup,
     with(room(), [](Snapshot &s) { s.observablyWorkingAgentIDs = {"claude"}; }),
     Hold::CoordinatorWorking},
    {"CoordinatorSeenWorkingReview", blockedReview,
     with(room(staleBoard), [](Snapshot &s) { s.observablyWorkingAgentIDs = {"claude"}; }),
     Hold::CoordinatorWorking},
    {"SomeoneWorkingStall", boardStall,
     with(room(openBoard), [](Snapshot &s) { s.observablyWorkingAgentIDs = {"codex"}; }),
     Hold::SomeoneWorking},
    {"NobodyFree", pickup,
     with(room(),
          [](Snapshot &s) {
              // The coordinator is in workingAgentIDs, not in observablyWorkingAgentIDs. It is
              // therefore not free for a card but doesn't cause CoordinatorWorking, and with Codex
              // resting nobody is left.
              s.workingAgentIDs = {"claude"};
              s.restingAgentIDs = {"codex"};
          }),
     Hold::NobodyFree},
    {"PickupFirstAsk", pickup, room(), std::nullopt},
    {"PickupOtherCards20sAgo", pickup, askedBefore(room(), 20, {"other"}), Hold::Cooldown},
    {"PickupLastAskInTheFuture", pickup, askedBefore(room(), -600, {"other"}), Hold::Cooldown},
    {"PickupSameCards600sAgo", pickup, askedBefore(room(), 600, {"r1"}), Hold::SameCardsTooSoon},
    {"PickupSameCards900sAgo", pickup, askedBefore(room(), 900, {"r1"}), std::nullopt},
    {"PickupOtherCards30sAgo", pickup, askedBefore(room(), 30, {"other"}), std::nullopt},
    {"ReviewFirstAsk", blockedReview, room(staleBoard), std::nullopt},
    {"ReviewSameCardsJustUnder4h", blockedReview, askedBefore(room(staleBoard), 14399, {"b1"}),
     Hold::SameCardsTooSoon},
    {"ReviewSameCards4h", blockedReview, askedBefore(room(staleBoard), 14400, {"b1"}),
     std::nullopt},
    {"StallFirstAsk", boardStall, room(openBoard), std::nullopt},
    {"StallSameCardsTwoAsks180s", boardStall,
     with(askedBefore(room(openBoard), 180, {"r1", "p1"}),
          [](Snapshot &s) { s.idleAsksOnSameCards = 2; }),
     std::nullopt},
    {"StallSameCards179s", boardStall, askedBefore(room(openBoard), 179, {"r1", "p1"}),
     Hold::SameCardsTooSoon},
    {"StallSameCardsThreeAsks", boardStall,
     with(askedBefore(room(openBoard), 600, {"r1", "p1"}),
          [](Snapshot &s) { s.idleAsksOnSameCards = 3; }),
     Hold::IdleExhausted},
    {"StallAnsweredWithCardInProgress", boardStall,
     with(askedBefore(room(openBoard), 600, {"r1", "p1"}),
          [](Snapshot &s) {
              // Three idle asks alone give IdleExhausted, as in the case above; with an answer to
              // the last ask and "p1" in progress, CoordinatorAnswered is reported instead.
              s.idleAsksOnSameCards = 3;
              s.coordinatorAnsweredLastAsk = true;
          }),
     Hold::CoordinatorAnswered},
    {"StallAnsweredNothingInProgress", boardStall,
     with(askedBefore(room(), 600, {"r1"}),
          [](Snapshot &s) { s.coordinatorAnsweredLastAsk = true; }),
     std::nullopt},
    {"StallOneNewCardAfterTheCooldown", boardStall,
     with(askedBefore(room(openBoard), 31, {"r1"}), [](Snapshot &s) { s.idleAsksOnSameCards = 5; }),
     std::nullopt},
    {"StallOneNewCardInTheCooldown", boardStall, askedBefore(room(openBoard), 29, {"r1"}),
     Hold::Cooldown},
    {"InterruptedAwaitingResume", pickup,
     with(room(board({task("r1", "", at(60))})),
          [](Snapshot &s) {
              // Launched 30 seconds before noon, while "r1" was last updated 60 seconds before it,
              // so the card counts as interrupted.
              s.launchedAt = noon.addSecs(-30);
              s.resume = RoomResume::State::Unasked;
          }),
     Hold::AwaitingResume},
    {"InterruptedPending", boardStall,
     with(room(board({task("r1", "", at(60))})),
          [](Snapshot &s) {
              // The same interrupted card, now with the question already put: Pending holds just
              // as Unasked does, and for a stall as well as for a pickup.
              s.launchedAt = noon.addSecs(-30);
              s.resume = RoomResume::State::Pending;
          }),
     Hold::AwaitingResume},
    {"InterruptedDeclined", blockedReview,
     with(room(staleBoard),
          [](Snapshot &s) {
              // "b1" was updated 8000 seconds before this launch, so it is interrupted, and the
              // refusal stops a review that would otherwise be due.
              s.launchedAt = noon;
              s.resume = RoomResume::State::Declined;
          }),
     Hold::NotResumed},
    {"InterruptedContinued", pickup,
     with(room(board({task("r1", "", at(60))})),
          [](Snapshot &s) {
              s.launchedAt = noon.addSecs(-30);
              s.resume = RoomResume::State::Continued;
              // With both agents busy the expected hold is NobodyFree, a later one. Reaching it
              // shows that Continued lets the decision go past the resume rule.
              s.workingAgentIDs = {"claude", "codex"};
          }),
     Hold::NobodyFree},
    {"UpdatedSinceTheLaunchDeclined", pickup,
     with(room(board({task("r1", "", at(10))})),
          [](Snapshot &s) {
              // "r1" was updated 10 seconds before noon, 20 seconds after the launch, so no card
              // is interrupted and the Declined below has nothing to hold.
              s.launchedAt = noon.addSecs(-30);
              s.resume = RoomResume::State::Declined;
          }),
     std::nullopt},
};

class HotPotatoDecision : public testing::TestWithParam<DecisionCase>
{
};

} // namespace

TEST_P(HotPotatoDecision, HoldsOrAsks)
{
    const Outcome outcome = GetParam().decide(GetParam().snapshot);
    if (GetParam().hold) {
        // ASSERT, not EXPECT, because std::get on the next line throws when the outcome is an ask.
        ASSERT_TRUE(std::holds_alternative<Hold>(outcome));
        // Compared by raw name so that a failure prints readable words for both holds.
        EXPECT_EQ(rawValue(std::get<Hold>(outcome)), rawValue(*GetParam().hold));
    } else {
        // The streamed hold is read only when the assertion fails, so std::get<Hold> is not
        // reached for an ask.
        ASSERT_TRUE(std::holds_alternative<Ask>(outcome))
            << rawValue(std::get<Hold>(outcome)).toStdString();
        EXPECT_EQ(std::get<Ask>(outcome).coordinatorID, "claude");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HotPotatoDecision, testing::ValuesIn(decisionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HotPotatoDecisions, APickupAskNamesTheCardsTheFreeAgentsAndItsTexts)
{
    // The newer card is put in first, so the expected order "r1", "r2" shows that the ask lists
    // its cards by age and not as they lie on the board.
    Snapshot snapshot = room(board({task("r2", "2026-03-01T10:00:00Z"), task("r1")}));
    // std::get throws if the decision holds instead, which fails the test at this point.
    const Ask ask = std::get<Ask>(pickup(snapshot));
    const QList<Card> cards = unstartedCards(snapshot.columns);
    const QList<Free> free {{"claude", "Claude"}, {"codex", "Codex"}};
    // The expected texts come from the same functions the decision should use, given the same
    // cards and agents. This checks which text is chosen and what goes into it; the wording itself
    // is checked in the tests of the texts.
    EXPECT_EQ(ask,
              (Ask {"claude",
                    {"r1", "r2"},
                    {"claude", "codex"},
                    pickupNote("Launch", cards, free, "Claude"),
                    pickupNudge("Launch", cards, free)}));
}

TEST(HotPotatoDecisions, ReviewAndStallAsksNameNoFreeAgents)
{
    // The third member stays empty below: a review or a stall is put to the coordinator without
    // offering any agent, though Codex is free in this room.
    const Ask review = std::get<Ask>(blockedReview(room(staleBoard)));
    const QList<Card> stale = staleBlockedCards(staleBoard, noon);
    EXPECT_EQ(review,
              (Ask {"claude",
                    {"b1"},
                    {},
                    blockedReviewNote("Launch", stale, "Claude"),
                    blockedReviewNudge("Launch", stale)}));
    const Ask stall = std::get<Ask>(boardStall(room(openBoard)));
    // The same selection supplies the ids and both texts, so the cards named in the note and nudge
    // can't differ from those recorded as asked about.
    const QList<Card> open = openCards(openBoard);
    EXPECT_EQ(stall,
              (Ask {"claude",
                    {"p1", "r1"},
                    {},
                    stallNote("Launch", open, "Claude"),
                    stallNudge("Launch", open)}));
}

TEST(HotPotatoDecisions, HoldsGoByTheirRawNames)
{
    // Each name goes to a Hold and back. A renamed value would break whatever relies on the raw
    // text, so a new hold belongs in this list too.
    for (const char *name :
         {"boardNotLoaded", "rosterUnknown", "nothingUnstarted", "noCoordinator",
          "coordinatorWorking", "nobodyFree", "cooldown", "sameCardsTooSoon", "nothingStale",
          "boardHeld", "boardFinished", "someoneWorking", "serverHosted", "awaitingResume",
          "notResumed", "idleExhausted", "coordinatorAnswered"}) {
        const auto hold = holdFromRaw(name);
        // Stops before the dereference below, which is undefined on an empty optional.
        ASSERT_TRUE(hold) << name;
        EXPECT_EQ(rawValue(*hold), name);
    }
    // The lookup is case sensitive, and an unknown name gives nothing instead of some default
    // hold.
    EXPECT_EQ(holdFromRaw("BoardHeld"), std::nullopt);
    EXPECT_EQ(holdFromRaw(""), std::nullopt);
}

} // namespace room_hot_potato_test
