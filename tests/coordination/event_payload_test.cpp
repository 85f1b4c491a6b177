/*
 * Checks three decisions made from an event alone: which task id its payload carries, whether it
 * has content and goes to agents, and whether a person sent it. Two table-driven suites build one
 * event for each row and compare the answers, and a plain test lists which sources count as human.
 * The cases share no changing state, so rows can be added or reordered freely.
 */
#include "coordination/delivery/event_payload.h"

#include "supervision_test_support.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace event_payload_test {

namespace {

using SupervisionTestSupport::event;

// Capital letters are used so that a changed case would show: the upper-case row must come back as
// written and the lower-case row in lower case. The first four characters are the prefix that the
// NoPrefix row cuts off with mid(4).
const QString card = QStringLiteral("obj_0A1B2C3D-0000-4000-8000-00000000ABCD");

QJsonObject attachment()
{
    return {{"object_id", "obj_file"}, {"filename", "notes.md"}};
}

struct TaskIdCase
{
    // Becomes the last part of the generated test's name, so it must be unique within the suite
    // and free of spaces and punctuation.
    const char *name;
    QJsonValue taskId;
    // Empty means that the payload must yield no id, which is how a malformed string and a
    // non-string such as 42 are both expected to end.
    std::optional<QString> read;
};

class PayloadTaskIdTest : public testing::TestWithParam<TaskIdCase>
{
};

TEST_P(PayloadTaskIdTest, ReadsOnlyObjectIds)
{
    const auto e = event("e", "agent.message", "ana", std::nullopt, 1,
                         {{"text", "hi"}, {"task_id", GetParam().taskId}});
    EXPECT_EQ(payloadTaskID(e), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, PayloadTaskIdTest,
    testing::Values(TaskIdCase {"UpperCaseUuid", card, card},
                    TaskIdCase {"LowerCaseUuid", card.toLower(), card.toLower()},
                    TaskIdCase {"TrimmedOfSpaceAndLineBreaks", " " + card + "\n", card},
                    TaskIdCase {"NoPrefix", card.mid(4), std::nullopt},
                    TaskIdCase {"ShortUuid", card.chopped(1), std::nullopt},
                    TaskIdCase {"TextAfter", card + "x", std::nullopt},
                    TaskIdCase {"NotAString", 42, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct DeliverableCase
{
    const char *name;
    QString type;
    QJsonObject payload;
    // Content and delivery are separate answers: an agent.ack with text has content yet is not
    // delivered, and a task.claimed with just a card has content but needs text as well to be
    // delivered.
    bool content;
    bool deliverable;
};

class DeliverableTest : public testing::TestWithParam<DeliverableCase>
{
};

TEST_P(DeliverableTest, DecidesWhetherAgentsGetTheEvent)
{
    const auto e = event("e", GetParam().type, "manual", std::nullopt, 1, GetParam().payload);
    EXPECT_EQ(hasContent(e), GetParam().content);
    EXPECT_EQ(isDeliverable(e), GetParam().deliverable);
}

INSTANTIATE_TEST_SUITE_P(
    Types, DeliverableTest,
    testing::Values(
        DeliverableCase {"Message", "human.message", {{"text", "hi"}}, true, true},
        DeliverableCase {"MessageMember", "agent.message", {{"message", "hi"}}, true, true},
        DeliverableCase {"BlankText", "human.message", {{"text", " \n "}}, false, false},
        DeliverableCase {"EmptyTextFallsBackToMessage",
                         "agent.message",
                         {{"text", ""}, {"message", "hi"}},
                         true,
                         true},
        DeliverableCase {"AttachmentOnly",
                         "agent.message",
                         {{"attachments", QJsonArray {attachment()}}},
                         true,
                         true},
        DeliverableCase {"ConsultReply", " Consult.Reply ", {{"text", "hi"}}, true, false},
        DeliverableCase {"Ack", "agent.ack", {{"text", "hi"}}, true, false},
        DeliverableCase {"TaskReadyWithCardOnly", "task.ready", {{"task_id", card}}, true, true},
        DeliverableCase {
            "TaskClaimedWithCardOnly", "task.claimed", {{"task_id", card}}, true, false},
        DeliverableCase {"TaskClaimedWithText",
                         "task.claimed",
                         {{"task_id", card}, {"text", "mine"}},
                         true,
                         true},
        DeliverableCase {"Nothing", "agent.message", {}, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HumanOriginTest, OnlyTheServerFilledManualSourceCounts)
{
    EXPECT_TRUE(isHumanOrigin(event("e", "human.message", "manual", std::nullopt, 1)));
    EXPECT_TRUE(isHumanOrigin(event("e", "agent.message", "MANUAL", std::nullopt, 1)));
    // An agent choosing the person's event type is still an agent.
    EXPECT_FALSE(isHumanOrigin(event("e", "human.message", "claude", std::nullopt, 1)));
    EXPECT_FALSE(isHumanOrigin(event("e", "Human.Question", "codex", std::nullopt, 1)));
    // The letter case of the source is ignored but spaces are not trimmed: MANUAL counts, while
    // the trailing space here makes it a different source.
    EXPECT_FALSE(isHumanOrigin(event("e", "human.message", "manual ", std::nullopt, 1)));
}

} // namespace

} // namespace event_payload_test
