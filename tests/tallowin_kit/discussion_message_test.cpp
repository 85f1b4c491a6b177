#include "tallowin_kit/discussion_message.h"
#include "tallowin_kit/message_fold.h"

#include <gtest/gtest.h>

#include <cmath>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_message_test {

using namespace TallowinKit;
namespace A = TallowinKit::DiscussionAttribution;

namespace {
CoordinationEvent event(const QString &type, const QString &source, const QString &payload = "{}",
                        std::optional<QString> actor = std::nullopt,
                        const QString &createdAt = "2026-03-01T11:59:00.000Z")
{
    CoordinationEvent e;
    e.id = "evt_1";
    e.topic = "t";
    e.type = type;
    e.source = source;
    e.seq = 4;
    e.created_at = createdAt;
    e.payload = JSONValue::decode(payload.toUtf8());
    e.actor_id = std::move(actor);
    return e;
}

AgentDTO agent(const QString &id, const QString &name, std::optional<QString> kind = "claude",
               std::optional<QString> status = std::nullopt,
               std::optional<QString> lastSeen = std::nullopt)
{
    AgentDTO a;
    a.id = "row_" + name;
    a.agent_id = id;
    a.display_name = name;
    a.kind = std::move(kind);
    a.effective_status = std::move(status);
    a.last_seen_at = std::move(lastSeen);
    a.avatar_color = "#abc";
    return a;
}
} // namespace

TEST(DiscussionAttributionTest, Words)
{
    EXPECT_EQ(A::displayName("claude-code"), "Claude Code");
    EXPECT_EQ(A::displayName("codex_mcp.x"), "Codex Mcp X");
    EXPECT_EQ(A::displayName("_.-"), "");
    EXPECT_EQ(A::displayName("ßig"), "SSig");
    EXPECT_EQ(A::typeLabel("agent.task_update"), "agent task update");
    EXPECT_EQ(A::typeLabel("._x-Y"), " x-Y");
    for (const auto *type :
         {"agent.message", "MESSAGE", "ping", "claude.to_codex", "consult.reply"})
        EXPECT_TRUE(A::isMessageType(type)) << type;
    for (const auto *type : {"task.claimed", "coordinator.note"})
        EXPECT_FALSE(A::isMessageType(type)) << type;
    EXPECT_TRUE(A::isManualHumanMessage("Human.Message", "MANUAL"));
    EXPECT_FALSE(A::isManualHumanMessage("human.message", "codex"));
}

TEST(DiscussionAttributionTest, BodyAndLinkedObject)
{
    EXPECT_EQ(A::bodyText(event("m", "x", R"({"text":" \n ","message":"  hi "})")),
              QString("  hi "));
    EXPECT_FALSE(A::bodyText(event("m", "x", R"(["text"])")));
    const auto attachmentOnly
        = event("agent.message", "x", R"({"attachments":[{"object_id":"obj_1"}]})");
    EXPECT_FALSE(A::body(attachmentOnly, DiscussionRole::Agent));
    EXPECT_EQ(A::body(event("agent.message", "x"), DiscussionRole::Agent), QString("(no message)"));
    EXPECT_FALSE(A::body(event("coordinator.note", "x"), DiscussionRole::System));
    EXPECT_FALSE(A::body(event("task.claimed", "x", R"({"text":"t"})"), DiscussionRole::System));
    int asked = 0;
    EXPECT_FALSE(A::needsPlaceholder(event("task.claimed", "x"), [&] {
        ++asked;
        return DiscussionRole::Agent;
    }));
    EXPECT_EQ(asked, 0);

    auto linked = event("x", "y", R"({"title":" obj_1 ","note_title":" Plan ","name":"N"})");
    linked.subject_object_id = " obj_1 ";
    EXPECT_EQ(A::linkedObject(linked),
              std::make_pair(std::optional<QString>("obj_1"), std::optional<QString>("Plan")));
    linked.subject_object_id = "  ";
    EXPECT_EQ(A::linkedObject(linked),
              std::make_pair(std::optional<QString>(), std::optional<QString>()));
}

TEST(DiscussionAttributionTest, IndexKeepsThePreferredRow)
{
    const auto noKind = agent("claude-mcp", "First", std::nullopt);
    const auto offline = agent("claude", "Second");
    const auto online = agent("CLAUDE", "Third", "claude", "online", "2026-01");
    const auto onlineLater = agent("claude-code", "Fourth", "claude", "online", "2026-02");
    const auto sameStamp = agent("claude", "Fifth", "claude", "online", "2026-02");
    EXPECT_EQ(A::AgentIndex({noKind, offline}).agent("claude")->display_name, "Second");
    EXPECT_EQ(A::AgentIndex({offline, online}).agent("claude")->display_name, "Third");
    EXPECT_EQ(A::AgentIndex({online, onlineLater}).agent("claude")->display_name, "Fourth");
    EXPECT_EQ(A::AgentIndex({onlineLater, sameStamp}).agent("claude")->display_name, "Fourth");
    EXPECT_EQ(A::bestAgent({noKind, offline, online},
                           [](const AgentDTO &a) { return a.display_name != "Third"; })
                  ->display_name,
              "Second");
    EXPECT_FALSE(A::bestAgent({noKind}, [](const AgentDTO &) { return false; }));
}

