// What waits on the person in a conversation screen's scope: the feed's questions with their
// answers (permission questions only for a request still pending here), the room's blocked cards
// as questions the room answers, a declined resume holding the board, and the staffing plans.
#include "screen_parts_fixture.h"

#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/session_environment.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/board_hold_registry.h"
#include "discussion/approvals/permission_approval_center.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "permission_requests.h"
#include "ui/discussion/models/decisions_and_staffing_queue.h"
#include "ui/discussion/models/scope_draft_cache.h"
#include "ui/discussion/models/scope_wake_notes.h"
#include "ui/discussion/models/screen_timeline.h"
#include "ui/discussion/models/staffing_models.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace decisions_and_staffing_queue_test {

using LocalCloud::EventLog;
using LocalCloud::PermissionRequests;
using screen_parts::ScreenParts;
using TestSupport::runTask;

// Runs the queue through a whole composer side, so a test can also see what an answer does to the
// draft, the armed answer, the approvals and the stored messages. Where a test uses the feed, its
// events go in before load(scope), and the queue is built after that.
class DecisionsQueue : public ScreenParts
{
protected:
    // Copies blockedCardAction into the services as it stands now, so a test has to set it before
    // this call; a later assignment would not reach the queue. The parts work on the caller's
    // scope, which is how a later replaceInputs shows up in them.
    std::unique_ptr<screen_parts::ComposerSide> queueOf(const DiscussionScreenScope &scope)
    {
        DecisionsAndStaffingQueue::Services services = decisionServices();
        services.onBlockedCardAction = blockedCardAction;
        return std::make_unique<screen_parts::ComposerSide>(scope, *this, std::move(services));
    }

    // Moves a blocked card and tells by its result whether the move succeeded. It stays empty in
    // tests that have no blocked cards.
    std::function<QCoro::Task<bool>(RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action)>
        blockedCardAction;
};

