// The lane-rule model: its JSON form read back and the reading failures, which rules can run,
// where a rule may move a card, the moments of each lane and the rules of a scope.
#include "rooms/board/room_board_rule_evaluation.h"
#include "rooms/board/room_board_rules.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace room_board_rules_test {

namespace {

using namespace RoomBoardRules;
using M = RuleMoment;
using V = RuleAction::Verb;

// The id and the creation time are fixed, so two rules built from the same arguments compare
// equal. Tests that need to tell rules apart set the id themselves.
RoomRule rule(M moment, const QString &lane, RuleAction action, QString words = {})
{
    return RoomRule {.id = "r1",
                     .moment = moment,
                     .lane = lane,
                     .action = std::move(action),
                     .words = std::move(words),
                     .createdAt = "2026-03-01T10:00:00Z"};
}

RuleAction say(const QString &text)
{
    return {.verb = V::PostInChat, .text = text};
}

// Text that isn't valid JSON gives an empty object here and no error, so a broken literal would
// show up as a rule with missing members.
QJsonObject parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A rule with every part filled in, plus the unknown member "extra". Other tests change it by
// replacing exact pieces of this text, so its spacing, quoting and member order matter: a piece
// that no longer matches is not replaced.
const QByteArray wholeRule = R"({"id":"r9","moment":"onEnterLane","lane":"progress",
    "action":{"verb":"dispatchAgent","agent":{"persona":{"_0":"reviewer"}},"text":"","lane":""},
    "words":"","durationSeconds":600,"enabled":true,"runCount":3,"createdAt":"2026-03-01T10:00:00Z",
    "filter":{"kind":"titleContains","value":"Fix"},"extra":1})";

// An absent filter or agent is left out of the JSON, while empty texts are written. The difference
// matters on reading back, since a rule without "words" is refused, as the table of unreadable
// rules shows.
TEST(RoomRuleJson, ARuleWithoutAFilterIsWrittenWithoutOneAndReadsBackEqual)
{
    RoomRule plain = rule(M::OnLaneStale, "ready", say("Still here"));
    plain.durationSeconds = 7200;
    plain.runCount = 4;
    const QJsonObject json = toJson(plain);
    EXPECT_FALSE(json.contains("filter"));
    EXPECT_FALSE(json.value("action").toObject().contains("agent"));
    EXPECT_EQ(json.value("words"), QJsonValue(QString())) << "empty texts are written";
    EXPECT_EQ(json.value("action").toObject().value("lane"), QJsonValue(QString()));
    // The left side is an optional, so a failed reading compares unequal here and needs no check
    // of its own.
    EXPECT_EQ(readRule(json).rule, plain);
}

TEST(RoomRuleJson, EveryPartReadsBackEqualAndUnknownMembersAreIgnored)
{
    const RuleReading read = readRule(parsed(wholeRule));
    // The assertion ends the test before the optional is dereferenced below. The failure is looked
    // at only when there is no rule, because the message is built only then.
    ASSERT_TRUE(read.rule) << read.failure->description.toStdString();
    EXPECT_EQ(read.rule->action.agent, RuleAgentRef::persona("reviewer"));
    EXPECT_EQ(read.rule->filter, (RuleFilter {RuleFilter::Kind::TitleContains, "Fix"}));
    EXPECT_EQ(read.rule->durationSeconds, 600);
    EXPECT_EQ(readRule(toJson(*read.rule)).rule, read.rule);
    // Each kind of agent reference goes through writing and reading, as each has its own member
    // name in the JSON and persona also carries a key.
    for (const RuleAgentRef &agent : {RuleAgentRef::anyFree(), RuleAgentRef::coordinator(),
                                      RuleAgentRef::claimant(), RuleAgentRef::persona("qa")}) {
        RoomRule withAgent = *read.rule;
        withAgent.action.agent = agent;
        EXPECT_EQ(readRule(toJson(withAgent)).rule, withAgent);
    }
}

// The member name tells the case and its object holds the case's values: anyFree has none and
// gives an empty object, persona keeps its key under "_0". Rules already stored in this form
// depend on these names.
TEST(RoomRuleJson, AgentReferencesAreOneMemberNamedAfterTheirCase)
{
    RoomRule ask = rule(M::OnEnterLane, "progress",
                        {.verb = V::AskAgent, .agent = RuleAgentRef::anyFree(), .text = "Look"});
    EXPECT_EQ(toJson(ask).value("action").toObject().value("agent").toObject(),
              parsed(R"({"anyFree":{}})"));
    ask.action.agent = RuleAgentRef::persona("reviewer");
    EXPECT_EQ(toJson(ask).value("action").toObject().value("agent").toObject(),
              parsed(R"({"persona":{"_0":"reviewer"}})"));
}

