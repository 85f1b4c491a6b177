#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/supervision_actions.h"
#include "discussion/reply_arc_registry.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <gtest/gtest.h>

namespace supervision_actions_test {

using Supervision::CoordinatorAction;
using Supervision::CoordinatorNote;
using Supervision::CoordinatorNoteKind;

struct Notes final : HostNotePublisher
{
    QList<CoordinatorNote> posted;
    void publish(const CoordinatorNote &note) override { posted << note; }
};

struct Sessions final : HostSessionSync
{
    // Counts the runs, which shows that a wake went on from its request to processing the host's
    // queued commands.
    int processed = 0;
    QCoro::Task<> processCommands() override
    {
        ++processed;
        co_return;
    }
};

class SupervisionActionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        // Codex is the one agent with a live pane from the start. Gemini has none and is reached
        // through the in-app callback, and claude gets a pane only in the hand-off test.
        codex = pane.open("pane_1", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                          "codex", TerminalRuntimeServices::quiet(stand.clock, stand.clock));
        registry.registerWorkspace(&pane);
        SupervisionActions::Collaborators c {registry, notes,       sessions, *subscriptions,
                                             holds,    stand.clock, stand.ws};
        c.arcs = &arcs;
        // The return value says whether the text was taken: true for gemini, which records it, and
        // false for other agents, which are not in-app models here.
        c.decideInApp = [this](const QString &agent, const QString &, const QString &text) {
            if (agent != QStringLiteral("gemini"))
                return false;
            decided << text;
            return true;
        };
        c.diag = [this](const QString &line) { lines << line; };
        actions = std::make_unique<SupervisionActions>(std::move(c));
    }

    // Reads the texts waiting in the pane's dispatch queue in order; no process is behind this
    // pane.
    QStringList typed() const
    {
        QStringList texts;
        for (const QueuedDispatch &dispatch : codex->dispatchQueue())
            texts << dispatch.text;
        return texts;
    }

    TestSupport::StandInClient stand;
    std::unique_ptr<SubscriptionClient> subscriptions;
    FakeTerminalWorkspace pane;
    TerminalRuntime *codex = nullptr;
    TerminalRegistry registry;
    Notes notes;
    Sessions sessions;
    BoardHoldRegistry holds;
    ReplyArcRegistry arcs {stand.clock};
    QStringList decided;
    QStringList lines;
    // Declared last so that it is destroyed before the registry, recorders and arcs it was given.
    std::unique_ptr<SupervisionActions> actions;
};

TEST_F(SupervisionActionsTest, NudgesAndProdsReachALivePaneUnlessItsBoardIsHeld)
{
    actions->perform({CoordinatorAction::nudge("codex", "wp_1", "Decide."),
                      CoordinatorAction::PublishNudge {"codex", "wp_1", "Publish."}});
    EXPECT_EQ(typed(), (QStringList {"Decide.", "Publish."}));

    // The hold affects wp_1 only. "Again." and "Claim." are dropped, each with its own log prefix,
    // while "Lobby." has an empty board id, matches no hold and is queued.
    holds.hold("wp_1");
    actions->perform({CoordinatorAction::nudge("codex", "wp_1", "Again."),
                      CoordinatorAction::ClaimNudge {"codex", "wp_1", "Claim."},
                      CoordinatorAction::nudge("codex", "", "Lobby.")});
    EXPECT_EQ(typed(), (QStringList {"Decide.", "Publish.", "Lobby."}));
    EXPECT_EQ(lines,
              (QStringList {"[coordinator] nudge suppressed — board wp_1 stopped",
                            "[claim-nudge] suppressed — board wp_1 stopped"}));

    // A prod never goes to an in-app model; a nudge does.
    lines.clear();
    // Both actions target gemini, which has no pane: the prod is skipped with a log line, and the
    // nudge lands in the in-app recorder.
    actions->perform({CoordinatorAction::ReestimateNudge {"gemini", "wp_2", "How long?"},
                      CoordinatorAction::nudge("gemini", "wp_2", "Decide.")});
    EXPECT_EQ(lines, QStringList {"[reestimate] gemini has no live terminal — skipped"});
    EXPECT_EQ(decided, QStringList {"Decide."});
}