TEST_F(DecisionsQueue, AnswersQuestionsAndDecidesOnlyPendingPermissions)
{
    // The id the cloud gives the request is kept, since the question below names it as "perm:"
    // plus this id.
    const QString permission
        = cloud->state()
              .area<PermissionRequests>()
              .create(cloud->state(), ws, "beta", "Bash: rm -rf build", "deletes the build folder")
              .value("id")
              .toString();
    approvals.setWorkspace(ws);
    // The approvals learn of the request asynchronously. Without this wait the last question could
    // be looked up while nothing is pending, and would then look like the forged one.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return approvals.pending().size() == 1; }));

    injectAsAgent("alpha", question("q1", "Ship it?"));
    injectAsAgent("alpha", question("q2", "Tag it?"));
    injectAsAgent("alpha", question("perm:nothing_pending", "Harmless?"));
    injectAsAgent("alpha", question("perm:" + permission, "Clean up?"));
    const DiscussionScreenScope &scope = this->scope();
    load(scope);
    const std::unique_ptr<screen_parts::ComposerSide> parts = queueOf(scope);
    DecisionsAndStaffingQueue &lobby = parts->decisions;
    int changes = 0;
    QObject::connect(&lobby, &DecisionsAndStaffingQueue::changed, [&] { ++changes; });
    // The permission question with no pending request still counts as waiting; only its answer is
    // refused.
    ASSERT_EQ(lobby.decisionQueue().count(), 4);

    // Requests come in the order they were injected, so index 2 is "perm:nothing_pending" and
    // index 3 the one that names the real request.
    ParsedDecisionRequest forged = lobby.pendingDecisionRequests().at(2);
    EXPECT_FALSE(lobby.permissionFor(forged));
    // runTask gives an optional, so comparing with false also demands that the task finished; an
    // empty result would not equal false.
    EXPECT_EQ(runTask(lobby.answerDecision(forged, forged.options.first())), false);
    EXPECT_EQ(lobby.decisionQueue().count(), 4) << "nothing decided";

    const ParsedDecisionRequest named = lobby.pendingDecisionRequests().at(3);
    const std::optional<PermissionRequest> shown = lobby.permissionFor(named);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->action, "Bash: rm -rf build");
    EXPECT_EQ(shown->detail, "deletes the build folder");
    // The request has to survive this refusal, because the next answer decides the same one.
    EXPECT_EQ(runTask(lobby.answerDecision(named, {"__delegate", "You decide", {}})), false)
        << "only the permission answers decide";
    // The decision leaves both places at once: approvals has nothing pending, and the queue goes
    // from 4 to 3.
    EXPECT_EQ(runTask(lobby.answerDecision(named, named.options.last())), true);
    EXPECT_TRUE(approvals.pending().isEmpty());
    EXPECT_EQ(lobby.decisionQueue().count(), 3);
    EXPECT_TRUE(lobby.answeredLocally().contains(named.requestId));

    // The queue is now q1, q2 and the forged question. Skipping q1 puts it behind the others
    // without answering it, so q2 becomes current.
    const ParsedDecisionRequest first = lobby.decisionQueue().current.value();
    lobby.skipQuestion(first);
    EXPECT_NE(lobby.decisionQueue().current->requestId, first.requestId) << "skip reorders";
    EXPECT_EQ(lobby.skippedQuestions(), QStringList {first.requestId});
    lobby.setQuestionsRequested(true);
    const ParsedDecisionRequest q2 = lobby.decisionQueue().current.value();
    ASSERT_EQ(q2.requestId, "q2");
    EXPECT_EQ(runTask(lobby.answerDecision(q2, q2.options.first())), true);
    EXPECT_EQ(lobby.decisionQueue().count(), 2) << "gone before the poll brings the answer";
    EXPECT_TRUE(lobby.questionsRequested()) << "questions still wait";
    // An ordinary answer travels as a human message whose payload names the question and the
    // chosen option, so the last stored message shows what the agent will read.
    const QJsonObject answer = decisionAnswerOf(storedHumanMessages().last());
    EXPECT_EQ(answer.value("request_id").toString(), "q2");
    EXPECT_EQ(answer.value("option_id").toString(), "approve");

    // Writing instead puts "@agent re …" into the composer and arms the answer.
    lobby.writeInsteadOfAnswering(lobby.pendingDecisionRequests().first());
    // Choosing to write ends the request even though questions still wait, unlike the answer to q2
    // above, which left it on.
    EXPECT_FALSE(lobby.questionsRequested());
    EXPECT_EQ(parts->drafts.draft(), "@alpha re \"Ship it?\": ");
    // An armed answer is kept by workspace and room; this scope has no room, hence the empty
    // string.
    EXPECT_EQ(prefill.armedAnswer(ws, QString()), "q1");
    // Taken after the writing step, so that the difference below counts only the signal from
    // noteAnswered. That call takes the queue from 2 to 1, leaving the forged question.
    const int before = changes;
    lobby.noteAnswered(QStringLiteral("q1"));
    EXPECT_EQ(lobby.decisionQueue().count(), 1);
    EXPECT_EQ(changes, before + 1);

    // A new scope forgets what was answered, skipped and requested.
    lobby.setQuestionsRequested(true);
    lobby.clear();
    EXPECT_FALSE(lobby.questionsRequested());
    EXPECT_TRUE(lobby.answeredLocally().isEmpty());
    EXPECT_TRUE(lobby.skippedQuestions().isEmpty());
}

// Each row answers one request with its first option and looks at the board afterwards. A hold
// needs three things together: a "resume:" or "kickoff:" request id, the matching "decline" or
// "hold" option, and a room.
TEST_F(DecisionsQueue, AnAnswerHoldsTheRoomsBoardOnlyForADeclinedResumeOrAHeldKickoff)
{
    struct Case
    {
        QString label;
        QString requestId;
        QString optionId;
        // No value means the screen's scope lies outside a room.
        std::optional<QString> room;
        // Has a value in the rows where board_1 must end up held.
        std::optional<QString> held;
    };
    // The plain question also uses the option "hold", which shows that the option id alone holds
    // nothing. The last row repeats the first one's answer without a room.
    const QList<Case> cases = {
        {"declined resume", "resume:card_1", "decline", "room_1", "board_1"},
        {"continued resume", "resume:card_2", "continue", "room_1", {}},
        {"held kickoff", "kickoff:board_1", "hold", "room_1", "board_1"},
        {"plain question", "q_plain", "hold", "room_1", {}},
        {"outside rooms", "resume:card_3", "decline", {}, {}},
    };
    for (const Case &c : cases) {
        // A registry for each row, because a hold left by the first row would make board_1 look
        // held in the second.
        BoardHoldRegistry fresh;
        DiscussionScreenInputs inputs;
        inputs.mode = DiscussionMode::object("board_1");
        inputs.roomID = c.room;
        inputs.boardID = QStringLiteral("board_1");
        const DiscussionScreenScope &scope = this->scope(inputs);
        load(scope);
        // Built directly instead of through queueOf, so that this row's own registry takes the
        // place of the fixture's.
        screen_parts::ComposerSide parts(scope, *this,
                                         {approvals, openQuestions, fresh, recipes, boards});
        // The request is made by hand and never enters the feed, so the outcome depends only on
        // its ids and the scope.
        ParsedDecisionRequest request;
        request.requestId = c.requestId;
        request.question = QStringLiteral("Go on?");
        request.agentId = QStringLiteral("alpha");
        // Naming a card is what makes the answer reach openQuestions, in the rows that hold
        // nothing as well.
        request.taskId = QStringLiteral("card_1");
        request.options = {{c.optionId, QStringLiteral("Answer"), {}},
                           {QStringLiteral("other"), QStringLiteral("Other"), {}}};
        EXPECT_EQ(runTask(parts.decisions.answerDecision(request, request.options.first())), true)
            << c.label.toStdString();
        EXPECT_EQ(fresh.isHeld("board_1"), c.held.has_value()) << c.label.toStdString();
        // The room learns the answer of a question about a card.
        ASSERT_TRUE(openQuestions.answer(c.requestId)) << c.label.toStdString();
        EXPECT_EQ(openQuestions.answer(c.requestId)->label, "Answer");
    }
}