// A filter of null reads the same as no filter member at all. For the agent only known case names
// are counted, so "persona" beside "other" counts as one and is accepted.
TEST(RoomRuleJson, ANullFilterIsNoFilterAndAPersonaBesideAnUnknownMemberReads)
{
    QByteArray json = wholeRule;
    json.replace(R"("filter":{"kind":"titleContains","value":"Fix"})", R"("filter":null)");
    json.replace(R"({"persona":{"_0":"reviewer"}})", R"({"persona":{"_0":"qa"},"other":{}})");
    const RuleReading read = readRule(parsed(json));
    ASSERT_TRUE(read.rule);
    EXPECT_FALSE(read.rule->filter);
    EXPECT_EQ(read.rule->action.agent, RuleAgentRef::persona("qa"));
}

// One edit of wholeRule that must make it unreadable: the piece to find, what replaces it, and the
// dotted path at which the reading has to fail.
struct UnreadableCase
{
    const char *name;
    QByteArray from;
    QByteArray to;
    QString path;
    QString description; // empty: any description
};

class UnreadableRules : public testing::TestWithParam<UnreadableCase>
{
};

// One bad part fails the whole rule: the reading holds a failure and no rule, not a rule with a
// default in the bad place.
TEST_P(UnreadableRules, FailTheWholeRuleAtTheirPlace)
{
    QByteArray json = wholeRule;
    json.replace(GetParam().from, GetParam().to);
    // Replacing a piece that isn't found leaves the text as it was. Without this check the test
    // would go on with a readable rule and fail for a misleading reason.
    ASSERT_NE(json, wholeRule);
    const RuleReading read = readRule(parsed(json));
    EXPECT_FALSE(read.rule);
    ASSERT_TRUE(read.failure);
    EXPECT_EQ(read.failure->path, GetParam().path);
    if (!GetParam().description.isEmpty())
        EXPECT_EQ(read.failure->description, GetParam().description);
}

// Two known agent cases and no known case give the same description, as both miss the count of
// one. The path goes as deep as the fault: a persona without "_0" fails at
// action.agent.persona._0, an unknown case at action.agent. Types are strict, so 60.5 is not cut
// to 60 and 1 is not taken for true. Pieces that remove a member take one comma along, which keeps
// the JSON valid.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableRules,
    testing::Values(
        UnreadableCase {"TwoAgentCases", R"({"persona":{"_0":"reviewer"}})",
                        R"({"anyFree":{},"claimant":{}})", "action.agent",
                        "Invalid number of keys found, expected one."},
        UnreadableCase {"AnUnknownAgentCase", R"({"persona":{"_0":"reviewer"}})",
                        R"({"everyone":{}})", "action.agent",
                        "Invalid number of keys found, expected one."},
        UnreadableCase {"APersonaWithoutItsKey", R"({"_0":"reviewer"})", R"({"key":"reviewer"})",
                        "action.agent.persona._0", ""},
        UnreadableCase {"AnAgentCaseThatIsNoObject", R"({"persona":{"_0":"reviewer"}})",
                        R"({"anyFree":true})", "action.agent.anyFree", ""},
        UnreadableCase {"AMomentNamingNoCase", R"("onEnterLane")", R"("onArrival")", "moment", ""},
        UnreadableCase {"AVerbNamingNoCase", R"("dispatchAgent")", R"("shout")", "action.verb", ""},
        UnreadableCase {"AFilterKindNamingNoCase", R"("titleContains")", R"("titleIs")",
                        "filter.kind", ""},
        UnreadableCase {"MissingWords", R"("words":"",)", "", "words", ""},
        UnreadableCase {"MissingRunCount", R"("runCount":3,)", "", "runCount", ""},
        UnreadableCase {"AFractionalDuration", R"("durationSeconds":600)",
                        R"("durationSeconds":60.5)", "durationSeconds", ""},
        UnreadableCase {"EnabledAsANumber", R"("enabled":true)", R"("enabled":1)", "enabled", ""},
        UnreadableCase {"AFilterWithoutItsValue", R"(,"value":"Fix")", "", "filter.value", ""}),
    [](const testing::TestParamInfo<UnreadableCase> &info) {
        return std::string(info.param.name);
    });

// A whole rule and whether isRunnable should accept it. The rule is built when the table is, so
// each row shows all that the answer depends on.
struct RunnableCase
{
    const char *name;
    RoomRule rule;
    bool runnable;
};

class Runnable : public testing::TestWithParam<RunnableCase>
{
};

TEST_P(Runnable, FollowsTheMomentTheVerbAndItsParts)
{
    EXPECT_EQ(isRunnable(GetParam().rule), GetParam().runnable);
}

