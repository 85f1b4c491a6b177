// Every text of the lane rules: lane titles, moment titles and explanations, durations, filter
// phrases and whole rule sentences.
#include "rooms/board/room_board_rule_wording.h"

#include <gtest/gtest.h>

namespace room_board_rule_wording_test {

namespace {

using namespace RoomBoardRules;
using M = RuleMoment;
using V = RuleAction::Verb;
using K = RuleFilter::Kind;

// The ids are lower-case keys and the titles are what people read. They can differ entirely, as
// "ready" shows as To Do, so a title can't be had by capitalising the id. A lane id of a board's
// own, such as "Review", comes back unchanged.
TEST(RoomRuleWording, LaneTitlesComeFromTheTableAndFailedAndOthersAsThey)
{
    EXPECT_EQ(laneTitle("ready"), "To Do");
    EXPECT_EQ(laneTitle("progress"), "In Progress");
    EXPECT_EQ(laneTitle("blocked"), "Blocked");
    EXPECT_EQ(laneTitle("done"), "Done");
    EXPECT_EQ(laneTitle("failed"), "Failed");
    EXPECT_EQ(laneTitle("Review"), "Review");
}

// One row per moment. The name becomes the suffix of the generated test, so it must be unique and
// made of letters, digits or underscores only.
struct MomentCase
{
    const char *name;
    M moment;
    QString title;
    QString explanation;
};

class MomentTexts : public testing::TestWithParam<MomentCase>
{
};

// Each title is asked for with the lane "done", so a title that mentions Done took it from that
// argument. The explanation takes no lane, so its text is the same on every lane.
TEST_P(MomentTexts, AreExact)
{
    EXPECT_EQ(momentTitle(GetParam().moment, "done"), GetParam().title);
    EXPECT_EQ(momentExplanation(GetParam().moment), GetParam().explanation);
}

// The rows are written by hand and not taken from allMoments(), so a new moment is checked here
// only once it has its own row. The comparison is exact, down to the dash and the final
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, MomentTexts,
    testing::Values(MomentCase {"OnAdd", M::OnAdd, "When a card is added",
                                "Someone or an agent files a new card here"},
                    MomentCase {"OnEnterLane", M::OnEnterLane,
                                "When a card lands here from another lane",
                                "Released, dragged, or moved by an agent"},
                    MomentCase {"OnExitLane", M::OnExitLane, "When a card leaves here",
                                "The card moved on to another lane"},
                    MomentCase {"OnDelete", M::OnDelete, "When a card here is deleted",
                                "Leave a trace — a card vanishing silently is the complaint"},
                    MomentCase {"OnLaneStale", M::OnLaneStale, "When a card has sat here too long",
                                "Nobody picked it up within a window you set"},
                    MomentCase {"OnLaneEmpty", M::OnLaneEmpty, "When this lane empties",
                                "The last card left — time to plan the next batch"},
                    MomentCase {"BeforeAdd", M::BeforeAdd, "Before a card is added",
                                "Check it first, and refuse with a reason"},
                    MomentCase {"BeforeMove", M::BeforeMove, "Before a card enters Done",
                                "Require something before the card may land here"},
                    MomentCase {"BeforeDelete", M::BeforeDelete, "Before a card here is deleted",
                                "Protect work someone is holding"},
                    MomentCase {"OnBoardComplete", M::OnBoardComplete, "When every card is done",
                                "Nothing left outside Done on this board"}),
    [](const testing::TestParamInfo<MomentCase> &info) { return std::string(info.param.name); });

// BeforeMove puts laneTitle of its lane into the title, so "progress" reads In Progress.
// OnEnterLane stands for the others: its title says "here" and doesn't change with the lane.
TEST(RoomRuleWording, OnlyBeforeMoveNamesTheLane)
{
    EXPECT_EQ(momentTitle(M::BeforeMove, "progress"), "Before a card enters In Progress");
    EXPECT_EQ(momentTitle(M::OnEnterLane, "progress"), momentTitle(M::OnEnterLane, "done"));
}

// Seconds are cut down to whole minutes, never rounded up, and the result is at least one minute,
// even for zero or a negative value. So 119 gives 1 minute and 120 gives 2. Hours appear only when
// they come out even: 7200 is 2 hours, but 5400 stays 90 minutes and 3660 stays 61 minutes.
TEST(RoomRuleWording, DurationsInMinutesOrWholeHours)
{
    const QList<std::pair<qint64, QString>> cases {
        {-5, "1 minute"},  {0, "1 minute"},      {30, "1 minute"},     {59, "1 minute"},
        {90, "1 minute"},  {119, "1 minute"},    {120, "2 minutes"},   {600, "10 minutes"},
        {3600, "1 hour"},  {3660, "61 minutes"}, {5400, "90 minutes"}, {7200, "2 hours"},
        {10800, "3 hours"}};
    // The seconds are streamed into the message because one loop checks all the cases and the text
    // alone wouldn't tell which input failed.
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(durationText(seconds), text) << seconds;
}

// The value is trimmed and an inner line break becomes a space, so a phrase always fits on one
// line. An empty value shows as an ellipsis, which keeps a half-filled rule readable. The value is
// put in as text and not read as a number, so "ten" passes through, and kinds that take no value
// ignore the one they are given.
TEST(RoomRuleWording, FilterPhrases)
{
    EXPECT_EQ(filterPhrase(K::TitleShorterThan, ""), "has a title under … characters");
    EXPECT_EQ(filterPhrase(K::TitleShorterThan, " 1\t"), "has a title under 1 characters");
    EXPECT_EQ(filterPhrase(K::TitleAtLeast, "ten"), "has a title of at least ten characters");
    EXPECT_EQ(filterPhrase(K::TitleContains, " login\npage "), "mentions “login page”");
    EXPECT_EQ(filterPhrase(K::HasWorkProduct, "x"), "has a file");
    EXPECT_EQ(filterPhrase(K::IsUnassigned, ""), "has nobody on it");
    EXPECT_EQ(filterPhrase(K::SomeoneIsWorkingIt, ""), "is being worked on right now");
}

// Builds a rule from just the parts a sentence needs. The other fields keep their defaults, so a
// test that depends on the duration has to set it afterwards.
RoomRule rule(M moment, const QString &lane, RuleAction action,
              std::optional<RuleFilter> filter = std::nullopt)
{
    return RoomRule {.id = "r", .moment = moment, .lane = lane, .filter = filter, .action = action};
}

// The second argument of sentence maps lane ids to titles and the third maps persona keys to
// names. Both may be empty: lanes then fall back to laneTitle and a persona to its bare key.
TEST(RoomRuleWording, SentencesReadTheMomentTheFilterAndTheAction)
{
    const RuleAction offer {.verb = V::DispatchAgent, .agent = RuleAgentRef::anyFree()};
    EXPECT_EQ(sentence(rule(M::OnEnterLane, "progress", offer), {}, {}),
              "When a card enters In Progress, offer it to whoever's free.");
    // A filter joins with "only if" for an ordinary action, but with "unless" for a stop, because
    // there the filter names what lets the card through.
    EXPECT_EQ(
        sentence(rule(M::OnEnterLane, "progress", offer, RuleFilter {K::HasWorkProduct}), {}, {}),
        "When a card enters In Progress only if it has a file, offer it to whoever's free.");
    const RuleAction stop {.verb = V::Stop};
    EXPECT_EQ(sentence(rule(M::BeforeDelete, "done", stop, RuleFilter {K::HasWorkProduct}), {}, {}),
              "Before a card in Done is deleted, stop unless it has a file.");
    EXPECT_EQ(sentence(rule(M::BeforeDelete, "done", stop), {}, {}),
              "Before a card in Done is deleted, stop.");
    // 7200 seconds go through the same wording as durationText and read 2 hours. The line break in
    // the chat text is folded into a space to keep the sentence on one line.
    RoomRule stale
        = rule(M::OnLaneStale, "ready", {.verb = V::PostInChat, .text = "Anyone?\nPing"});
    stale.durationSeconds = 7200;
    EXPECT_EQ(sentence(stale, {}, {}),
              "When a card has sat in To Do for 2 hours, post in chat “Anyone? Ping”.");
    EXPECT_EQ(sentence(rule(M::OnEnterLane, "ready",
                            {.verb = V::DispatchAgent, .agent = RuleAgentRef::persona("qa")}),
                       {}, {}),
              "When a card enters To Do, offer it to qa.");
    EXPECT_EQ(sentence(rule(M::OnEnterLane, "ready",
                            {.verb = V::DispatchAgent, .agent = RuleAgentRef::persona("qa")}),
                       {}, {{"qa", "Quality"}}),
              "When a card enters To Do, offer it to Quality.");
    // A dispatch with no agent chosen still gives a sentence, with an ellipsis where the agent
    // would stand.
    EXPECT_EQ(sentence(rule(M::OnEnterLane, "ready", {.verb = V::DispatchAgent}), {}, {}),
              "When a card enters To Do, offer it to ….");
    // Only "progress" has a title in the map, so the sentence mixes the given Doing with the
    // standard To Do.
    EXPECT_EQ(sentence(rule(M::OnExitLane, "progress", {.verb = V::MoveCard, .lane = "ready"}),
                       {{"progress", "Doing"}}, {}),
              "When a card leaves Doing, move it to To Do.");
}

// The wording doesn't depend on whether a rule could run: the stops here carry no words and still
// read as full sentences. The openings for adding a card and for completing the board leave out
// the lane, although the rules hold "ready".
TEST(RoomRuleWording, EveryOpeningAndAction)
{
    const RuleAction ask {
        .verb = V::AskAgent, .agent = RuleAgentRef::coordinator(), .text = "Plan"};
    const RuleAction follow {.verb = V::CreateFollowUp, .text = "Write docs"};
    const RuleAction claimant {.verb = V::DispatchAgent, .agent = RuleAgentRef::claimant()};
    EXPECT_EQ(sentence(rule(M::OnAdd, "ready", follow), {}, {}),
              "When a card is added, create a follow-up card “Write docs”.");
    EXPECT_EQ(sentence(rule(M::OnDelete, "blocked", ask), {}, {}),
              "When a card in Blocked is deleted, ask the room's coordinator to “Plan”.");
    EXPECT_EQ(sentence(rule(M::OnLaneEmpty, "progress", claimant), {}, {}),
              "When In Progress empties, offer it to whoever's holding it.");
    EXPECT_EQ(
        sentence(rule(M::BeforeAdd, "ready", {.verb = V::Stop}, RuleFilter {K::TitleAtLeast, "10"}),
                 {}, {}),
        "Before a card is added, stop unless it has a title of at least 10 characters.");
    EXPECT_EQ(sentence(rule(M::BeforeMove, "done", {.verb = V::Stop}), {}, {}),
              "Before a card enters Done, stop.");
    EXPECT_EQ(sentence(rule(M::OnBoardComplete, "ready", ask), {}, {}),
              "When every card on this board is done, ask the room's coordinator to “Plan”.");
}

} // namespace

} // namespace room_board_rule_wording_test
