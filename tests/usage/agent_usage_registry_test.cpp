// The registries every screen observes: canonical keys, one change per update and none for an
// empty one, agents left out keeping what they had; and the plan-limit rules the usage page and
// the sidebar read: the warning, whether a reading is still expected and the note instead.
#include "usage/agent_usage_registry.h"
#include "usage/plan_limits.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_usage_registry_test {

namespace {

using namespace PlanLimits;

// Drives the two registries through their public calls: agents are written under one spelling and
// read back under another, while a signal spy counts how often a change is published. The
// plan-limit rules are then checked as tables, with planLimitWarning reading a freshly filled
// registry for each row, and awaitsReading and noReadingNote taking just a provider kind. The
// times compared derive from the fixed UTC moment declared here, so they match exactly.
const QDateTime at(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

AgentUsageReading reading(qint64 used)
{
    // Just the used count varies; the size stays at 200000, so two readings are equal exactly when
    // their counts are.
    return AgentUsageReading {.context = ContextFill {used, 200000}};
}

PlanWindow window(const char *label, qint64 percent)
{
    return {label, percent, "—", std::nullopt};
}

TEST(AgentUsageRegistry, KeysByCanonicalIdAndPublishesOncePerChange)
{
    AgentUsageRegistry registry;
    QSignalSpy changes(&registry, &AgentUsageRegistry::changed);
    // The count is still 1 after the first update, so observing does not itself call the observer:
    // it first hears of the next change.
    int observed = 0;
    QHash<QString, AgentUsageSnapshots::Snapshot> seen;
    registry.observe([&](const QHash<QString, AgentUsageSnapshots::Snapshot> &byAgent) {
        ++observed;
        // The observer is handed the whole map, not the difference, which is why the copy holds
        // both agents after one update and is empty after the clear.
        seen = byAgent;
    });
    registry.update({{"claude-mcp", reading(100)}, {"cody", reading(5)}}, at);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(seen.keys().size(), 2);
    // Written as claude-mcp, the reading must answer to claude-code, Claude and claude alike,
    // since each spelling comes down to one canonical key.
    ASSERT_TRUE(registry.snapshot("claude-code"));
    EXPECT_EQ(registry.snapshot("claude-code")->reading, reading(100));
    EXPECT_EQ(registry.snapshot("Claude")->refreshedAt, at);
    EXPECT_EQ(registry.snapshot(""), std::nullopt);
    EXPECT_EQ(registry.snapshot("nobody"), std::nullopt);

    // An agent left out keeps its snapshot; nothing to write publishes nothing.
    registry.update({{"cody", reading(7)}}, at.addSecs(10));
    EXPECT_EQ(registry.snapshot("claude")->reading, reading(100));
    EXPECT_EQ(registry.snapshot("cody")->refreshedAt, at.addSecs(10));
    // The count stands at 2 from the two updates that carried readings; this empty one must leave
    // it there.
    registry.update({}, at);
    EXPECT_EQ(changes.count(), 2);

    registry.clear();
    // Clearing a registry that is already empty publishes nothing, so two clears raise the count
    // by one, from 2 to 3.
    registry.clear();
    EXPECT_EQ(changes.count(), 3);
    EXPECT_TRUE(registry.byAgent().isEmpty());
    EXPECT_TRUE(seen.isEmpty());
}

TEST(AgentUsageRegistry, RecordsWhatThePanesPrint)
{
    AgentUsageRegistry registry;
    // Recording goes through the interface, yet lands in the same map under the same canonical
    // key: cursor-mcp is read back as cursor.
    AgentUsageRecording &panes = registry;
    panes.record({{"cursor-mcp", reading(40)}}, at);
    EXPECT_EQ(registry.snapshot("cursor")->reading, reading(40));
}

TEST(PlanLimitRegistry, KeysByCanonicalIdAndKeepsAgentsLeftOut)
{
    PlanLimitRegistry registry;
    QSignalSpy changes(&registry, &PlanLimitRegistry::changed);
    registry.update({{"codex-mcp", {window("5-hour", 10)}}, {"claude", {window("Weekly", 3)}}});
    // Replaces Claude's list whole, 3 percent giving way to 4, while codex, not named here, keeps
    // its 10.
    registry.update({{"claude", {window("Weekly", 4)}}});
    registry.update({});
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(registry.windows("CODEX"), QList<PlanWindow> {window("5-hour", 10)});
    EXPECT_EQ(registry.windows("claude-code"), QList<PlanWindow> {window("Weekly", 4)});
    EXPECT_TRUE(registry.windows("").isEmpty());
    registry.clear();
    registry.clear();
    EXPECT_EQ(changes.count(), 3);
}

struct WarningCase
{
    const char *name;
    QList<OnlineAgent> agents;
    // Keyed by agent id and not by provider, so two agents of one provider can hold different
    // windows.
    QHash<QString, QList<PlanWindow>> windows;
    bool warns;
};

class PlanLimitWarnings : public testing::TestWithParam<WarningCase>
{
};

TEST_P(PlanLimitWarnings, NeedAHeadlineAtSeventyPercent)
{
    PlanLimitRegistry registry;
    registry.update(GetParam().windows);
    EXPECT_EQ(planLimitWarning(GetParam().agents, registry), GetParam().warns);
}

// ada and bea share a provider although its name differs in case; cody belongs to a second one.
const OnlineAgent ada {"ada", "claude"}, bea {"bea", "Claude"}, cody {"cody", "codex"};

// The limit is inclusive: 69 stays quiet and 70 warns. One agent speaks for a provider, so ada's
// 20 hides bea's 95, but when ada has no windows bea's 80 counts. Providers are judged separately:
// cody's 75 warns beside ada's 10.
INSTANTIATE_TEST_SUITE_P(
    Providers, PlanLimitWarnings,
    testing::Values(
        WarningCase {"NoAgents", {}, {{"ada", {window("5-hour", 99)}}}, false},
        WarningCase {
            "SixtyNine", {ada}, {{"ada", {window("5-hour", 69), window("Weekly", 40)}}}, false},
        WarningCase {
            "Seventy", {ada}, {{"ada", {window("5-hour", 70), window("Weekly", 40)}}}, true},
        WarningCase {"TheFirstAgentWithWindowsStandsForItsProvider",
                     {ada, bea},
                     {{"ada", {window("5-hour", 20)}}, {"bea", {window("5-hour", 95)}}},
                     false},
        WarningCase {"AnAgentWithoutWindowsPassesToTheNext",
                     {ada, bea},
                     {{"bea", {window("Weekly", 80)}}},
                     true},
        WarningCase {"AnyProviderWarns",
                     {ada, cody},
                     {{"ada", {window("5-hour", 10)}}, {"cody", {window("Weekly", 75)}}},
                     true},
        WarningCase {
            "AnEmptyIdHasNoWindows", {{"", "claude"}}, {{"", {window("5-hour", 90)}}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct ExpectCase
{
    const char *name;
    std::optional<QString> kind;
    // What awaitsReading gives before a probe has completed; the next field is its answer
    // afterwards.
    bool beforeProbe;
    bool afterProbe;
    const char *note;
};

class ProvidersWithoutWindows : public testing::TestWithParam<ExpectCase>
{
};

TEST_P(ProvidersWithoutWindows, WaitForAReadingOrSayWhy)
{
    EXPECT_EQ(awaitsReading(GetParam().kind, false), GetParam().beforeProbe);
    EXPECT_EQ(awaitsReading(GetParam().kind, true), GetParam().afterProbe);
    EXPECT_EQ(noReadingNote(GetParam().kind), QString::fromUtf8(GetParam().note));
}

// Claude is the one kind whose answer flips: once a probe has completed without windows, waiting
// longer is pointless and the note stands instead. Codex and OpenAI go on waiting, as their
// reading comes with a later turn. The other kinds, and an absent one, never wait.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProvidersWithoutWindows,
    testing::Values(
        ExpectCase {"Claude", "Claude", true, false,
                    "No reading yet — needs a Claude Pro/Max plan."},
        ExpectCase {"Codex", "codex", true, true,
                    "No reading yet — appears after this agent’s next turn."},
        ExpectCase {"OpenAI", "OPENAI", true, true,
                    "No reading yet — appears after this agent’s next turn."},
        ExpectCase {"Cursor", "cursor", false, false,
                    "Cursor doesn’t publish usage — check your account page."},
        ExpectCase {"Ollama", "ollama", false, false,
                    "Runs on this computer — no subscription limit."},
        ExpectCase {"Other", "antigravity", false, false, "No subscription limit to show."},
        ExpectCase {"Absent", std::nullopt, false, false, "No subscription limit to show."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace agent_usage_registry_test
