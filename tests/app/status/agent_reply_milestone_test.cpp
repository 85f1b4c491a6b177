// The first agent reply of the run, learned from the events a conversation loads.
#include "app/status/agent_reply_milestone.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using TallowinKit::CoordinationEvent;

// Passed to observe() as the signed-in user. An event that carries this id as its actor is the
// person's own message.
const QString me = QStringLiteral("user-me");

// The id is built from the type alone, so two events of one type share an id: both own messages in
// the first case are "evt-human.message". The actor stays unset unless a case gives one.
CoordinationEvent event(const QString &type, const QString &source,
                        std::optional<QString> actor = std::nullopt)
{
    CoordinationEvent result;
    result.id = QStringLiteral("evt-") + type;
    result.type = type;
    result.source = source;
    result.actor_id = std::move(actor);
    return result;
}

// The agent id is "claude-code", while several cases send from the source "claude", so a source
// need not equal the roster's id.
const QList<DiscussionAgent> roster {
    DiscussionAgent {.agentId = QStringLiteral("claude-code"),
                     .displayName = QStringLiteral("Ana")},
};

struct Case
{
    const char *name;
    QList<CoordinationEvent> events;
    // Also fixes the number of change signals expected: one when true, none when false.
    bool reached;
};

class AgentReplyMilestoneCases : public testing::TestWithParam<Case>
{
};

// Each case gets a fresh milestone, and the spy is attached before observe() so that a signal sent
// during the call is counted.
TEST_P(AgentReplyMilestoneCases, ReachesOnlyOnAnAgentsReply)
{
    AgentReplyMilestone milestone;
    QSignalSpy changes(&milestone, &AgentReplyMilestone::hasOccurredChanged);
    milestone.observe(GetParam().events, roster, me);
    EXPECT_EQ(milestone.hasOccurred(), GetParam().reached);
    EXPECT_EQ(changes.size(), GetParam().reached ? 1 : 0);
}

// The cases come in near pairs: consult.request does not count but consult.reply does, even from a
// sender missing from the roster.
INSTANTIATE_TEST_SUITE_P(
    Feeds, AgentReplyMilestoneCases,
    testing::Values(
        Case {"OnlyOwnMessages",
              {event("human.message", "manual", me), event("human.message", "manual", me)},
              false},
        Case {"CapitalisedAgentMessageFromRoster", {event("AGENT.MESSAGE", "claude")}, true},
        Case {"ConsultRequestSkipped", {event("consult.request", "claude")}, false},
        Case {"DottedNonChatTypeSkipped", {event("task.updated", "claude")}, false},
        Case {"ReplyWithoutDotFromRoster", {event("reply", "claude-code")}, true},
        Case {"ToHumanFromRoster", {event("claude-code.to_human", "relay")}, true},
        Case {"ConsultReplyFromUnmatchedSender", {event("consult.reply", "stranger")}, true},
        Case {"UnmatchedAgentMessageCounts", {event("agent.message", "stranger")}, true},
        Case {"AnotherPersonsManualMessage",
              {event("human.message", "manual", QStringLiteral("user-other"))},
              false},
        Case {"EmptyFeed", {}, false}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(AgentReplyMilestone, OnceReachedLaterLoadsAreNotLookedAtAndResetStartsAgain)
{
    AgentReplyMilestone milestone;
    QSignalSpy changes(&milestone, &AgentReplyMilestone::hasOccurredChanged);
    milestone.observe({event("agent.message", "claude")}, roster, me);
    // The milestone is already reached here, so this load must not signal again and the count
    // stays at 1.
    milestone.observe({event("agent.message", "claude")}, roster, me);
    EXPECT_EQ(changes.size(), 1);

    // Going back to false is a change too, so the count rises to 2. The second reset finds nothing
    // to undo and leaves it at 2.
    milestone.reset();
    EXPECT_FALSE(milestone.hasOccurred());
    EXPECT_EQ(changes.size(), 2);
    milestone.reset();
    EXPECT_EQ(changes.size(), 2);
    milestone.observe({event("human.message", "manual", me)}, roster, me);
    EXPECT_FALSE(milestone.hasOccurred());
}

} // namespace
