#pragma once

#include "discussion/artifact_ref.h"
#include "discussion/conversation_message.h"
#include "discussion/decision_asks.h"
#include "discussion/discussion_agent.h"
#include "discussion/discussion_mode.h"
#include "discussion/feed_filter.h"
#include "discussion/feed_probe.h"
#include "discussion/permission_request.h"
#include "discussion/staffing_plans.h"
#include "discussion/timeline_snapshot.h"
#include "discussion/wake_notes.h"
#include "rooms/board/room_blocked_queue.h"
#include "teams/steps/workflow_recipe.h"

#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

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
class PermissionApprovalCenter;
class RecipeStore;
class ReplyArcRegistry;
class RoomPulseRegistry;
class RoomBoardIndex;
class RoomOpenQuestions;
struct StaffingCandidate;
class WorkflowRecipeStore;
struct DiscussionScrollFollow;
struct DiscussionScrollMetrics;
struct WorkStopped;

// What the screen that embeds a conversation passes in; never changed by the conversation.
struct DiscussionScreenInputs
{
    DiscussionMode mode = DiscussionMode::workspace();
    std::optional<QString> discussionName;
    // The scope's coordinator; in a direct message the agent at the other end.
    std::optional<QString> coordinatorAgentId;
    bool coordinatorResolved = true;
    std::optional<QString> roomID;
    std::optional<QString> boardID;
    std::optional<QString> taskID;
    std::optional<QString> roomCoordinatorAgentId;
    // Cards of the room's board still to do; none while the board is not loaded.
    std::optional<QSet<QString>> unstartedCardIDs;
    bool awaitsBoard = false;
    std::optional<QString> pulseScope;
    // The room's cards blocked on an answer; none outside rooms.
    std::optional<QList<RoomBlockedQueue::BlockedCard>> blockedCards;

    bool operator==(const DiscussionScreenInputs &) const = default;
};

// The shared instances the screen acts through; a missing one does nothing.
struct DiscussionScreenServices
{
    ComposerDraftStore &drafts;
    ComposerPrefill &prefill;
    const TallowinKit::Clock &clock;
    BoardHoldRegistry *boardHolds = nullptr;
    AgentPauseRegistry *pauses = nullptr;
    const AgentWorkingRegistry *working = nullptr;
    AgentThinkingRegistry *thinking = nullptr;
    // Agents whose panes wait on the person (not shown as busy).
    const AgentAttentionRegistry *attention = nullptr;
    AgentActivityRegistry *activity = nullptr;
    PermissionApprovalCenter *approvals = nullptr;
    RoomOpenQuestions *openQuestions = nullptr;
    WorkflowRecipeStore *steps = nullptr;
    const RecipeStore *recipes = nullptr;
    const RoomBoardIndex *boards = nullptr;
    // The feed's diagnostic readings, and the reply arcs they count.
    DiscussionFeedProbe *probe = nullptr;
    const ReplyArcRegistry *replyArcs = nullptr;
    // Every room's pulse: new conversation in a room hides its chip.
    RoomPulseRegistry *pulses = nullptr;
    // The terminal panes of this computer: whether the agent has one, and interrupting its
    // turns (how many were interrupted).
    std::function<bool(const QString &agentId)> hasTerminal;
    std::function<int(const QString &agentId)> interruptTerminal;
    // Cancels the agent's in-app replies in flight (how many); none without a delivery service.
    std::function<int(const QString &agentId)> cancelHostedReplies;
    // Announces stopped work to the shell.
    std::function<void(const WorkStopped &)> workStopped;
    // After a dispatch template was applied: the embedding screen's own reaction, then a
    // forced refresh of the workspace roster.
    std::function<QCoro::Task<>()> onDiscussionConfigChanged;
    std::function<QCoro::Task<>()> refreshRoster;
    // The room's handler of a blocked card's answer: true when the card was moved.
    std::function<QCoro::Task<bool>(RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action)>
        onBlockedCardAction;
};

// Everything of one conversation screen but painting: the scope and its names, the scope load
// and its per-scope state, drafts and prefills, sending, the waiting questions and staffing
// plans with their answers, stopping work and leaving. The view draws what it holds. Main
// thread.
class DiscussionScreenController : public QObject
{
    Q_OBJECT
public:
    // Which orchestration sheet is open.
    enum class OrchestrationSheet { templates = 0, decisions = 1 };
    static std::optional<OrchestrationSheet> orchestrationSheet(int raw);

    static inline const QString lobbyMentionWarning
        = QStringLiteral("@mentions will reply in General, not a thread");

    DiscussionScreenController(DiscussionScreenServices services,
                               std::unique_ptr<DiscussionViewModel> model,
                               DiscussionScreenInputs inputs, QObject *parent = nullptr);
    ~DiscussionScreenController() override;

    DiscussionViewModel &model() const { return *m_model; }
    const DiscussionScreenServices &services() const { return m_services; }
    const DiscussionScreenInputs &inputs() const { return m_inputs; }
    const QString &workspaceId() const;
    // The persona store, or an empty one without it.
    const RecipeStore &recipes() const;

