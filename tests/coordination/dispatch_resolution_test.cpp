// How this host reaches an agent: its panes, its in-app agents, the roster's kinds and statuses.
#include "coordination/delivery/dispatch_resolution.h"
#include "coordination/supervision/coordinator_directory.h"
#include "manual_clock.h"
#include "no_room_knowledge.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <gtest/gtest.h>

namespace dispatch_resolution_test {

// Unlike the recovery fixture, the directory starts with no roster. A test fills it through
// load(), sets the hosted sets and then asks for a resolution.
class DispatchResolutionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        registry.registerWorkspace(&panes);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        callbacks.listAgents
            = [this](QString) -> QCoro::Task<QList<DiscussionAgent>> { co_return roster; };
        directory = std::make_unique<CoordinatorDirectory>("ws", callbacks, clock,
                                                           noRooms.collaborators());
    }

    // The field has to be assigned before the refresh, because the callback returns whatever
    // roster holds at that moment. Each call replaces the former list.
    void load(QList<DiscussionAgent> agents)
    {
        roster = std::move(agents);
        TestSupport::runTask(directory->refreshRoster());
    }

    // The lambda reads both hosted sets through the fixture whenever it is called, so later
    // changes to them still count. The directory is dereferenced here, so SetUp must have run.
    DispatchResolution resolution()
    {
        return DispatchResolution(*directory, registry, [this] {
            return std::pair<QSet<QString>, QSet<QString>>(hostedApi, hostedLocal);
        });
    }

    TestSupport::ManualClock clock;
    FakeTerminalWorkspace panes;
    TerminalRegistry registry;
    QList<DiscussionAgent> roster;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    QSet<QString> hostedApi;
    QSet<QString> hostedLocal;
};

TEST_F(DispatchResolutionTest, APaneIsFoundUnderItsOwnIdAndOllamaPanesAreTold)
{
    panes.open("p1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "Claude",
               TerminalRuntimeServices::quiet(clock, clock));
    panes.open("p2", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")), "ollama",
               TerminalRuntimeServices::quiet(clock, clock));
    panes.open("p3", TerminalProfile::Shell, "", TerminalRuntimeServices::quiet(clock, clock));
    const DispatchResolution r = resolution();
    // The pane was opened as Claude, so the lookup ignores case and returns the pane's own
    // spelling. An id without a pane, such as codex, comes back unchanged.
    EXPECT_EQ(r.registryAgentID("claude"), "Claude");
    EXPECT_EQ(r.registryAgentID("codex"), "codex");
    EXPECT_TRUE(r.isOllamaTerminal("ollama"));
    EXPECT_FALSE(r.isOllamaTerminal("claude"));
    // Without a pane there is no profile to judge by, and the answer is a plain false.
    EXPECT_FALSE(r.isOllamaTerminal("codex"));
}

TEST_F(DispatchResolutionTest, LocalOnlineAndServerHostedComeFromPanesHostedAgentsAndRoster)
{
    panes.open("p1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude",
               TerminalRuntimeServices::quiet(clock, clock));
    load({rosterAgent("claude", "claude",
                      {.rowId = "row-claudeclaude", .kind = "claude", .status = "online"}),
          rosterAgent("helper", "helper",
                      {.rowId = "row-helperapi", .kind = "api", .status = "online"}),
          rosterAgent("cursor", "cursor",
                      {.rowId = "row-cursorcursor", .kind = "cursor", .status = "Online"}),
          rosterAgent("twin", "twin", {.rowId = "row-twinclaude", .kind = "claude"}),
          rosterAgent("twin", "twin",
                      {.rowId = "row-twintallowin", .kind = "tallowin", .status = "online"})});
    // cursor is listed as hosted on purpose: its roster kind must outweigh that entry, so it stays
    // neither local nor online.
    hostedApi = {"helper", "cursor"};
    const DispatchResolution r = resolution();
    struct Case
    {
        QString id;
        bool local;
        bool online;
        bool serverHosted;
    };
    // An online status in the roster is not enough: cursor and twin both have such a row and still
    // expect false. Claude is reached through its pane and helper as a hosted agent. twin has two
    // rows under one id, and the tallowin one makes it server-hosted although the claude row comes
    // first.
    const QList<Case> cases {
        {"claude", true, true, false},
        {"helper", true, true, false},
        // A CLI kind is reached through its pane, never as an in-app agent.
        {"cursor", false, false, false},
        {"twin", false, false, true},
        {"nobody", false, false, false},
    };
    for (const Case &c : cases) {
        // The name is taken from the caller, not from the roster, where claude is called claude.
        // Even nobody, who has no row or pane, gets a context with its id and name, and all three
        // flags false.
        const CoordinatorContext context = r.resolve(c.id, "Name");
        EXPECT_EQ(context.agentId, c.id);
        EXPECT_EQ(context.name, "Name");
        // The id is streamed into the failure message, since the loop runs the same checks for
        // each case and the line number alone would not tell which one failed.
        EXPECT_EQ(context.isLocal, c.local) << c.id.toStdString();
        EXPECT_EQ(context.isOnline, c.online) << c.id.toStdString();
        EXPECT_EQ(context.isServerHosted, c.serverHosted) << c.id.toStdString();
    }
}

} // namespace dispatch_resolution_test