struct SenderCase
{
    const char *name;
    CoordinationEvent event;
    std::optional<QString> currentUser;
    A::Sender sender;
};

class SenderResolution : public ::testing::TestWithParam<SenderCase>
{
};

TEST_P(SenderResolution, NameRoleAndKnown)
{
    const A::AgentIndex index({agent("claude-mcp", "Claude Bot")});
    const QHash<QString, QString> knownNames = {{"ondrel", "Ondrel"}, {"ghost", ""}};
    EXPECT_EQ(A::resolveSender(GetParam().event, index, GetParam().currentUser, knownNames),
              GetParam().sender);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(DiscussionAttribution, SenderResolution, ::testing::Values(
    SenderCase{"TypeNamesAnIndexedAgent", event("claude.to_human", "mcp"), std::nullopt, {"Claude Bot", DiscussionRole::Agent, true}},
    SenderCase{"KnownName", event("agent.message", "Ondrel"), std::nullopt, {"Ondrel", DiscussionRole::Agent, true}},
    SenderCase{"EmptyKnownNameIgnored", event("agent.message", "ghost"), std::nullopt, {"Ghost", DiscussionRole::Agent, false}},
    SenderCase{"OwnManualMessage", event("message", "manual", "{}", "u1"), "u1", {"You", DiscussionRole::Human, true}},
    SenderCase{"ManualWithoutUser", event("message", "manual", "{}", "u1"), std::nullopt, {"Manual", DiscussionRole::Human, true}},
    SenderCase{"OtherPersonManual", event("human.message", "manual", "{}", "u2"), "u1", {"Manual", DiscussionRole::Human, true}},
    SenderCase{"UnknownChatAgent", event("gemini-cli.to_all", "x"), std::nullopt, {"Gemini Cli", DiscussionRole::Agent, false}},
    SenderCase{"ConsultReply", event("consult.reply", "expert_one"), std::nullopt, {"Expert One", DiscussionRole::Agent, true}},
    SenderCase{"EmptySenderInType", event(".to_all", "codex-mcp"), std::nullopt, {"Codex Mcp", DiscussionRole::Agent, false}},
    SenderCase{"SystemEvent", event("task.claimed", "board_sweeper"), std::nullopt, {"Board Sweeper", DiscussionRole::System, true}},
    SenderCase{"SystemWithoutSource", event("task.claimed", ""), std::nullopt, {"System", DiscussionRole::System, true}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(DiscussionMessageTest, BuildsTheRow)
{
    auto e
        = event("claude.to_human", "mcp",
                R"({"text":"done","mentions":["codex",2],"attachments":[{"object_id":"obj_1"}]})");
    e.parent_id = "evt_0";
    const QList<AgentDTO> agents
        = {agent("claude-mcp", "Claude Bot", "claude", "online", "2026-03-01T11:00:00.000Z")};
    const DiscussionMessage message(e, agents, std::nullopt, {});
    EXPECT_EQ(message.displayName, "Claude Bot");
    EXPECT_EQ(message.role, DiscussionRole::Agent);
    EXPECT_EQ(message.body, QString("done"));
    EXPECT_EQ(message.typeLabel, "claude to human");
    EXPECT_EQ(message.agentID, QString("claude-mcp"));
    EXPECT_EQ(message.senderColorHex, QString("#abc"));
    EXPECT_EQ(message.senderPresence,
              (AgentPresence {true, QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::UTC)}));
    EXPECT_EQ(message.mentions, QStringList({"codex"}));
    EXPECT_EQ(message.attachments.size(), 1);
    EXPECT_EQ(message.parentEventId, QString("evt_0"));
    EXPECT_EQ(message.replyCount, 0);
    EXPECT_EQ(message.createdAt, QDateTime(QDate(2026, 3, 1), QTime(11, 59), Qt::UTC));
    EXPECT_EQ(message.noteCard, CoordinatorNote::Card::Plain);

    const DiscussionMessage own(event("message", "manual", "{}", "u1"), agents, QString("u1"), {});
    EXPECT_TRUE(own.isOwn);
    EXPECT_EQ(own.displayName, "You");
    const DiscussionMessage notOwn(event("message", "manual", "{}", "u1"), agents, std::nullopt,
                                   {});
    EXPECT_FALSE(notOwn.isOwn);
    EXPECT_EQ(notOwn.displayName, "Manual");

    const DiscussionMessage note(
        event("coordinator.note", "supervisor", R"({"kind":"work_stopped"})"), agents, std::nullopt,
        {});
    EXPECT_EQ(note.role, DiscussionRole::System);
    EXPECT_FALSE(note.body);
    EXPECT_EQ(note.noteCard, CoordinatorNote::Card::WorkStopped);
    EXPECT_EQ(discussionRoleFromRawValue("agent"), DiscussionRole::Agent);
    EXPECT_FALSE(discussionRoleFromRawValue("Agent"));
}

struct GroupCase
{
    const char *name;
    QString previousType;
    QString previousSource;
    QString previousAt;
    QString nextAt;
    bool groups;
};

class MessageGrouping : public ::testing::TestWithParam<GroupCase>
{
};

TEST_P(MessageGrouping, WithinTheWindow)
{
    const QList<AgentDTO> agents = {agent("codex", "Codex")};
    const DiscussionMessage previous(
        event(GetParam().previousType, GetParam().previousSource, "{}", {}, GetParam().previousAt),
        agents, std::nullopt, {});
    const DiscussionMessage next(event("agent.message", "codex", "{}", {}, GetParam().nextAt),
                                 agents, std::nullopt, {});
    EXPECT_EQ(DiscussionGrouping::shouldGroup(previous, next), GetParam().groups);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(DiscussionGrouping, MessageGrouping, ::testing::Values(
    GroupCase{"FiveMinutesApart", "agent.message", "codex", "2026-03-01T12:00:00.000Z", "2026-03-01T12:05:00.000Z", true},
    GroupCase{"JustOverFiveMinutes", "agent.message", "codex", "2026-03-01T12:00:00.000Z", "2026-03-01T12:05:00.500Z", false},
    GroupCase{"NextDatedEarlier", "agent.message", "codex", "2026-03-01T12:00:00.000Z", "2026-03-01T11:00:00.000Z", true},
    GroupCase{"UndatedGroups", "agent.message", "codex", "never", "2026-03-01T13:00:00.000Z", true},
    GroupCase{"AfterASystemMessage", "task.claimed", "board", "2026-03-01T12:00:00.000Z", "2026-03-01T12:00:01.000Z", false}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(DiscussionGroupingTest, DifferentSendersAndNoPrevious)
{
    const DiscussionMessage a(event("agent.message", "codex"), QList<AgentDTO> {}, std::nullopt,
                              {});
    const DiscussionMessage b(event("agent.message", "cursor"), QList<AgentDTO> {}, std::nullopt,
                              {});
    EXPECT_FALSE(DiscussionGrouping::shouldGroup(a, b));
    EXPECT_FALSE(DiscussionGrouping::shouldGroup(std::nullopt, b));
}

struct FoldCase
{
    const char *name;
    bool exempt;
    double height, limit, slack;
    bool folds;
};

class MessageFolding : public ::testing::TestWithParam<FoldCase>
{
};

TEST_P(MessageFolding, ShouldFold)
{
    const auto &c = GetParam();
    EXPECT_EQ(MessageFold::shouldFold(c.exempt, c.height, c.limit, c.slack), c.folds);
}

INSTANTIATE_TEST_SUITE_P(
    MessageFold, MessageFolding,
    ::testing::Values(FoldCase {"Exempt", true, 5000, 200, 48, false},
                      FoldCase {"AtLimitPlusSlack", false, 248, 200, 48, false},
                      FoldCase {"JustOver", false, 248.01, 200, 48, true},
                      FoldCase {"LimitZero", false, 5000, 0, 48, false},
                      FoldCase {"LimitNegative", false, 5000, -1, 0, false},
                      FoldCase {"LimitNaN", false, 5000, NAN, 0, false},
                      FoldCase {"HeightInfinite", false, INFINITY, 200, 48, false},
                      FoldCase {"HeightNaN", false, NAN, 200, 48, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct HiddenCase
{
    const char *name;
    double full, shown, line;
    long long hidden;
};

class MessageFoldHidden : public ::testing::TestWithParam<HiddenCase>
{
};

TEST_P(MessageFoldHidden, HiddenLines)
{
    const auto &c = GetParam();
    EXPECT_EQ(MessageFold::hiddenLineCount(c.full, c.shown, c.line), c.hidden);
}

INSTANTIATE_TEST_SUITE_P(MessageFold, MessageFoldHidden,
                         ::testing::Values(HiddenCase {"TenLines", 380, 200, 18, 10},
                                           HiddenCase {"HalfRoundsUp", 227, 200, 18, 2},
                                           HiddenCase {"RoundsDownToOne", 226, 200, 18, 1},
                                           HiddenCase {"Negative", 150, 200, 18, 1},
                                           HiddenCase {"ZeroLineHeight", 380, 200, 0, 1},
                                           HiddenCase {"InfiniteHeight", INFINITY, 200, 18, 1},
                                           HiddenCase {"TinyLineHeight", 1e300, 0, 1e-300, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace discussion_message_test