    // Lookups.
    QString scopeName() const;
    std::optional<DiscussionAgent> dmCounterpart() const;
    std::optional<DiscussionAgent> coordinatorAgent() const;
    std::optional<TallowinKit::CoordinationEvent>
    parentEvent(const TallowinKit::CoordinationEvent &message) const;
    QString feedKey() const;
    std::optional<QString> generalMentionWarning() const;
    bool isDirectMessage() const;
    // The key drafts, prefills and armed answers are filed under: the mode's id, "" in the Lobby.
    QString scopeKey() const;
    // The scope's name in the feed probe's readings: the mode's id, "general" in the Lobby.
    QString probeKey() const;

    // Whether a roster agent with this canonical id is exactly "online".
    bool isAgentOnline(const QString &canonicalId) const;
    // The online agents working or thinking now, once each, in roster order; an agent waiting
    // on the person is not busy.
    QList<DiscussionAgent> busyOnlineAgents() const;

    // The coordinator's wake notes: retired for good within the scope, withheld for now, or
    // resolved in place (a note keeps its first resolution). Runs after each scope load and
    // when the events, the roster or the room's board state change.
    void resolveWakeNotes();
    const QSet<QString> &retiredNotes() const { return m_retiredNotes; }
    const QSet<QString> &withheldNotes() const { return m_withheldNotes; }
    const QHash<QString, DiscussionWakeNotes::Resolution> &resolvedNotes() const
    {
        return m_resolvedNotes;
    }
    // The notes the feed leaves out.
    QSet<QString> hiddenNotes() const { return m_retiredNotes + m_withheldNotes; }
    // "Resolved — replied 42s later" under a note resolved in place.
    std::optional<QString> resolutionCaption(const QString &eventId) const;

    // The feed's follow-tail flag changed: the model follows too, and trims its window when
    // the reader is back at the bottom.
    void followTailChanged(bool followTail);
    // The feed probe's readings: after the feed built its rows from a projection, and after
    // each geometry sample with the follow state it gave.
    void readFeedContent(const DiscussionTimelineSnapshot &drawn,
                         const DiscussionFilterState &filters, int rowsBuilt);
    void sampleScrollMetrics(const DiscussionScrollMetrics &metrics, double viewportHeight,
                             const DiscussionScrollFollow &follow);

    // Lifecycle. `start` runs the first scope load; a new mode or feed epoch runs another, and
    // the results of an older one are dropped.
    void start();
    void setInputs(const DiscussionScreenInputs &inputs);
    int feedEpoch() const { return m_feedEpoch; }
    void setFeedEpoch(int epoch);
    // Reloads the scope without resetting it (the failed state's Refresh).
    void reloadScope();
    // The screen went away: polling stops and only the newest page stays.
    void leave();
    int scopeLoads() const { return m_loadGeneration; }