// A stop carries nothing but its verb. The reason shown for it belongs to the rule's words, which
// is why the rows below vary the words and share this action.
const RuleAction stopAction {.verb = V::Stop};

// Stop needs a "before" moment and words that aren't just whitespace, and chat is refused before a
// move. Text, agent or target must be present where the verb uses one. Completing the board allows
// chat and asking an agent, but not dispatching or moving a card. A move must go to one of
// moveTargets for the rule's lane, compared with case: from "progress", "done" runs, while "Done",
// "failed" and "progress" itself do not.
INSTANTIATE_TEST_SUITE_P(
    Table, Runnable,
    testing::Values(
        RunnableCase {"AStopWithBlankWords", rule(M::BeforeDelete, "done", stopAction, " \n\t "),
                      false},
        RunnableCase {"AStopWithWords", rule(M::BeforeDelete, "done", stopAction, "Keep it"), true},
        RunnableCase {"AStopAfterTheFact", rule(M::OnEnterLane, "done", stopAction, "No"), false},
        RunnableCase {"ChatBeforeAMove", rule(M::BeforeMove, "done", say("Hi")), false},
        RunnableCase {"BlankChat", rule(M::OnEnterLane, "done", say("  \n")), false},
        RunnableCase {"ChatOnCompletion", rule(M::OnBoardComplete, "", say("Done!")), true},
        RunnableCase {"DispatchOnCompletion",
                      rule(M::OnBoardComplete, "",
                           {.verb = V::DispatchAgent, .agent = RuleAgentRef::anyFree()}),
                      false},
        RunnableCase {"MoveOnCompletion",
                      rule(M::OnBoardComplete, "progress", {.verb = V::MoveCard, .lane = "done"}),
                      false},
        RunnableCase {
            "AskOnCompletion",
            rule(M::OnBoardComplete, "",
                 {.verb = V::AskAgent, .agent = RuleAgentRef::coordinator(), .text = "Wrap up"}),
            true},
        RunnableCase {"AskWithoutText",
                      rule(M::OnEnterLane, "done",
                           {.verb = V::AskAgent, .agent = RuleAgentRef::coordinator()}),
                      false},
        RunnableCase {"DispatchWithoutAgent",
                      rule(M::OnEnterLane, "ready", {.verb = V::DispatchAgent}), false},
        RunnableCase {"DispatchToAPersona",
                      rule(M::OnEnterLane, "ready",
                           {.verb = V::DispatchAgent, .agent = RuleAgentRef::persona("x")}),
                      true},
        RunnableCase {"BlankFollowUp",
                      rule(M::OnLaneEmpty, "ready", {.verb = V::CreateFollowUp, .text = " "}),
                      false},
        RunnableCase {"MoveOutOfToDo",
                      rule(M::OnLaneStale, "ready", {.verb = V::MoveCard, .lane = "progress"}),
                      false},
        RunnableCase {"MoveProgressToDone",
                      rule(M::OnLaneStale, "progress", {.verb = V::MoveCard, .lane = "done"}),
                      true},
        RunnableCase {"MoveProgressOntoItself",
                      rule(M::OnLaneStale, "progress", {.verb = V::MoveCard, .lane = "progress"}),
                      false},
        RunnableCase {"MoveProgressToFailed",
                      rule(M::OnLaneStale, "progress", {.verb = V::MoveCard, .lane = "failed"}),
                      false},
        RunnableCase {"MoveWithAnotherCase",
                      rule(M::OnLaneStale, "progress", {.verb = V::MoveCard, .lane = "Done"}),
                      false}),
    [](const testing::TestParamInfo<RunnableCase> &info) { return std::string(info.param.name); });