TEST_F(DecisionsQueue, BlockedCardsBecomeQuestionsTheirAnswersMoveTheCard)
{
    // Longer than a question shows: of the 100 characters 79 stay and an ellipsis follows, 80 in
    // all.
    const QString longTitle = QString(100, u'x');
    const RoomBlockedQueue::BlockedCard first {"card_1", longTitle, "needs a key", "alpha",
                                               "2026-01-01T00:00:00Z"};
    // The line break and tab in the title matter at the end of the test, where the message must
    // show them as a single space.
    const RoomBlockedQueue::BlockedCard asked {"card_2", "Ship\n\tit", "which day?", {}, {}};
    // A question in the feed already asks about the second card.
    QJsonObject payload = question("q_card2", "Ship on Monday?");
    QJsonObject ask = payload.value("decision_request").toObject();
    // The task id ties the feed's question to card_2. Without it the queue would ask about that
    // card a second time.
    ask.insert("task_id", "card_2");
    payload.insert("decision_request", ask);
    EventLog::NewEvent said;
    said.topic = "agent.message";
    said.type = "agent.message";
    said.payload = payload;
    // The same id as the scope's object below, so the message belongs to the feed this screen
    // loads.
    said.subjectObjectId = "wp_1";
    said.source = said.actorId = "alpha";
    cloud->state().area<EventLog>().append(cloud->state(), ws, said);

    QList<std::pair<QString, RoomBlockedQueue::Action>> moves;
    // Captured by reference, so changing it later changes the result of the action the queue
    // already holds.
    bool moveSucceeds = false;
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("wp_1");
    inputs.roomID = "wp_1";
    inputs.blockedCards = QList<RoomBlockedQueue::BlockedCard> {first, asked};
    // Set before queueOf copies it. The card comes by value, so the coroutine owns its copy for as
    // long as it runs.
    blockedCardAction = [&](RoomBlockedQueue::BlockedCard card,
                            RoomBlockedQueue::Action action) -> QCoro::Task<bool> {
        moves.append({card.id, action});
        co_return moveSucceeds;
    };
    DiscussionScreenScope &scope = this->scope(inputs);
    load(scope);
    const std::unique_ptr<screen_parts::ComposerSide> parts = queueOf(scope);
    DecisionsAndStaffingQueue &room = parts->decisions;

    const QList<ParsedDecisionRequest> cards = room.blockedCardQuestions();
    ASSERT_EQ(cards.size(), 1) << "the asked card makes no second question";
    const ParsedDecisionRequest &request = cards.first();
    // The id joins the card's id and the time of its last update. A card blocked again later
    // therefore gets a new id, and an earlier answer does not hide it.
    EXPECT_EQ(request.requestId, "card:card_1:2026-01-01T00:00:00Z");
    EXPECT_EQ(request.question,
              QStringLiteral("“") + QString(79, u'x')
                  + QStringLiteral("…” is blocked — needs a key"));
    EXPECT_EQ(request.agentId, "alpha");
    EXPECT_EQ(request.taskId, "card_1");
    ASSERT_EQ(request.options.size(), 2);
    EXPECT_EQ(request.options.first().label, "Let it continue");
    EXPECT_EQ(request.options.last().label, "Back to To Do");
    // One question from the feed and one made from card_1.
    EXPECT_EQ(room.decisionQueue().count(), 2);
    room.publishOpenQuestion();
    EXPECT_EQ(openQuestions.question(QStringLiteral("wp_1")), "Ship on Monday?");

    // Another option, or a move that fails, answers false and keeps the question.
    EXPECT_FALSE(runTask(room.answerDecision(request, {"approve", "Allow", {}})).value_or(true));
    // The first option, "Let it continue", unblocks the card and the last, "Back to To Do",
    // releases it. A single move is recorded after two answers, since "approve" never reached the
    // action.
    EXPECT_FALSE(runTask(room.answerDecision(request, request.options.last())).value_or(true));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().second, RoomBlockedQueue::Action::Release);
    EXPECT_EQ(room.blockedCardQuestions().size(), 1);
    moveSucceeds = true;
    EXPECT_TRUE(runTask(room.answerDecision(request, request.options.first())).value_or(false));
    EXPECT_EQ(moves.last(), std::pair(QStringLiteral("card_1"), RoomBlockedQueue::Action::Unblock));
    // The scope's inputs still list card_1 here; its question is gone because the queue remembers
    // the answered id.
    EXPECT_TRUE(room.blockedCardQuestions().isEmpty()) << "hidden at once";
    EXPECT_TRUE(storedHumanMessages().isEmpty()) << "a card's answer posts nothing";

    // Writing instead of a card's answer sends it to the back; nothing is armed.
    inputs.blockedCards = QList<RoomBlockedQueue::BlockedCard> {first, asked};
    (*inputs.blockedCards)[0].updatedAt = "2026-01-02T00:00:00Z";
    // The queue is not rebuilt: it reads the new list from the scope it was made with.
    scope.replaceInputs(inputs);
    ASSERT_EQ(room.blockedCardQuestions().size(), 1) << "blocked again: a new request id";
    const ParsedDecisionRequest again = room.blockedCardQuestions().first();
    room.writeInsteadOfAnswering(again);
    EXPECT_EQ(room.skippedQuestions(), QStringList {again.requestId});
    EXPECT_FALSE(prefill.armedAnswer(ws, QStringLiteral("wp_1")));
    EXPECT_EQ(parts->drafts.draft(), "@alpha re \"" + again.question + "\": ");
    // A card that left the blocked list meanwhile answers false.
    inputs.blockedCards = QList<RoomBlockedQueue::BlockedCard> {};
    scope.replaceInputs(inputs);
    // The request is an old copy whose card is no longer listed, so the answer has to check the
    // current list rather than trust the request.
    EXPECT_FALSE(runTask(room.answerDecision(again, again.options.first())).value_or(true));
    EXPECT_EQ(RoomBlockedQueue::unblockMessage(asked),
              QStringLiteral("I unblocked “Ship it” (card_2) — carry on with it, and say here if "
                             "it is still stuck."));
}