    // The composer's text, saved as the scope's draft on every change.
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &text);
    // A map of waiting texts was published.
    void receivePrefill(const QHash<QString, QString> &pending);

    const DiscussionFilterState &filters() const { return m_filters; }
    void setFilters(const DiscussionFilterState &filters);

    // The timeline the feed draws, built again only when what it reads changed.
    const DiscussionTimelineSnapshot &timeline();
    int timelineBuilds() const { return m_timeline.buildCount(); }
    // What the projection asks of the subsystems above (consult replies read as profiles).
    void setTimelineNeighbours(TimelineNeighbours neighbours);

    // Sending (returns at once; a refused or failed post gives the text and the attachments
    // back) and uploading.
    void sendDraft(const QList<ArtifactRef> &attachments);

    // Waiting questions and staffing plans.
    QList<ParsedDecisionRequest> pendingDecisionRequests();
    // The questions made for the room's blocked cards no question in the feed asks about.
    QList<ParsedDecisionRequest> blockedCardQuestions();
    DiscussionDecisions::DecisionQueue decisionQueue();
    // The queue's current question changed (or the feed first showed): a room tells its agents
    // what waits on the person, never a card's question.
    void publishOpenQuestion();
    // The same from the queue the caller already holds.
    void publishOpenQuestion(const DiscussionDecisions::DecisionQueue &queue);
    QList<ParsedStaffingPlan> pendingStaffingPlans();
    // Who may be chosen for each waiting plan, by plan id.
    QHash<QString, QList<StaffingCandidate>> staffingCandidatesByPlan();
    bool questionsRequested() const { return m_questionsRequested; }
    void setQuestionsRequested(bool requested);
    bool staffingRequested() const { return m_staffingRequested; }
    void setStaffingRequested(bool requested);
    const QSet<QString> &answeredLocally() const { return m_answeredLocally; }
    const QStringList &skippedQuestions() const { return m_skippedQuestions; }
    // The pending permission a "perm:" question names in this workspace; none otherwise.
    std::optional<PermissionRequest> permissionFor(const ParsedDecisionRequest &request) const;
    QCoro::Task<bool> answerDecision(ParsedDecisionRequest request, DecisionOption option);
    void writeInsteadOfAnswering(const ParsedDecisionRequest &request);
    void skipQuestion(const ParsedDecisionRequest &request);
    QCoro::Task<bool> confirmStaffing(ParsedStaffingPlan plan,
                                      QList<StaffingAssignment> assignments);
    QCoro::Task<bool> dismissStaffing(ParsedStaffingPlan plan);

    // Stops the turns of the agents (and, in a room, of every agent working on its board).
    void stopWork(const QList<DiscussionAgent> &agents);

    // The message whose reply thread shows in place of the conversation; none shows the feed.
    // Steps. The scope the screen reads and writes them under: the board, else the room, else
    // "__general__".
    QString stepsScopeKey() const;
    // The Steps list a room follows; none outside rooms.
    std::optional<WorkflowRecipe> followedSteps() const;
    // The person stops following the list: only this screen's scope is disarmed.
    void stopFollowingSteps();
    // Reads the coordinator's step reports in messages not scanned yet and moves the scope's
    // progress; runs when the feed first shows and whenever the events change.
    void scanStepReports();
    qint64 stepScanSeq() const { return m_stepScanSeq; }
    // The events changed: the room's pulse notes the activity and hides, then step reports
    // are read.
    void noteActivityAndScanSteps();

    const std::optional<DiscussionMessage> &threadRoot() const { return m_threadRoot; }
    void setThreadRoot(const std::optional<DiscussionMessage> &root);
    // The message whose scope inspector is open; none when it is closed.
    const std::optional<DiscussionMessage> &inspectMessage() const { return m_inspectMessage; }
    void setInspectMessage(const std::optional<DiscussionMessage> &message);
    // What a message's scope inspector tells: its thread root's scope (when loaded) and this
    // screen's scope.
    struct ScopeInspection
    {
        std::optional<QString> parentScopeId;
        bool parentFound = true;
        std::optional<QString> currentScopeId;
        QString currentScopeName;
    };
    ScopeInspection scopeInspection(const DiscussionMessage &message) const;
    // Posts a person's message again with its mentions and attachments.
    void resendMessage(const DiscussionMessage &message);
    std::optional<OrchestrationSheet> openSheet() const { return m_sheet; }
    void setOpenSheet(std::optional<OrchestrationSheet> sheet);
    // The discussion templates apply to and decisions are filed under: a discussion's id, none
    // in a direct message, the Lobby or an object's conversation.
    std::optional<QString> orchestratedDiscussionId() const;
    // A dispatch template was applied to the discussion: the embedding screen reacts, the
    // roster is read again and copied into the conversation. The sheet stays open.
    QCoro::Task<> templateApplied();

Q_SIGNALS:
    void draftChanged(const QString &draft);
    // A refused or failed post's attachments, for the composer to show again.
    void attachmentsReturned(const QList<ArtifactRef> &refs);
    // Per-scope state, filters, pills or the thread panel changed.
    void stateChanged();
    // A scope load began (the feed resets its scroll state).
    void scopeChanged();
    // The notes hidden or resolved in place changed.
    void wakeNotesChanged();

private:
    QCoro::Task<> scopeDidChange(int generation);
    void runScopeLoad();
    void handOverInputs(bool includingRoom);
    DiscussionFeedProbe::Reading latestReading() const;
    void storeDraft(const QString &text);
    QSet<QString> roomTeamIds() const;
    std::optional<QString> roomScope() const;
    void holdBoardAfterAnswer(const ParsedDecisionRequest &request, const DecisionOption &option);
    QCoro::Task<bool> decidePermissionQuestion(ParsedDecisionRequest request,
                                               DecisionOption option);
    QCoro::Task<bool> answerCardQuestion(ParsedDecisionRequest request, DecisionOption option);

    DiscussionScreenServices m_services;
    std::unique_ptr<DiscussionViewModel> m_model;
    DiscussionScreenInputs m_inputs;
    QString m_draft;
    DiscussionFilterState m_filters;
    std::optional<DiscussionMessage> m_threadRoot;
    std::optional<DiscussionMessage> m_inspectMessage;
    std::optional<OrchestrationSheet> m_sheet;
    bool m_questionsRequested = false;
    bool m_staffingRequested = false;
    QSet<QString> m_answeredLocally;
    QSet<QString> m_answeredStaffingLocally;
    QStringList m_skippedQuestions;
    std::optional<std::optional<QString>> m_publishedQuestion;
    QSet<QString> m_retiredNotes;
    QSet<QString> m_withheldNotes;
    QHash<QString, DiscussionWakeNotes::Resolution> m_resolvedNotes;
    // The newest seq scanned for step reports; never goes back, kept across scopes.
    qint64 m_stepScanSeq = 0;
    int m_feedEpoch = 0;
    int m_loadGeneration = 0;
    bool m_started = false;

    DiscussionTimelineCache m_timeline;
    TimelineNeighbours m_timelineNeighbours;
};
