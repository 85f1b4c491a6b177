/*
 * Follows a decision from the question in an event's payload, through the answer that arrives in
 * another event, to the queue of questions still open and the texts shown for them. Requests and
 * answers are each read from JSON and meet by request id: an answer has to settle its request
 * before that request leaves the open list, and the queue then orders what is left. The prefix of
 * a request's id ("card:", "perm:", "kickoff:", "resume:") steers several of these steps. The
 * tests share only the small builders below, no state.
 */
#include "tallowin_kit/discussion_decisions.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_decisions_test {

using namespace TallowinKit;
namespace D = TallowinKit::DiscussionDecisions;

namespace {
// The fixed values matter to the tests: "evt_9" is the request id when the payload gives none, and
// the padded source shows up unchanged as the fallback agent.
CoordinationEvent event(const QString &payload, const QString &type = "agent.message",
                        std::optional<QString> actor = std::nullopt)
{
    CoordinationEvent e;
    e.id = "evt_9";
    e.topic = "t";
    e.type = type;
    e.source = " codex ";
    e.seq = 1;
    e.created_at = "2026-03-01T11:59:00.000Z";
    e.payload = JSONValue::decode(payload.toUtf8());
    e.actor_id = std::move(actor);
    return e;
}

// Splices the text in as raw JSON, so a case can also pass something other than an object.
CoordinationEvent asking(const QString &request)
{
    return event(R"({"decision_request":)" + request + "}");
}

// A well-formed request built without parsing, for tests where only the id and the addressee
// matter.
DecisionRequest req(const QString &id, const QString &to = "human")
{
    return {id, "Q?", {{"a", "A", {}}, {"b", "B", {}}}, "codex", to, {}, "decision", {}};
}

QStringList idsOf(const QList<DecisionRequest> &requests)
{
    QStringList ids;
    for (const auto &r : requests)
        ids.append(r.requestId);
    return ids;
}
} // namespace

// Nearly every field is padded, blank or in the wrong case, to show what reading does to it.
TEST(DiscussionDecisionsTest, ReadsAFullRequest)
{
    const auto read = D::request(asking(
        R"({"id":" card:7 ","question":" Ship? ","agent_id":" ","to":"Agent: Codex ","task_id":" ",
            "needs":" CREDENTIAL ","recommended":"b",
            "options":[{"label":" "},{"id":"a","label":"Yes","detail":" now "},{"label":"No"},{"id":"a","label":"Dup"}]})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->requestId, "card:7");
    EXPECT_EQ(read->question, "Ship?");
    // The payload's agent is blank, so the event's source stands in, with its own blanks kept.
    EXPECT_EQ(read->agentId, " codex ");
    EXPECT_EQ(read->to, "agent:codex");
    EXPECT_FALSE(read->taskId);
    EXPECT_EQ(read->needs, "credential");
    // "b" is not the id of an option that was kept, so the recommendation is dropped.
    EXPECT_FALSE(read->recommended);
    // The first option goes for its blank label and the fourth for repeating the id "a". The third
    // has no id and gets "opt_3" from its place in the list as sent, counted from one with the
    // dropped option included.
    EXPECT_EQ(read->options, (QList<DecisionOption> {{"a", "Yes", "now"}, {"opt_3", "No", {}}}));
    EXPECT_TRUE(read->isCardQuestion());
    EXPECT_FALSE(read->isForHuman());
}

struct RequestCase
{
    const char *name;
    QString request;
    bool reads;
};

class DecisionRequestReading : public ::testing::TestWithParam<RequestCase>
{
};

