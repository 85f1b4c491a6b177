// Every reader of the coding tools' kinds below the agents reads the kinds the registry holds,
// and none knows a kind of its own: a tool added to the tools' table reaches them all.
#include "tallowin_kit/agent_power.h"
#include "tallowin_kit/coding_tool_kinds.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/wire_records.h"

#include <gtest/gtest.h>

#include <functional>

// The file's own namespace: test programs compile several files as one unit.
namespace coding_tool_kinds_test {

using namespace TallowinKit;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

// Only the kind varies between agents, so a different answer from a reader can only come from the
// kind.
AgentDTO agentOfKind(const QString &kind)
{
    AgentDTO agent;
    agent.id = QStringLiteral("row-1");
    agent.agent_id = QStringLiteral("ana");
    agent.display_name = QStringLiteral("Ana");
    agent.kind = kind;
    return agent;
}

} // namespace

struct KindReader
{
    // Names the test instance, so it has to be unique in the table and made of letters, digits or
    // underscores.
    const char *name;
    // Whether the reader takes the kind for a coding tool's.
    std::function<bool(const QString &kind)> takesAsTool;
};

class KindReaders : public ::testing::TestWithParam<KindReader>
{
};

TEST_P(KindReaders, TakeTheFilledKindsAndNoOther)
{
    // The scope fills the registry for as long as this variable lives. It needs a name: an unnamed
    // temporary would be destroyed at the end of the statement, before the checks run.
    const CodingToolKinds::Scope kinds {{QStringLiteral("rig"), QStringLiteral("awl")}};
    EXPECT_TRUE(GetParam().takesAsTool(QStringLiteral("rig")));
    EXPECT_TRUE(GetParam().takesAsTool(QStringLiteral("awl")));
    EXPECT_FALSE(GetParam().takesAsTool(QStringLiteral("claude")));
    // The whole kind has to match; "rigs" merely begins with one that is filled in.
    EXPECT_FALSE(GetParam().takesAsTool(QStringLiteral("rigs")));
}

TEST_P(KindReaders, TakeNoKindBeforeTheRegistryIsFilled)
{
    // An empty list is set explicitly, so the result does not depend on what the registry held
    // before the test.
    const CodingToolKinds::Scope kinds {{}};
    for (const char *kind : {"claude", "codex", "cursor", "antigravity", "ollama", "rig"})
        EXPECT_FALSE(GetParam().takesAsTool(QString::fromLatin1(kind))) << kind;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(BelowTheAgents, KindReaders, ::testing::Values(
    KindReader{"ContractCLIKinds", [](const QString &k) {
        return Contract::cliAgentKinds().contains(k); }},
    KindReader{"ContractIsCLIKind", [](const QString &k) { return Contract::isCLIAgentKind(k); }},
    KindReader{"ContractIsKnownKind", [](const QString &k) {
        return Contract::isKnownAgentKind(k); }},
    KindReader{"WireLaunchableKinds", [](const QString &k) {
        return AgentDTO::launchableKinds().contains(k); }},
    KindReader{"WireParticipantOfALaunchableKind", [](const QString &k) {
        // The launchable kinds are passed in, so this reader follows the registry through that
        // list.
        return agentOfKind(k).isParticipant(AgentDTO::launchableKinds()); }},
    KindReader{"WireLocalKind", [](const QString &k) {
        // The kind is given in upper case with a trailing space, so "rig" goes in as "RIG " and
        // must come back as "rig". For a kind outside the registry the result must differ from the
        // plain kind.
        return agentOfKind(k.toUpper() + QLatin1Char(' ')).localKind() == k; }},
    KindReader{"PowerLaunchableWithoutHosts", [](const QString &k) {
        // With no hosts given, a launchable kind is expected to end at HostsUnknown, and a kind
        // outside the registry must resolve to something else.
        return AgentPowerEligibility::resolve(agentOfKind(k), {}, false).kind
               == AgentPowerEligibility::Kind::HostsUnknown; }}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(CodingToolKinds, KeepTheFilledOrderAndGiveBackTheKindsBeforeAScope)
{
    const CodingToolKinds::Scope outer {{QStringLiteral("rig"), QStringLiteral("awl")}};
    {
        // An inner scope replaces the list instead of adding to it. When the block ends, the outer
        // list is back in its own order.
        const CodingToolKinds::Scope inner {{QStringLiteral("adze")}};
        EXPECT_EQ(CodingToolKinds::all(), QStringList {QStringLiteral("adze")});
    }
    EXPECT_EQ(CodingToolKinds::all(), (QStringList {QStringLiteral("rig"), QStringLiteral("awl")}));
    EXPECT_EQ(Contract::cliAgentKinds(), CodingToolKinds::all());
    EXPECT_TRUE(CodingToolKinds::contains(QStringLiteral("awl")));
    // No trimming happens here, unlike in localKind(), so a caller must pass a kind already
    // cleaned of spaces.
    EXPECT_FALSE(CodingToolKinds::contains(QStringLiteral(" awl")));
}

} // namespace coding_tool_kinds_test
