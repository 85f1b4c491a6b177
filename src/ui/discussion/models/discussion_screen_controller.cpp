#include "ui/discussion/models/discussion_screen_controller.h"

#include "ui/discussion/models/staffing_models.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/terminal/stop_texts.h"
#include "app/shell_notifications.h"
#include "coordination/board/coordination_records.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/board_hold_registry.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_scroll_follow.h"
#include "discussion/discussion_view_model.h"
#include "discussion/feed_mentions.h"
#include "discussion/feed_placeholder.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/sender_attribution.h"
#include "foundation/agent_id.h"
#include "rooms/board/room_board_index.h"
#include "rooms/supervision/room_pulse.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/recipe_store.h"
#include "teams/steps/recipe_slash_command.h"
#include "teams/steps/step_report_scan.h"
#include "teams/steps/workflow_recipe.h"

#include <QPointer>

using TallowinKit::CoordinationEvent;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

const QString directMessagePrefix = QStringLiteral("dm_");
// The decisions a "perm:" question may record.
const QStringList screenPermissionDecisions
    = {QStringLiteral("approve"), QStringLiteral("allow_always"), QStringLiteral("deny")};

std::optional<QString> screenTrimmedId(const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    const QString trimmed = id->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Built outside the coroutines: GCC rejects brace-initialised temporaries in a coroutine frame.
DecisionAnswer screenDecisionAnswer(const QString &requestId, const QString &optionId,
                                    const QString &label)
{
    DecisionAnswer answer;
    answer.requestId = requestId;
    answer.optionId = optionId;
    answer.label = label;
    return answer;
}

RoomOpenQuestions::Answered screenOpenAnswer(const ParsedDecisionRequest &request,
                                             const DecisionOption &option, const QString &taskId,
                                             bool delegated)
{
    RoomOpenQuestions::Answered answer;
    answer.question = request.question.trimmed();
    answer.label = option.label;
    answer.taskId = taskId;
    answer.delegated = delegated;
    return answer;
}

StaffingAnswerInput screenStaffingAnswer(const QString &planId,
                                         const QList<StaffingAssignment> &assignments)
{
    StaffingAnswerInput answer;
    answer.planId = planId;
    answer.assignments = assignments;
    return answer;
}

} // namespace

std::optional<DiscussionScreenController::OrchestrationSheet>
DiscussionScreenController::orchestrationSheet(int raw)
{
    if (raw == int(OrchestrationSheet::templates) || raw == int(OrchestrationSheet::decisions))
        return OrchestrationSheet(raw);
    return std::nullopt;
}