// Options are counted after the unusable ones are dropped: three that share the id "x" leave one,
// which is too few. Ids are not required, since two options with labels alone are enough.
TEST_P(DecisionRequestReading, NeedsAQuestionAndTwoOptions)
{
    EXPECT_EQ(D::request(asking(GetParam().request)).has_value(), GetParam().reads);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(DiscussionDecisions, DecisionRequestReading, ::testing::Values(
    RequestCase{"SameIdThreeTimes", R"({"question":"Q","options":[{"id":"x","label":"1"},{"id":"x","label":"2"},{"id":"x","label":"3"}]})", false},
    RequestCase{"BlankQuestion", R"({"question":" ","options":[{"label":"1"},{"label":"2"}]})", false},
    RequestCase{"OptionsNotAnArray", R"({"question":"Q","options":{"label":"1"}})", false},
    RequestCase{"TwoOptions", R"({"question":"Q","options":[{"label":"1"},{"label":"2"}]})", true},
    RequestCase{"NotAnObject", R"("ask")", false}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(DiscussionDecisionsTest, KeepsFiveOptionsAndDefaultsFromTheEvent)
{
    // Six options are sent and the first five kept. The recommendation names the sixth, so it goes
    // too, which means it is checked against the kept options rather than those sent.
    const auto read = D::request(asking(
        R"({"question":"Q","recommended":"f","options":[{"id":"a","label":"1"},{"id":"b","label":"2"},
            {"id":"c","label":"3"},{"id":"d","label":"4"},{"id":"e","label":"5"},{"id":"f","label":"6"}]})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->options.size(), 5);
    EXPECT_FALSE(read->recommended);
    EXPECT_EQ(read->requestId, "evt_9");
    EXPECT_EQ(read->agentId, " codex ");
    EXPECT_EQ(read->to, "human");
    EXPECT_EQ(read->needs, "decision");
}

struct AddressCase
{
    const char *name;
    QString to;
    QString normal;
};

class DecisionAddressingTable : public ::testing::TestWithParam<AddressCase>
{
};

// Anything that is neither the coordinator nor an agent with a name falls back to the person, so a
// badly addressed question still reaches someone.
TEST_P(DecisionAddressingTable, Normalizes)
{
    EXPECT_EQ(DecisionAddressing::normalize(GetParam().to), GetParam().normal);
}

INSTANTIATE_TEST_SUITE_P(DecisionAddressing, DecisionAddressingTable,
                         ::testing::Values(AddressCase {"Coordinator", " COORDINATOR\n",
                                                        "coordinator"},
                                           AddressCase {"Agent", "agent:CODEX", "agent:codex"},
                                           AddressCase {"AgentNothingAfter", "agent: ", "human"},
                                           AddressCase {"OtherWord", "team", "human"},
                                           AddressCase {"Empty", "", "human"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A need outside the vocabulary becomes "decision" rather than making the request unreadable.
TEST(DiscussionDecisionsTest, NeedsNormalize)
{
    EXPECT_EQ(D::normalizedNeed(" Credential "), "credential");
    EXPECT_EQ(D::normalizedNeed("other-card"), "other-card");
    EXPECT_EQ(D::normalizedNeed("money"), "decision");
}

TEST(DiscussionDecisionsTest, AnswersAndWhatTheySettle)
{
    const auto a = event(
        R"({"decision_answer":{"request_id":" perm:p1 ","option_id":" Approve ","label":" ok "}})",
        "human.message", "user_1");
    const auto read = D::answer(a);
    ASSERT_TRUE(read);
    // The option's id is trimmed but keeps its capital, and the last field is the event's actor.
    EXPECT_EQ(*read, (DecisionAnswer {"perm:p1", "Approve", "ok", "user_1"}));
    // Without an option id there is no answer at all.
    EXPECT_FALSE(D::answer(event(R"({"decision_answer":{"request_id":"r","option_id":" "}})")));
    const auto perm = req("perm:p1");
    EXPECT_TRUE(perm.isPermissionQuestion());
    EXPECT_EQ(perm.permissionRequestID(), QString("p1"));
    // The prefix alone is not enough; something other than blanks must follow it.
    EXPECT_FALSE(req("perm: ").isPermissionQuestion());
    EXPECT_TRUE(D::settles(perm, read));
    // Free text cannot settle a permission question, which needs one of its options, but it does
    // settle a card's question below.
    EXPECT_FALSE(D::settles(perm, DecisionAnswer {"perm:p1", "__freeform", "sure", {}}));
    EXPECT_FALSE(D::settles(perm, std::nullopt));
    EXPECT_TRUE(D::settles(req("card:1"), DecisionAnswer {"card:1", "__freeform", "x", {}}));

    const auto later = event(R"({"decision_answer":{"request_id":"perm:p1","option_id":"deny"}})");
    // Both events carry the same `seq`, so it is the order of the list that makes the later answer
    // replace the earlier one.
    EXPECT_EQ(D::answersByRequest({a, later}).value("perm:p1").optionId, "deny");
    const auto decided = event(R"({"permission_request_id":" p2"})", "permission.decided");
    // Only the "permission.decided" event contributes, and its id is taken as it stands, leading
    // blank included.
    EXPECT_EQ(D::decidedPermissionIDs({decided, a}), QSet<QString>({" p2"}));
}

// Of the six, card:1 is answered, card:2 is addressed to the coordinator and perm:p3 is already
// decided. perm:p4 stays open because its answer is only free text, and the repeated card:5 is
// listed once.
TEST(DiscussionDecisionsTest, OpenRequestsForThePerson)
{
    const QList<DecisionRequest> requests = {req("card:1"),  req("card:2", "coordinator"),
                                             req("perm:p3"), req("perm:p4"),
                                             req("card:5"),  req("card:5")};
    const QHash<QString, DecisionAnswer> answers
        = {{"card:1", {"card:1", "a", "A", {}}}, {"perm:p4", {"perm:p4", "__freeform", "x", {}}}};
    EXPECT_EQ(idsOf(D::openHumanRequests(requests, answers, {"p3"})),
              QStringList({"perm:p4", "card:5"}));
}

struct QueueCase
{
    const char *name;
    QStringList input;
    QStringList skipped;
    QStringList order;
};

class DecisionQueueOrder : public ::testing::TestWithParam<QueueCase>
{
};

// "resume:" and "kickoff:" requests go first, in the order they came, and skipping one costs it
// that place. Skipped requests go last in the order of the skip list, a repeat counting at its
// first position: skipping 3, 1, 3 out of cards 1, 2, 3 gives 2, 3, 1.
TEST_P(DecisionQueueOrder, PinnedFirstSkippedLast)
{
    QList<DecisionRequest> requests;
    for (const auto &id : GetParam().input)
        requests.append(req(id));
    const auto queue = D::queue(requests, GetParam().skipped);
    QStringList order;
    // Current and waiting are kept apart by the queue, so they are joined here to compare one
    // order; the total has to count both.
    if (queue.current)
        order.append(queue.current->requestId);
    order += idsOf(queue.waiting);
    EXPECT_EQ(order, GetParam().order);
    EXPECT_EQ(queue.total(), GetParam().order.size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(DiscussionDecisions, DecisionQueueOrder, ::testing::Values(
    QueueCase{"Empty", {}, {}, {}},
    QueueCase{"PinnedFirst", {"card:1", "resume:a", "card:2", "kickoff:b"}, {}, {"resume:a", "kickoff:b", "card:1", "card:2"}},
    QueueCase{"SkippedKickoffGoesBack", {"card:1", "kickoff:b", "card:2"}, {"kickoff:b"}, {"card:1", "card:2", "kickoff:b"}},
    QueueCase{"SkippedKeepSkipOrder", {"card:1", "card:2", "card:3"}, {"card:3", "card:1", "card:3"}, {"card:2", "card:3", "card:1"}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(DiscussionDecisionsTest, Texts)
{
    EXPECT_FALSE(D::waitingLabel(0));
    EXPECT_EQ(D::waitingLabel(3), QString("3 more waiting"));
    // The wording turns to "you" when the answer's actor is the viewer. An empty viewer gets the
    // neutral form.
    EXPECT_EQ(D::answerSummary({"r", "__delegate", "", "u1"}, QString("u1")),
              "You handed this back");
    EXPECT_EQ(D::answerSummary({"r", "__delegate", "", "u1"}, QString("")),
              "Handed back to the agent");
    // With an empty label the option's id is shown instead.
    EXPECT_EQ(D::answerSummary({"r", "a", "", "u2"}, QString("u1")), "Answered: a");
    EXPECT_EQ(D::answerSummary({"r", "a", "Yes", "u1"}, QString("u1")), "You chose: Yes");
    EXPECT_EQ(D::answerMessage("Go", " Yes "), QString::fromUtf8("Go — answering \"Yes\""));
    EXPECT_EQ(
        D::delegateMessage(" Ship? "),
        QString::fromUtf8("You decide — use your own judgement and go with whatever best achieves "
                          "the goal; don't ask again. (Deciding: \"Ship?\")"));
    EXPECT_EQ(D::delegateOption(),
              (DecisionOption {
                  "__delegate", "You decide",
                  QString("Hand it back to the agent to pick the best option for the goal")}));
    // The payload is written exactly as given, blanks and empty label included; trimming happens
    // when an answer is read.
    EXPECT_EQ(DecisionAnswerStamp({" r ", "o", ""}).payload(),
              (QVariantMap {{"request_id", " r "}, {"option_id", "o"}, {"label", ""}}));
    // For a kickoff the lookup's result is ignored in favour of a fixed name, while a card's asker
    // goes through the lookup.
    EXPECT_EQ(req("kickoff:1").askerName([](const QString &) { return QString("Codex"); }),
              "Dizuri");
    EXPECT_EQ(req("card:1").askerName([](const QString &id) { return id.toUpper(); }), "CODEX");
}

TEST(DiscussionDecisionsTest, FreeformAnswers)
{
    // The limit is 120 characters after trimming, and the ellipsis counts towards it: 121 become
    // 119 and the ellipsis.
    const QString exact(120, u'x');
    EXPECT_EQ(D::normalizedFreeform("  " + exact + " "), exact);
    EXPECT_EQ(D::normalizedFreeform(QString(121, u'x')),
              QString(119, u'x') + QString::fromUtf8("…"));
    // 124 characters in all. The cut at 119 leaves two blanks after the 117 letters, and these are
    // removed before the ellipsis is added, so the result is 118 long.
    const QString cutInBlanks = QString(117, u'x') + "   " + "yyyy";
    EXPECT_EQ(D::normalizedFreeform(cutInBlanks), QString(117, u'x') + QString::fromUtf8("…"));
    // Emoji count as one character each.
    const QString flags = QString::fromUtf8("🇫🇷").repeated(121);
    // One flag is two code points and four UTF-16 units, so 121 of them have a `QString` size of
    // 484. Cutting by that size would keep far too few and could split a flag.
    EXPECT_EQ(D::normalizedFreeform(flags),
              QString::fromUtf8("🇫🇷").repeated(119) + QString::fromUtf8("…"));
    EXPECT_EQ(D::freeformStamp(QString("r1"), {"r1"}, " hello "),
              (DecisionAnswerStamp {"r1", "__freeform", "hello"}));
    // A stamp needs a request id that is in the list given and text that is not blank; otherwise
    // there is none.
    EXPECT_FALSE(D::freeformStamp(QString("r2"), {"r1"}, "hello"));
    EXPECT_FALSE(D::freeformStamp(QString("r1"), {"r1"}, " \n"));
    EXPECT_FALSE(D::freeformStamp(std::nullopt, {"r1"}, "hello"));
}

} // namespace discussion_decisions_test
