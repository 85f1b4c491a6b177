/*
 * Turns the timeline's pending asks, the room's blocked cards and the staffing plans into what
 * still waits on the person, and carries out the answers. The lists are rebuilt from the current
 * snapshot on each call, minus the ids answered here, so hiding an item means adding its id to a
 * local set and emitting changed(). answerDecision() routes by the request id's prefix: a card is
 * moved by the room's handler, a permission is decided by the approval center, and other questions
 * are answered with a posted message. An answer that fails returns false and leaves its question
 * or plan waiting. The answering coroutines can outlive this object, so after an await they touch
 * its members only through a QPointer check.
 */
#include "ui/discussion/models/decisions_and_staffing_queue.h"

#include "ui/discussion/models/discussion_screen_scope.h"
#include "ui/discussion/models/scope_draft_cache.h"
#include "ui/discussion/models/screen_timeline.h"
#include "ui/discussion/models/staffing_models.h"

#include "coordination/room_open_questions.h"
#include "coordination/supervision/board_hold_registry.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/discussion_view_model.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/persona_reading.h"

#include <QPointer>

namespace Contract = TallowinKit::CoordinationContract;

namespace {

// The decisions a "perm:" question may record.
const QStringList queuePermissionDecisions
    = {QStringLiteral("approve"), QStringLiteral("allow_always"), QStringLiteral("deny")};

// A blank id counts as no id: "  " gives nullopt, and " r1 " gives "r1".
std::optional<QString> queueTrimmedId(const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    const QString trimmed = id->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Built outside the coroutines: GCC rejects brace-initialised temporaries in a coroutine frame.
DecisionAnswer queueDecisionAnswer(const QString &requestId, const QString &optionId,
                                   const QString &label)
{
    DecisionAnswer answer;
    answer.requestId = requestId;
    answer.optionId = optionId;
    answer.label = label;
    return answer;
}

// Takes the task id already trimmed; answerDecision() builds this record only when that id is not
// empty.
RoomOpenQuestions::Answered queueOpenAnswer(const ParsedDecisionRequest &request,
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

StaffingAnswerInput queueStaffingAnswer(const QString &planId,
                                        const QList<StaffingAssignment> &assignments)
{
    StaffingAnswerInput answer;
    answer.planId = planId;
    answer.assignments = assignments;
    return answer;
}

} // namespace

// The scope, timeline and drafts are kept as references, so they must outlive the queue.
DecisionsAndStaffingQueue::DecisionsAndStaffingQueue(Services services,
                                                     const DiscussionScreenScope &scope,
                                                     ScreenTimeline &timeline,
                                                     ScopeDraftCache &drafts)
    : m_services(std::move(services))
    , m_scope(scope)
    , m_timeline(timeline)
    , m_drafts(drafts)
{ }

const PersonaReading &DecisionsAndStaffingQueue::recipes() const
{
    return m_services.recipes;
}

// Emits nothing, so the caller has to announce the new scope itself. Resetting m_publishedQuestion
// makes the next publish go through even when the new scope has no question.
void DecisionsAndStaffingQueue::clear()
{
    m_questionsRequested = false;
    m_staffingRequested = false;
    m_answeredLocally.clear();
    m_skippedQuestions.clear();
    m_publishedQuestion.reset();
    m_answeredStaffingLocally.clear();
}

// The waiting questions -------------------------------------------------------------------

QList<ParsedDecisionRequest> DecisionsAndStaffingQueue::pendingDecisionRequests()
{
    QList<ParsedDecisionRequest> pending;
    // The snapshot may still list a request that was just answered here; the local set keeps it
    // hidden until then.
    for (const ParsedDecisionRequest &request : m_timeline.snapshot().pendingDecisions) {
        if (!m_answeredLocally.contains(request.requestId))
            pending.append(request);
    }
    return pending;
}

QList<ParsedDecisionRequest> DecisionsAndStaffingQueue::blockedCardQuestions()
{
    const std::optional<QList<RoomBlockedQueue::BlockedCard>> &blocked
        = m_scope.inputs().blockedCards;
    // Without a blocked-card list there is nothing to ask. With one, the card ids the feed already
    // asks about are passed along, so that a card is not asked about twice.
    if (!blocked)
        return {};
    QList<ParsedDecisionRequest> open;
    for (const ParsedDecisionRequest &request :
         RoomBlockedQueue::asks(*blocked, m_timeline.snapshot().askedCardIDs)) {
        if (!m_answeredLocally.contains(request.requestId))
            open.append(request);
    }
    return open;
}

DiscussionDecisions::DecisionQueue DecisionsAndStaffingQueue::decisionQueue()
{
    // The skipped ids go in as an ordered list, the latest skip last.
    return DiscussionDecisions::queue(pendingDecisionRequests(), blockedCardQuestions(),
                                      m_skippedQuestions);
}

void DecisionsAndStaffingQueue::publishOpenQuestion()
{
    publishOpenQuestion(decisionQueue());
}

void DecisionsAndStaffingQueue::publishOpenQuestion(const DiscussionDecisions::DecisionQueue &queue)
{
    const std::optional<ParsedDecisionRequest> &current = queue.current;
    const std::optional<QString> id
        = current ? std::optional<QString>(current->requestId) : std::nullopt;
    // The outer optional says whether anything was published since clear(), the inner one which
    // question, if any. After clear() an empty queue therefore passes once with an inner nullopt,
    // and a second call with the queue still empty stops here.
    if (m_publishedQuestion && *m_publishedQuestion == id)
        return;
    m_publishedQuestion = id;
    const std::optional<QString> room = queueTrimmedId(m_scope.inputs().roomID);
    if (!room)
        return;
    // A card's question is published as no question, just like an empty queue, which also replaces
    // the question the room was given before.
    const bool asks = current && !current->requestId.startsWith(Contract::cardKeyPrefix);
    m_services.openQuestions.setQuestion(
        asks ? std::optional<QString>(current->question) : std::nullopt, *room);
}

void DecisionsAndStaffingQueue::setQuestionsRequested(bool requested)
{
    if (requested == m_questionsRequested)
        return;
    m_questionsRequested = requested;
    Q_EMIT changed();
}

void DecisionsAndStaffingQueue::setStaffingRequested(bool requested)
{
    if (requested == m_staffingRequested)
        return;
    m_staffingRequested = requested;
    Q_EMIT changed();
}

// Answers ---------------------------------------------------------------------------------

std::optional<PermissionRequest>
DecisionsAndStaffingQueue::permissionFor(const ParsedDecisionRequest &request) const
{
    // Matches the id behind the prefix, trimmed, against the requests pending now. With the prefix
    // "perm:", the request id "perm: p7 " looks for "p7".
    if (!request.requestId.startsWith(Contract::permissionKeyPrefix))
        return std::nullopt;
    const QString id = request.requestId.mid(Contract::permissionKeyPrefix.size()).trimmed();
    const QString &workspaceId = m_scope.workspaceId();
    // The approval center must be on this screen's workspace; otherwise an id from another
    // workspace's pending list could match.
    if (id.isEmpty() || m_services.approvals.workspaceId() != workspaceId)
        return std::nullopt;
    for (const PermissionRequest &pending : m_services.approvals.pending()) {
        // A pending request that carries no workspace id is accepted, since the center's own
        // workspace was compared above.
        if (pending.id == id
            && (pending.workspaceId.isEmpty() || pending.workspaceId == workspaceId))
            return pending;
    }
    return std::nullopt;
}

// Unlike questionAnswered(), this leaves the popover's request as it is, even when the last
// question is gone.
void DecisionsAndStaffingQueue::noteAnswered(const QString &requestId)
{
    m_answeredLocally.insert(requestId);
    Q_EMIT changed();
}

// An answered question hides; with none left the popover's request ends with it.
void DecisionsAndStaffingQueue::questionAnswered(const QString &requestId)
{
    // The id goes in before the count, because decisionQueue() filters by this set; counted first,
    // the question just answered would keep the popover requested.
    m_answeredLocally.insert(requestId);
    if (decisionQueue().count() == 0)
        m_questionsRequested = false;
    Q_EMIT changed();
}

QCoro::Task<bool> DecisionsAndStaffingQueue::decidePermissionQuestion(ParsedDecisionRequest request,
                                                                      DecisionOption option)
{
    // The question's words and options come from any agent's chat event: only a request still
    // pending here is decided, and only with one of the three permission answers.
    const std::optional<PermissionRequest> permission = permissionFor(request);
    if (!permission || !queuePermissionDecisions.contains(option.id))
        co_return false;
    // The queue may be destroyed while the decision is awaited. Past the await the result is still
    // returned, but the question is marked answered only if the queue is alive.
    QPointer<DecisionsAndStaffingQueue> self(this);
    const bool ok = co_await m_services.approvals.decide(*permission, option.id, std::nullopt);
    if (ok && self)
        noteAnswered(request.requestId);
    co_return ok;
}

QCoro::Task<bool> DecisionsAndStaffingQueue::answerCardQuestion(ParsedDecisionRequest request,
                                                                DecisionOption option)
{
    // The room moves the card; nothing is posted as an answer.
    const std::optional<RoomBlockedQueue::Action> action = RoomBlockedQueue::action(option.id);
    const std::optional<QList<RoomBlockedQueue::BlockedCard>> &blocked
        = m_scope.inputs().blockedCards;
    // An option id that maps to no card action, or a scope without a blocked-card list, ends here
    // before the handler is called.
    if (!action || !blocked)
        co_return false;
    const QString cardId = request.taskId.value_or(QString());
    // The card is copied out of the scope's inputs, so it stays valid if those inputs are replaced
    // while the move is awaited.
    std::optional<RoomBlockedQueue::BlockedCard> card;
    for (const RoomBlockedQueue::BlockedCard &candidate : std::as_const(*blocked)) {
        if (candidate.id == cardId) {
            card = candidate;
            break;
        }
    }
    if (!card)
        co_return false;
    QPointer<DecisionsAndStaffingQueue> self(this);
    // The handler is copied into the coroutine's frame. A lambda that is itself a coroutine reads
    // its captures from the closure object, so that object has to live until the await ends, even
    // if the queue goes first.
    const auto handler = m_services.onBlockedCardAction;
    const bool moved = co_await handler(*card, *action);
    if (moved && self)
        questionAnswered(request.requestId);
    co_return moved;
}

QCoro::Task<bool> DecisionsAndStaffingQueue::answerDecision(ParsedDecisionRequest request,
                                                            DecisionOption option)
{
    // The order of the cases matters: cards first, then permissions with a non-blank id. A
    // permission prefix with nothing but spaces behind it names no request, so it falls through
    // and is answered by a message like a plain question.
    if (request.requestId.startsWith(Contract::cardKeyPrefix))
        co_return co_await answerCardQuestion(std::move(request), std::move(option));
    if (request.requestId.startsWith(Contract::permissionKeyPrefix)
        && !request.requestId.mid(Contract::permissionKeyPrefix.size()).trimmed().isEmpty())
        co_return co_await decidePermissionQuestion(std::move(request), std::move(option));

    // Handing the question back is an option like the others, but it gets its own message text and
    // is marked as delegated in the record.
    const bool delegated = option.id == Contract::delegateOptionId;
    const QString text = delegated ? handBackText(request.question)
                                   : decisionAnswerText(option.label, request.question);
    const QString taskId = request.taskId.value_or(QString()).trimmed();
    std::optional<RoomOpenQuestions::Answered> recorded;
    // Recorded before the message is sent, so the record is already there while the send is in
    // flight. A question without a task id records nothing, and then a failed send has nothing to
    // take back.
    if (!taskId.isEmpty()) {
        recorded = queueOpenAnswer(request, option, taskId, delegated);
        m_services.openQuestions.recordAnswer(*recorded, request.requestId);
    }
    QPointer<DecisionsAndStaffingQueue> self(this);
    // Bound to a local because the failure path runs after the await, when reading m_services
    // through a destroyed queue would be invalid.
    RoomOpenQuestions &openQuestions = m_services.openQuestions;
    const DecisionAnswer answer = queueDecisionAnswer(request.requestId, option.id, option.label);
    QStringList to;
    to.append(request.agentId);
    const QList<ArtifactRef> noAttachments;
    const bool ok = co_await m_scope.model().send(text, to, noAttachments, answer);
    // A failed send takes back the record made above, passing the same value along with the
    // request id, and leaves the question in the queue.
    if (!ok) {
        if (recorded)
            openQuestions.forgetAnswer(request.requestId, recorded);
        co_return false;
    }
    if (self) {
        // The same steps as questionAnswered(), with the board hold placed before changed(), so
        // listeners that react to the signal find the hold already made.
        m_answeredLocally.insert(request.requestId);
        holdBoardAfterAnswer(request, option);
        if (decisionQueue().count() == 0)
            m_questionsRequested = false;
        Q_EMIT changed();
    }
    co_return true;
}

// Two answers hold the board: declining a resume question and choosing hold on a kickoff question.
// Other pairs, such as the hold option on a resume question, do nothing, and neither does a scope
// without a room.
void DecisionsAndStaffingQueue::holdBoardAfterAnswer(const ParsedDecisionRequest &request,
                                                     const DecisionOption &option)
{
    const bool holds = (request.requestId.startsWith(Contract::resumeKeyPrefix)
                        && option.id == Contract::declineAnswer)
        || (request.requestId.startsWith(Contract::kickoffKeyPrefix)
            && option.id == Contract::holdAnswer);
    const std::optional<QString> room = m_scope.roomScope();
    if (!holds || !room)
        return;
    m_services.boardHolds.hold(*room);
}

void DecisionsAndStaffingQueue::writeInsteadOfAnswering(const ParsedDecisionRequest &request)
{
    // Closes the popover's request first; if it was open, this emits changed() once before the
    // emit at the end.
    setQuestionsRequested(false);
    // For agent "ana" and question "Ship it?" the composer gets @ana re "Ship it?": with a
    // trailing space. A request without an agent gives an empty text.
    const QString text = request.agentId.isEmpty() ? QString()
                                                   : u'@' + request.agentId
            + QStringLiteral(" re \"") + request.question + QStringLiteral("\": ");
    // A message cannot answer a card's question, because only the room's handler settles it. The
    // draft is therefore prefilled without a request id, and the question moves to the back of the
    // queue.
    const bool card = request.requestId.startsWith(Contract::cardKeyPrefix);
    if (card) {
        m_skippedQuestions.removeAll(request.requestId);
        m_skippedQuestions.append(request.requestId);
    }
    m_drafts.prefill(text, card ? std::nullopt : std::optional<QString>(request.requestId));
    Q_EMIT changed();
}

void DecisionsAndStaffingQueue::skipQuestion(const ParsedDecisionRequest &request)
{
    // Removing before appending keeps each id in the list once and puts the latest skip last:
    // skipping a in [a, b] gives [b, a].
    m_skippedQuestions.removeAll(request.requestId);
    m_skippedQuestions.append(request.requestId);
    Q_EMIT changed();
}

// Staffing plans --------------------------------------------------------------------------

QList<ParsedStaffingPlan> DecisionsAndStaffingQueue::pendingStaffingPlans()
{
    QList<ParsedStaffingPlan> pending;
    for (const ParsedStaffingPlan &plan : m_timeline.snapshot().pendingStaffing) {
        // Same filter as for questions, with a separate set, so a plan id and a request id that
        // happen to be equal do not hide each other.
        if (!m_answeredStaffingLocally.contains(plan.planId))
            pending.append(plan);
    }
    return pending;
}

QHash<QString, QList<StaffingCandidate>> DecisionsAndStaffingQueue::staffingCandidatesByPlan()
{
    const PersonaReading &recipes = this->recipes();
    QHash<QString, QList<StaffingCandidate>> byPlan;
    // Keyed by plan id; if two plans shared an id, the later one's candidates would replace the
    // earlier one's.
    for (const ParsedStaffingPlan &plan : pendingStaffingPlans())
        byPlan.insert(plan.planId,
                      staffingCandidates(plan.boardScope, m_scope.model().agents(),
                                         m_scope.inputs().roomCoordinatorAgentId, recipes,
                                         &m_services.boards));
    return byPlan;
}

// An answered plan hides; with none left the popover's request ends with it.
void DecisionsAndStaffingQueue::planAnswered(const QString &planId)
{
    // Added before the check below, which filters by this set.
    m_answeredStaffingLocally.insert(planId);
    if (pendingStaffingPlans().isEmpty())
        m_staffingRequested = false;
    Q_EMIT changed();
}

QCoro::Task<bool> DecisionsAndStaffingQueue::confirmStaffing(ParsedStaffingPlan plan,
                                                             QList<StaffingAssignment> assignments)
{
    const PersonaReading &recipes = this->recipes();
    DiscussionViewModel &model = m_scope.model();
    // Built from the same sources as staffingCandidatesByPlan(), so the names in the message are
    // resolved against the candidates offered for this plan.
    const QList<StaffingCandidate> candidates
        = staffingCandidates(plan.boardScope, model.agents(),
                             m_scope.inputs().roomCoordinatorAgentId, recipes, &m_services.boards);
    const QString text = staffingConfirmationText(
        plan, assignments, staffingNameResolver(candidates, model.agents(), recipes));
    QPointer<DecisionsAndStaffingQueue> self(this);
    const StaffingAnswerInput staffing = queueStaffingAnswer(plan.planId, assignments);
    QStringList to;
    to.append(plan.agentId);
    const QList<ArtifactRef> noAttachments;
    // The decision slot stays empty; the plan id and assignments travel as the staffing answer.
    // The plan hides only after the send succeeds.
    const bool ok = co_await model.send(text, to, noAttachments, std::nullopt, staffing);
    if (ok && self)
        planAnswered(plan.planId);
    co_return ok;
}

QCoro::Task<bool> DecisionsAndStaffingQueue::dismissStaffing(ParsedStaffingPlan plan)
{
    QPointer<DecisionsAndStaffingQueue> self(this);
    // Copied first, because plan is moved into the call below and its id is still needed after the
    // await.
    const QString planId = plan.planId;
    const bool ok = co_await m_scope.model().cancelStaffingPlan(std::move(plan));
    if (ok && self)
        planAnswered(planId);
    co_return ok;
}
