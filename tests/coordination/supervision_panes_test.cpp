// Supervision's nudges, prods and hand-offs typed into real panes: the fake CLI in a real
// pseudo-terminal, its byte log read back.
#include "observation_fixture.h"

#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "coordination/supervision/coordinator_actions.h"
#include "fake_cli_folder.h"
#include "quiet_pane_parts.h"
#include "tallowin_kit/clock.h"
#include "test_environment.h"

namespace supervision_panes_test {

using observation_fixture::ObservationFixture;
using Supervision::CoordinatorAction;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

// Claude coordinates the room from a fake-CLI pane; Codex's pane comes up later.
class PaneTypingTest : public ObservationFixture
{
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp so that the roster is in place when the rest of the fixture
        // is built.
        roster = observation_fixture::claudeAndCodex("offline");
        ObservationFixture::SetUp();
        // The existing claude pane is closed first, which leaves the fake CLI's pane as the one
        // that text for claude can reach.
        pane.close("claude");
        claude = start(*TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude");
        ASSERT_TRUE(claude);
    }

    // A pane of the agent running the fake CLI in a console of the program's own kind (typing on
    // the real clock); its ready signal reaches the delivery service as the program's panes' do.
    TerminalRuntime *start(TerminalProfile profile, const QString &agent)
    {
        // Built by the first start and shared by later ones, so claude and codex become tabs of
        // one workspace. The ready callback looks up the service when it fires, not when it is
        // set.
        if (!console) {
            TerminalRuntimeServices runtime = TerminalRuntimeServices::quiet(realClock, realClock);
            runtime.onReady
                = [this](const QString &agentId) { service->handleAgentReady(agentId); };
            console = std::make_unique<TerminalWorkspaceModel>(
                TestSupport::testHome(), paneParts.services(registry, runtime));
        }
        const TerminalPane launched = console->launch(profile, {}, {}, {}, agent, {});
        console->addTab(launched.title, launched);
        TerminalRuntime *runtime = console->runtime(launched.id);
        PaneSpawnSettings settings;
        settings.shell = QStringLiteral("/bin/sh");
        settings.homeFolder = TestSupport::testHome();
        // Null covers both a missing runtime and a session that could not be started, so callers
        // assert on the result before typing anything.
        return runtime && ensurePaneSession(*runtime, settings, watch, ledger, paneMirror)
            ? runtime
            : nullptr;
    }

    void TearDown() override
    {
        // The panes go before the base teardown, because their ready callback uses the service and
        // must not fire while the fixture is being taken apart.
        console.reset();
        ObservationFixture::TearDown();
    }

    // Searches everything the persona's CLI has received so far, as UTF-8 bytes, and returns as
    // soon as the text appears. The 30 s limit is real time, since a real process has to start and
    // become idle first.
    bool typed(const QString &persona, const QString &text, std::chrono::milliseconds within = 30s)
    {
        return waitUntil([&] { return fake.received(persona).contains(text.toUtf8()); }, within);
    }

    TestSupport::FakeCliFolder fake;
    TallowinKit::SystemClock realClock;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    DebugMirrorRecording paneMirror;
    TestSupport::QuietPaneParts paneParts;
    std::unique_ptr<TerminalWorkspaceModel> console;
};

// The first pair is awaited in the CLI's byte log, which also proves that the pane can take text
// before the held pair is tried.
TEST_F(PaneTypingTest, ANudgeAndAPublishProdAreTypedOnceThePaneIsIdleAndAHeldBoardGetsNeither)
{
    CoordinatorActions &actions = service->coordinatorActions();
    actions.perform(
        {CoordinatorAction::nudge("claude", room, "As COORDINATOR of the room: nudge one"),
         CoordinatorAction(CoordinatorAction::PublishNudge {
             "claude", room, "Publish your reply with tallowin_publish_event."})});
    EXPECT_TRUE(typed("claude", "nudge one"));
    EXPECT_TRUE(typed("claude", "Publish your reply"));

    holds.hold(room);
    actions.perform(
        {CoordinatorAction::nudge("claude", room, "held nudge"),
         CoordinatorAction(CoordinatorAction::PublishNudge {"claude", room, "held prod"})});
    // The suppression lines are checked without waiting, so the hold has to be applied within
    // perform itself and not later, when the pane would be typed into.
    EXPECT_EQ(lines.starting("[coordinator] nudge suppressed"),
              QStringList {"[coordinator] nudge suppressed — board room-1 stopped"});
    EXPECT_EQ(lines.starting("[publish-nudge] suppressed"),
              QStringList {"[publish-nudge] suppressed — board room-1 stopped"});
    TestSupport::processEventsFor(500ms);
    // Both suppressed texts contain "held" and neither earlier text does, so one search covers the
    // nudge and the prod. The preceding 500 ms gives a wrongly queued text time to show up.
    EXPECT_FALSE(fake.received("claude").contains("held"));
}

// No step here delivers the stashed text by hand. Starting the pane raises its ready signal, the
// callback set in start passes that to the service, and the service has the text typed.
TEST_F(PaneTypingTest, AHandOffToACoordinatorWithoutAPaneIsTypedWhenItsPaneIsReady)
{
    service->coordinatorActions().perform({CoordinatorAction(CoordinatorAction::HandToCoordinator {
        "codex", room, "evt-1", "As COORDINATOR of the room: answer the human now."})});
    EXPECT_EQ(lines.starting("[handoff] "),
              QStringList {"[handoff] codex offline — stashed + waking"});
    // Must come after the hand-off: with a codex pane already live, nothing would be stashed and
    // the offline line would not be logged.
    TerminalRuntime *codex
        = start(*TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex");
    ASSERT_TRUE(codex);
    EXPECT_TRUE(typed("codex", "answer the human now"));
}

} // namespace supervision_panes_test
