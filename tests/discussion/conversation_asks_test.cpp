// Permission asks, decision asks and staffing plans, read from event payloads.
#include "conversation_events.h"
#include "discussion/decision_asks.h"
#include "discussion/permission_asks.h"
#include "discussion/staffing_plans.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace conversation_asks_test {

using ConversationEvents::event;
using TallowinKit::CoordinationEvent;

namespace {

// Wraps a raw JSON payload in a request event from "codex". That source matters below: a payload
// without agent_id still parses to "agent", so the event's source is not used as the fallback
// here.
CoordinationEvent requested(const char *payload)
{
    return event("r", 1, "permission.requested", "codex", payload);
}

// One payload and the outcome of parsing it. An empty expected value means the payload must be
// rejected as a whole, not read with gaps.
struct PermissionCase
{
    // Becomes the suffix of the generated test name, so it has to be unique in the table and made
    // of letters, digits or underscores, or GoogleTest refuses to run.
    const char *name;
    const char *payload;
    std::optional<ParsedPermissionRequest> expected;
};

class PermissionRequestTest : public testing::TestWithParam<PermissionCase>
{
};

TEST_P(PermissionRequestTest, Parses)
{
    // Compares the optionals themselves, so a rejected payload and a wrongly read field both fail
    // through the same check.
    EXPECT_EQ(ParsedPermissionRequest::fromEvent(requested(GetParam().payload)),
              GetParam().expected);
}

// Expected options when the payload leaves "options" out and also when it sends an empty list.
const QStringList defaults {"approve", "deny"};

// An ask needs an id that is not blank, and a detail. Optional members fall back instead of
// rejecting it: "HIGH" does not match in capitals and gives "medium", a blank agent_id gives
// "agent", and an expiry of "soon" leaves the expiry unset. In [" ",3,"allow_always","deny"] the
// blank string and the number are dropped and the other two keep their order.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionRequestTest,
    testing::Values(
        PermissionCase {"WithoutDetail", R"({"permission_request_id":"p","action":"run"})", {}},
        PermissionCase {
            "BlankId", R"({"permission_request_id":" \t","action":"a","detail":"d"})", {}},
        PermissionCase {"Defaults", R"({"permission_request_id":"p","action":"a","detail":"d"})",
                        ParsedPermissionRequest {"p", "agent", "a", "d", "medium", defaults, {}}},
        PermissionCase {"HighInCapitals",
                        R"({"permission_request_id":"p","action":"a","detail":"d","risk":"HIGH",
                            "agent_id":" "})",
                        ParsedPermissionRequest {"p", "agent", "a", "d", "medium", defaults, {}}},
        PermissionCase {
            "LowRiskAndOptions",
            R"({"permission_request_id":"p","action":"a","detail":"d","risk":"low",
                            "options":[" ",3,"allow_always","deny"],"agent_id":"codex",
                            "expires_at":"2025-03-01T10:00:00.000Z"})",
            ParsedPermissionRequest {"p",
                                     "codex",
                                     "a",
                                     "d",
                                     "low",
                                     {"allow_always", "deny"},
                                     QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC)}},
        PermissionCase {"UnreadableExpiry",
                        R"({"permission_request_id":"p","action":"a","detail":"d","options":[],
                            "expires_at":"soon"})",
                        ParsedPermissionRequest {"p", "agent", "a", "d", "medium", defaults, {}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PermissionDecisions, TheLaterOneWinsAndDefaultsToDecided)
{
    auto first = event("d1", 2, "permission.decided", "manual",
                       R"({"permission_request_id":"p","decision":"approve"})", "u1");
    // Carries no decision, so the default "decided" has to show up in the result. It follows the
    // first event both in the list and by sequence number.
    auto second
        = event("d2", 3, "permission.decided", "manual", R"({"permission_request_id":"p"})", "");
    // Makes the actor a null string, so nobody can be named as the one who decided.
    second.actor_id = QString();
    const auto decisions = PermissionDecision::byRequestID({first, second});
    // The later decision replaces the earlier one whole: neither "approve" nor "u1" is carried
    // over from the first event.
    EXPECT_EQ(decisions.value("p"), (PermissionDecision {"decided", "decided", {}, {}}));
    EXPECT_EQ(PermissionDecision::byRequestID({first}).value("p").decidedBy, "u1");

    const auto request = *ParsedPermissionRequest::fromEvent(requested(
        R"({"permission_request_id":"p","action":"a","detail":"d","expires_at":"2025-03-01T10:00:00.000Z"})"));
    const QDateTime expiry(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    // The expiry moment itself counts as expired, while one millisecond earlier does not. Once a
    // decision exists the request no longer counts as expired, even at that same moment.
    EXPECT_TRUE(request.isExpired(std::nullopt, expiry));
    EXPECT_FALSE(request.isExpired(decisions.value("p"), expiry));
    EXPECT_FALSE(request.isExpired(std::nullopt, expiry.addMSecs(-1)));
}

TEST(PermissionRuns, SkipDecisionsAndCloseOnOtherTypes)
{
    // Positions 0, 1 and 3 form one run, because the decision at 2 is passed over without ending
    // it. The message at 4 closes that run, and 5 and 6 start another.
    const QStringList types {"permission.requested",
                             "permission.requested",
                             "permission.decided",
                             "permission.requested",
                             "message",
                             "permission.requested",
                             "permission.requested"};
    // The second argument is the shortest run worth reporting. With 3 the pair {5, 6} is left out,
    // and with 2 it appears.
    EXPECT_EQ(permissionRequestRuns(types, 3), (QList<QList<qsizetype>> {{0, 1, 3}}));
    EXPECT_EQ(permissionRequestRuns(types, 2), (QList<QList<qsizetype>> {{0, 1, 3}, {5, 6}}));
    // A minimum of 0 gives the same result as 2, so a request standing alone is not reported as a
    // run by asking for a smaller minimum.
    EXPECT_EQ(permissionRequestRuns(types, 0), permissionRequestRuns(types, 2));
}

// Builds a message event around a decision_request fragment. The default id "e1" and the source
// "codex" are what the parser falls back to for requestId and agentId.
CoordinationEvent ask(const char *request, const QString &id = "e1")
{
    // The joined string is a temporary that lives until the end of this statement, so the pointer
    // from c_str() must stay inside the same expression as the call.
    return event(id, 1, "agent.message", "codex",
                 (std::string(R"({"decision_request":)") + request + "}").c_str());
}

TEST(DecisionRequest, KeepsTwoToFiveDistinctOptions)
{
    // Three ways to lose the whole ask: a blank question, options that are not an array, and fewer
    // than two usable options.
    EXPECT_FALSE(ParsedDecisionRequest::fromEvent(
        ask(R"({"question":" ","options":[{"label":"a"},{"label":"b"}]})")));
    EXPECT_FALSE(ParsedDecisionRequest::fromEvent(ask(R"({"question":"q","options":{}})")));
    EXPECT_FALSE(
        ParsedDecisionRequest::fromEvent(ask(R"({"question":"q","options":[{"label":"a"}]})")));

    // Nine elements go in and five options come out. The second "x" repeats an id, "bare" is not
    // an object and {"id":"d"} has no label, so those three are dropped. The element labelled "i"
    // would be a sixth option and falls past the limit.
    const auto seven = ParsedDecisionRequest::fromEvent(ask(R"({"question":" Which? ","options":[
        {"label":"a"},{"id":"x","label":"b"},{"id":"x","label":"c"},"bare",{"id":"d"},
        {"label":"f"},{"label":"g"},{"label":"h"},{"label":"i"}]})"));
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->question, "Which?");
    QStringList ids;
    for (const DecisionOption &option : seven->options)
        ids << option.id;
    // A generated id uses the element's one-based place in the original array, not its place among
    // the kept options. "f" is the sixth element, so it becomes opt_6 although it is the third one
    // kept.
    EXPECT_EQ(ids, QStringList({"opt_1", "x", "opt_6", "opt_7", "opt_8"}))
        << "skipped elements still use up their position";
    EXPECT_EQ(seven->requestId, "e1");
    EXPECT_EQ(seven->agentId, "codex");
    EXPECT_EQ(seven->to, "human");
    EXPECT_EQ(seven->needs, "decision");
}

