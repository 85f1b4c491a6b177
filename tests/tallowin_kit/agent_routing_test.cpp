/*
 * Checks how agents are matched, chosen and ordered as recipients of a message, and how mentions
 * of them are found in text. Names are first reduced to routing keys, which also decide which
 * entries count as the same agent. The recipient tests build on that with kind and online status,
 * and the mention tests cover finished text, the word being typed and the split into segments. The
 * tables share one generator for test names, so each row's name must be unique in its table.
 */
#include "tallowin_kit/agent_routing.h"
#include "tallowin_kit/coding_tool_kinds.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_routing_test {

using namespace TallowinKit;

namespace {
// The default kind is "claude", which the scopes in these tests include, so an agent built from an
// id and a name alone is routable while offline.
AgentDTO agent(const QString &id, const QString &name, std::optional<QString> kind = "claude",
               std::optional<QString> status = std::nullopt,
               std::optional<QString> lastSeen = std::nullopt)
{
    AgentDTO a;
    a.id = "row_" + id;
    a.agent_id = id;
    a.display_name = name;
    a.kind = std::move(kind);
    a.effective_status = std::move(status);
    a.last_seen_at = std::move(lastSeen);
    return a;
}

// Keeps the list's order, so a comparison checks both which agents remain and how they are sorted.
QStringList ids(const QList<AgentDTO> &agents)
{
    QStringList out;
    for (const auto &a : agents)
        out.append(a.agent_id);
    return out;
}

// Works for each case struct that has a name member. gtest accepts only letters, digits and
// underscores in the result.
template<typename T> std::string nameOf(const ::testing::TestParamInfo<T> &info)
{
    return info.param.name;
}
} // namespace

// One input with its two reduced forms, which differ in trimming and in suffixes.
struct KeyCase
{
    const char *name;
    QString input;
    QString canonical;
    QString routing;
};

class RoutingKeys : public ::testing::TestWithParam<KeyCase>
{
};

// The canonical kind lowers the case and maps aliases, such as "AGY" to "antigravity", but keeps
// spaces and other suffixes. The routing key also trims and takes a suffix off. That isn't
// repeated until nothing matches: "reviewer-agent-cli" gives "reviewer-agent", although
// "cursor-agent" alone would lose its ending. A suffix with nothing before it leaves an empty key.
TEST_P(RoutingKeys, CanonicalAndRouting)
{
    EXPECT_EQ(AgentRouting::canonicalKind(GetParam().input), GetParam().canonical);
    EXPECT_EQ(AgentRouting::routingKey(GetParam().input), GetParam().routing);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AgentRouting, RoutingKeys, ::testing::Values(
    KeyCase{"ClaudeCode", "Claude-Code", "claude", "claude"},
    KeyCase{"CursorCapitals", "CURSOR", "cursor", "cursor"},
    KeyCase{"LeadingSpaceKept", " claude", " claude", "claude"},
    KeyCase{"Agy", "AGY", "antigravity", "antigravity"},
    KeyCase{"AntigravityCli", "antigravity-cli", "antigravity", "antigravity"},
    KeyCase{"Antigravity", "Antigravity", "antigravity", "antigravity"},
    KeyCase{"AllPadded", " ALL ", " all ", "all"},
    KeyCase{"CodexCli", "codex-cli", "codex-cli", "codex"},
    KeyCase{"OnlyLastSuffix", "claude-mcp-agent", "claude-mcp-agent", "claude"},
    KeyCase{"CursorAgent", "cursor-agent", "cursor-agent", "cursor"},
    KeyCase{"GeminiCli", "gemini-cli", "gemini-cli", "gemini"},
    KeyCase{"ReviewerAgentCli", "reviewer-agent-cli", "reviewer-agent-cli", "reviewer-agent"},
    KeyCase{"SuffixAlone", "-mcp", "-mcp", ""},
    KeyCase{"Empty", "", "", ""}),
    nameOf<KeyCase>);
// clang-format on

