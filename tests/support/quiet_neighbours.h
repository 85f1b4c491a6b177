#pragma once

#include "agents/agent_working_state.h"
#include "agents/live_state/agent_thinking_state.h"
#include "agents/ports/terminal_recorders.h"
#include "discussion/conversation_context.h"
#include "discussion/ports/hosted_project_stamps.h"
#include "discussion/ports/human_send_ledger.h"
#include "discussion/reply_arc_registry.h"
#include "tallowin_kit/clock.h"

namespace TestSupport {

// The registries a conversation reports to, each of its own and read by nobody: reply arcs, and
// thinking and working marks, claims, stamps and sends that keep nothing. `neighbours` is built
// over them; `over` puts a test's own arcs and thinking marks in place of these. Outlives the
// conversations.
struct QuietNeighbours
{
    struct NoWork final : AgentWorkingState
    {
        bool isWorking(const QString &, const QDateTime &) const override { return false; }
        void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
        void retireByPublish(const QString &, const QDateTime &) override { }
    };

    explicit QuietNeighbours(const TallowinKit::Clock &clock)
        : arcs(clock)
    { }
    QuietNeighbours(const QuietNeighbours &) = delete;
    QuietNeighbours &operator=(const QuietNeighbours &) = delete;

    ConversationNeighbours over(ReplyArcRegistry &replyArcs, AgentThinkingState &thinkingMarks)
    {
        return {.replyArcs = replyArcs,
                .thinking = thinkingMarks,
                .working = working,
                .claims = claims,
                .hostedStamps = hostedStamps,
                .sendLedger = sendLedger};
    }

    ReplyArcRegistry arcs;
    AgentThinkingState thinking;
    NoWork working;
    BugReportRecording claims;
    HostedProjectStampReading hostedStamps;
    HumanSendLedger sendLedger;
    ConversationNeighbours neighbours = over(arcs, thinking);
};

} // namespace TestSupport
