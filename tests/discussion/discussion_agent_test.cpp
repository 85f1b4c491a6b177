/*
 * Checks how agent records are decoded from JSON, reduced to one row per canonical id, filtered by
 * a set of ids and asked for their kind. Most tests build agents with a roster helper and compare
 * row ids, because two rows can share a canonical id while their row ids still tell them apart.
 * The provider lookups run against a small registry defined inside the test that uses it.
 */
#include "agents/providers/provider_registry.h"
#include "discussion/discussion_agent.h"

#include "roster_agents.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_agent_test {

namespace {

// Sorted, so the checks do not depend on the order of the result. Expected lists with several ids
// must therefore be written in sorted order.
QStringList rowIds(const QList<DiscussionAgent> &agents)
{
    QStringList ids;
    for (const auto &a : agents)
        ids << a.id;
    ids.sort();
    return ids;
}

TEST(DiscussionAgentTest, DecodesStrictly)
{
    // Text that is not valid JSON turns into an empty object, which is rejected as well. Keep the
    // rejected literals well formed, or they fail for another reason than the one under test.
    const auto decode = [](const char *json) {
        return DiscussionAgent::fromJson(QJsonDocument::fromJson(json).object());
    };
    // The unknown member "extra" is ignored, and a null "last_seen_at" reads as absent instead of
    // failing the record.
    const auto full = decode(R"({"id":"r1","agent_id":"claude","display_name":"Ondrel",
        "effective_status":"online","kind":"claude","roles":["lead"],"extra":1,
        "hosted_by":{"host_id":"h1","name":"Desk"},"last_seen_at":null})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->hostedBy->hostId, QStringLiteral("h1"));
    EXPECT_EQ(full->roles, QStringList {QStringLiteral("lead")});
    EXPECT_FALSE(full->lastSeenAt);
    EXPECT_FALSE(decode(R"({"id":"r1","display_name":"x"})")); // no agent_id
    EXPECT_FALSE(decode(R"({"id":"r1","agent_id":"a","display_name":"x","kind":3})")); // wrong type
    // A host without its "host_id" fails the whole agent; the host is not just dropped.
    EXPECT_FALSE(
        decode(R"({"id":"r1","agent_id":"a","display_name":"x","hosted_by":{"name":"n"}})"));
}

// The first two rows carry a valid kind, so only their ids can drop them. " Human " also shows
// that the id is compared trimmed and without case.
TEST(ParticipantAgentsTest, DropsPseudoRowsAndUnknownKinds)
{
    const QList<DiscussionAgent> agents = {
        rosterAgent("all", "all", {.rowId = "row-all", .kind = "claude"}),
        rosterAgent(" Human ", " Human ", {.rowId = "row- Human ", .kind = "claude"}),
        rosterAgent("nokind", "nokind", {.rowId = "row-nokind"}),
        rosterAgent("weird", "weird", {.rowId = "row-weird", .kind = "toaster"}),
        rosterAgent("codex", "codex", {.rowId = "row-codex", .kind = " Codex "}),
        rosterAgent("coord", "coord", {.rowId = "row-coord", .kind = "tallowin"}),
        rosterAgent("gpt", "gpt", {.rowId = "row-gpt", .kind = "openai"}),
    };
    // "row-codex" stays although its kind is padded and capitalised. "row-gpt" goes, because
    // without a predicate its kind is not known.
    EXPECT_EQ(rowIds(DiscussionAgent::dedupedRoster(agents)),
              (QStringList {QStringLiteral("row-codex"), QStringLiteral("row-coord")}));
    // The predicate only adds kinds: the row without a kind and the one with an unknown kind stay
    // out, as do the pseudo rows.
    const auto providers = [](const QString &kind) { return kind == QStringLiteral("openai"); };
    EXPECT_EQ(rowIds(DiscussionAgent::dedupedRoster(agents, providers)),
              (QStringList {QStringLiteral("row-codex"), QStringLiteral("row-coord"),
                            QStringLiteral("row-gpt")}));
}

// Two rows for one canonical id and the row id that must survive.
struct DedupeCase
{
    const char *name;
    DiscussionAgent first;
    DiscussionAgent second;
    QString keptRow;
};

class ParticipantDedupeTest : public testing::TestWithParam<DedupeCase>
{
};

// The size is asserted first, because first() must not be called on an empty list.
TEST_P(ParticipantDedupeTest, KeepsOnePerCanonicalId)
{
    const auto kept = DiscussionAgent::dedupedRoster({GetParam().first, GetParam().second});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().id, GetParam().keptRow);
}

const QString claude = QStringLiteral("claude");
// Another id of the same agent: its canonical id is "claude", so the two rows compete for one
// place.
const QString claudeMcp = QStringLiteral("claude-mcp");
const QString online = QStringLiteral("online");