TEST(AgentRoutingTest, AddresseeFromType)
{
    // The marker is found whatever its case, and the addressee comes back in lower case.
    EXPECT_EQ(AgentRouting::addressee("Claude.To_Codex"), QString("codex"));
    // The first marker splits the text, so a later one stays in the addressee. With no marker, or
    // nothing after it, there is no addressee.
    EXPECT_EQ(AgentRouting::addressee("a.to_b.to_c"), QString("b.to_c"));
    EXPECT_FALSE(AgentRouting::addressee("agent.message"));
    EXPECT_FALSE(AgentRouting::addressee("claude.to_"));
}

// One row: a wanted id, the known agents, and the id that may be used, or nothing.
struct ResolveCase
{
    const char *name;
    std::optional<QString> id;
    QList<AgentDTO> agents;
    std::optional<QString> expected;
};

class RoutingResolve : public ::testing::TestWithParam<ResolveCase>
{
    // The coding tools' kinds these cases name.
    const CodingToolKinds::Scope m_kinds {{"claude", "codex", "ollama"}};
};

// The id is trimmed but compared with case. With no agents known it is accepted unchecked, so "
// ghost " gives "ghost", while a known list without it gives nothing. An offline agent is routable
// if its kind is in the scope or server-hosted; another kind must be online, and a remote one is
// refused even then. Only the first match is judged, so an offline gemini entry hides a routable
// claude entry with the same id.
TEST_P(RoutingResolve, RoutableAgentsOnly)
{
    EXPECT_EQ(AgentRouting::resolveRecipient(GetParam().id, GetParam().agents),
              GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AgentRouting, RoutingResolve, ::testing::Values(
    ResolveCase{"Absent", std::nullopt, {}, std::nullopt},
    ResolveCase{"Blank", " \n", {}, std::nullopt},
    ResolveCase{"NoAgentsTrustsTheId", " ghost ", {}, "ghost"},
    ResolveCase{"UnknownId", "ghost", {agent("a", "A")}, std::nullopt},
    ResolveCase{"CaseSensitive", "A", {agent("a", "A")}, std::nullopt},
    ResolveCase{"OfflineLocalKindAfterTrim", "a", {agent("a", "A", "Claude ")}, "a"},
    ResolveCase{"OfflineRemote", "a", {agent("a", "A", "remote")}, std::nullopt},
    ResolveCase{"OnlineRemoteCapitals", "a", {agent("a", "A", "REMOTE", "online")}, std::nullopt},
    ResolveCase{"OfflineServerHosted", "a", {agent("a", "A", " Tallowin")}, "a"},
    ResolveCase{"OfflineOtherKind", "a", {agent("a", "A", "gemini")}, std::nullopt},
    ResolveCase{"OnlineOtherKind", "a", {agent("a", "A", "gemini", "online")}, "a"},
    ResolveCase{"OnlyFirstMatchJudged", "a", {agent("a", "A", "gemini"), agent("a", "A2", "claude")}, std::nullopt}),
    nameOf<ResolveCase>);
// clang-format on

TEST(AgentRoutingTest, Recipients)
{
    // With only "claude" in scope, the offline agent a can't be reached and b can, which the calls
    // below rely on.
    const CodingToolKinds::Scope kinds {{"claude"}};
    const QList<AgentDTO> agents = {agent("a", "A", "gemini"), agent("b", "B")};
    // An explicit list is returned as it stands, with its duplicate and without a check against
    // the known agents.
    EXPECT_EQ(AgentRouting::recipients({"x", "x"}, "b", std::nullopt, agents, false),
              QStringList({"x", "x"}));
    // The second argument is tried first and the third is the fallback: a can't be reached, so b
    // is used. Swapped, b is taken directly.
    EXPECT_EQ(AgentRouting::recipients({}, "a", "b", agents, false), QStringList({"b"}));
    EXPECT_EQ(AgentRouting::recipients({}, "b", "a", agents, false), QStringList({"b"}));
    // When neither candidate is usable, the last argument decides between "all" and an empty list.
    EXPECT_EQ(AgentRouting::recipients({}, "a", "z", agents, true), QStringList({"all"}));
    EXPECT_TRUE(AgentRouting::recipients({}, "a", std::nullopt, agents, false).isEmpty());
}

TEST(AgentRoutingTest, OrderAndDuplicates)
{
    const auto withKind = agent("z", "Z");
    const auto noKind = agent("a", "A", std::nullopt, "online");
    // Having a kind outweighs being online and an earlier name.
    EXPECT_TRUE(AgentRouting::isOrderedBefore(withKind, noKind));
    const auto codex = agent("codex", "C");
    const auto claude = agent("claude", "Cl");
    // The list in the third argument moves codex ahead. Without it codex isn't first, although its
    // display name "C" sorts before "Cl".
    EXPECT_TRUE(AgentRouting::isOrderedBefore(codex, claude, {"codex"}));
    EXPECT_FALSE(AgentRouting::isOrderedBefore(codex, claude));
    // The agent seen more recently comes first, although its id and name sort later.
    EXPECT_TRUE(AgentRouting::isOrderedBefore(agent("b", "B", "x", std::nullopt, "2026-02"),
                                              agent("a", "A", "x", std::nullopt, "2026-01")));
    // An agent must not come before itself, as std::sort requires a strict ordering.
    EXPECT_FALSE(AgentRouting::isOrderedBefore(claude, claude));

    // A blank kind loses to a real one although both are "present".
    EXPECT_TRUE(
        AgentRouting::isPreferredDuplicate(agent("claude-mcp", "A"), agent("claude", "A", " ")));
    // The plain id is preferred although the suffixed one is online.
    EXPECT_TRUE(AgentRouting::isPreferredDuplicate(agent("claude", "A"),
                                                   agent("claude-mcp", "A", "x", "online")));
    const QList<AgentDTO> dupes
        = {agent("claude-mcp", "Claude"), agent("codex", "Codex"), agent("claude", "Claude 2")};
    // Both claude ids reduce to the key "claude". The plain one is kept and stands before codex,
    // although it came last in the input.
    EXPECT_EQ(ids(AgentRouting::uniqueByRoutingKey(dupes)), QStringList({"claude", "codex"}));
    const QList<AgentDTO> blanks = {agent("a", " "), agent("b", ""), agent("c", "C")};
    // A space and an empty string count as the same display name, so three agents become two.
    EXPECT_EQ(AgentRouting::uniqueByDisplayName(blanks).size(), 2);
}

// The expected ids are in the order in which the text first mentions them.
struct MentionCase
{
    const char *name;
    QString text;
    QStringList expected;
};

class RoutingMentions : public ::testing::TestWithParam<MentionCase>
{
};

TEST_P(RoutingMentions, LongestNameFirst)
{
    // "Claude" is the beginning of "Claude Code", so trying the shorter name first would turn
    // "@claude code" into the wrong agent.
    const QList<AgentDTO> agents
        = {agent("claude", "Claude"), agent("claude-code", "Claude Code"), agent("codex", "codex")};
    // Names and ids both match, without case and without word boundaries on either side:
    // "hey@claude" and "@claudette" both mention claude. A repeated mention adds nothing, so
    // "@codex then @Claude and @CODEX" gives codex, claude.
    EXPECT_EQ(AgentRouting::mentionedAgentIDs(GetParam().text, agents), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AgentRouting, RoutingMentions, ::testing::Values(
    MentionCase{"NoAtSign", "claude please", {}},
    MentionCase{"LongerNameWins", "@claude code, fix", {"claude-code"}},
    MentionCase{"GluedToAWord", "hey@claude", {"claude"}},
    MentionCase{"DoubleAtSign", "@@claude", {"claude"}},
    MentionCase{"NoWordBoundary", "@claudette", {"claude"}},
    MentionCase{"OrderOfFirstMentionOnce", "@codex then @Claude and @CODEX", {"codex", "claude"}},
    MentionCase{"ByAgentId", "@claude-code now", {"claude-code"}},
    MentionCase{"AtTheEnd", "ask @", {}}),
    nameOf<MentionCase>);
// clang-format on

TEST(DiscussionMentionsTest, PayloadMentions)
{
    // Strings are kept untrimmed, so " A" and "A" stay two entries, and the number is skipped. A
    // value that isn't an array gives an empty list.
    EXPECT_EQ(DiscussionMentions::mentionIDs(JSONValue::decode(R"({"mentions":[" A","A",3]})")),
              QStringList({" A", "A"}));
    EXPECT_TRUE(DiscussionMentions::mentionIDs(JSONValue::decode(R"({"mentions":"A"})")).isEmpty());
    EXPECT_TRUE(DiscussionMentions::mentionIDs(std::nullopt).isEmpty());
}

struct QueryCase
{
    const char *name;
    QString text;
    // An empty string means that only the @ has been typed, while no value means that no mention
    // is being typed.
    std::optional<QString> query;
};

class MentionQuery : public ::testing::TestWithParam<QueryCase>
{
};

// The query must reach the end of the text, so a space after the name closes it. Unlike in
// finished text, an @ straight after a letter doesn't count, which keeps "mail@cla" from opening
// suggestions. Letters and digits of other scripts are part of a name.
TEST_P(MentionQuery, ActiveQuery)
{
    EXPECT_EQ(DiscussionMentions::activeQuery(GetParam().text), GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(DiscussionMentions, MentionQuery,
                         ::testing::Values(QueryCase {"Typing", "ping @cla", "cla"},
                                           QueryCase {"AfterALetter", "mail@cla", std::nullopt},
                                           QueryCase {"LoneAt", "@", ""},
                                           QueryCase {"AfterNewline", "x\n@co-d_1", "co-d_1"},
                                           QueryCase {"SpaceAfterName", "@x y", std::nullopt},
                                           QueryCase {"NoAt", "hello", std::nullopt},
                                           QueryCase {"OtherScriptDigits", "@名前٣", "名前٣"}),
                         nameOf<QueryCase>);

TEST(DiscussionMentionsTest, SuggestionsOnePerKeyOnlineFirst)
{
    const QList<AgentDTO> agents = {agent("claude-mcp", "Claude"),
                                    agent("claude", "Claude"),
                                    agent("zed", "zed", "x", "online"),
                                    agent("ann", "ann"),
                                    agent("b", " "),
                                    agent("c", "")};
    // A query of spaces filters nothing out. The online agent leads, and the others follow by name
    // without case, with the blank one first.
    const auto all = DiscussionMentions::suggestions("  ", agents);
    // The two blank names share one key; the first of them stays.
    EXPECT_EQ(ids(all), QStringList({"zed", "b", "ann", "claude"}));
    // Both claude entries match, but they share a routing key, so one suggestion is left.
    EXPECT_EQ(ids(DiscussionMentions::suggestions("CLA", agents)), QStringList({"claude"}));
}

TEST(DiscussionMentionsTest, SegmentsSplitTextAndMentions)
{
    const auto codex = agent("codex", "codex");
    const QList<AgentDTO> agents = {agent("claude", "Claude"), codex};
    // The text between the mentions keeps its spaces, and no empty segment follows the last
    // mention.
    EXPECT_EQ(
        DiscussionMentions::segments("hi @Codex and @codex", {"codex"}, agents),
        (QList<MentionSegment> {MentionSegment::text("hi "), MentionSegment::mention(codex),
                                MentionSegment::text(" and "), MentionSegment::mention(codex)}));
    // Only the ids passed in are split out. "@claude" stays plain text here, although an agent of
    // that name is known.
    EXPECT_EQ(DiscussionMentions::segments("@claude x", {"ghost"}, agents),
              QList<MentionSegment> {MentionSegment::text("@claude x")});
    // Empty text gives no segments at all, not one empty segment.
    EXPECT_TRUE(DiscussionMentions::segments("", {"ghost"}, agents).isEmpty());
    // An @ that begins no mention doesn't break the text, which stays in one piece.
    EXPECT_EQ(DiscussionMentions::segments("mail @ me", {"codex"}, agents),
              QList<MentionSegment> {MentionSegment::text("mail @ me")});
}

} // namespace agent_routing_test
