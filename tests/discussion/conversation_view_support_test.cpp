/*
 * Checks the helpers behind the conversation view: the order of agents, the lookup of the selected
 * thread, and the state and place of an agent's work. The sort cases come from a table, while the
 * thread and typing cases build their inputs inside the test. Nothing here needs a server or an
 * event loop, because the working registry is replaced by a stub with a fixed answer.
 */
#include "conversation_events.h"
#include "discussion/conversation_view_support.h"
#include "discussion/discussion_threads_model.h"

#include "agents/agent_working_state.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace conversation_view_support_test {

using ConversationEvents::agent;

namespace {

// Keeps the list order and drops the other fields, so a comparison checks the order alone.
QStringList names(const QList<DiscussionAgent> &agents)
{
    QStringList out;
    for (const DiscussionAgent &a : agents)
        out << a.displayName;
    return out;
}

// The lower-cased name is the first argument, so "sam" and "Sam" differ only in the name shown. A
// status of nullopt stays apart from "offline", which lets a case cover both.
DiscussionAgent withStatus(const QString &name, std::optional<QString> status)
{
    DiscussionAgent a = agent(name.toLower(), name);
    a.effectiveStatus = std::move(status);
    return a;
}

struct SortCase
{
    const char *name;
    QList<DiscussionAgent> agents;
    QStringList expected;
};

class SortAgentsOnlineFirstTest : public ::testing::TestWithParam<SortCase>
{
};

// The sort works in place and GetParam() gives a const reference, hence the copy.
TEST_P(SortAgentsOnlineFirstTest, OrdersOnlineFirstThenByName)
{
    QList<DiscussionAgent> agents = GetParam().agents;
    sortAgentsOnlineFirst(agents);
    EXPECT_EQ(names(agents), GetParam().expected);
}

// In the first case an absent status ranks with "offline", and "alice" comes before "Bob" because
// case is ignored; by code point 'B' would come first. The second case needs a stable sort, as the
// two names are equal without case. In the third, only the exact text "online" counts: "Online"
// and "online " do not, so all three agents fall in one group and sort by name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortAgentsOnlineFirstTest,
    ::testing::Values(SortCase {"OnlineFirst",
                                {withStatus("Zed", "online"), withStatus("alice", std::nullopt),
                                 withStatus("Bob", "offline"), withStatus("Amy", "online")},
                                {"Amy", "Zed", "alice", "Bob"}},
                      SortCase {"CaseTiesKeepOrder",
                                {withStatus("sam", "offline"), withStatus("Sam", "offline")},
                                {"sam", "Sam"}},
                      SortCase {"CapitalOnlineIsNotOnline",
                                {withStatus("Cy", "Online"), withStatus("Bo", "offline"),
                                 withStatus("Di", "online ")},
                                {"Bo", "Cy", "Di"}},
                      SortCase {"Empty", {}, {}},
                      SortCase {"One", {withStatus("Ola", std::nullopt)}, {"Ola"}}),
    [](const auto &info) { return std::string(info.param.name); });

Discussion discussion(const QString &id, const QString &name, std::optional<QString> coordinator)
{
    Discussion d;
    d.id = id;
    d.name = name;
    d.coordinatorAgentId = std::move(coordinator);
    return d;
}

DirectMessage dm(const QString &id, const QString &name, QStringList participants)
{
    DirectMessage d;
    d.id = id;
    d.name = name;
    d.participantIds = std::move(participants);
    return d;
}

TEST(ThreadSelection, FindsTheSelectedThreadByItsPrefix)
{
    // The ids are crossed on purpose. "disc_1" is also held as a direct message, which must not be
    // found, since the id lacks the "dm_" prefix. "dm_9" is held only as a discussion, and its
    // name is still found there.
    const QList<Discussion> discussions {discussion("disc_1", "Plans", "codex"),
                                         discussion("dm_9", "Notes", std::nullopt)};
    const QList<DirectMessage> dms {dm("dm_7", "Codex", {"user:u", "agent:codex"}),
                                    dm("disc_1", "Odd", {}), dm("dm_8", "Nobody", {"user:u"})};
    const auto select = [&](std::optional<QString> id) {
        return ThreadSelection {std::move(id), discussions, dms};
    };
    EXPECT_EQ(select("disc_1").selectedDM(), std::nullopt);
    EXPECT_EQ(select("disc_1").selectedThreadName(), "Plans");
    EXPECT_EQ(select("disc_1").selectedCoordinatorId(), "codex");
    EXPECT_EQ(select("dm_7").selectedThreadName(), "Codex");
    // A direct message has no coordinator of its own, so its agent participant stands in:
    // "agent:codex" gives "codex". "dm_8" has only a user and gives none.
    EXPECT_EQ(select("dm_7").selectedCoordinatorId(), "codex");
    EXPECT_EQ(select("dm_9").selectedThreadName(), "Notes");
    EXPECT_EQ(select("dm_9").selectedCoordinatorId(), std::nullopt);
    EXPECT_EQ(select("dm_8").selectedCoordinatorId(), std::nullopt);
    // No selection and an id held nowhere must give the same answers.
    for (const std::optional<QString> &none :
         {std::optional<QString>(), std::optional<QString>("x")}) {
        EXPECT_EQ(select(none).selectedDM(), std::nullopt);
        EXPECT_EQ(select(none).selectedThreadName(), std::nullopt);
        EXPECT_EQ(select(none).selectedCoordinatorId(), std::nullopt);
    }
}

// Knows one working agent, under its canonical id.
struct OneWorking : AgentWorkingState
{
    // The match is exact and ignores the time, so a caller passing an id in another form gets
    // false.
    bool isWorking(const QString &agentId, const QDateTime &) const override
    {
        return agentId == QLatin1String("claude");
    }
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
};

TEST(TypingRow, AsksTheWorkingRegistryUnderTheCanonicalId)
{
    OneWorking working;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // True only if the helper turns "Claude-Code" into "claude" before it asks the stub.
    EXPECT_TRUE(isAgentWorking(working, "Claude-Code", now));
    EXPECT_FALSE(isAgentWorking(working, "", now));
    EXPECT_FALSE(isAgentWorking(working, "codex", now));
}

TEST(TypingRow, PlacesTheWorkAgainstTheFeedScopes)
{
    using K = WorkingPlace::Kind;
    // The parentheses around each expected value keep the macro from splitting it at its commas.
    EXPECT_EQ(workingPlace(std::nullopt, {}), (WorkingPlace {K::Unplaced, {}, false}));
    EXPECT_EQ(workingPlace(std::nullopt, {"obj_1"}), (WorkingPlace {K::Unplaced, {}, true}));
    // An empty scope counts as no scope, just like nullopt.
    EXPECT_EQ(workingPlace(QString(""), {"obj_1"}), (WorkingPlace {K::Unplaced, {}, true}));
    EXPECT_EQ(workingPlace(QString("obj_1"), {"obj_1"}), (WorkingPlace {K::Here, {}, false}));
    // Scopes are compared with case, and the place keeps the id as it was given.
    EXPECT_EQ(workingPlace(QString("OBJ_1"), {"obj_1"}),
              (WorkingPlace {K::Elsewhere, "OBJ_1", false}));
}

} // namespace

} // namespace conversation_view_support_test