TEST(DecisionRequest, NormalisesRecipientNeedAndRecommendation)
{
    // Values are trimmed, and the recipient and the need are also lower-cased. The space after
    // "Agent:" goes too, giving "agent:codex". A blank task_id or detail reads as absent, and the
    // payload's agent_id is preferred to the event's source.
    const auto parsed = ParsedDecisionRequest::fromEvent(ask(R"({"question":"q","id":" r1 ",
        "to":"  Agent: Codex ","needs":"CREDENTIAL","recommended":" b ","task_id":" ",
        "agent_id":" claude ","options":[{"id":"a","label":"A"},{"id":"b","label":"B",
        "detail":" "}]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->requestId, "r1");
    EXPECT_EQ(parsed->to, "agent:codex");
    EXPECT_EQ(parsed->needs, "credential");
    EXPECT_EQ(parsed->recommended, "b");
    EXPECT_EQ(parsed->taskId, std::nullopt);
    EXPECT_EQ(parsed->agentId, "claude");
    EXPECT_EQ(parsed->options.at(1).detail, std::nullopt);
    // Values that cannot be used fall back without rejecting the ask: "agent:" names nobody and
    // becomes "human", "money" becomes "decision", and "z" is dropped because neither option has
    // that id.
    const auto other = ParsedDecisionRequest::fromEvent(ask(R"({"question":"q","to":"agent:",
        "needs":"money","recommended":"z","options":[{"label":"A"},{"label":"B"}]})"));
    EXPECT_EQ(other->to, "human");
    EXPECT_EQ(other->needs, "decision");
    EXPECT_EQ(other->recommended, std::nullopt);
}

// Builds an answer event. The actor defaults to "u1", which decides between the "You" wording and
// the impersonal one in summary().
CoordinationEvent answer(const char *body, qint64 seq = 5, const QString &actor = "u1")
{
    return event("a", seq, "human.message", "manual",
                 (std::string(R"({"decision_answer":)") + body + "}").c_str(), actor);
}

TEST(DecisionAnswer, ReadsAndSummarises)
{
    EXPECT_FALSE(DecisionAnswer::fromEvent(answer(R"({"request_id":"r","option_id":" "})")));
    const auto bare = DecisionAnswer::fromEvent(answer(R"({"request_id":"r","option_id":"go"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->label, "");
    // With an empty label the summary shows the option id instead. The wording depends on whether
    // the given user is the actor who answered.
    EXPECT_EQ(bare->summary(QString("u1")), "You chose: go");
    EXPECT_EQ(bare->summary(QString("u2")), "Answered: go");
    // The option id "__delegate" has its own wording, and the label "x" sent with it does not
    // appear.
    const auto handBack = DecisionAnswer::fromEvent(
        answer(R"({"request_id":"r","option_id":"__delegate","label":"x"})"));
    EXPECT_EQ(handBack->summary(QString("u1")), "You handed this back");
    EXPECT_EQ(handBack->summary(std::nullopt), "Handed back to the agent");
    // Same request with a higher sequence number, and later in the list, so "stop" has to replace
    // "go" in the map.
    const auto later = answer(R"({"request_id":"r","option_id":"stop"})", 9);
    EXPECT_EQ(DiscussionDecisions::answersByRequest(
                  {answer(R"({"request_id":"r","option_id":"go"})"), later})
                  .value("r")
                  .optionId,
              "stop");
}

// Fills in a parsed ask directly, without going through an event. It sets no options and no
// taskId, so it suits tests of ordering and filtering but not of parsing.
ParsedDecisionRequest request(const QString &id, const QString &to = "human")
{
    ParsedDecisionRequest r;
    r.requestId = id;
    r.question = "q";
    r.to = to;
    return r;
}

TEST(DecisionsPending, PermissionAsksWaitForTheirPermission)
{
    // QMap iterates by key, so the asks are visited as 1 to 6 whatever order they are written in
    // here. That is why "plain" comes before "perm:p1" in the result.
    const QMap<qsizetype, ParsedDecisionRequest> parsed {
        {4, request("perm:p1")}, {1, request("perm: ")},
        {2, request("plain")},   {3, request("coordinator-only", "coordinator")},
        {5, request("perm:p2")}, {6, request("plain")}};
    // Both answers are free text. That does not settle "perm:p1", which stays pending, while
    // "perm: " names no permission after its prefix and drops out with its answer.
    QHash<QString, DecisionAnswer> answers {{"perm:p1", {"perm:p1", "__freeform", "typed", {}}},
                                            {"perm: ", {"perm: ", "__freeform", "", {}}}};
    QList<QString> ids;
    for (const auto &r : DiscussionDecisions::pending(parsed, answers, {"p2"}))
        ids << r.requestId;
    // "perm:p2" is gone because p2 is in the set passed in, "coordinator-only" because it is not
    // addressed to a human, and the second "plain" because its id was already listed.
    EXPECT_EQ(ids, QList<QString>({"plain", "perm:p1"}));
    // Replaces the typed answer with a real permission answer, recognised despite the spaces and
    // the capital. "perm:p1" then stops waiting and "plain" is the one ask left.
    answers.insert("perm:p1", {"perm:p1", " Deny ", "", {}});
    EXPECT_EQ(DiscussionDecisions::pending(parsed, answers, {"p2"}).size(), 1);
    EXPECT_EQ(DiscussionDecisions::askedCardIDs(parsed, answers), QSet<QString>());
}

TEST(DecisionsQueue, PutsAppAsksFirstAndSkippedAsksLast)
{
    // "C" appears in both lists but is queued once. "A" and "D" were skipped, so they move behind
    // "C", and naming "A" twice among the skipped ids does not duplicate it.
    const auto queue = DiscussionDecisions::queue({request("A"), request("resume:B"), request("C")},
                                                  {request("C"), request("D")}, {"A", "D", "A"});
    ASSERT_TRUE(queue.current);
    EXPECT_EQ(queue.current->requestId, "resume:B");
    QStringList waiting;
    for (const auto &r : queue.waiting)
        waiting << r.requestId;
    EXPECT_EQ(waiting, QStringList({"C", "A", "D"}));
    // The count includes the current ask: one current plus three waiting.
    EXPECT_EQ(queue.count(), 4);
    EXPECT_EQ(DiscussionDecisions::queue({}, {}, {}).count(), 0);
}

TEST(DecisionTexts, AreWordedAsSent)
{
    EXPECT_EQ(questionsWaitingText(1), "1 question waiting");
    EXPECT_EQ(questionsWaitingText(0), "0 questions waiting");
    EXPECT_EQ(decisionAnswerText("Ship", " Go? "), QString::fromUtf8("Ship — answering \"Go?\""));
    EXPECT_EQ(handBackText(" Go? "),
              QString::fromUtf8("You decide — use your own judgement and go with whatever best "
                                "achieves the goal; don't ask again. (Deciding: \"Go?\")"));
    // The limit is 120 characters with the ellipsis counted in, so 200 letters become 119 and "…".
    EXPECT_EQ(freeformAnswerLabel(QString(200, 'a')), QString(119, 'a') + QString::fromUtf8("…"));
    EXPECT_EQ(freeformAnswerLabel(" short "), "short");
    // An empty label is still written as a member, not left out of the payload.
    EXPECT_EQ(DecisionAnswer::payload("r", "o", ""),
              (QJsonObject {{"request_id", "r"}, {"option_id", "o"}, {"label", ""}}));
}

TEST(PermissionAnswerOptions, RecogniseTheThreeAnswers)
{
    const auto labels = [](const QList<DecisionOption> &options) {
        QStringList l;
        for (const auto &o : options)
            l << o.label;
        return l;
    };
    // Matching ignores case and surrounding spaces. One recognised answer, or none, gives the
    // plain pair "Allow" and "Deny". Two different recognised answers are kept in the order sent,
    // with the repeat dropped and no "Deny" added.
    EXPECT_EQ(labels(permissionAnswerOptions({" APPROVE ", "deny"})),
              QStringList({"Allow", "Deny"}));
    EXPECT_EQ(labels(permissionAnswerOptions({"approve"})), QStringList({"Allow", "Deny"}));
    EXPECT_EQ(labels(permissionAnswerOptions({"x", "y"})), QStringList({"Allow", "Deny"}));
    EXPECT_EQ(labels(permissionAnswerOptions({"allow_always", "approve", "allow_always"})),
              QStringList({QString::fromUtf8("Allow & don't ask again"), "Allow"}));
}

// Builds a plan event. The payload holds no plan id or agent id, so the event's id and its source
// "coord" are what planId and agentId are read from.
CoordinationEvent plan(const char *body, const QString &id = "e", qint64 seq = 1)
{
    return event(id, seq, "agent.message", "coord",
                 (std::string(R"({"text":"plan","staffing_plan":)") + body + "}").c_str());
}

TEST(StaffingPlan, KeepsDistinctValidRowsUpToEight)
{
    // Two of five rows survive. The second repeats the key "k", the fourth has a number as its
    // work type and the fifth a blank recipe. The third row has no key and gets "row_3" from its
    // place in the array.
    const auto parsed = ParsedStaffingPlan::fromEvent(plan(R"({"board_scope":" b ","rows":[
        {"key":"k","work_type":"A","recipe_id":"r1"},{"key":"k","work_type":"B","recipe_id":"r2"},
        {"work_type":"C","recipe_id":"r3"},{"work_type":5,"recipe_id":"r"},
        {"work_type":"D","recipe_id":" "}]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->boardScope, "b");
    ASSERT_EQ(parsed->rows.size(), 2);
    EXPECT_EQ(parsed->rows.at(0).workType, "A");
    EXPECT_EQ(parsed->rows.at(1).key, "row_3");
    EXPECT_EQ(parsed->planId, "e");
    EXPECT_EQ(parsed->agentId, "coord");

    // Dropping the repeated key leaves one row, which is too few for a plan. A blank board scope
    // also rejects the plan, even with two good rows.
    EXPECT_FALSE(ParsedStaffingPlan::fromEvent(plan(R"({"board_scope":"b","rows":[
        {"key":"k","work_type":"A","recipe_id":"r1"},{"key":"k","work_type":"B","recipe_id":"r2"}]})")));
    EXPECT_FALSE(ParsedStaffingPlan::fromEvent(plan(R"({"board_scope":" ","rows":[
        {"work_type":"A","recipe_id":"r1"},{"work_type":"B","recipe_id":"r2"}]})")));

    QString ten = R"({"board_scope":"b","rows":[)";
    // Ten rows share one recipe but have no keys, so their generated keys keep them distinct and
    // the limit of eight is what cuts the list. The comma is left out before the first row to keep
    // the JSON valid.
    for (int i = 0; i < 10; ++i)
        ten += QString(R"(%1{"work_type":"w%2","recipe_id":"r"})").arg(i ? "," : "").arg(i);
    ten += "]}";
    EXPECT_EQ(ParsedStaffingPlan::fromEvent(plan(ten.toUtf8().constData()))->rows.size(), 8);

    // Generated keys compete with written ones. The third row would be named "row_3", which the
    // first row already took, so the third is dropped and "row_2" stays.
    const auto clash = ParsedStaffingPlan::fromEvent(plan(R"({"board_scope":"b","rows":[
        {"key":"row_3","work_type":"A","recipe_id":"r1"},{"work_type":"B","recipe_id":"r2"},
        {"work_type":"C","recipe_id":"r3"}]})"));
    EXPECT_EQ(clash->rows.size(), 2) << "a third row keyed row_3 is a repeat";
}

TEST(StaffingRow, ClampsDescriptionsToOneHundredSixtyCharacters)
{
    // The ellipsis counts towards the limit: 159 letters plus "…" make 160. Text of exactly 160 is
    // returned unchanged.
    EXPECT_EQ(StaffingRow::clampedText(QString(200, 'd')),
              QString(159, 'd') + QString::fromUtf8("…"));
    EXPECT_EQ(StaffingRow::clampedText(QString(160, 'd')), QString(160, 'd'));
    // Characters are what the person sees: a flag is one, not four code units.
    const QString flag = QString::fromUtf8("🇫🇷");
    // These 160 flags are 640 code units, so a limit counted with QString::size() would cut them.
    EXPECT_EQ(StaffingRow::clampedText(flag.repeated(160)), flag.repeated(160));
    const auto row = StaffingRow::fromValue(
        *TallowinKit::JSONValue::decode(R"({"work_type":"w","recipe_id":"r","description":" "})"),
        0);
    EXPECT_EQ(row->description, std::nullopt);
}

CoordinationEvent staffingAnswer(const char *body, const QString &id, qint64 seq)
{
    return event(id, seq, "human.message", "manual",
                 (std::string(R"({"staffing_answer":)") + body + "}").c_str(), "u1");
}

TEST(StaffingAnswers, ReadTheLatestAndEndTheWait)
{
    // An assignment without a row key, or with a blank one, is dropped, and an answer left with no
    // assignments is rejected. A missing recipe_id is different: it is kept as "", meaning the row
    // has no owner.
    EXPECT_FALSE(StaffingAnswer::fromEvent(staffingAnswer(
        R"({"plan_id":"p","assignments":[{"recipe_id":"r"},{"row_key":" "}]})", "a", 1)));
    const auto unassigned = StaffingAnswer::fromEvent(
        staffingAnswer(R"({"plan_id":"p","assignments":[{"row_key":"k"}]})", "a", 1));
    EXPECT_EQ(unassigned->assignments.first().recipeId, "");
    const auto answers = staffingAnswersByPlan(
        {staffingAnswer(R"({"plan_id":"p","assignments":[{"row_key":"k","recipe_id":"r5"}]})", "a5",
                        5),
         staffingAnswer(R"({"plan_id":"p","assignments":[{"row_key":"k","recipe_id":"r9"}]})", "a9",
                        9)});
    EXPECT_EQ(answers.value("p").assignments.first().recipeId, "r9");

    const auto board = [](const QString &id, const QString &scope) {
        ParsedStaffingPlan p;
        p.planId = id;
        p.boardScope = scope;
        return p;
    };
    // Both plans are for board "b1", so the one with the higher key replaces the other. Answering
    // "new" must not bring "old" back.
    QMap<qsizetype, ParsedStaffingPlan> parsed {{3, board("old", "b1")}, {7, board("new", "b1")}};
    ASSERT_EQ(pendingStaffingPlans(parsed, {}).size(), 1);
    EXPECT_EQ(pendingStaffingPlans(parsed, {}).first().planId, "new");
    EXPECT_TRUE(pendingStaffingPlans(parsed, {{"new", {}}}).isEmpty());
    // Plans for different boards are both pending and come out in key order, so "y" at 2 precedes
    // "x" at 4.
    QMap<qsizetype, ParsedStaffingPlan> two {{4, board("x", "b1")}, {2, board("y", "b2")}};
    EXPECT_EQ(pendingStaffingPlans(two, {}).first().planId, "y");
}

TEST(StaffingTexts, NameOwnersAndLeaveEmptiedRowsUnassigned)
{
    EXPECT_EQ(staffingWaitingLabel(1), "1 staffing plan waiting");
    EXPECT_EQ(staffingWaitingLabel(0), "0 staffing plans waiting");
    // Owners are counted by recipes that are filled in. These two rows have none, so the summary
    // says 0 owners and not 2.
    const QList<StaffingAssignment> cancelled {{"a", ""}, {"b", ""}};
    EXPECT_EQ(staffingAnswerSummary(cancelled, QString("u1"), QString("u1")),
              QString::fromUtf8("You set staffing — 0 owners"));
    EXPECT_EQ(staffingAnswerSummary({{"a", "r"}}, QString("u1"), QString("")),
              QString::fromUtf8("Staffing set — 1 owner"));

    ParsedStaffingPlan p;
    p.rows = {{"a", "Design", {}, "designer", {}},
              {"b", "Build", {}, "builder", {}},
              {"c", "Test", {}, "tester", {}}};
    EXPECT_EQ(unassignedStaffing(p), (QList<StaffingAssignment> {{"a", ""}, {"b", ""}, {"c", ""}}));
    const auto nameOf = [](const QString &id) { return id.toUpper(); };
    // The first assignment for a row wins, so "a" goes to "writer" and not "x". The empty recipe
    // leaves "b" unassigned, while "c" is not mentioned and keeps the plan's own "tester".
    EXPECT_EQ(
        staffingConfirmationText(p.rows, {{"a", "writer"}, {"b", ""}, {"a", "x"}}, nameOf),
        QString::fromUtf8("Staffing for this board — Design: WRITER; Build: unassigned; "
                          "Test: TESTER. Record this and create the cards with these owners."));
    // An empty first choice is final: the later "late" for the same row is not used in its place.
    EXPECT_EQ(chosenRecipeId("b", {{"b", ""}, {"b", "late"}}), std::nullopt);
    EXPECT_EQ(StaffingAnswer::payload("p", {{"a", ""}}),
              (QJsonObject {{"plan_id", "p"},
                            {"assignments",
                             QJsonArray {QJsonObject {{"row_key", "a"}, {"recipe_id", ""}}}}}));
}

} // namespace

} // namespace conversation_asks_test
