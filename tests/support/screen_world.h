#pragma once

#include "conversation_parts.h"
#include "recording_claims.h"
#include "stand_in_client.h"
#include "steps_store_double.h"
#include "test_environment.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/terminal/session_environment.h"
#include "app/loading_counts_cache.h"
#include "app/shell_notifications.h"
#include "app/status/agent_reply_milestone.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/board_hold_registry.h"
#include "diagnostics/debug_mirror/stall_context.h"
#include "diagnostics/defect_corpus.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/discussion_service.h"
#include "discussion/feed_probe.h"
#include "discussion/orchestration_service.h"
#include "discussion/ports/hosted_project_stamps.h"
#include "discussion/ports/human_send_ledger.h"
#include "discussion/reply_arc_registry.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "rooms/supervision/room_pulse.h"
#include "rooms/supervision/room_resume.h"
#include "teams/recipe_store.h"
#include "ui/composer/composer_widget.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/models/decisions_and_staffing_queue.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/models/discussion_thread_view_model.h"
#include "ui/discussion/models/draft_sender.h"
#include "ui/discussion/models/scope_agent_work.h"
#include "ui/kit/help_link.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/participants/models/participants_sidebar_model.h"
#include "ui/participants/participant_row.h"
#include "usage/agent_usage_registry.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace TestSupport {

