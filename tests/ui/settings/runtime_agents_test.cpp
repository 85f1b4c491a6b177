// What the Runtime settings show beside the agents: the launch-flag captions of the four kinds
// with a field, and the Claude and Codex agents running in a pane here, with the restart they
// ask the lifecycle controller for.
#include "agents/terminal/terminal_registry.h"
#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "ui/settings/models/runtime_agents.h"

#include "manual_clock.h"
#include "terminal_workspace_double.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace runtime_agents_test {

// One row of the caption table: the profile handed to LaunchFlagsCaption::of and the two values
// expected back from it.
struct CaptionCase
{
    // Becomes the test's suffix, so it must be unique in the table and made of letters, digits or
    // underscores.
    const char *name;
    TerminalProfile profile;
    QString caption;
    // Expected showsApprovalNote. Codex and Cursor expect it; Claude and Ollama, which also have
    // fixed captions, do not.
    bool note;
};

class LaunchFlagsCaptions : public testing::TestWithParam<CaptionCase>
{
};

TEST_P(LaunchFlagsCaptions, NameTheCommandAndItsFixedFlags)
{
    const LaunchFlagsCaption caption = LaunchFlagsCaption::of(GetParam().profile);
    EXPECT_EQ(caption.caption, GetParam().caption);
    EXPECT_EQ(caption.showsApprovalNote, GetParam().note);
}

// The raw values are dereferenced while the table is being built, so each must name a known
// profile. Shell is given directly and shows the fallback: its caption is the bare word "shell".
INSTANTIATE_TEST_SUITE_P(
    Kinds, LaunchFlagsCaptions,
    testing::Values(
        CaptionCase {"Claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                     "Always launched as: claude", false},
        CaptionCase {"Codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                     "Always launched as: codex --sandbox danger-full-access -a on-request "
                     "--dangerously-bypass-hook-trust",
                     true},
        CaptionCase {"Cursor", *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                     "Always launched as: cursor-agent --force --approve-mcps", true},
        CaptionCase {"Ollama", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                     "Always launched as: ollama run", false},
        CaptionCase {"ShellHasNoAdapter", TerminalProfile::Shell, "Always launched as: shell",
                     false}),
    [](const auto &info) { return std::string(info.param.name); });

// Members are built in the order declared and destroyed in reverse. The clock therefore comes
// before the roster parts and the roster that take it, and running comes last because it is built
// from the roster, the registry and the hub.
class RunningAgentsTest : public testing::Test
{
protected:
    void SetUp() override { registry.registerWorkspace(&panes); }

    // A pane of this computer hosting the agent.
    void host(const QString &id,
              TerminalProfile profile = *TerminalProfiles::fromRawValue(QStringLiteral("claude")))
    {
        // The pane id is the agent id with a prefix, such as "pane_claude-1", while the tests
        // close a pane by the plain agent id.
        panes.open("pane_" + id, profile, id, TerminalRuntimeServices::quiet(clock, clock));
    }

    // Keeps the order agents() returns, so comparing against a list checks the order as well as
    // the members.
    QStringList ids() const
    {
        QStringList out;
        for (const DiscussionAgent &row : running.agents())
            out << row.agentId;
        return out;
    }

    TestSupport::ManualClock clock;
    TerminalRegistry registry;
    FakeTerminalWorkspace panes;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    ShellNotificationHub hub;
    RunningProviderAgents running {roster, registry, hub};
};

TEST_F(RunningAgentsTest, CountsOnlineClaudeAndCodexAgentsHostedHereInRosterOrder)
{
    EXPECT_EQ(running.restartTitle(), "Restart 0 agents");
    EXPECT_FALSE(running.canRestart());
    EXPECT_EQ(running.description(), "No Claude or Codex agent is running on this computer.");

    // The spy is attached before the roster is filled, otherwise the one signal would be missed.
    QSignalSpy changed(&running, &RunningProviderAgents::changed);
    // Each row that must drop out fails for one reason of its own: no pane, a capital in the kind,
    // offline, no status, no kind, or a kind that is neither Claude nor Codex. Eight rows go in
    // and two remain.
    roster.setAgents({rosterAgent("codex-1", {}, {.kind = "codex", .status = "online"}),
                      rosterAgent("elsewhere", {}, {.kind = "claude", .status = "online"}),
                      rosterAgent("capital", {}, {.kind = "Claude", .status = "online"}),
                      rosterAgent("offline", {}, {.kind = "claude", .status = "offline"}),
                      rosterAgent("unknown", {}, {.kind = "claude"}),
                      rosterAgent("kindless", {}, {.status = "online"}),
                      rosterAgent("cursor-1", {}, {.kind = "cursor", .status = "online"}),
                      rosterAgent("claude-1", {}, {.kind = "claude", .status = "online"})});
    // Eight rows set in one call announce one change, not one per agent.
    EXPECT_EQ(changed.count(), 1);
    // All seven panes get the default Claude profile, yet "capital", "kindless" and "cursor-1" are
    // still left out, so the roster's kind decides and not the pane's profile.
    for (const QString id :
         {"codex-1", "capital", "offline", "unknown", "kindless", "cursor-1", "claude-1"})
        host(id);
    // "elsewhere" runs on another computer, or in-app: no pane here.
    EXPECT_EQ(ids(), (QStringList {"codex-1", "claude-1"}));
    EXPECT_EQ(running.restartTitle(), "Restart 2 agents");
    EXPECT_EQ(running.description(),
              "Agents already running keep the memory settings they started with.");

    // Only the pane goes; the roster still lists codex-1 as online. The count falls from 2 to 1
    // and the title turns singular.
    panes.close("codex-1");
    EXPECT_EQ(running.restartTitle(), "Restart 1 agent");
    EXPECT_TRUE(running.canRestart());
}

TEST_F(RunningAgentsTest, RestartAsksForEachAgentRunningAtThePress)
{
    roster.setAgents({rosterAgent("claude-1", {}, {.kind = "claude", .status = "online"}),
                      rosterAgent("codex-1", {}, {.kind = "codex", .status = "online"})});
    host("claude-1");
    host("codex-1", *TerminalProfiles::fromRawValue(QStringLiteral("codex")));
    QList<RemoteAgentAction> asked;
    // Observing has to start before restart() is called, since the test reads its answer from what
    // the hub posts.
    hub.observe(ShellNotification::remoteAgentAction, &hub, [&](const QVariant &payload) {
        asked << *RemoteAgentAction::fromPayload(payload);
    });
    panes.close("codex-1"); // stopped since the row was drawn
    // Two agents are online in the roster but one pane is left, so one request is expected.
    running.restart();
    // An assertion that stops the test, because first() below needs a non-empty list.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().agent.agentId, "claude-1");
    EXPECT_EQ(asked.first().action, RemoteAgentAction::Action::Restart);
    // A restart asked for from the settings carries no room to wake.
    EXPECT_EQ(asked.first().wakeRoomID, std::nullopt);
}

} // namespace runtime_agents_test