TEST_F(DecisionsQueue, AStaffingPlanHidesOnceConfirmedOrDismissedAndTheLastEndsTheRequest)
{
    for (const QString id : {"plan_1", "plan_2"})
        injectAsAgent("alpha", staffingPlan(id, "wp_" + id));
    const DiscussionScreenScope &scope = this->scope();
    load(scope);
    const std::unique_ptr<screen_parts::ComposerSide> parts = queueOf(scope);
    DecisionsAndStaffingQueue &lobby = parts->decisions;
    ASSERT_EQ(lobby.pendingStaffingPlans().size(), 2);
    // Candidates are kept under each plan, so both waiting plans have an entry.
    EXPECT_EQ(lobby.staffingCandidatesByPlan().keys().size(), 2);
    lobby.setStaffingRequested(true);

    const ParsedStaffingPlan plan1 = lobby.pendingStaffingPlans().first();
    // Confirming stores an answer that names the plan and hides the plan at once, without waiting
    // for the feed to bring the answer back.
    EXPECT_EQ(runTask(lobby.confirmStaffing(plan1, {})), true);
    ASSERT_EQ(lobby.pendingStaffingPlans().size(), 1);
    EXPECT_TRUE(lobby.staffingRequested()) << "a plan still waits";
    ASSERT_EQ(storedPayloadValues("staffing_answer").size(), 1);
    EXPECT_EQ(storedPayloadValues("staffing_answer").first().value("plan_id").toString(),
              plan1.planId);

    // A dismissal is told to the agent too, so the stored answers go from 1 to 2.
    EXPECT_EQ(runTask(lobby.dismissStaffing(lobby.pendingStaffingPlans().first())), true);
    EXPECT_TRUE(lobby.pendingStaffingPlans().isEmpty());
    EXPECT_FALSE(lobby.staffingRequested()) << "the last plan ends the request";
    EXPECT_EQ(storedPayloadValues("staffing_answer").size(), 2);
}

} // namespace decisions_and_staffing_queue_test
