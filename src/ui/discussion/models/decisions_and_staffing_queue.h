#pragma once

#include "discussion/decision_asks.h"
#include "discussion/permission_request.h"
#include "discussion/staffing_plans.h"
#include "foundation/hook.h"
#include "rooms/board/room_blocked_queue.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class BoardHoldRegistry;
class DiscussionScreenScope;
class PermissionApprovalCenter;
class PersonaReading;
class RoomBoardIndex;
class RoomOpenQuestions;
class ScopeDraftCache;
class ScreenTimeline;
struct StaffingCandidate;

// What waits on the person in one scope, from the screen's projection: the questions (the
// feed's decision asks and the room's blocked cards) and the staffing plans, with their answers.
// An answer hides its question at once; a skipped question goes to the back of the queue. A new
// scope starts with nothing answered, skipped or requested. Main thread.
class DecisionsAndStaffingQueue : public QObject
{
    Q_OBJECT
public:
    // The shared instances answers act through.
    struct Services
    {
        PermissionApprovalCenter &approvals;
        RoomOpenQuestions &openQuestions;
        BoardHoldRegistry &boardHolds;
        const PersonaReading &recipes;
        const RoomBoardIndex &boards;
        // The room's handler of a blocked card's answer: true when the card was moved.
        // Optional: outside a room there is no board to move the card on, so the answer is no.
        Hook<QCoro::Task<bool>(RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action)>
            onBlockedCardAction {
                [](RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action) -> QCoro::Task<bool> {
                    co_return false;
                }};
    };

    DecisionsAndStaffingQueue(Services services, const DiscussionScreenScope &scope,
                              ScreenTimeline &timeline, ScopeDraftCache &drafts);

    // The persona store, or an empty one without it.
    const PersonaReading &recipes() const;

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
    // The person writes the answer: the composer gets "@agent re …" and the next message
    // answers the question (a card's question goes to the back instead).
    void writeInsteadOfAnswering(const ParsedDecisionRequest &request);
    void skipQuestion(const ParsedDecisionRequest &request);
    // A message that answered the request was posted.
    void noteAnswered(const QString &requestId);
    QCoro::Task<bool> confirmStaffing(ParsedStaffingPlan plan,
                                      QList<StaffingAssignment> assignments);
    QCoro::Task<bool> dismissStaffing(ParsedStaffingPlan plan);

    // A new scope: nothing answered, skipped, requested or published, without a signal.
    void clear();

Q_SIGNALS:
    void changed();

private:
    void holdBoardAfterAnswer(const ParsedDecisionRequest &request, const DecisionOption &option);
    void questionAnswered(const QString &requestId);
    void planAnswered(const QString &planId);
    QCoro::Task<bool> decidePermissionQuestion(ParsedDecisionRequest request,
                                               DecisionOption option);
    QCoro::Task<bool> answerCardQuestion(ParsedDecisionRequest request, DecisionOption option);

    Services m_services;
    const DiscussionScreenScope &m_scope;
    ScreenTimeline &m_timeline;
    ScopeDraftCache &m_drafts;
    bool m_questionsRequested = false;
    bool m_staffingRequested = false;
    QSet<QString> m_answeredLocally;
    QSet<QString> m_answeredStaffingLocally;
    QStringList m_skippedQuestions;
    std::optional<std::optional<QString>> m_publishedQuestion;
};
