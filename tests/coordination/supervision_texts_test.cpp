/*
 * Pins the wording of supervision prompts and notices, and the rules that choose which agents or
 * cards they concern. The tests call the functions directly with literal input, without running
 * events through a monitor, and borrow only the roster and the event builder from the shared
 * support. Whole sentences are compared, so a change of wording has to be made here as well. The
 * list joining checked first reappears inside the longer texts, including its fallback for an
 * empty list.
 */
#include "coordination/delivery/usage_wall_ledger.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/supervision_texts.h"

#include "supervision_test_support.h"

#include <gtest/gtest.h>

namespace supervision_texts_test {

namespace {

using Monitor = CoordinatorDispatchMonitor;
using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;
using namespace SupervisionTestSupport;

// The last two names are joined by "and" without a comma before it. An empty list still gives a
// noun, so sentences built around it stay readable.
TEST(NaturalListTest, JoinsNamesIntoProse)
{
    EXPECT_EQ(naturalList({}), "the addressee");
    EXPECT_EQ(naturalList({"Ana"}), "Ana");
    EXPECT_EQ(naturalList({"Ana", "Bo"}), "Ana and Bo");
    EXPECT_EQ(naturalList({"Ana", "Bo", "Cy"}), "Ana, Bo and Cy");
    EXPECT_EQ(naturalList({"Ana", "Bo", "Cy", "Dee"}), "Ana, Bo, Cy and Dee");
}

struct JoinCase
{
    // Becomes part of the test's name, so it must be unique in the suite and use only letters,
    // digits or underscores.
    const char *name;
    QString text;
    QString joined;
};

// Needs no body; it only ties the parameter type to the suite.
class LinesJoinedTest : public testing::TestWithParam<JoinCase>
{
};

// Lines are split, empty ones dropped, the rest joined by one space and the result trimmed as a
// whole. Single lines are not trimmed: "  a\n b  " becomes "a  b", where one inner space is the
// joint and the other belonged to the second line.
TEST_P(LinesJoinedTest, SplitsAtEveryLineBreak)
{
    EXPECT_EQ(linesJoined(GetParam().text), GetParam().joined);
}

// The breaks covered go beyond \n: vertical tab, form feed, U+0085, U+2028 and U+2029 split too.
// \r\n gives one space, not two.
INSTANTIATE_TEST_SUITE_P(Breaks, LinesJoinedTest,
                         testing::Values(JoinCase {"LineFeed", "a\nb", "a b"},
                                         JoinCase {"CarriageReturnLineFeed", "a\r\nb", "a b"},
                                         JoinCase {"VerticalTabAndFormFeed", "a\vb\fc", "a b c"},
                                         JoinCase {"NextLine", QStringLiteral("a\u0085b"), "a b"},
                                         JoinCase {"LineAndParagraphSeparators",
                                                   QStringLiteral("a\u2028b\u2029c"), "a b c"},
                                         JoinCase {"EmptyLinesDropped", "\n\na\n\n\nb\n", "a b"},
                                         JoinCase {"InnerSpacesAndTabsStay", "a  \tb\nc",
                                                   "a  \tb c"},
                                         JoinCase {"TrimmedAtBothEnds", "  a\n b  ", "a  b"},
                                         JoinCase {"Blank", " \n \t", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SupervisionTextsTest, BareWakeNudgeReadsWordForWord)
{
    EXPECT_EQ(Monitor::bareWakeNudgeText({"Ana", "Bo"}),
              "As COORDINATOR: you woke Ana and Bo but sent them nothing — a wake delivers no "
              "message, so they have nothing to answer. @mention each of them with the ask (an "
              "offline one is woken for you and the message delivered when it is up), then reply "
              "with tallowin_publish_event on topic \"agent.message\".");
}

// Both prods take no arguments, so their text is the same for each agent and scope.
TEST(SupervisionTextsTest, ProdsReadWordForWord)
{
    EXPECT_EQ(Monitor::reestimateProdText(),
              "You are past the check-back horizon you gave, and the room is still showing your "
              "old estimate — if you are still on it, publish one line with a fresh "
              "payload.check_back_min; if you are done, publish the outcome.");
    EXPECT_EQ(Monitor::publishProdText(),
              "You finished a turn but published nothing — if you answered in your console, the "
              "team cannot see it. Publish that reply now with tallowin_publish_event on topic "
              "\"agent.message\", or say you're passing.");
}

// The line break in the name is deliberate: the expected text reads "Launch planning", which shows
// that the name is flattened before use.
Monitor::Pending handOffRecord(const QString &excerpt)
{
    Monitor::Pending record;
    record.eventId = "evt-9";
    record.scope = "disc-1";
    record.coordinator = "cora";
    record.name = "Launch\nplanning";
    record.targets = {"ana", "bo"};
    record.bodyExcerpt = excerpt;
    return record;
}

// The agents named come from the second argument, not from the record's targets: the second call
// passes only ana, and Bo is not mentioned although the record still lists him. An empty excerpt
// removes the colon and the quotation together.
TEST(SupervisionTextsTest, HandOffQuotesTheExcerptOrSaysTheHumanWasNotAnswered)
{
    const auto names = [](const QString &id) { return id == "ana" ? "Ana" : "Bo"; };
    const CoordinatorAction quoted
        = Monitor::handOffAction(handOffRecord("Is the build green?"), {"ana", "bo"}, names);
    // Comparing the whole action also checks the coordinator, scope and event id carried over from
    // the record.
    EXPECT_EQ(quoted,
              CoordinatorAction(CoordinatorAction::HandToCoordinator {
                  "cora", "disc-1", "evt-9",
                  "As COORDINATOR of Launch planning: Ana and Bo never answered the human's "
                  "message: \"Is the build green?\". ANSWER THE HUMAN YOURSELF NOW on the channel "
                  "with tallowin_publish_event on topic \"agent.message\" — answer it directly, or "
                  "reassign it and say so."}));
    const CoordinatorAction bare = Monitor::handOffAction(handOffRecord(""), {"ana"}, names);
    // as gives a pointer to the stored alternative, which is dereferenced here, so this line
    // relies on the action being a HandToCoordinator.
    EXPECT_EQ(bare.as<CoordinatorAction::HandToCoordinator>()->text,
              "As COORDINATOR of Launch planning: Ana never answered the human. ANSWER THE "
              "HUMAN YOURSELF NOW on the channel with tallowin_publish_event on topic "
              "\"agent.message\" — answer it directly, or reassign it and say so.");
}

// A title that is blank after joining counts as missing. The label then falls back to "A task",
// while the reference has an id to show and becomes "task obj_1".
TEST(SupervisionTextsTest, CardLabelsJoinLinesAndFallBack)
{
    EXPECT_EQ(Monitor::cardLabel("Fix\nlogin"), "“Fix login”");
    EXPECT_EQ(Monitor::cardLabel(""), "A task");
    EXPECT_EQ(Monitor::cardLabel(" \n "), "A task");
    EXPECT_EQ(Monitor::cardReference("Fix login", "obj_1"), "“Fix login” (obj_1)");
    EXPECT_EQ(Monitor::cardReference("  ", "obj_1"), "task obj_1");
}

// A missing and a blank scope share one key, so they can't end up as two separate rooms;
// surrounding whitespace doesn't make a new key either.
TEST(SupervisionTextsTest, ScopeKeyTrimsOrFallsBackToGeneral)
{
    EXPECT_EQ(Monitor::scopeKey(std::nullopt), "__general__");
    EXPECT_EQ(Monitor::scopeKey("  "), "__general__");
    EXPECT_EQ(Monitor::scopeKey(" room-7 \n"), "room-7");
}

// The payload's task_id wins if, once trimmed, it looks like a card id. "not-a-card" does not, so
// the trimmed subject is used instead. That fallback is not held to the same form: "obj_subject"
// is accepted, and only a blank or absent subject gives nothing.
TEST(SupervisionTextsTest, EventCardPrefersThePayloadCard)
{
    const QString card = "obj_0a1b2c3d-0000-4000-8000-00000000abcd";
    EXPECT_EQ(Monitor::eventCard(event("e", "task.claimed", "ana", " obj_subject ", 1,
                                       {{"task_id", " " + card + "\n"}})),
              card);
    EXPECT_EQ(Monitor::eventCard(event("e", "task.claimed", "ana", " obj_subject ", 1,
                                       {{"task_id", "not-a-card"}})),
              "obj_subject");
    EXPECT_EQ(Monitor::eventCard(event("e", "task.claimed", "ana", "  ", 1)), std::nullopt);
    EXPECT_EQ(Monitor::eventCard(event("e", "task.claimed", "ana", std::nullopt, 1)), std::nullopt);
}

// Being paused outweighs being online, which drops ana. bo has no status and can't be launched, cy
// is offline but launchable, dee is online, and zed is not in the roster, so its lookups give no
// status and false. The order of the input is kept.
TEST(SelectionTest, ReachableTargetsAreUnpausedAndOnlineOrLaunchable)
{
    Roster roster;
    roster.agents = {{"ana", {"Ana", "online", false, true}},
                     {"bo", {"Bo", std::nullopt, false}},
                     {"cy", {"Cy", "offline", true}},
                     {"dee", {"Dee", "online"}}};
    EXPECT_EQ(Monitor::reachableTargets({"ana", "bo", "cy", "dee", "zed"}, roster.lookups()),
              QStringList({"cy", "dee"}));
}

// The cutoff is exclusive: ana, woken exactly at 12:00, is left out. "Cora" matches the id cora
// despite the capital. The result follows the map's key order and not the wake time, so bo at
// 12:03 precedes cy at 12:01. Without a coordinator nobody is excluded, and cora appears.
TEST(SelectionTest, BareWokenAgentsAreStrictlyLaterAndNotTheCoordinator)
{
    const QMap<QString, QDateTime> wakes {
        {"cy", at(12, 1)}, {"ana", at(12, 0)}, {"cora", at(12, 2)}, {"bo", at(12, 3)}};
    EXPECT_EQ(Monitor::bareWokenAgents(wakes, at(12, 0), "Cora"), QStringList({"bo", "cy"}));
    EXPECT_EQ(Monitor::bareWokenAgents(wakes, at(12, 0), std::nullopt),
              QStringList({"bo", "cora", "cy"}));
}

// The memo is shared by both calls. The first reads ana and bo once each and lists only bo, the
// one awaiting input; the second answers from the memo, so the count stays at 2.
TEST(SelectionTest, AgentsAtWallReadEachAgentOnce)
{
    Monitor::StallMemo memo;
    int reads = 0;
    const Monitor::StallReader reader = [&reads](const QString &agent) {
        ++reads;
        return agent == "bo" ? TerminalStallReading::awaitingInput("an update prompt")
                             : TerminalStallReading::working("Thinking");
    };
    EXPECT_EQ(Monitor::agentsAtWall({"ana", "bo", "ana"}, memo, reader), QStringList({"bo"}));
    EXPECT_EQ(Monitor::agentsAtWall({"bo"}, memo, reader), QStringList({"bo"}));
    EXPECT_EQ(reads, 2);
}

// Only cy passes all the tests: ana is in both collections but working, bo is missing from the
// last one and dee from the first. Unobserved counts as not working.
TEST(SelectionTest, NotWorkingMembersAreInTheSetAndTheList)
{
    const Monitor::ObservationLookup observation = [](const QString &agent) {
        return agent == "ana" ? AgentObservation::Working : AgentObservation::Unobserved;
    };
    EXPECT_EQ(Monitor::notWorkingMembers({"ana", "bo", "cy"}, observation, {"cy", "ana", "dee"}),
              QStringList({"cy"}));
}

// For notes the kind decides: OfflineHold stays and Checkin goes. Wakes pass, while the nudge and
// the hand-off to the coordinator are dropped. What remains keeps its order.
TEST(SelectionTest, ServerHostedFilterKeepsOfflineHoldsAndWakes)
{
    CoordinatorNote hold;
    hold.kind = CoordinatorNoteKind::OfflineHold;
    CoordinatorNote other;
    other.kind = CoordinatorNoteKind::Checkin;
    const QList<CoordinatorAction> actions {
        CoordinatorAction::note(hold), CoordinatorAction::wake("ana", "s"),
        CoordinatorAction::HandToCoordinator {"cora", "s", "e", "t"},
        CoordinatorAction::nudge("cora", "s", "t"), CoordinatorAction::note(other)};
    EXPECT_EQ(Monitor::serverHostedFilter(actions),
              QList<CoordinatorAction>(
                  {CoordinatorAction::note(hold), CoordinatorAction::wake("ana", "s")}));
}

// The joined list is inserted as one phrase, so the possessive lands on the last name only:
// "claude and codex's model". With no agents the fallback noun fills the same three places, as in
// "the addressee's terminal".
TEST(UsageWallNoticeTest, NamesTheAgentsThreeTimes)
{
    EXPECT_EQ(UsageWallLedger::planUsedUpNotice({"claude", "codex"}),
              "🚧 claude and codex can't run: Cursor's plan for it is used up. That is Cursor's "
              "usage limit, not a Dizuri limit — nothing here is blocking it. Switch claude and "
              "codex's model or raise Cursor's spend limit, then wake claude and codex again.");
    EXPECT_EQ(UsageWallLedger::toolTooOldNotice({"Ana", "Bo", "Cy"}),
              "🚧 Ana, Bo and Cy can't run: its coding tool is too old for the model it was "
              "given, and the tool refuses it on every turn. Nothing in Dizuri is blocking it. "
              "Update the tool on that computer, or give Ana, Bo and Cy another model, then wake "
              "Ana, Bo and Cy again.");
    EXPECT_EQ(UsageWallLedger::updatePromptNotice({}),
              "🚧 the addressee can't run: its coding tool is waiting at an update prompt, in a "
              "window nobody is watching. Nothing in Dizuri is blocking it. Update the tool on "
              "that computer, or open the addressee's terminal and press Enter to continue "
              "without updating, then wake the addressee again.");
}

// The ledger keeps a set of scopes for each agent, so recording ana twice in "a" counts once.
// Recording an empty list adds nothing.
TEST(UsageWallNoticeTest, LedgerRecordsAndClearsPerScope)
{
    UsageWallLedger::Noted noted;
    noted.record("a", {});
    EXPECT_EQ(noted, UsageWallLedger::Noted {});
    noted.record("a", {"ana", "ana"});
    noted.record("b", {"ana"});
    EXPECT_EQ(noted.byAgent.value("ana"), QSet<QString>({"a", "b"}));
    noted.clear("a", "ana");
    // Clearing a scope or an agent that was never recorded changes nothing and leaves no empty
    // entry behind.
    noted.clear("x", "ana");
    noted.clear("a", "bo");
    EXPECT_EQ(noted.byAgent.value("ana"), QSet<QString>({"b"}));
    // Clearing the last scope removes the agent's entry as well; an empty set left under ana would
    // make this differ from a fresh ledger.
    noted.clear("b", "ana");
    EXPECT_EQ(noted, UsageWallLedger::Noted {});
}

} // namespace

} // namespace supervision_texts_test
