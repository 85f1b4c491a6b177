/*
 * Checks how the registry finds an agent's pane across several workspaces and how it reports and
 * counts agents. Fake workspaces list panes that the fixture builds and owns, and the registry is
 * then asked by agent name. The fixture's manual clock sets each pane's activity time, so panes
 * must be created in ascending order of time.
 */
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"

#include "foundation/agent_id.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_registry_test {

using namespace std::chrono_literals;

namespace {

struct FakeWorkspace
    : QObject
    , TerminalWorkspace
{
    // Not owned: the fixture keeps the runtimes alive until after the test body, and so longer
    // than the workspaces in it.
    QList<TerminalRuntime *> panes;
    std::optional<QString> focused;
    QObject *asObject() override { return this; }
    QList<TerminalRuntime *> runtimes() const override { return panes; }
    QList<TerminalRuntime *> runtimesForAgent(const QString &agentId) const override
    {
        QList<TerminalRuntime *> out;
        for (TerminalRuntime *r : panes) {
            // Both sides are made canonical, so asking for "claude-code" finds a "claude" pane. A
            // pane without an agent is skipped before its id is dereferenced.
            if (r->agentID() && canonicalAgentID(*r->agentID()) == canonicalAgentID(agentId))
                out << r;
        }
        return out;
    }
    std::optional<QString> focusedPaneID() const override { return focused; }
    std::optional<LaunchFailure> lastLaunchFailure() const override { return std::nullopt; }
    // Answers 1 without looking at its panes, so a test sees only that the call was passed on.
    int clearAttention(const QString &) override { return 1; }
};

struct RegistryFixture : ::testing::Test
{
    TestSupport::ManualClock clock;
    DescriptorWatch watch;
    TerminalSession session {QSize(80, 24), watch};
    std::vector<std::unique_ptr<TerminalRuntime>> runtimes;

    // A pane whose last activity is `at` ms after the start, attached to a view or not.
    TerminalRuntime *pane(const QString &id, TerminalProfile profile, int at, bool attached,
                          std::optional<QString> agentOverride = {})
    {
        // The clock only moves forward; a time already past leaves it where it is.
        if (Milliseconds(at) > clock.monotonicNow())
            clock.advance(Milliseconds(at) - clock.monotonicNow());
        runtimes.push_back(
            std::make_unique<TerminalRuntime>(id, profile, agentOverride, TerminalCliBehaviour {},
                                              TerminalRuntimeServices::quiet(clock, clock)));
        if (attached)
            runtimes.back()->attach(&session);
        // Stays valid as more panes are added, because the vector moves the owning pointers and
        // not the runtimes.
        return runtimes.back().get();
    }
};

TEST_F(RegistryFixture, AttachedPaneWinsThenFocusThenActivity)
{
    TerminalRegistry registry;
    // Held by pointer so that the test can destroy it while the registry still lists it.
    auto first = std::make_unique<FakeWorkspace>();
    FakeWorkspace second;
    TerminalRuntime *detachedRecent
        = pane("pane_a", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), 500, false);
    TerminalRuntime *attachedOld
        = pane("pane_b", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), 600, true);
    first->panes = {detachedRecent};
    second.panes = {attachedOld};
    registry.registerWorkspace(first.get());
    registry.registerWorkspace(&second);
    EXPECT_EQ(registry.runtime("claude-code"), attachedOld);

    TerminalRuntime *focusedOlder
        = pane("pane_c", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), 700, true);
    TerminalRuntime *later
        = pane("pane_d", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), 800, true);
    second.panes = {attachedOld, focusedOlder, later};
    second.focused = "pane_c";
    // All three panes are attached, so focus decides: "pane_c" from 700ms wins over "pane_d" from
    // 800ms.
    EXPECT_EQ(registry.runtime("claude"), focusedOlder);

    first.reset(); // a released console drops out without unregistering
    EXPECT_EQ(registry.liveWorkspaces().size(), 1);
    EXPECT_EQ(registry.runtime("codex"), nullptr);
}

TEST_F(RegistryFixture, RegistersOnceAndReportsAgentsAsNamed)
{
    TerminalRegistry registry;
    int changes = 0;
    registry.onChange = [&] { ++changes; };
    FakeWorkspace workspace;
    // The shell pane adds no agent id, and the overridden Claude pane is reported as "claude-mcp",
    // not under its canonical name.
    workspace.panes
        = {pane("pane_s", TerminalProfile::Shell, 0, false),
           pane("pane_c", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), 0, false,
                QString("claude-mcp")),
           pane("pane_x", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), 0, false)};
    registry.registerWorkspace(&workspace);
    // A repeated registration is ignored and does not call onChange again.
    registry.registerWorkspace(&workspace);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(registry.liveAgentIDs(), (QSet<QString> {"claude-mcp", "codex"}));
    EXPECT_EQ(registry.interrupt("codex"), 1);
    EXPECT_EQ(registry.interrupt("gemini"), 0);
    EXPECT_EQ(registry.clearAttention("codex"), 1);
}

} // namespace

} // namespace terminal_registry_test
