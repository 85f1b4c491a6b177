#pragma once

#include "ui/discussion/models/decisions_and_staffing_queue.h"
#include "ui/discussion/models/discussion_scope_loader.h"
#include "ui/discussion/models/discussion_screen_scope.h"
#include "ui/discussion/models/draft_sender.h"
#include "ui/discussion/models/feed_probe_readings.h"
#include "ui/discussion/models/followed_steps_reader.h"
#include "ui/discussion/models/scope_agent_work.h"
#include "ui/discussion/models/scope_draft_cache.h"
#include "ui/discussion/models/scope_wake_notes.h"
#include "ui/discussion/models/screen_panels.h"
#include "ui/discussion/models/screen_timeline.h"

#include <QObject>

#include <functional>
#include <memory>

class AgentActivityRegistry;
class AgentAttentionRegistry;
class AgentPauseRegistry;
class AgentThinkingRegistry;
class AgentWorkingRegistry;
class BoardHoldRegistry;
class ComposerDraftStore;
class ComposerPrefill;
class DiscussionFeedProbe;
class DiscussionViewModel;
class HostedProjectStampReading;
class PermissionApprovalCenter;
class PersonaReading;
class ReplyArcRegistry;
class RoomPulseRegistry;
class RoomResumeRegistry;
class RoomBoardIndex;
class RoomOpenQuestions;
class WorkflowRecipeStore;
struct WorkStopped;

// The shared instances the screen acts through: the composition root's.
struct DiscussionScreenServices
{
    ComposerDraftStore &drafts;
    ComposerPrefill &prefill;
    const TallowinKit::Clock &clock;
    BoardHoldRegistry &boardHolds;
    AgentPauseRegistry &pauses;
    AgentWorkingRegistry &working;
    AgentThinkingRegistry &thinking;
    // Agents whose panes wait on the person (not shown as busy).
    const AgentAttentionRegistry &attention;
    AgentActivityRegistry &activity;
    PermissionApprovalCenter &approvals;
    RoomOpenQuestions &openQuestions;
    WorkflowRecipeStore &steps;
    const PersonaReading &recipes;
    const RoomBoardIndex &boards;
    // The feed's diagnostic readings, and the reply arcs they count.
    DiscussionFeedProbe &probe;
    const ReplyArcRegistry &replyArcs;
    // What a main-thread stall report names as on screen.
    StallContext &stall;
    // Every room's pulse: new conversation in a room hides its chip.
    RoomPulseRegistry &pulses;
    // Where the person's answers to the rooms' resume questions, met in the feed, are kept.
    RoomResumeRegistry &resumes;
    // Reads the publish requests and receipts the feed's messages carry.
    const HostedProjectStampReading &hostedStamps;
    // The terminal panes of this computer: whether the agent has one, and interrupting its
    // turns (how many were interrupted).
    Required<bool(const QString &agentId)> hasTerminal;
    Required<int(const QString &agentId)> interruptTerminal;
    // Cancels the agent's in-app replies in flight (how many).
    Required<int(const QString &agentId)> cancelHostedReplies;
    // Announces stopped work to the shell.
    Required<void(const WorkStopped &)> workStopped;
    // A forced refresh of the workspace roster, after a dispatch template was applied.
    Required<QCoro::Task<>()> refreshRoster;
    // The embedding screen's own reaction to an applied dispatch template.
    // Optional: a listener; only a screen that keeps its own discussion settings reacts, and
    // the roster is read again without it.
    Hook<QCoro::Task<>()> onDiscussionConfigChanged {[]() -> QCoro::Task<> { co_return; }};
    // The room's handler of a blocked card's answer: true when the card was moved.
    // Optional: outside a room there is no board to move the card on, so the answer is no.
    Hook<QCoro::Task<bool>(RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action)>
        onBlockedCardAction {
            [](RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action) -> QCoro::Task<bool> {
                co_return false;
            }};
};

// One conversation screen but painting: its scope and the objects that each keep one of its
// concerns, composed so that a scope load starts their per-scope state over and the feed's
// changes reach them. The view draws what they hold. Main thread.
class DiscussionScreenController : public QObject
{
    Q_OBJECT
public:
    DiscussionScreenController(DiscussionScreenServices services,
                               std::unique_ptr<DiscussionViewModel> model,
                               DiscussionScreenInputs inputs, QObject *parent = nullptr);
    ~DiscussionScreenController() override;

    DiscussionViewModel &model() const { return *m_model; }
    const DiscussionScreenServices &services() const { return m_services; }
    const DiscussionScreenInputs &inputs() const { return m_scope.inputs(); }
    const QString &workspaceId() const { return m_scope.workspaceId(); }

    const DiscussionScreenScope &scope() const { return m_scope; }
    DiscussionScopeLoader &loader() { return m_loader; }
    ScopeDraftCache &drafts() { return m_drafts; }
    ScopeWakeNotes &wakeNotes() { return m_notes; }
    ScreenTimeline &timeline() { return m_timeline; }
    FeedProbeReadings &readings() { return m_readings; }
    DecisionsAndStaffingQueue &decisions() { return m_decisions; }
    FollowedStepsReader &steps() { return m_steps; }
    DraftSender &sender() { return m_sender; }
    ScopeAgentWork &work() { return m_work; }
    ScreenPanels &panels() { return m_panels; }

    // The conversation's roster: a room's own remote agents (none outside a room) and, while a
    // team is current, its agents seated here and the scope's coordinators.
    QList<DiscussionAgent> roster() const;

    // Runs the first scope load.
    void start();
    // A new mode loads the scope again; new names reach the model; a new board state resolves
    // the wake notes again.
    void setInputs(const DiscussionScreenInputs &inputs);
    // The screen went away.
    void leave();

Q_SIGNALS:
    // Per-scope state, filters, pills, the Steps or the panels changed.
    void stateChanged();
    // A scope load began (the feed resets its scroll state).
    void scopeChanged();
    // The notes hidden or resolved in place changed.
    void wakeNotesChanged();

private:
    void beginScope();
    void noteActivity();

    // In build order: each member reads only those above it.
    DiscussionScreenServices m_services;
    std::unique_ptr<DiscussionViewModel> m_model;
    DiscussionScreenScope m_scope;
    ScopeDraftCache m_drafts;
    ScopeWakeNotes m_notes;
    ScreenTimeline m_timeline;
    FeedProbeReadings m_readings;
    DecisionsAndStaffingQueue m_decisions;
    FollowedStepsReader m_steps;
    DraftSender m_sender;
    ScopeAgentWork m_work;
    ScreenPanels m_panels;
    DiscussionScopeLoader m_loader;
};