// The cases fix the order of the rules: an online row wins, then the later sighting, then the row
// whose own id is the canonical one. In "LaterSeenWins" the alias row wins with 2026-01-02 against
// 2026-01-01, although the other row has the canonical id. In "OnlineBeatsLaterSighting" an online
// row never seen beats one seen in 2027. The two tie cases swap the rows and keep the same one, so
// the input order does not decide.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParticipantDedupeTest,
    testing::Values(
        DedupeCase {
            "OnlineWins",
            rosterAgent(claude, claude, {.rowId = QStringLiteral("row-") + claude, .kind = claude}),
            rosterAgent(
                claudeMcp, claudeMcp,
                {.rowId = QStringLiteral("row-") + claudeMcp, .kind = claude, .status = online}),
            QStringLiteral("row-claude-mcp")},
        DedupeCase {"LaterSeenWins",
                    rosterAgent(claudeMcp, claudeMcp,
                                {.rowId = QStringLiteral("row-") + claudeMcp,
                                 .kind = claude,
                                 .lastSeenAt = "2026-01-02"}),
                    rosterAgent(claude, claude,
                                {.rowId = QStringLiteral("row-") + claude,
                                 .kind = claude,
                                 .lastSeenAt = "2026-01-01"}),
                    QStringLiteral("row-claude-mcp")},
        DedupeCase {
            "TieGoesToCanonicalId",
            rosterAgent(claudeMcp, claudeMcp,
                        {.rowId = QStringLiteral("row-") + claudeMcp, .kind = claude}),
            rosterAgent(claude, claude, {.rowId = QStringLiteral("row-") + claude, .kind = claude}),
            QStringLiteral("row-claude")},
        DedupeCase {
            "CanonicalIdStaysWhenFirst",
            rosterAgent(claude, claude, {.rowId = QStringLiteral("row-") + claude, .kind = claude}),
            rosterAgent(claudeMcp, claudeMcp,
                        {.rowId = QStringLiteral("row-") + claudeMcp, .kind = claude}),
            QStringLiteral("row-claude")},
        DedupeCase {
            "SightingBeatsNone",
            rosterAgent(claude, claude, {.rowId = QStringLiteral("row-") + claude, .kind = claude}),
            rosterAgent(claudeMcp, claudeMcp,
                        {.rowId = QStringLiteral("row-") + claudeMcp,
                         .kind = claude,
                         .lastSeenAt = "2026-01-01"}),
            QStringLiteral("row-claude-mcp")},
        DedupeCase {"OnlineBeatsLaterSighting",
                    rosterAgent(claudeMcp, claudeMcp,
                                {.rowId = QStringLiteral("row-") + claudeMcp,
                                 .kind = claude,
                                 .status = online}),
                    rosterAgent(claude, claude,
                                {.rowId = QStringLiteral("row-") + claude,
                                 .kind = claude,
                                 .lastSeenAt = "2027-01-01"}),
                    QStringLiteral("row-claude-mcp")}),
    [](const testing::TestParamInfo<DedupeCase> &info) { return info.param.name; });

TEST(FilterAgents, KeepsTheCanonicalIdsOfTheSet)
{
    const QList<DiscussionAgent> agents {
        rosterAgent("cursor-mcp", "cursor-mcp", {.rowId = "row-cursor-mcp", .kind = "cursor"}),
        rosterAgent("codex", "codex", {.rowId = "row-codex", .kind = "codex"})};
    // No set means no filter, so the list comes back unchanged.
    EXPECT_EQ(filterAgents(agents, std::nullopt), agents);
    // An empty set is still a filter, and nobody passes it.
    EXPECT_TRUE(filterAgents(agents, QSet<QString>()).isEmpty());
    // The row's id is "cursor-mcp", so it matches only through its canonical id "cursor".
    EXPECT_EQ(rowIds(filterAgents(agents, QSet<QString> {QStringLiteral("cursor")})),
              QStringList {QStringLiteral("row-cursor-mcp")});
}

TEST(DerivedKinds, ReadTheTrimmedLowerCasedKind)
{
    // Both the space in front and the line break behind must go before the kind is compared.
    const DiscussionAgent padded = rosterAgent("a", "a", {.rowId = "row-a", .kind = " Claude\n"});
    EXPECT_EQ(padded.cliKind(), QStringLiteral("claude"));
    const DiscussionAgent none = rosterAgent("a", "a", {.rowId = "row-a"});
    EXPECT_EQ(none.cliKind(), std::nullopt);

    // Finds ids by exact text only. A kind such as " OpenAI " is therefore found only if the agent
    // trims and lower-cases it before asking.
    struct Registry final : ProviderRegistry
    {
        std::optional<ProviderDescriptor> find(const QString &id) const override
        {
            if (id == QStringLiteral("openai"))
                return ProviderDescriptor {id, QStringLiteral("OpenAI"), ProviderKind::Cloud};
            if (id == QStringLiteral("mlx"))
                return ProviderDescriptor {id, QStringLiteral("MLX"), ProviderKind::Embedded};
            return std::nullopt;
        }
    } registry;
    const DiscussionAgent cloud
        = rosterAgent("gpt", "gpt", {.rowId = "row-gpt", .kind = " OpenAI "});
    // The same descriptor answers both questions: its kind is Cloud, so the embedded lookup gives
    // nothing even though the id was found.
    EXPECT_EQ(cloud.cloudProviderKind(registry), QStringLiteral("openai"));
    EXPECT_EQ(cloud.embeddedProviderKind(registry), std::nullopt);
    EXPECT_EQ(
        rosterAgent("m", "m", {.rowId = "row-m", .kind = "MLX"}).embeddedProviderKind(registry),
        QStringLiteral("mlx"));
    // Without a kind there is nothing to look up.
    EXPECT_EQ(none.cloudProviderKind(registry), std::nullopt);
}

} // namespace

} // namespace discussion_agent_test