// The lists are compared in order as well as content, so reordering them breaks this test. An
// unknown lane has no move targets, yet it still has moments.
TEST(RoomRuleLanes, MoveTargetsNeedNoClaimAndMomentsFollowTheLane)
{
    EXPECT_EQ(moveTargets("ready"), QStringList());
    // No list contains its own lane, and none contains "failed", so a rule can take a card out of
    // that lane but not put one in.
    EXPECT_EQ(moveTargets("progress"), (QStringList {"ready", "blocked", "done"}));
    EXPECT_EQ(moveTargets("blocked"), (QStringList {"ready", "progress"}));
    EXPECT_EQ(moveTargets("done"), QStringList());
    EXPECT_EQ(moveTargets("failed"), QStringList {"ready"});
    EXPECT_EQ(moveTargets("elsewhere"), QStringList());

    // Only "ready" has OnAdd and BeforeAdd. OnBoardComplete is in none of these lists, because it
    // belongs to the board and not to a lane.
    EXPECT_EQ(moments("ready"),
              (QList<M> {M::OnAdd, M::OnEnterLane, M::OnExitLane, M::OnLaneStale, M::OnLaneEmpty,
                         M::OnDelete, M::BeforeAdd, M::BeforeMove, M::BeforeDelete}));
    // Shared by "progress" and "blocked": the list of "ready" without the two moments of adding a
    // card.
    const QList<M> middle {M::OnEnterLane, M::OnExitLane, M::OnLaneStale, M::OnLaneEmpty,
                           M::OnDelete,    M::BeforeMove, M::BeforeDelete};
    EXPECT_EQ(moments("progress"), middle);
    EXPECT_EQ(moments("blocked"), middle);
    // "done" has neither OnExitLane nor OnLaneStale, in line with its empty list of move targets.
    EXPECT_EQ(
        moments("done"),
        (QList<M> {M::OnEnterLane, M::OnLaneEmpty, M::OnDelete, M::BeforeMove, M::BeforeDelete}));
    // "failed" has the moments of "done" except BeforeMove.
    EXPECT_EQ(moments("failed"),
              (QList<M> {M::OnEnterLane, M::OnLaneEmpty, M::OnDelete, M::BeforeDelete}));
    // A lane outside the known five gets the middle list without BeforeMove.
    EXPECT_EQ(moments("other"),
              (QList<M> {M::OnEnterLane, M::OnExitLane, M::OnLaneStale, M::OnLaneEmpty, M::OnDelete,
                         M::BeforeDelete}));
    EXPECT_FALSE(isReachable("failed"));
    EXPECT_TRUE(isReachable("progress")) << "a move that begins with a claim counts";
}

// The moment decides the scope before the lane does: a completion rule is in the board's scope
// even when its lane says "ready", and it stays out of that lane's list. Code that wants only
// active rules has to check enabled itself, since a scope keeps the disabled ones.
TEST(RoomRuleLanes, TheBoardScopeTakesCompletionRulesWhateverTheirLane)
{
    RoomRule complete = rule(M::OnBoardComplete, "ready", say("All done"));
    complete.id = "complete";
    RoomRule entering = rule(M::OnEnterLane, "ready", say("Hi"));
    entering.id = "enter";
    entering.enabled = false;
    RoomRule other = rule(M::OnEnterLane, "done", say("Hi"));
    other.id = "other";
    const QList<RoomRule> rules {complete, entering, other};
    EXPECT_EQ(rulesInScope(rules, Scope::board()), QList<RoomRule> {complete});
    EXPECT_EQ(rulesInScope(rules, Scope::forLane("ready")), QList<RoomRule> {entering})
        << "disabled rules are in their scope; the completion rule is not the lane's";
    EXPECT_TRUE(rulesInScope({}, Scope::board()).isEmpty());
}

// The first and last entries and the count of ten pin the order of the cases, so a case added at
// either end of a list, or any new moment, shows up here.
TEST(RoomRuleCases, ListInTheirOrder)
{
    EXPECT_EQ(allMoments().front(), M::OnAdd);
    EXPECT_EQ(allMoments().back(), M::OnBoardComplete);
    EXPECT_EQ(allMoments().size(), 10);
    EXPECT_EQ(RuleFilter::allKinds().front(), RuleFilter::Kind::TitleShorterThan);
    EXPECT_EQ(RuleFilter::allKinds().back(), RuleFilter::Kind::SomeoneIsWorkingIt);
    EXPECT_EQ(RuleAction::allVerbs().front(), V::PostInChat);
    EXPECT_EQ(RuleAction::allVerbs().back(), V::Stop);
    // These raw values are the spellings used in the JSON, as "onEnterLane" and "titleContains"
    // are in wholeRule. Changing one would make rules stored with the old spelling unreadable.
    EXPECT_EQ(rawValue(M::BeforeMove), "beforeMove");
    EXPECT_EQ(rawValue(RuleFilter::Kind::SomeoneIsWorkingIt), "someoneIsWorkingIt");
    EXPECT_EQ(rawValue(V::CreateFollowUp), "createFollowUp");
    // Goes through every kind, so a new one is expected to take no value until it is added to this
    // condition. The three title kinds are the ones whose phrase includes the value.
    for (const RuleFilter::Kind kind : RuleFilter::allKinds())
        EXPECT_EQ(RuleFilter::takesValue(kind),
                  kind == RuleFilter::Kind::TitleShorterThan
                      || kind == RuleFilter::Kind::TitleAtLeast
                      || kind == RuleFilter::Kind::TitleContains);
}

} // namespace

} // namespace room_board_rules_test