TEST_F(SupervisionActionsTest, NotesMoveTheReplyArcs)
{
    arcs.begin("e1", "wp_1", 5, {});
    arcs.begin("e2", "wp_1", 6, {});
    CoordinatorNote chasing;
    chasing.kind = CoordinatorNoteKind::ReplyTimeout;
    chasing.sourceEventId = "e1";
    chasing.attempt = 2;
    chasing.ladderCap = 3;
    CoordinatorNote final = chasing;
    // The copy keeps the ReplyTimeout kind, so what sets the two notes apart is the attempt count,
    // the ladder cap and the detail. Attempt 2 of 3 gives the chasing stage; no attempt with
    // "escalation_final" gives the needs-you stage.
    final.sourceEventId = "e2";
    final.attempt.reset();
    final.ladderCap.reset();
    final.detail = "escalation_final";
    // A held board stops nudges but not notes: both are still posted and both arcs still move.
    holds.hold("wp_1");
    actions->perform({CoordinatorAction::note(chasing), CoordinatorAction::note(final)});
    EXPECT_EQ(notes.posted.size(), 2);
    EXPECT_EQ(arcs.arc("e1")->stage, ReplyArcStage::chasing(2, 3));
    EXPECT_EQ(arcs.arc("e2")->stage, ReplyArcStage::needsYou(ReplyArcRegistry::noReply));
}

TEST_F(SupervisionActionsTest, AHandOffWithoutAPaneIsStashedWakesAndIsTypedWhenReady)
{
    // This host lists the coordinator as launchable, so the wake queues a start for it.
    LaunchableAgentPayload launchable;
    launchable.agentId = "claude-code";
    ASSERT_TRUE(TestSupport::runTask(
        subscriptions->syncPresence(stand.ws, {}, "console-native:me", {}, {launchable})));
    // The id is given as "claude-code". The log and the later delivery use "claude", but the
    // presence request keeps "claude-code" in its path.
    actions->perform(
        {CoordinatorAction::HandToCoordinator {"claude-code", "wp_1", "e1", "Answer them."}});
    EXPECT_EQ(actions->stashedHandoffs(), 1);
    EXPECT_EQ(lines, QStringList {"[handoff] claude offline — stashed + waking"});
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return stand.cloud->countReceived(
                   "POST",
                   QStringLiteral("/api/workspaces/%1/agents/claude-code/presence-command")
                       .arg(stand.ws))
            == 1;
    }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sessions.processed == 1; }));

    // Ten at most over all agents; the eleventh still wakes.
    for (int i = 0; i < 10; ++i)
        actions->perform({CoordinatorAction::HandToCoordinator {"gemma", "", "e", "x"}});
    // One hand-off for claude and ten for gemma make eleven, yet ten are kept. Claude's is still
    // delivered below and leaves 9, so at the limit the newcomer is turned away rather than the
    // oldest pushed out.
    EXPECT_EQ(actions->stashedHandoffs(), 10);

    TerminalRuntime *claude
        = pane.open("pane_2", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude",
                    TerminalRuntimeServices::quiet(stand.clock, stand.clock));
    // Delivery takes only the named agent's hand-offs; gemma's stay in the stash.
    actions->deliverPendingHandoffs("claude");
    ASSERT_EQ(claude->dispatchQueue().size(), 1);
    EXPECT_EQ(claude->dispatchQueue().first().text, QStringLiteral("Answer them."));
    EXPECT_EQ(actions->stashedHandoffs(), 9);
}

// Left unescaped, the slash would split the id into two path segments and the question mark would
// begin a query. The server must see the id whole, as the segment just before "presence-command".
TEST_F(SupervisionActionsTest, AWakeSendsTheIdAsOnePathSegment)
{
    actions->perform({CoordinatorAction::wake("team/a?b", std::nullopt)});
    const auto wakeRequest = [&]() -> std::optional<QStringList> {
        for (const auto &request : stand.cloud->received()) {
            // Using value() gives an empty string for a request without segments, where indexing
            // with -1 would be out of range.
            if (request.segments.value(request.segments.size() - 1) == "presence-command")
                return request.segments;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return wakeRequest().has_value(); }));
    const QStringList segments = *wakeRequest();
    EXPECT_EQ(segments.value(segments.size() - 2), QStringLiteral("team/a?b"));
    // Lets the wake come to an end, whether by logging a line or by processing commands, before
    // the fixture's objects are destroyed under it.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !lines.isEmpty() || sessions.processed; }));
}

} // namespace supervision_actions_test