DiscussionScreenController::DiscussionScreenController(DiscussionScreenServices services,
                                                       std::unique_ptr<DiscussionViewModel> model,
                                                       DiscussionScreenInputs inputs,
                                                       QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_model(std::move(model))
    , m_inputs(std::move(inputs))
{
    connect(&m_services.prefill, &ComposerPrefill::pendingChanged, this,
            [this](const QString &workspaceId, const QHash<QString, QString> &pending) {
                if (workspaceId == this->workspaceId())
                    receivePrefill(pending);
            });
    connect(m_model.get(), &DiscussionViewModel::eventsChanged, this,
            &DiscussionScreenController::resolveWakeNotes);
    connect(m_model.get(), &DiscussionViewModel::agentsChanged, this,
            &DiscussionScreenController::resolveWakeNotes);
    connect(m_model.get(), &DiscussionViewModel::eventsChanged, this,
            &DiscussionScreenController::noteActivityAndScanSteps);
}

DiscussionScreenController::~DiscussionScreenController() = default;

const QString &DiscussionScreenController::workspaceId() const
{
    return m_model->workspaceId();
}

const RecipeStore &DiscussionScreenController::recipes() const
{
    static const RecipeStore none;
    return m_services.recipes ? *m_services.recipes : none;
}

bool DiscussionScreenController::isDirectMessage() const
{
    return m_inputs.mode.kind() == DiscussionMode::Kind::Discussion
        && m_inputs.mode.scopeId()->startsWith(directMessagePrefix);
}

QString DiscussionScreenController::scopeKey() const
{
    return m_inputs.mode.scopeId().value_or(QString());
}

QString DiscussionScreenController::probeKey() const
{
    return m_inputs.mode.scopeId().value_or(QStringLiteral("general"));
}

QString DiscussionScreenController::scopeName() const
{
    switch (m_inputs.mode.kind()) {
    case DiscussionMode::Kind::Workspace:
        return QStringLiteral("Lobby");
    case DiscussionMode::Kind::Discussion:
        if (isDirectMessage()) {
            if (const std::optional<DiscussionAgent> counterpart = dmCounterpart())
                return counterpart->displayName;
            return m_inputs.discussionName.value_or(QStringLiteral("this DM"));
        }
        return m_inputs.discussionName.value_or(QStringLiteral("this thread"));
    case DiscussionMode::Kind::Object:
        return m_inputs.discussionName.value_or(QStringLiteral("this object"));
    }
    return {};
}

std::optional<DiscussionAgent> DiscussionScreenController::dmCounterpart() const
{
    const bool dmLike = m_inputs.mode.kind() == DiscussionMode::Kind::Object || isDirectMessage();
    if (!dmLike)
        return std::nullopt;
    return coordinatorAgent();
}

std::optional<DiscussionAgent> DiscussionScreenController::coordinatorAgent() const
{
    if (!m_inputs.coordinatorAgentId)
        return std::nullopt;
    for (const DiscussionAgent &agent : m_model->agents()) {
        if (agent.agentId == *m_inputs.coordinatorAgentId)
            return agent;
    }
    return std::nullopt;
}

std::optional<CoordinationEvent>
DiscussionScreenController::parentEvent(const CoordinationEvent &message) const
{
    if (!message.parent_id)
        return std::nullopt;
    for (const CoordinationEvent &event : m_model->events()) {
        if (event.id == *message.parent_id)
            return event;
    }
    return std::nullopt;
}

QString DiscussionScreenController::feedKey() const
{
    const QString epoch = u'#' + QString::number(m_feedEpoch);
    switch (m_inputs.mode.kind()) {
    case DiscussionMode::Kind::Object:
        return QStringLiteral("obj:") + *m_inputs.mode.scopeId() + epoch;
    case DiscussionMode::Kind::Discussion:
        return *m_inputs.mode.scopeId() + epoch;
    case DiscussionMode::Kind::Workspace:
        break;
    }
    return QStringLiteral("general") + epoch;
}

std::optional<QString> DiscussionScreenController::generalMentionWarning() const
{
    if (m_inputs.mode.kind() != DiscussionMode::Kind::Workspace)
        return std::nullopt;
    if (resolveMentions(m_draft, m_model->mentionableAgents()).isEmpty())
        return std::nullopt;
    return lobbyMentionWarning;
}

// Lifecycle --------------------------------------------------------------------------------

void DiscussionScreenController::start()
{
    if (m_started)
        return;
    m_started = true;
    runScopeLoad();
}

void DiscussionScreenController::runScopeLoad()
{
    scopeDidChange(++m_loadGeneration);
}

void DiscussionScreenController::setInputs(const DiscussionScreenInputs &inputs)
{
    if (inputs == m_inputs)
        return;
    const DiscussionScreenInputs before = std::exchange(m_inputs, inputs);
    if (!(before.mode == inputs.mode)) {
        if (m_started)
            runScopeLoad();
        return;
    }
    if (before.discussionName != inputs.discussionName
        || before.coordinatorAgentId != inputs.coordinatorAgentId
        || before.coordinatorResolved != inputs.coordinatorResolved)
        handOverInputs(false);
    if (before.unstartedCardIDs != inputs.unstartedCardIDs
        || before.awaitsBoard != inputs.awaitsBoard)
        resolveWakeNotes();
    Q_EMIT stateChanged();
}

void DiscussionScreenController::setFeedEpoch(int epoch)
{
    if (epoch == m_feedEpoch)
        return;
    m_feedEpoch = epoch;
    if (m_started)
        runScopeLoad();
}

QCoro::Task<> DiscussionScreenController::scopeDidChange(int generation)
{
    // Everything before the reload happens at once, so the composer and pills show the new
    // scope while its feed loads.
    m_threadRoot.reset();
    storeDraft(m_services.drafts.draft(workspaceId(), scopeKey()));
    if (m_draft.trimmed().isEmpty())
        m_services.prefill.disarm(workspaceId(), scopeKey());
    m_questionsRequested = false;
    m_staffingRequested = false;
    m_answeredLocally.clear();
    m_skippedQuestions.clear();
    m_publishedQuestion.reset();
    m_answeredStaffingLocally.clear();
    m_filters = {};
    m_retiredNotes.clear();
    m_withheldNotes.clear();
    m_resolvedNotes.clear();
    if (m_services.probe)
        m_services.probe->beginScope(probeKey());
    if (!m_model->followingTail()) {
        m_model->setFollowingTail(true);
        m_model->trimWindow(false);
    }
    handOverInputs(false);
    if (const std::optional<QString> prefill = m_services.prefill.take(workspaceId(), scopeKey()))
        setDraft(appendingPrefill(*prefill, m_draft));
    Q_EMIT scopeChanged();
    Q_EMIT stateChanged();

    QPointer<DiscussionScreenController> self(this);
    co_await m_model->load();
    if (!self || generation != m_loadGeneration)
        co_return;
    resolveWakeNotes();
    Q_EMIT stateChanged();
}

void DiscussionScreenController::handOverInputs(bool includingRoom)
{
    SendScope scope = m_model->scope();
    scope.mode = m_inputs.mode;
    scope.discussionName = m_inputs.discussionName;
    scope.coordinatorAgentId = m_inputs.coordinatorAgentId;
    scope.coordinatorResolved = m_inputs.coordinatorResolved;
    if (includingRoom) {
        scope.roomID = m_inputs.roomID;
        scope.boardID = m_inputs.boardID;
        scope.taskID = m_inputs.taskID;
        scope.roomCoordinatorAgentId = m_inputs.roomCoordinatorAgentId;
    }
    m_model->setScope(std::move(scope));
}

void DiscussionScreenController::reloadScope()
{
    m_model->load();
}

void DiscussionScreenController::leave()
{
    m_model->stopPolling();
    m_model->resetPagedOlderCount();
    m_model->trimWindow(true);
    m_model->dropNewer();
}

// Drafts -----------------------------------------------------------------------------------

void DiscussionScreenController::storeDraft(const QString &text)
{
    if (text == m_draft)
        return;
    m_draft = text;
    Q_EMIT draftChanged(m_draft);
}

void DiscussionScreenController::setDraft(const QString &text)
{
    m_services.drafts.write(workspaceId(), scopeKey(), text);
    storeDraft(text);
}

void DiscussionScreenController::receivePrefill(const QHash<QString, QString> &pending)
{
    if (!pending.contains(scopeKey()))
        return;
    if (const std::optional<QString> text = m_services.prefill.take(workspaceId(), scopeKey()))
        setDraft(appendingPrefill(*text, m_draft));
}

void DiscussionScreenController::setTimelineNeighbours(TimelineNeighbours neighbours)
{
    m_timelineNeighbours = std::move(neighbours);
    m_timeline = {};
}

void DiscussionScreenController::setFilters(const DiscussionFilterState &filters)
{
    if (filters == m_filters)
        return;
    m_filters = filters;
    Q_EMIT stateChanged();
}

const DiscussionTimelineSnapshot &DiscussionScreenController::timeline()
{
    DiscussionTimelineKey key;
    key.eventsVersion = m_model->eventsVersion();
    key.agentsVersion = m_model->agentsVersion();
    key.knownNamesVersion = m_model->knownAgentNamesVersion();
    key.filters = m_filters;
    key.retiredNotes = hiddenNotes();
    key.currentUserId = m_model->currentUserId();
    return m_timeline.snapshot(key, [this, &key] {
        return DiscussionTimelineSnapshot::build(m_model->events(), m_model->agents(), m_filters,
                                                 key.retiredNotes, m_model->currentUserId(), {},
                                                 m_model->knownAgentNames(), m_services.clock.now(),
                                                 m_timelineNeighbours);
    });
}

// Roster predicates and wake notes ----------------------------------------------------------

bool DiscussionScreenController::isAgentOnline(const QString &canonicalId) const
{
    for (const DiscussionAgent &agent : m_model->agents()) {
        if (agent.isOnline() && canonicalAgentID(agent.agentId) == canonicalId)
            return true;
    }
    return false;
}

QList<DiscussionAgent> DiscussionScreenController::busyOnlineAgents() const
{
    QList<DiscussionAgent> busy;
    QSet<QString> seen;
    const QDateTime now = m_services.clock.now();
    for (const DiscussionAgent &agent : m_model->agents()) {
        if (!agent.isOnline() || agent.agentId.isEmpty())
            continue;
        const QString key = canonicalAgentID(agent.agentId);
        const bool working = m_services.working && m_services.working->isWorking(key, now);
        const bool thinking = m_services.thinking && m_services.thinking->thinking().contains(key);
        if (!working && !thinking)
            continue;
        if (m_services.attention && !m_services.attention->panes().value(key).isEmpty())
            continue;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        busy.append(agent);
    }
    return busy;
}

void DiscussionScreenController::resolveWakeNotes()
{
    const DiscussionWakeNotes::Outcome outcome = DiscussionWakeNotes::resolve(
        m_model->events(), [this](const QString &id) { return isAgentOnline(id); },
        m_inputs.unstartedCardIDs, m_inputs.awaitsBoard);
    bool changed = false;
    const QSet<QString> retire = outcome.retire - m_retiredNotes;
    if (!retire.isEmpty()) {
        m_retiredNotes += retire;
        changed = true;
    }
    if (outcome.withheld != m_withheldNotes) {
        m_withheldNotes = outcome.withheld;
        changed = true;
    }
    for (auto it = outcome.resolved.cbegin(); it != outcome.resolved.cend(); ++it) {
        if (m_resolvedNotes.contains(it.key()))
            continue;
        m_resolvedNotes.insert(it.key(), it.value());
        changed = true;
    }
    if (!changed)
        return;
    Q_EMIT wakeNotesChanged();
    Q_EMIT stateChanged();
}

std::optional<QString> DiscussionScreenController::resolutionCaption(const QString &eventId) const
{
    const auto found = m_resolvedNotes.constFind(eventId);
    if (found == m_resolvedNotes.cend())
        return std::nullopt;
    return DiscussionWakeNotes::resolvedText(*found);
}

// Following and the feed probe -------------------------------------------------------------

void DiscussionScreenController::followTailChanged(bool followTail)
{
    // Loading older messages stopped following on purpose: the feed settling at its old bottom
    // before the page is in is not the reader coming back, and must not trim the page away.
    if (followTail == m_model->followingTail() || (followTail && m_model->loadingOlder()))
        return;
    m_model->setFollowingTail(followTail);
    if (followTail)
        m_model->trimWindow(false);
}

DiscussionFeedProbe::Reading DiscussionScreenController::latestReading() const
{
    if (const std::optional<DiscussionFeedProbe::Reading> &latest = m_services.probe->latest())
        return *latest;
    DiscussionFeedProbe::Reading fresh;
    fresh.scope = probeKey();
    return fresh;
}

void DiscussionScreenController::readFeedContent(const DiscussionTimelineSnapshot &drawn,
                                                 const DiscussionFilterState &filters,
                                                 int rowsBuilt)
{
    DiscussionFeedProbe *probe = m_services.probe;
    if (!probe)
        return;
    for (int i = 0; i < rowsBuilt; ++i)
        probe->noteRowBuild();
    DiscussionFeedProbe::Reading reading = latestReading();
    const qsizetype raw = m_model->events().size();
    reading.scope = probeKey();
    reading.rawEvents = int(raw);
    reading.visibleRows = int(drawn.visibleEvents.size());
    reading.drawnRows = drawn.drawnRows;
    reading.unknownDrops = drawn.unknownSenderDrops;
    reading.typingRows = 0;
    reading.arcRows = m_services.replyArcs ? m_services.replyArcs->unansweredCount(scopeKey()) : 0;
    reading.placeholder
        = FeedPlaceholder::of(drawn.drawnRows, drawn.unknownSenderDrops, raw, filters)
              .description();
    switch (m_model->phase().kind) {
    case DiscussionViewModel::Phase::Kind::Loading:
        reading.phase = QStringLiteral("loading");
        break;
    case DiscussionViewModel::Phase::Kind::Ready:
        reading.phase = QStringLiteral("ready");
        break;
    case DiscussionViewModel::Phase::Kind::Failed:
        reading.phase = QStringLiteral("failed");
        break;
    }
    reading.switchingScope = m_model->switchingScope();
    reading.rowBuildsThisScope = probe->totalRowBuilds() - probe->scopeBuildBaseline();
    reading.at = m_services.clock.now();
    probe->setLatest(reading);
    probe->record(reading);
}

void DiscussionScreenController::sampleScrollMetrics(const DiscussionScrollMetrics &metrics,
                                                     double viewportHeight,
                                                     const DiscussionScrollFollow &follow)
{
    DiscussionFeedProbe *probe = m_services.probe;
    if (!probe)
        return;
    DiscussionFeedProbe::Reading reading = latestReading();
    const bool continues = reading.hasGeometry && reading.scope == probeKey();
    reading.contentDelta = continues ? metrics.contentHeight - reading.contentHeight : 0;
    reading.scope = probeKey();
    reading.viewportHeight = viewportHeight;
    reading.sentinelInViewport = metrics.sentinelInViewport;
    reading.contentHeight = metrics.contentHeight;
    reading.hasGeometry = true;
    reading.rowBuildsSinceLastSample = probe->totalRowBuilds() - probe->lastSampleBuildCount();
    reading.rowBuildsThisScope = probe->totalRowBuilds() - probe->scopeBuildBaseline();
    reading.windowOccluded = probe->windowIsOccluded();
    probe->markSampled();
    reading.atBottom = follow.atBottom;
    reading.followTail = follow.followTail;
    reading.hasGap = follow.hasGap;
    reading.at = m_services.clock.now();
    probe->setLatest(reading);
    probe->record(reading);
}

// Sending ----------------------------------------------------------------------------------

QSet<QString> DiscussionScreenController::roomTeamIds() const
{
    if (!m_services.recipes)
        return {};
    const std::optional<QString> room = screenTrimmedId(m_inputs.roomID);
    std::optional<QString> parent;
    if (room && m_services.boards)
        parent = m_services.boards->parentBoard(*room);
    const std::optional<QString> seatRoom
        = room ? std::optional<QString>(parent.value_or(*room)) : std::nullopt;
    const std::optional<QSet<QString>> current = m_services.recipes->currentTeamAgentIds(seatRoom);
    if (current && !current->isEmpty())
        return *current;
    return m_services.recipes->roomTeamAgentIds(m_inputs.roomID);
}

void DiscussionScreenController::sendDraft(const QList<ArtifactRef> &attachments)
{
    handOverInputs(true);
    const QString text = m_draft;

    std::optional<DecisionAnswer> answer;
    const std::optional<QString> armed = m_services.prefill.armedAnswer(workspaceId(), scopeKey());
    const QString label = freeformAnswerLabel(text);
    if (armed && !armed->isEmpty() && !label.isEmpty()) {
        for (const ParsedDecisionRequest &request : pendingDecisionRequests()) {
            if (request.requestId == *armed) {
                answer = screenDecisionAnswer(*armed, Contract::freeformOptionId, label);
                break;
            }
        }
    }

    QStringList mentions;
    if (isDirectMessage()) {
        if (m_inputs.coordinatorAgentId)
            mentions = {*m_inputs.coordinatorAgentId};
    } else {
        mentions = resolveMentionsWithAll(text, m_model->mentionableAgents(), roomTeamIds());
    }

    const QString stepsScope = stepsScopeKey();
    std::optional<QString> previousSteps;
    std::optional<WorkflowRecipe> armedSteps;
    if (m_services.steps) {
        previousSteps = m_services.steps->activeByScope().value(stepsScope);
        if (previousSteps && previousSteps->isEmpty())
            previousSteps.reset();
        armedSteps = parseRecipeSlashCommand(text, m_services.steps->recipes());
        if (armedSteps)
            m_services.steps->arm(*armedSteps, stepsScope);
    }

    setDraft(QString());

    QPointer<DiscussionScreenController> self(this);
    DiscussionViewModel *model = m_model.get();
    ComposerPrefill *prefill = &m_services.prefill;
    WorkflowRecipeStore *steps = m_services.steps;
    const QString workspace = workspaceId();
    const QString key = scopeKey();
    [](QPointer<DiscussionScreenController> self, DiscussionViewModel *model,
       ComposerPrefill *prefill, WorkflowRecipeStore *steps, QString workspace, QString key,
       QString text, QStringList mentions, QList<ArtifactRef> attachments,
       std::optional<DecisionAnswer> answer, bool armedSteps, QString stepsScope,
       std::optional<QString> previousSteps) -> QCoro::Task<> {
        QPointer<DiscussionViewModel> alive(model);
        const bool ok = co_await model->send(text, mentions, attachments, answer);
        if (ok && answer) {
            prefill->disarm(workspace, key);
            if (self) {
                self->m_answeredLocally.insert(answer->requestId);
                Q_EMIT self->stateChanged();
            }
        }
        if (!ok) {
            if (armedSteps && steps)
                steps->restoreArm(stepsScope, previousSteps);
            if (self) {
                self->setDraft(text);
                if (!attachments.isEmpty())
                    Q_EMIT self->attachmentsReturned(attachments);
            }
        }
        Q_UNUSED(alive)
    }(self, model, prefill, steps, workspace, key, text, mentions, attachments, answer,
                                             armedSteps.has_value(), stepsScope, previousSteps);
}

// Questions and staffing -------------------------------------------------------------------

QList<ParsedDecisionRequest> DiscussionScreenController::pendingDecisionRequests()
{
    QList<ParsedDecisionRequest> pending;
    for (const ParsedDecisionRequest &request : timeline().pendingDecisions) {
        if (!m_answeredLocally.contains(request.requestId))
            pending.append(request);
    }
    return pending;
}

QList<ParsedDecisionRequest> DiscussionScreenController::blockedCardQuestions()
{
    if (!m_inputs.blockedCards)
        return {};
    QList<ParsedDecisionRequest> open;
    for (const ParsedDecisionRequest &request :
         RoomBlockedQueue::asks(*m_inputs.blockedCards, timeline().askedCardIDs)) {
        if (!m_answeredLocally.contains(request.requestId))
            open.append(request);
    }
    return open;
}

DiscussionDecisions::DecisionQueue DiscussionScreenController::decisionQueue()
{
    return DiscussionDecisions::queue(pendingDecisionRequests(), blockedCardQuestions(),
                                      m_skippedQuestions);
}

void DiscussionScreenController::publishOpenQuestion()
{
    publishOpenQuestion(decisionQueue());
}

void DiscussionScreenController::publishOpenQuestion(
    const DiscussionDecisions::DecisionQueue &queue)
{
    const std::optional<ParsedDecisionRequest> &current = queue.current;
    const std::optional<QString> id
        = current ? std::optional<QString>(current->requestId) : std::nullopt;
    if (m_publishedQuestion && *m_publishedQuestion == id)
        return;
    m_publishedQuestion = id;
    const std::optional<QString> room = screenTrimmedId(m_inputs.roomID);
    if (!room || !m_services.openQuestions)
        return;
    const bool asks = current && !current->requestId.startsWith(Contract::cardKeyPrefix);
    m_services.openQuestions->setQuestion(
        asks ? std::optional<QString>(current->question) : std::nullopt, *room);
}

QList<ParsedStaffingPlan> DiscussionScreenController::pendingStaffingPlans()
{
    QList<ParsedStaffingPlan> pending;
    for (const ParsedStaffingPlan &plan : timeline().pendingStaffing) {
        if (!m_answeredStaffingLocally.contains(plan.planId))
            pending.append(plan);
    }
    return pending;
}

QHash<QString, QList<StaffingCandidate>> DiscussionScreenController::staffingCandidatesByPlan()
{
    const RecipeStore &recipes = this->recipes();
    QHash<QString, QList<StaffingCandidate>> byPlan;
    for (const ParsedStaffingPlan &plan : pendingStaffingPlans())
        byPlan.insert(plan.planId,
                      staffingCandidates(plan.boardScope, m_model->agents(),
                                         m_inputs.roomCoordinatorAgentId, recipes,
                                         m_services.boards));
    return byPlan;
}

void DiscussionScreenController::setQuestionsRequested(bool requested)
{
    if (requested == m_questionsRequested)
        return;
    m_questionsRequested = requested;
    Q_EMIT stateChanged();
}

void DiscussionScreenController::setStaffingRequested(bool requested)
{
    if (requested == m_staffingRequested)
        return;
    m_staffingRequested = requested;
    Q_EMIT stateChanged();
}

std::optional<PermissionRequest>
DiscussionScreenController::permissionFor(const ParsedDecisionRequest &request) const
{
    if (!request.requestId.startsWith(Contract::permissionKeyPrefix) || !m_services.approvals)
        return std::nullopt;
    const QString id = request.requestId.mid(Contract::permissionKeyPrefix.size()).trimmed();
    if (id.isEmpty() || m_services.approvals->workspaceId() != workspaceId())
        return std::nullopt;
    for (const PermissionRequest &pending : m_services.approvals->pending()) {
        if (pending.id == id
            && (pending.workspaceId.isEmpty() || pending.workspaceId == workspaceId()))
            return pending;
    }
    return std::nullopt;
}

QCoro::Task<bool>
DiscussionScreenController::decidePermissionQuestion(ParsedDecisionRequest request,
                                                     DecisionOption option)
{
    // The question's words and options come from any agent's chat event: only a request still
    // pending here is decided, and only with one of the three permission answers.
    const std::optional<PermissionRequest> permission = permissionFor(request);
    if (!permission || !screenPermissionDecisions.contains(option.id))
        co_return false;
    QPointer<DiscussionScreenController> self(this);
    const bool ok = co_await m_services.approvals->decide(*permission, option.id, std::nullopt);
    if (ok && self) {
        m_answeredLocally.insert(request.requestId);
        Q_EMIT stateChanged();
    }
    co_return ok;
}

QCoro::Task<bool> DiscussionScreenController::answerCardQuestion(ParsedDecisionRequest request,
                                                                 DecisionOption option)
{
    // The room moves the card; nothing is posted as an answer.
    const std::optional<RoomBlockedQueue::Action> action = RoomBlockedQueue::action(option.id);
    if (!action || !m_inputs.blockedCards || !m_services.onBlockedCardAction)
        co_return false;
    const QString cardId = request.taskId.value_or(QString());
    std::optional<RoomBlockedQueue::BlockedCard> card;
    for (const RoomBlockedQueue::BlockedCard &blocked : std::as_const(*m_inputs.blockedCards)) {
        if (blocked.id == cardId) {
            card = blocked;
            break;
        }
    }
    if (!card)
        co_return false;
    QPointer<DiscussionScreenController> self(this);
    const auto handler = m_services.onBlockedCardAction;
    const bool moved = co_await handler(*card, *action);
    if (moved && self) {
        m_answeredLocally.insert(request.requestId);
        if (decisionQueue().count() == 0)
            m_questionsRequested = false;
        Q_EMIT stateChanged();
    }
    co_return moved;
}

QCoro::Task<bool> DiscussionScreenController::answerDecision(ParsedDecisionRequest request,
                                                             DecisionOption option)
{
    if (request.requestId.startsWith(Contract::cardKeyPrefix))
        co_return co_await answerCardQuestion(std::move(request), std::move(option));
    if (request.requestId.startsWith(Contract::permissionKeyPrefix)
        && !request.requestId.mid(Contract::permissionKeyPrefix.size()).trimmed().isEmpty())
        co_return co_await decidePermissionQuestion(std::move(request), std::move(option));

    const bool delegated = option.id == Contract::delegateOptionId;
    const QString text = delegated ? handBackText(request.question)
                                   : decisionAnswerText(option.label, request.question);
    const QString taskId = request.taskId.value_or(QString()).trimmed();
    std::optional<RoomOpenQuestions::Answered> recorded;
    if (!taskId.isEmpty() && m_services.openQuestions) {
        recorded = screenOpenAnswer(request, option, taskId, delegated);
        m_services.openQuestions->recordAnswer(*recorded, request.requestId);
    }
    QPointer<DiscussionScreenController> self(this);
    RoomOpenQuestions *openQuestions = m_services.openQuestions;
    const DecisionAnswer answer = screenDecisionAnswer(request.requestId, option.id, option.label);
    QStringList to;
    to.append(request.agentId);
    const QList<ArtifactRef> noAttachments;
    const bool ok = co_await m_model->send(text, to, noAttachments, answer);
    if (!ok) {
        if (recorded && openQuestions)
            openQuestions->forgetAnswer(request.requestId, recorded);
        co_return false;
    }
    if (self) {
        m_answeredLocally.insert(request.requestId);
        holdBoardAfterAnswer(request, option);
        if (decisionQueue().count() == 0)
            m_questionsRequested = false;
        Q_EMIT stateChanged();
    }
    co_return true;
}

void DiscussionScreenController::holdBoardAfterAnswer(const ParsedDecisionRequest &request,
                                                      const DecisionOption &option)
{
    const bool holds = (request.requestId.startsWith(Contract::resumeKeyPrefix)
                        && option.id == Contract::declineAnswer)
        || (request.requestId.startsWith(Contract::kickoffKeyPrefix)
            && option.id == Contract::holdAnswer);
    if (!holds || !m_services.boardHolds || !m_inputs.roomID)
        return;
    m_services.boardHolds->hold(m_inputs.boardID.value_or(*m_inputs.roomID));
}

void DiscussionScreenController::writeInsteadOfAnswering(const ParsedDecisionRequest &request)
{
    setQuestionsRequested(false);
    const QString text = request.agentId.isEmpty() ? QString()
                                                   : u'@' + request.agentId
            + QStringLiteral(" re \"") + request.question + QStringLiteral("\": ");
    if (!request.requestId.startsWith(Contract::cardKeyPrefix)) {
        m_services.prefill.arm(workspaceId(), scopeKey(), request.requestId);
    } else {
        m_skippedQuestions.removeAll(request.requestId);
        m_skippedQuestions.append(request.requestId);
    }
    m_services.prefill.write(workspaceId(), scopeKey(), text);
    Q_EMIT stateChanged();
}

void DiscussionScreenController::skipQuestion(const ParsedDecisionRequest &request)
{
    m_skippedQuestions.removeAll(request.requestId);
    m_skippedQuestions.append(request.requestId);
    Q_EMIT stateChanged();
}

QCoro::Task<bool> DiscussionScreenController::confirmStaffing(ParsedStaffingPlan plan,
                                                              QList<StaffingAssignment> assignments)
{
    const RecipeStore &recipes = this->recipes();
    const QList<StaffingCandidate> candidates
        = staffingCandidates(plan.boardScope, m_model->agents(), m_inputs.roomCoordinatorAgentId,
                             recipes, m_services.boards);
    const QString text = staffingConfirmationText(
        plan, assignments, staffingNameResolver(candidates, m_model->agents(), recipes));
    QPointer<DiscussionScreenController> self(this);
    const StaffingAnswerInput staffing = screenStaffingAnswer(plan.planId, assignments);
    QStringList to;
    to.append(plan.agentId);
    const QList<ArtifactRef> noAttachments;
    const bool ok = co_await m_model->send(text, to, noAttachments, std::nullopt, staffing);
    if (ok && self) {
        m_answeredStaffingLocally.insert(plan.planId);
        if (pendingStaffingPlans().isEmpty())
            m_staffingRequested = false;
        Q_EMIT stateChanged();
    }
    co_return ok;
}

QCoro::Task<bool> DiscussionScreenController::dismissStaffing(ParsedStaffingPlan plan)
{
    QPointer<DiscussionScreenController> self(this);
    const QString planId = plan.planId;
    const bool ok = co_await m_model->cancelStaffingPlan(std::move(plan));
    if (ok && self) {
        m_answeredStaffingLocally.insert(planId);
        if (pendingStaffingPlans().isEmpty())
            m_staffingRequested = false;
        Q_EMIT stateChanged();
    }
    co_return ok;
}

// Stopping work ----------------------------------------------------------------------------

std::optional<QString> DiscussionScreenController::roomScope() const
{
    if (!m_inputs.roomID)
        return std::nullopt;
    return m_inputs.boardID.value_or(*m_inputs.roomID);
}

void DiscussionScreenController::stopWork(const QList<DiscussionAgent> &agents)
{
    const std::optional<QString> room = roomScope();
    QList<DiscussionAgent> list = agents;
    if (room) {
        if (m_services.boardHolds)
            m_services.boardHolds->hold(*room);
        QSet<QString> listed;
        for (const DiscussionAgent &agent : std::as_const(list))
            listed.insert(canonicalAgentID(agent.agentId));
        const QDateTime now = m_services.clock.now();
        for (const DiscussionAgent &agent : m_model->agents()) {
            const QString id = canonicalAgentID(agent.agentId);
            if (id.isEmpty() || listed.contains(id) || !m_services.hasTerminal
                || !m_services.hasTerminal(agent.agentId) || !m_services.working
                || !m_services.working->isWorking(id, now)
                || m_services.working->scope(id, now) != room)
                continue;
            listed.insert(id);
            list.append(agent);
        }
    }

    QStringList interrupted;
    QStringList cancelled;
    QStringList unreachable;
    for (const DiscussionAgent &agent : std::as_const(list)) {
        const QString id = canonicalAgentID(agent.agentId);
        const int turns
            = m_services.interruptTerminal ? m_services.interruptTerminal(agent.agentId) : 0;
        if (turns > 0) {
            interrupted.append(agent.displayName);
            if (m_services.activity)
                m_services.activity->removeEntry(id);
        } else if (m_services.cancelHostedReplies
                   && m_services.cancelHostedReplies(agent.agentId) > 0) {
            cancelled.append(agent.displayName);
            if (m_services.thinking)
                m_services.thinking->end(id);
            if (m_services.activity)
                m_services.activity->removeEntry(id);
        } else {
            unreachable.append(agent.displayName);
        }
        if (!room && m_services.pauses)
            m_services.pauses->setPaused(id, true);
    }

    const std::optional<QString> summary
        = StopTexts::stopSummaryText(interrupted, cancelled, unreachable, room.has_value());
    if (summary && m_services.workStopped)
        m_services.workStopped(WorkStopped {*summary, m_inputs.mode.scopeId()});
}

// Steps ------------------------------------------------------------------------------------

QString DiscussionScreenController::stepsScopeKey() const
{
    // An empty board does not fall back to the room.
    const QString chosen = m_inputs.boardID.value_or(m_inputs.roomID.value_or(QString()));
    return chosen.isEmpty() ? QStringLiteral("__general__") : chosen;
}

std::optional<WorkflowRecipe> DiscussionScreenController::followedSteps() const
{
    if (m_inputs.roomID.value_or(QString()).isEmpty() || !m_services.steps)
        return std::nullopt;
    return m_services.steps->activeRecipe(stepsScopeKey());
}

void DiscussionScreenController::stopFollowingSteps()
{
    if (!m_services.steps)
        return;
    m_services.steps->disarm(stepsScopeKey());
    Q_EMIT stateChanged();
}

void DiscussionScreenController::noteActivityAndScanSteps()
{
    if (m_inputs.pulseScope && m_services.pulses) {
        m_services.pulses->stampActivity(*m_inputs.pulseScope, m_services.clock.now());
        m_services.pulses->setState({}, *m_inputs.pulseScope);
    }
    scanStepReports();
}

void DiscussionScreenController::scanStepReports()
{
    const std::optional<WorkflowRecipe> followed = followedSteps();
    const int stepCount = followed ? int(followed->phases.size()) : 0;
    QList<StepReportScan::Line> lines;
    for (const CoordinationEvent &event : m_model->events()) {
        if (event.seq <= m_stepScanSeq || !isChatEventType(event.type))
            continue;
        lines.append({event.seq, event.source, messageText(event).value_or(QString()),
                      parseTimestamp(event.created_at)});
    }
    // A coordinator the server hosts does not move the steps from chat.
    std::optional<QString> coordinator = m_inputs.coordinatorAgentId;
    if (coordinator) {
        const QString key = canonicalAgentID(*coordinator);
        for (const DiscussionAgent &agent : m_model->agents()) {
            if (canonicalAgentID(agent.agentId) != key)
                continue;
            const std::optional<QString> kind = agent.kind
                ? std::optional<QString>(agent.kind->trimmed().toLower())
                : std::nullopt;
            if (kind && Contract::isServerHostedKind(kind))
                coordinator.reset();
            break;
        }
    }
    const StepReportScan::Result scanned
        = StepReportScan::scan(lines, m_stepScanSeq, coordinator, stepCount, !followed);
    const QString scope = stepsScopeKey();
    for (const StepReportScan::Report &report : scanned.reports) {
        const std::optional<QString> recipeId = m_services.steps->activeByScope().value(scope);
        const std::optional<WorkflowRecipe> recipe
            = recipeId ? m_services.steps->recipe(*recipeId) : std::nullopt;
        if (!recipe)
            continue;
        const QDateTime at = report.at.value_or(m_services.clock.now());
        const WorkflowStepProgress stored = m_services.steps->progress(scope);
        const int n = int(recipe->phases.size());
        WorkflowStepProgress next = stored;
        if (stored.runStartedAt && at < *stored.runStartedAt) {
            continue; // a report of an earlier run
        } else if (stored.current > n && report.step == 1) {
            if (!stored.at || !(at > *stored.at))
                continue;
            next.current = 1;
            next.source = WorkflowStepProgress::Source::reported(report.by);
            next.at = at;
            next.run = stored.run + 1;
            next.runStartedAt = stored.at;
        } else if (report.step >= 1 && report.step <= n && report.step > stored.current) {
            next.current = report.step;
            next.source = WorkflowStepProgress::Source::reported(report.by);
            next.at = at;
        }
        if (next != stored)
            m_services.steps->setProgress(next, scope);
    }
    m_stepScanSeq = scanned.highWater;
}

// Panels -----------------------------------------------------------------------------------

void DiscussionScreenController::setThreadRoot(const std::optional<DiscussionMessage> &root)
{
    if (root == m_threadRoot)
        return;
    m_threadRoot = root;
    Q_EMIT stateChanged();
}

void DiscussionScreenController::setInspectMessage(const std::optional<DiscussionMessage> &message)
{
    if (message == m_inspectMessage)
        return;
    m_inspectMessage = message;
    Q_EMIT stateChanged();
}

DiscussionScreenController::ScopeInspection
DiscussionScreenController::scopeInspection(const DiscussionMessage &message) const
{
    ScopeInspection inspection;
    if (message.parentEventId) {
        CoordinationEvent reply;
        reply.parent_id = message.parentEventId;
        const std::optional<CoordinationEvent> parent = parentEvent(reply);
        inspection.parentFound = parent.has_value();
        if (parent)
            inspection.parentScopeId = parent->subject_object_id;
    }
    inspection.currentScopeId = m_inputs.mode.scopeId();
    inspection.currentScopeName = scopeName();
    return inspection;
}

void DiscussionScreenController::resendMessage(const DiscussionMessage &message)
{
    m_model->send(message.body.value_or(QString()), message.mentions, message.attachments,
                  std::nullopt, std::nullopt);
}

void DiscussionScreenController::setOpenSheet(std::optional<OrchestrationSheet> sheet)
{
    if (sheet == m_sheet)
        return;
    m_sheet = sheet;
    Q_EMIT stateChanged();
}

std::optional<QString> DiscussionScreenController::orchestratedDiscussionId() const
{
    if (m_inputs.mode.kind() != DiscussionMode::Kind::Discussion || isDirectMessage())
        return std::nullopt;
    return m_inputs.mode.scopeId();
}

QCoro::Task<> DiscussionScreenController::templateApplied()
{
    // Runs to its end even when the sheet or the screen goes meanwhile.
    const std::function<QCoro::Task<>()> configChanged = m_services.onDiscussionConfigChanged;
    const std::function<QCoro::Task<>()> refreshRoster = m_services.refreshRoster;
    QPointer<DiscussionViewModel> model(m_model.get());
    if (configChanged)
        co_await configChanged();
    if (refreshRoster)
        co_await refreshRoster();
    if (!model)
        co_return;
    model->syncAgentsFromRoster();
    model->syncRosterCoordinator();
}