// The program's shared instances a screen acts through, real and empty, over the stand-in's
// workspace and its one manual clock: the conversation parts and discussion service, the live
// state of the agents, the rooms' and boards' registries, the team library and Steps lists, the
// approvals centre, the orchestration service, the send ledger, the feed's probe, and what the
// roster column reads (usage, loading counts, first-run cards, help, defects, the report item). It
// hands out filled services; what a test needs otherwise it sets on the instances. What the
// terminal panes and the shell would do is recorded: the panes and in-app replies a test gives, the
// stop notices, the roster refreshes. Header-only, like the stand-in client it grows from.
struct ScreenWorld
    : StandInClient
    , ConversationParts
{
    ScreenWorld()
        : ConversationParts(clock)
    { }
    ScreenWorld(const ScreenWorld &) = delete;
    ScreenWorld &operator=(const ScreenWorld &) = delete;

    DiscussionService discussions {*client};
    OrchestrationService orchestration {*client};

    RecordingClaims claims;
    AgentPauseRegistry pauses;
    AgentWakeRegistry agentWakes {clock};
    AgentBusyRegistry busy {clock};
    AgentAttentionRegistry attention;
    AgentThinkingRegistry thinking {clock};
    AgentWorkingRegistry working {claims, clock};
    AgentActivityRegistry activity;
    AgentHorizonRegistry horizons;

    BoardHoldRegistry boardHolds;
    RoomOpenQuestions openQuestions;
    RoomBoardIndex boards;
    RoomPulseRegistry pulses;
    RoomResumeRegistry resumes {clock};

    PersonaReading recipes;
    StepsStoreDouble steps;

    UserDefaults defaults {TestSupport::testHome() + "/screen-world-"
                           + QUuid::createUuid().toString(QUuid::Id128) + ".conf"};
    AppPreferences preferences {defaults};
    AgentSessionScope sessions;
    PermissionApprovalCenter approvals {PermissionApprovalCenter::Services {
        discussions, preferences, claims, sessions, clock, clock}};

    DiscussionFeedProbe probe {clock};
    ReplyArcRegistry replyArcs {clock};
    StallContext stall;
    HostedProjectStampReading hostedStamps;
    HumanSendLedger sendLedger;

    AgentUsageRegistry usage;
    ContextWindowTable windows;
    LoadingCountsCache loadingCounts {defaults};
    FirstRunOverlays overlays {clock};
    AgentReplyMilestone replyMilestone;
    ReportBugMenu reports;
    NoHelpLinks help;
    DefectCorpus defects;

    // Turns each agent's pane here interrupts (an agent without an entry has no pane), and the
    // in-app replies each has in flight.
    QHash<QString, int> panes;
    QHash<QString, int> inFlight;
    QList<WorkStopped> stopped;
    int rosterRefreshes = 0;

    DiscussionScreenServices screenServices()
    {
        return {.drafts = drafts,
                .prefill = prefill,
                .clock = clock,
                .boardHolds = boardHolds,
                .pauses = pauses,
                .working = working,
                .thinking = thinking,
                .attention = attention,
                .activity = activity,
                .approvals = approvals,
                .openQuestions = openQuestions,
                .steps = steps,
                .recipes = recipes,
                .boards = boards,
                .probe = probe,
                .replyArcs = replyArcs,
                .stall = stall,
                .pulses = pulses,
                .resumes = resumes,
                .hostedStamps = hostedStamps,
                .hasTerminal = [this](const QString &agentId) { return panes.contains(agentId); },
                .interruptTerminal
                = [this](const QString &agentId) { return panes.value(agentId); },
                .cancelHostedReplies
                = [this](const QString &agentId) { return inFlight.value(agentId); },
                .workStopped = [this](const WorkStopped &notice) { stopped.append(notice); },
                .refreshRoster =
                    [this] {
                        ++rosterRefreshes;
                        return []() -> QCoro::Task<> { co_return; }();
                    }};
    }

    ScopeAgentWork::Services agentWorkServices()
    {
        const DiscussionScreenServices screen = screenServices();
        return {screen.clock,
                screen.boardHolds,
                screen.pauses,
                screen.working,
                screen.thinking,
                screen.attention,
                screen.activity,
                screen.hasTerminal,
                screen.interruptTerminal,
                screen.cancelHostedReplies,
                screen.workStopped};
    }

    DecisionsAndStaffingQueue::Services decisionServices()
    {
        return {approvals, openQuestions, boardHolds, recipes, boards};
    }

    DraftSender::Services senderServices() { return {drafts, prefill, steps, recipes, boards}; }

    // A composer over the working agents, the Steps lists, the team library, the first
    // message's and first reply's milestones and the first-run overlays; its Steps editor
    // cancels at once and its file chooser chooses nothing.
    ComposerViewModel::Shared composerShared()
    {
        return {clock, working, steps, recipes, milestone, replyMilestone, overlays};
    }
    ComposerWidget::Services composerWidgetServices()
    {
        return {RecipeEditorSheetOpening::none(), recipes, [](QWidget *) { return QList<QUrl>(); }};
    }

    // A feed over the rows and typing rows given, reading the conversation through `service`.
    ConversationFeedServices feedServices(MessageRowServices &rows, TypingRowServices &typing,
                                          DiscussionServicing &service)
    {
        return {rows, typing, thinking, service, clock, replyArcs, pauses, agentWakes, attention};
    }

    // The roster column over the roster store, team library, room overrides and providers given;
    // the agents' consoles: none until a test installs them.
    ParticipantsSidebarShared participantsShared(WorkspaceRosterStore &roster, RecipeStore &team,
                                                 RoomCoordinatorOverrideRegistry &overrides,
                                                 const ProviderRegistry &providers,
                                                 const LeadModelCaution &caution
                                                 = builtInLeadCaution())
    {
        return {.roster = roster,
                .recipes = team,
                .roomOverrides = overrides,
                .clock = clock,
                .sleeper = clock,
                .pauses = pauses,
                .wake = agentWakes,
                .busy = busy,
                .attention = attention,
                .thinking = thinking,
                .working = working,
                .activity = activity,
                .horizons = horizons,
                .usage = usage,
                .windows = windows,
                .loadingCounts = loadingCounts,
                .providers = providers,
                .sentMilestone = milestone,
                .overlays = overlays,
                .reports = reports,
                .caution = caution,
                .hasConsoleWindow = [](const QString &) { return false; },
                .consoleVisible = [](const QString &) { return false; },
                .interactionTranscript = [](const QString &) { return QString(); }};
    }

    ParticipantsViewServices participantsViewServices(ShimmerClock &shimmer,
                                                      TWDialogCenter &dialogs)
    {
        return {shimmer, dialogs, help, *client, defects};
    }

    // A reply thread reading through `service`, woken by `wakes`, its agents from `roster`.
    DiscussionThreadViewModel::Services threadServices(DiscussionServicing &service,
                                                       WakeSubscribing &wakes,
                                                       const RosterReading &roster)
    {
        return {service, wakes,   clock,  clock,      roster,       thinking,
                steps,   recipes, boards, sendLedger, hostedStamps, [](const auto &) {}};
    }
};

} // namespace TestSupport
