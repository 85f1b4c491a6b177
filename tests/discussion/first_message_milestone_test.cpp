// The first conversation's milestone read from a conversation that already holds it: a message
// of the person's answered by an agent reaches both flags at once; an unanswered one, an
// agent's message alone or a reply before the message reaches neither; after a reset only a
// new send and its reply do.
#include "discussion/first_message_milestone.h"

#include "conversation_events.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace first_message_milestone_test {

namespace {

using ConversationEvents::agent;
using ConversationEvents::message;

struct HistoryCase
{
    const char *name;
    QList<TallowinKit::CoordinationEvent> events;
    bool reached;
};

class MilestoneHistory : public testing::TestWithParam<HistoryCase>
{
};

TallowinKit::CoordinationEvent fromPerson(qint64 seq)
{
    TallowinKit::CoordinationEvent e
        = message(QString::number(seq), seq, "human.message", "manual", "Build the landing page");
    e.actor_id = QStringLiteral("u1");
    return e;
}

TallowinKit::CoordinationEvent fromAgent(qint64 seq)
{
    return message(QString::number(seq), seq, "agent.message", "ada", "On it.");
}

TEST_P(MilestoneHistory, ReadsTheConversationItIsShown)
{
    FirstMessageMilestone milestone;
    QSignalSpy replies(&milestone, &FirstMessageMilestone::replyReceivedChanged);
    milestone.observe(GetParam().events, {agent("ada", "Ada")}, QString("u1"));
    EXPECT_EQ(milestone.hasOccurred(), GetParam().reached);
    EXPECT_EQ(milestone.replyReceived(), GetParam().reached);
    EXPECT_EQ(replies.count(), GetParam().reached ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MilestoneHistory,
    testing::Values(HistoryCase {"Answered", {fromPerson(1), fromAgent(2), fromAgent(3)}, true},
                    HistoryCase {"AnsweredLaterOn",
                                 {fromAgent(1), fromPerson(2), fromPerson(3), fromAgent(4)},
                                 true},
                    HistoryCase {"Unanswered", {fromAgent(1), fromPerson(2)}, false},
                    HistoryCase {"OnlyAgents", {fromAgent(1), fromAgent(2)}, false},
                    HistoryCase {"Empty", {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Once reached, a send of this launch never moves it back.
TEST(MilestoneHistoryThenSend, ASendAfterTheHistoryKeepsTheReply)
{
    FirstMessageMilestone milestone;
    milestone.observe({fromPerson(1), fromAgent(2)}, {agent("ada", "Ada")}, QString("u1"));
    milestone.markSent("ws", 3);
    EXPECT_TRUE(milestone.replyReceived());
    ASSERT_TRUE(milestone.anchor());
    EXPECT_EQ(milestone.anchor()->seq, 1);
}

// Run onboarding resets it: the guides start over, and the history no longer reaches it.
TEST(MilestoneHistoryThenReset, AfterAResetOnlyANewSendAndReplyCount)
{
    FirstMessageMilestone milestone;
    const QList<DiscussionAgent> agents {agent("ada", "Ada")};
    milestone.observe({fromPerson(1), fromAgent(2)}, agents, QString("u1"));
    ASSERT_TRUE(milestone.replyReceived());
    milestone.reset();
    milestone.observe({fromPerson(1), fromAgent(2)}, agents, QString("u1"));
    EXPECT_FALSE(milestone.hasOccurred());
    milestone.markSent("ws", 3);
    milestone.observe({fromAgent(4)}, agents, QString("u1"));
    EXPECT_TRUE(milestone.replyReceived());
}

} // namespace

} // namespace first_message_milestone_test
