// The mention rules: resolution, "@all", the composer's query, picker, completion and removal.
#include "conversation_events.h"
#include "discussion/feed_mentions.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_mentions_test {

using ConversationEvents::agent;

namespace {

// Takes the agent by value, so the change stays in the returned copy.
DiscussionAgent seen(DiscussionAgent a, const char *lastSeen)
{
    a.lastSeenAt = QString::fromUtf8(lastSeen);
    return a;
}

struct ResolveCase
{
    const char *name;
    QString text;
    QList<DiscussionAgent> agents;
    // Agent ids that are favoured when several agents share the mentioned name.
    QSet<QString> preferred;
    // Agent ids, each once, in the order of their first mention.
    QStringList expected;
};

class ResolveMentionsTest : public testing::TestWithParam<ResolveCase>
{
};

TEST_P(ResolveMentionsTest, Resolves)
{
    const ResolveCase &c = GetParam();
    EXPECT_EQ(resolveMentions(c.text, c.agents, c.preferred), c.expected);
}

// "Bob" is the beginning of "Bobby", so a search that stopped at the shorter name would pick the
// wrong agent.
const QList<DiscussionAgent> bobs {agent("bob", "Bob"), agent("bobby", "Bobby")};

// The longest name that fits takes the mention, so "@Bobby" does not also list bob. Word
// boundaries are not needed: "@Bobcat" and "mail@bob" both give bob, unlike in mentionDisplayText.
// The Sam cases settle a shared name: a kind beats none, a preferred id beats an online agent,
// online beats offline, the later lastSeenAt beats the earlier, and with all else equal the
// smaller id wins, even when it comes second in the roster.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveMentionsTest,
    testing::Values(
        ResolveCase {"NoAtSign", "Bob and Bobby", bobs, {}, {}},
        ResolveCase {"LongestNameWins", "hi @Bobby", bobs, {}, {"bobby"}},
        ResolveCase {"ShorterName", "hi @Bob.", bobs, {}, {"bob"}},
        ResolveCase {"NameRunsOnIntoAWord", "@Bobcat", bobs, {}, {"bob"}},
        ResolveCase {"GluedToAWord", "mail@bob", bobs, {}, {"bob"}},
        ResolveCase {"OnceByNameCaseAndId",
                     "@Ada @ada @claude-code",
                     {agent("claude-code", "Ada")},
                     {},
                     {"claude-code"}},
        ResolveCase {"FirstMentionOrder", "@Bobby then @Bob", bobs, {}, {"bobby", "bob"}},
        ResolveCase {"EmptyDisplayNameById", "@codex go", {agent("codex", "")}, {}, {"codex"}},
        ResolveCase {"TwoAtSigns", "@@Bob", bobs, {}, {"bob"}},
        ResolveCase {"KindBeatsNoKind",
                     "@Sam",
                     {agent("s1", "Sam"), agent("s2", "Sam", QString("codex"))},
                     {},
                     {"s2"}},
        ResolveCase {
            "PreferredBeatsOnline",
            "@Sam",
            {agent("s1", "Sam", QString("codex"), true), agent("s2", "Sam", QString("codex"))},
            {"s2"},
            {"s2"}},
        ResolveCase {
            "OnlineBeatsOffline",
            "@Sam",
            {agent("s1", "Sam", QString("codex")), agent("s2", "Sam", QString("codex"), true)},
            {},
            {"s2"}},
        ResolveCase {
            "LaterSeenBeatsEarlier",
            "@Sam",
            {seen(agent("s1", "Sam"), "2026-01-01"), seen(agent("s2", "Sam"), "2026-02-01")},
            {},
            {"s2"}},
        ResolveCase {"SmallerIdLast", "@Sam", {agent("s2", "Sam"), agent("s1", "Sam")}, {}, {"s1"}},
        // Lengths count characters: "é" written as e and a combining accent is one.
        ResolveCase {"Graphemes",
                     QString::fromUtf8("@Re\u0301my hi"),
                     {agent("r", QString::fromUtf8("Re\u0301my")), agent("x", "Remy")},
                     {},
                     {"r"}},
        ResolveCase {"CaseFolded",
                     QString::fromUtf8("@STRASSE"),
                     {agent("st", QString::fromUtf8("STRASSE"))},
                     {},
                     {"st"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResolveMentionsWithAll, AddsAllOnlyForAWholeMention)
{
    // "all" is added after the resolved agents.
    EXPECT_EQ(resolveMentionsWithAll("@Bob @all please", bobs), QStringList({"bob", "all"}));
    EXPECT_EQ(resolveMentionsWithAll("@all, then", bobs), QStringList({"all"}));
    // Here the boundary after the word does count: a letter, or the underscore below, makes it
    // another word, while the comma above ends it.
    EXPECT_EQ(resolveMentionsWithAll("@allison", bobs), QStringList());
    EXPECT_EQ(resolveMentionsWithAll("@all_hands", bobs), QStringList());
    // An agent whose id is "all" is listed once.
    EXPECT_EQ(resolveMentionsWithAll("@all", {agent("all", "Everyone")}), QStringList({"all"}));
    EXPECT_FALSE(containsMention("all", "no mention"));
    // Nothing is asked of the character before the @, so a mention glued to a word still counts.
    EXPECT_TRUE(containsMention("all", "x@all"));
}

TEST(ActiveMentionQuery, ReadsThePartialNameAtTheEnd)
{
    // An empty query and no query are different answers. "hello @" gives an empty string, meaning
    // a mention has begun, while std::nullopt means none is being typed. The @ must open the text
    // or follow white space, and a space or a full stop ends the name, whereas digits, "_" and "-"
    // continue it.
    const std::vector<std::pair<QString, std::optional<QString>>> rows {
        {"hello @bo", QString("bo")},      {"hello @", QString("")},
        {"line\n@ad", QString("ad")},      {"@", QString("")},
        {"tab\t@x_1-2", QString("x_1-2")}, {"mail@bo", std::nullopt},
        {"@bo b", std::nullopt},           {"@bo.", std::nullopt},
        {"no at sign", std::nullopt}};
    for (const auto &[text, query] : rows)
        EXPECT_EQ(activeMentionQuery(text), query) << text.toStdString();
}

TEST(CompletingMention, ReplacesThePartialNameOrAppends)
{
    const DiscussionAgent ada = agent("ada", "Ada Lovelace");
    // The partial "@ad" is replaced as a whole, and the trailing space closes the mention so that
    // typing can go on.
    EXPECT_EQ(completingMention("ask @ad", ada), "ask @Ada Lovelace ");
    EXPECT_EQ(completingMention("ask @", ada), "ask @Ada Lovelace ");
    // Without an open mention the name is appended as it is, with no space put before the @.
    EXPECT_EQ(completingMention("ask", ada), "ask@Ada Lovelace ");
    EXPECT_EQ(completingMention("", ada), "@Ada Lovelace ");
}

TEST(MentionKey, FoldsSuffixesAndAliases)
{
    // Trimming and lower-casing come along with the suffix: "  CLAUDE-CLI " and "claude-code" end
    // at the same key, which lets the picker treat them as one agent.
    EXPECT_EQ(mentionKey("  CLAUDE-CLI "), "claude");
    EXPECT_EQ(mentionKey("claude-code"), "claude");
    EXPECT_EQ(mentionKey("cursor-mcp"), "cursor");
    EXPECT_EQ(mentionKey("helper-agent"), "helper");
    // Words without a known suffix are only lower-cased.
    EXPECT_EQ(mentionKey("All"), "all");
    EXPECT_EQ(mentionKey("HUMAN"), "human");
}

TEST(MentionPickerAgents, FiltersCollapsesAndOrders)
{
    // The two agents share the mention key "claude", and both are online without a kind, so only
    // the id can decide between them.
    auto canonical = agent("claude", "Claude", std::nullopt, true);
    auto alias = agent("claude-code", "Claude Code", std::nullopt, true);
    const QList<DiscussionAgent> roster {agent("zed", "zed"), alias, agent("amy", "Amy"), canonical,
                                         agent("bo", "Bo", std::nullopt, true)};
    QStringList ids;
    // A blank query keeps the whole roster, less the duplicates.
    for (const DiscussionAgent &a : mentionPickerAgents("  ", roster))
        ids.append(a.agentId);
    // One per mention key (the id that already is its key), online first, then by name.
    EXPECT_EQ(ids, QStringList({"bo", "claude", "amy", "zed"}));

    ids.clear();
    // The query is trimmed and compared without regard to case.
    for (const DiscussionAgent &a : mentionPickerAgents(" CLA ", roster))
        ids.append(a.agentId);
    EXPECT_EQ(ids, QStringList({"claude"}));

    // Only the alias has a kind: it stays.
    alias.kind = QString("claude");
    ids.clear();
    // With a kind on one side only, having it outweighs the id that equals its key.
    for (const DiscussionAgent &a : mentionPickerAgents("cla", {alias, canonical}))
        ids.append(a.agentId);
    EXPECT_EQ(ids, QStringList({"claude-code"}));

    // One per display name, letter case ignored.
    ids.clear();
    // The ids give different keys here, so it is the trimmed name that makes them one.
    for (const DiscussionAgent &a :
         mentionPickerAgents("", {agent("a1", "Sam"), agent("a2", " sam")}))
        ids.append(a.agentId);
    EXPECT_EQ(ids, QStringList({"a1"}));
}

TEST(RemovingMentions, DropsOneAgentAndRespellsTheOthers)
{
    const QList<DiscussionAgent> roster {agent("bob", "Bob"), agent("bobby", "Bobby"),
                                         agent("ada", "Ada")};
    // Both "@bob" mentions go, but "@bobby" is not cut short by the shorter name. The others are
    // respelled with their display names, the double space becomes one, and the space left at the
    // end is trimmed.
    EXPECT_EQ(removingMentions(roster.at(0), "@bob and @ADA  @bobby go @bob", roster),
              "and @Ada @Bobby go");
    // Taking out the mention leaves four spaces in a row, which shrink to two and not to one.
    EXPECT_EQ(removingMentions(roster.at(2), "hi @Ada   there", roster), "hi  there");
    // A mention that matches no one on the roster is left as text.
    EXPECT_EQ(removingMentions(roster.at(2), "mail @nobody", roster), "mail @nobody");
}

TEST(ReachableAgentName, TrimsAndAsksTheFirstAgentOfThatName)
{
    // The first "Far" is remote and the second would be reachable by its kind, which shows whether
    // the search goes on after a first match.
    const QList<DiscussionAgent> roster {
        agent("far", "Far", QString("remote"), true), agent("far2", "Far", QString("codex")),
        agent("cli", "Cli", QString("codex")),        agent("host", "Host", QString(" Tallowin ")),
        agent("up", "Up", std::nullopt, true),        agent("down", "Down")};
    // An offline "codex" agent can be reached, and the name comes back trimmed.
    EXPECT_EQ(reachableAgentName(QString(" Cli \n"), roster), QString("Cli"));
    EXPECT_EQ(reachableAgentName(QString("Host"), roster), QString("Host"));
    // Has no kind, so being online is what makes it reachable; "Down" lacks both and gives
    // nothing.
    EXPECT_EQ(reachableAgentName(QString("Up"), roster), QString("Up"));
    EXPECT_EQ(reachableAgentName(QString("Down"), roster), std::nullopt);
    // Being online does not help a remote agent, and the second "Far" is not tried.
    EXPECT_EQ(reachableAgentName(QString("Far"), roster), std::nullopt);
    EXPECT_EQ(reachableAgentName(QString("  "), roster), std::nullopt);
    EXPECT_EQ(reachableAgentName(std::nullopt, roster), std::nullopt);
}

TEST(MentionPickerOrder, OnlineFirstThenNameInTheLocale)
{
    QList<DiscussionAgent> agents {agent("b", "bea"), agent("a", "Al"),
                                   agent("z", "Zoe", std::nullopt, true)};
    // The comparator has to be a strict "comes before", as std::stable_sort requires. Zoe is last
    // by name, so her place at the front comes from being online.
    std::stable_sort(agents.begin(), agents.end(), mentionPickerOrder);
    EXPECT_EQ(agents.at(0).agentId, "z");
    EXPECT_EQ(agents.at(1).agentId, "a");
    EXPECT_EQ(agents.at(2).agentId, "b");
}

} // namespace

} // namespace feed_mentions_test
