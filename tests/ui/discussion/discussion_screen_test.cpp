// The conversation screen's controller against the local stand-in: names and feed keys, drafts
// per scope, sending (mentions, direct messages, a refused post), the waiting questions and their
// answers (permission questions only for a request still pending here), and stopping work.
#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "app/shell_notifications.h"
#include "conversation_parts.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/board_hold_registry.h"
#include "diagnostics/terminal_recorders.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/discussion_scroll_follow.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_view_model.h"
#include "discussion/feed_probe.h"
#include "discussion/first_message_milestone.h"
#include "discussion/transcript_cache.h"
#include "discussion_doubles.h"
#include "event_log.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "permission_requests.h"
#include "stand_in_client.h"
#include "steps_store_double.h"
#include "task_runner.h"
#include "teams/steps/step_report_scan.h"
#include "teams/steps/workflow_recipe.h"
#include "ui/discussion/models/discussion_screen_controller.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_screen_test {

using LocalCloud::EventLog;
using LocalCloud::PermissionRequests;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class DiscussionScreen
    : public testing::Test
    , public TestSupport::StandInClient
    , public ConversationParts
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        ASSERT_TRUE(folder.isValid());
        service = std::make_unique<DiscussionService>(*client);
        roster.roster = {rosterAgent("alpha", "Alpha"), rosterAgent("beta", "Beta")};
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        preferences = std::make_unique<AppPreferences>(*defaults);
        approvals = std::make_unique<PermissionApprovalCenter>(PermissionApprovalCenter::Services {
            *service, *preferences, claims, sessions, clock, clock});
    }

    std::unique_ptr<DiscussionScreenController> screen(DiscussionScreenInputs inputs = {})
    {
        const ConversationContext context = conversationContext(clock, clock, roster, wake);
        auto model = std::make_unique<DiscussionViewModel>(*service, context, ws, SendScope {},
                                                           QStringLiteral("dev-user"));
        DiscussionScreenServices services {drafts, prefill, clock};
        services.boardHolds = &holds;
        services.pauses = &pauses;
        services.activity = &activity;
        services.approvals = approvals.get();
        services.openQuestions = &openQuestions;
        services.thinking = &thinking;
        services.attention = &attention;
        services.probe = &probe;
        services.cancelHostedReplies
            = [this](const QString &agentId) { return inFlight.value(agentId); };
        services.workStopped = [this](const WorkStopped &stopped) { announced.append(stopped); };
        services.onBlockedCardAction = blockedCardAction;
        services.steps = &steps;
        return std::make_unique<DiscussionScreenController>(services, std::move(model),
                                                            std::move(inputs));
    }

    // Starts the screen and waits for its first page.
    void open(DiscussionScreenController &screen)
    {
        screen.start();
        ASSERT_TRUE(waitUntil([&] {
            return screen.model().phase().kind == DiscussionViewModel::Phase::Kind::Ready;
        }));
        screen.model().stopPolling();
    }

    void injectAsAgent(const QString &agent, const QJsonObject &payload)
    {
        cloud->state().area<EventLog>().injectAsAgent(cloud->state(), ws, agent, "agent.message",
                                                      "agent.message", payload);
    }

    QList<QJsonObject> storedHumanMessages()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : cloud->state().area<EventLog>().events(ws)) {
            if (event.value("type").toString() == "human.message")
                found.append(event);
        }
        return found;
    }

    static QStringList mentionsOf(const QJsonObject &event)
    {
        QStringList ids;
        for (const QJsonValue &id : event.value("payload").toObject().value("mentions").toArray())
            ids.append(id.toString());
        return ids;
    }

    // A coordinator's note that it is waiting on agents.
    QString wakeNote(const QString &kind, const QString &targets, const QString &detail = {})
    {
        EventLog::NewEvent note;
        note.topic = QStringLiteral("agent.message");
        note.type = QStringLiteral("coordinator.note");
        note.payload = QJsonObject {
            {"text", "Waiting"}, {"kind", kind}, {"target_agent_id", targets}, {"detail", detail}};
        note.source = QStringLiteral("coordinator");
        note.actorId = QStringLiteral("coordinator");
        return cloud->state()
            .area<EventLog>()
            .append(cloud->state(), ws, note)
            .value("id")
            .toString();
    }

    static QJsonObject question(const QString &id, const QString &text)
    {
        return {{"text", text},
                {"decision_request",
                 QJsonObject {{"id", id},
                              {"question", text},
                              {"to", "human"},
                              {"options",
                               QJsonArray {QJsonObject {{"id", "approve"}, {"label", "Allow"}},
                                           QJsonObject {{"id", "deny"}, {"label", "Deny"}}}}}}};
    }

    QTemporaryDir folder;
    std::unique_ptr<DiscussionService> service;
    RosterListDouble roster;
    WakeDouble wake;
    BoardHoldRegistry holds;
    AgentPauseRegistry pauses;
    AgentActivityRegistry activity;
    RoomOpenQuestions openQuestions;
    AgentThinkingRegistry thinking {clock};
    AgentAttentionRegistry attention;
    DiscussionFeedProbe probe {clock};
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppPreferences> preferences;
    BugReportRecording claims;
    AgentSessionScope sessions;
    std::unique_ptr<PermissionApprovalCenter> approvals;
    QHash<QString, int> inFlight;
    QList<WorkStopped> announced;
    StepsStoreDouble steps;
    std::function<QCoro::Task<bool>(RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action)>
        blockedCardAction;
};

TEST_F(DiscussionScreen, NamesItsScopeAndKeysItsFeed)
{
    struct Case
    {
        DiscussionMode mode;
        std::optional<QString> name;
        std::optional<QString> coordinator;
        QString scopeName;
        QString feedKey;
    };
    const QList<Case> cases = {
        {DiscussionMode::workspace(), "Ignored", {}, "Lobby", "general#0"},
        {DiscussionMode::discussion("dm_1"), "Old name", "alpha", "Alpha", "dm_1#0"},
        {DiscussionMode::discussion("dm_2"), "Ghost", "nobody", "Ghost", "dm_2#0"},
        {DiscussionMode::discussion("dm_3"), {}, {}, "this DM", "dm_3#0"},
        {DiscussionMode::discussion("disc_1"), {}, "alpha", "this thread", "disc_1#0"},
        {DiscussionMode::object("room_1"), "Harbour", {}, "Harbour", "obj:room_1#0"},
        {DiscussionMode::object("mem_1"), {}, {}, "this object", "obj:mem_1#0"},
    };
    for (const Case &c : cases) {
        DiscussionScreenInputs inputs;
        inputs.mode = c.mode;
        inputs.discussionName = c.name;
        inputs.coordinatorAgentId = c.coordinator;
        auto controller = screen(inputs);
        controller->model().syncAgentsFromRoster();
        EXPECT_EQ(controller->scopeName(), c.scopeName) << c.feedKey.toStdString();
        EXPECT_EQ(controller->feedKey(), c.feedKey);
    }
    EXPECT_FALSE(DiscussionScreenController::orchestrationSheet(2));
    EXPECT_EQ(DiscussionScreenController::orchestrationSheet(1),
              DiscussionScreenController::OrchestrationSheet::decisions);

    auto lobby = screen();
    open(*lobby);
    EXPECT_EQ(lobby->scopeLoads(), 1);
    lobby->setFeedEpoch(3);
    EXPECT_EQ(lobby->feedKey(), "general#3");
    EXPECT_EQ(lobby->scopeLoads(), 2) << "a new epoch reloads the same scope";
    lobby->setFeedEpoch(3);
    EXPECT_EQ(lobby->scopeLoads(), 2);
}

TEST_F(DiscussionScreen, SendsMentionsInTheLobbyAndOnlyToTheAgentOfADirectMessage)
{
    auto lobby = screen();
    open(*lobby);
    lobby->setDraft("@Alpha hi");
    EXPECT_EQ(lobby->generalMentionWarning(), DiscussionScreenController::lobbyMentionWarning);
    lobby->sendDraft({});
    EXPECT_EQ(lobby->draft(), "") << "the composer empties before the post completes";
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 1; }));
    EXPECT_EQ(mentionsOf(storedHumanMessages().first()), QStringList {"alpha"});
    lobby->setDraft("no mention");
    EXPECT_FALSE(lobby->generalMentionWarning());

    injectAsAgent("alpha", {{"text", "hello back"}});
    ASSERT_TRUE(runTask(lobby->model().pollNewer(lobby->model().generation())));
    ASSERT_TRUE(waitUntil([&] { return lobby->model().events().size() == 2; }));
    EXPECT_EQ(lobby->model().events().last().source, "alpha");

    DiscussionScreenInputs dm;
    dm.mode = DiscussionMode::discussion("dm_alpha");
    dm.coordinatorAgentId = "alpha";
    auto direct = screen(dm);
    open(*direct);
    direct->setDraft("ask @Beta too");
    EXPECT_FALSE(direct->generalMentionWarning());
    direct->sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 2; }));
    EXPECT_EQ(mentionsOf(storedHumanMessages().last()), QStringList {"alpha"});
}

TEST_F(DiscussionScreen, ARefusedPostGivesBackItsTextAndAttachments)
{
    auto lobby = screen();
    open(*lobby);
    QList<QList<ArtifactRef>> returned;
    QObject::connect(lobby.get(), &DiscussionScreenController::attachmentsReturned,
                     [&](const QList<ArtifactRef> &refs) { returned.append(refs); });
    ArtifactRef file;
    file.objectId = "obj_file";
    file.filename = "notes.txt";

    lobby->setDraft("first");
    lobby->sendDraft({});
    lobby->setDraft("second");
    lobby->sendDraft({file});
    EXPECT_EQ(lobby->draft(), "second") << "refused while the first is under way";
    ASSERT_EQ(returned.size(), 1);
    EXPECT_EQ(returned.first().first().objectId, "obj_file");
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 1; }));
    EXPECT_EQ(drafts.draft(ws, QString()), "second");
}

TEST_F(DiscussionScreen, KeepsADraftPerScopeAndResetsFiltersAndPillsOnASwitch)
{
    auto controller = screen();
    open(*controller);
    controller->setDraft("lobby words");
    DiscussionFilterState filters;
    filters.query = "needle";
    controller->setFilters(filters);
    controller->setQuestionsRequested(true);

    DiscussionScreenInputs room;
    room.mode = DiscussionMode::object("room_1");
    prefill.write(ws, QStringLiteral("room_1"), "prepared");
    controller->setInputs(room);
    EXPECT_EQ(controller->draft(), "prepared") << "the waiting prefill lands in the new scope";
    EXPECT_EQ(controller->filters(), DiscussionFilterState {});
    EXPECT_FALSE(controller->questionsRequested());
    controller->setDraft("");

    controller->setInputs({});
    EXPECT_EQ(controller->draft(), "lobby words");
    controller->setInputs(room);
    EXPECT_EQ(controller->draft(), "") << "an emptied composer leaves no entry";

    prefill.write(ws, QStringLiteral("elsewhere"), "not here");
    EXPECT_EQ(controller->draft(), "");
    prefill.write(ws, QStringLiteral("room_1"), "now");
    EXPECT_EQ(controller->draft(), "now");
}

TEST_F(DiscussionScreen, AnswersQuestionsAndDecidesOnlyPendingPermissions)
{
    const QString permission
        = cloud->state()
              .area<PermissionRequests>()
              .create(cloud->state(), ws, "beta", "Bash: rm -rf build", "deletes the build folder")
              .value("id")
              .toString();
    approvals->setWorkspace(ws);
    ASSERT_TRUE(waitUntil([&] { return approvals->pending().size() == 1; }));

    injectAsAgent("alpha", question("q1", "Ship it?"));
    injectAsAgent("alpha", question("q2", "Tag it?"));
    injectAsAgent("alpha", question("perm:nothing_pending", "Harmless?"));
    injectAsAgent("alpha", question("perm:" + permission, "Clean up?"));
    auto lobby = screen();
    open(*lobby);
    ASSERT_EQ(lobby->decisionQueue().count(), 4);

    ParsedDecisionRequest forged = lobby->pendingDecisionRequests().at(2);
    EXPECT_FALSE(lobby->permissionFor(forged));
    EXPECT_EQ(runTask(lobby->answerDecision(forged, forged.options.first())), false);
    EXPECT_EQ(lobby->decisionQueue().count(), 4) << "nothing decided";

    const ParsedDecisionRequest named = lobby->pendingDecisionRequests().at(3);
    const std::optional<PermissionRequest> shown = lobby->permissionFor(named);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->action, "Bash: rm -rf build");
    EXPECT_EQ(shown->detail, "deletes the build folder");
    EXPECT_EQ(runTask(lobby->answerDecision(named, {"__delegate", "You decide", {}})), false)
        << "only the permission answers decide";
    EXPECT_EQ(runTask(lobby->answerDecision(named, named.options.last())), true);
    EXPECT_TRUE(approvals->pending().isEmpty());
    EXPECT_EQ(lobby->decisionQueue().count(), 3);

    const ParsedDecisionRequest first = lobby->decisionQueue().current.value();
    lobby->skipQuestion(first);
    EXPECT_NE(lobby->decisionQueue().current->requestId, first.requestId) << "skip reorders";
    lobby->setQuestionsRequested(true);
    const ParsedDecisionRequest q2 = lobby->decisionQueue().current.value();
    ASSERT_EQ(q2.requestId, "q2");
    EXPECT_EQ(runTask(lobby->answerDecision(q2, q2.options.first())), true);
    EXPECT_EQ(lobby->decisionQueue().count(), 2) << "gone before the poll brings the answer";
    const QJsonObject answer = storedHumanMessages()
                                   .last()
                                   .value("payload")
                                   .toObject()
                                   .value("decision_answer")
                                   .toObject();
    EXPECT_EQ(answer.value("request_id").toString(), "q2");
    EXPECT_EQ(answer.value("option_id").toString(), "approve");

    lobby->writeInsteadOfAnswering(lobby->pendingDecisionRequests().first());
    EXPECT_FALSE(lobby->questionsRequested());
    EXPECT_EQ(lobby->draft(), "@alpha re \"Ship it?\": ");
    EXPECT_EQ(prefill.armedAnswer(ws, QString()), "q1");
    lobby->setDraft(lobby->draft() + "yes, ship it");
    lobby->sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return lobby->decisionQueue().count() == 1; }));
    EXPECT_FALSE(prefill.armedAnswer(ws, QString()));
    const QJsonObject freeform = storedHumanMessages()
                                     .last()
                                     .value("payload")
                                     .toObject()
                                     .value("decision_answer")
                                     .toObject();
    EXPECT_EQ(freeform.value("option_id").toString(), "__freeform");
}

TEST_F(DiscussionScreen, StopHoldsTheRoomsBoardOrPausesTheAgentsElsewhere)
{
    inFlight.insert("alpha", 1);
    auto lobby = screen();
    lobby->model().syncAgentsFromRoster();
    lobby->stopWork({rosterAgent("alpha", "Alpha"), rosterAgent("beta", "Beta")});
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first().text,
              "\u23F9 Alpha: the in-flight reply was cancelled before it could post. \u26A0\uFE0F "
              "Beta: could not be reached, and may still be mid-turn. Alpha and Beta are now "
              "paused \u2014 resume from the participants list when ready.");
    EXPECT_FALSE(announced.first().scope) << "the Lobby announces the text only";
    EXPECT_TRUE(pauses.isPaused("alpha"));
    EXPECT_TRUE(pauses.isPaused("beta"));

    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("board_1");
    inputs.roomID = "room_1";
    inputs.boardID = "board_1";
    auto room = screen(inputs);
    room->stopWork({});
    ASSERT_EQ(announced.size(), 2);
    EXPECT_TRUE(announced.last().text.startsWith("\u23F8 This board is on hold"));
    EXPECT_EQ(announced.last().scope, "board_1");
    EXPECT_TRUE(holds.isHeld("board_1"));
}

} // namespace

TEST_F(DiscussionScreen, HidesWakeNotesOnceTheirWaitIsOverAndKeepsTheFirstResolution)
{
    roster.roster.first().effectiveStatus = QStringLiteral("online");
    roster.roster.last().effectiveStatus = QStringLiteral("Online");
    const QString waking = wakeNote("waking", "alpha");
    const QString timeout = wakeNote("reply_timeout", "beta");
    const QString idle = wakeNote("board_idle", "", "card_1");
    DiscussionScreenInputs inputs;
    inputs.awaitsBoard = true;
    auto lobby = screen(inputs);
    open(*lobby);
    EXPECT_TRUE(lobby->isAgentOnline("alpha"));
    EXPECT_FALSE(lobby->isAgentOnline("beta")) << "the status is compared exactly";
    EXPECT_EQ(lobby->retiredNotes(), QSet<QString> {waking}) << "its agent is online";
    EXPECT_EQ(lobby->withheldNotes(), QSet<QString> {idle}) << "the board is not loaded yet";
    EXPECT_TRUE(lobby->resolvedNotes().isEmpty());
    QStringList shown;
    for (const auto &event : lobby->timeline().visibleEvents)
        shown.append(event.id);
    EXPECT_FALSE(shown.contains(waking));
    EXPECT_FALSE(shown.contains(idle));
    EXPECT_TRUE(shown.contains(timeout));

    // Beta answers: the timeout note stays, resolved in place.
    injectAsAgent("beta", {{"text", "here now"}});
    ASSERT_TRUE(runTask(lobby->model().pollNewer(lobby->model().generation())));
    ASSERT_TRUE(lobby->resolvedNotes().contains(timeout));
    EXPECT_TRUE(
        lobby->resolutionCaption(timeout)->startsWith(QString::fromUtf8("Resolved — replied")));
    EXPECT_FALSE(lobby->resolutionCaption(waking));

    // The board loads with its card started: the idle note retires; the waking note stays
    // retired once alpha is no longer online, and the first resolution is kept.
    const int builds = lobby->timelineBuilds();
    inputs.awaitsBoard = false;
    inputs.unstartedCardIDs = QSet<QString> {};
    lobby->setInputs(inputs);
    EXPECT_EQ(lobby->retiredNotes(), (QSet<QString> {waking, idle}));
    EXPECT_TRUE(lobby->withheldNotes().isEmpty());
    lobby->timeline();
    EXPECT_EQ(lobby->timelineBuilds(), builds + 1) << "hiding a note rebuilds the projection";
    lobby->timeline();
    EXPECT_EQ(lobby->timelineBuilds(), builds + 1);
    roster.roster.first().effectiveStatus.reset();
    lobby->model().syncAgentsFromRoster();
    EXPECT_TRUE(lobby->retiredNotes().contains(waking));

    // A new load of the scope starts over: with alpha offline its waking note shows again.
    lobby->setFeedEpoch(1);
    ASSERT_TRUE(waitUntil([&] {
        return lobby->model().phase().kind == DiscussionViewModel::Phase::Kind::Ready
            && !lobby->model().switchingScope();
    }));
    EXPECT_EQ(lobby->retiredNotes(), QSet<QString> {idle});
}

TEST_F(DiscussionScreen, CountsOnlineAgentsWorkingOrThinkingOnceUnlessTheyWaitOnThePerson)
{
    roster.roster = {rosterAgent("alpha", "Alpha"), rosterAgent("beta", "Beta"),
                     rosterAgent("Alpha", "Alpha again"), rosterAgent("gamma", "Gamma")};
    for (DiscussionAgent &agent : roster.roster)
        agent.effectiveStatus = QStringLiteral("online");
    roster.roster[1].effectiveStatus = QStringLiteral(" online");
    auto lobby = screen();
    open(*lobby);
    EXPECT_TRUE(lobby->busyOnlineAgents().isEmpty());
    for (const QString id : {"alpha", "beta", "gamma"})
        thinking.begin(id);
    QStringList busy;
    for (const DiscussionAgent &agent : lobby->busyOnlineAgents())
        busy.append(agent.displayName);
    EXPECT_EQ(busy, (QStringList {"Alpha", "Gamma"})) << "beta is not exactly online";
    attention.setNeedsAttention("gamma", "pane-1", true);
    busy.clear();
    for (const DiscussionAgent &agent : lobby->busyOnlineAgents())
        busy.append(agent.displayName);
    EXPECT_EQ(busy, QStringList {"Alpha"}) << "an agent waiting on the person is not busy";
}

TEST_F(DiscussionScreen, MirrorsTheFeedsFollowingAndLeavesReadingsWithTheProbe)
{
    auto lobby = screen();
    open(*lobby);
    ASSERT_TRUE(probe.latest());
    EXPECT_EQ(probe.latest()->scope, "general");
    EXPECT_EQ(probe.latest()->phase, "loading") << "a fresh reading for the scope";

    injectAsAgent("alpha", {{"text", "one"}});
    ASSERT_TRUE(runTask(lobby->model().pollNewer(lobby->model().generation())));
    lobby->readFeedContent(lobby->timeline(), {}, 3);
    EXPECT_EQ(probe.latest()->rawEvents, 1);
    EXPECT_EQ(probe.latest()->drawnRows, 1);
    EXPECT_EQ(probe.latest()->placeholder, "none");
    EXPECT_EQ(probe.latest()->phase, "ready");
    EXPECT_EQ(probe.latest()->rowBuildsThisScope, 3);

    DiscussionScrollFollow follow;
    lobby->sampleScrollMetrics({400, 400}, 300, follow);
    EXPECT_TRUE(probe.latest()->hasGeometry);
    EXPECT_EQ(probe.latest()->contentDelta, 0) << "the first geometry of the scope";
    EXPECT_EQ(probe.latest()->rowBuildsSinceLastSample, 3);
    lobby->readFeedContent(lobby->timeline(), {}, 1);
    follow.followTail = false;
    lobby->sampleScrollMetrics({300, 520}, 300, follow);
    EXPECT_EQ(probe.latest()->contentDelta, 120);
    EXPECT_EQ(probe.latest()->rowBuildsSinceLastSample, 1);
    EXPECT_FALSE(probe.latest()->followTail);
    EXPECT_EQ(probe.latest()->drawnRows, 1) << "the content reading is kept";

    lobby->followTailChanged(false);
    EXPECT_FALSE(lobby->model().followingTail());
    lobby->followTailChanged(true);
    EXPECT_TRUE(lobby->model().followingTail());
}

TEST_F(DiscussionScreen, BlockedCardsBecomeQuestionsTheirAnswersMoveTheCard)
{
    const QString longTitle = QString(100, u'x');
    const RoomBlockedQueue::BlockedCard first {"card_1", longTitle, "needs a key", "alpha",
                                               "2026-01-01T00:00:00Z"};
    const RoomBlockedQueue::BlockedCard asked {"card_2", "Ship\n\tit", "which day?", {}, {}};
    // A question in the feed already asks about the second card.
    QJsonObject payload = question("q_card2", "Ship on Monday?");
    QJsonObject ask = payload.value("decision_request").toObject();
    ask.insert("task_id", "card_2");
    payload.insert("decision_request", ask);
    EventLog::NewEvent said;
    said.topic = "agent.message";
    said.type = "agent.message";
    said.payload = payload;
    said.subjectObjectId = "wp_1";
    said.source = said.actorId = "alpha";
    cloud->state().area<EventLog>().append(cloud->state(), ws, said);

    QList<std::pair<QString, RoomBlockedQueue::Action>> moves;
    bool moveSucceeds = false;
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("wp_1");
    inputs.roomID = "wp_1";
    inputs.blockedCards = QList<RoomBlockedQueue::BlockedCard> {first, asked};
    blockedCardAction = [&](RoomBlockedQueue::BlockedCard card,
                            RoomBlockedQueue::Action action) -> QCoro::Task<bool> {
        moves.append({card.id, action});
        co_return moveSucceeds;
    };
    auto room = screen(inputs);
    open(*room);

    const QList<ParsedDecisionRequest> cards = room->blockedCardQuestions();
    ASSERT_EQ(cards.size(), 1) << "the asked card makes no second question";
    const ParsedDecisionRequest &request = cards.first();
    EXPECT_EQ(request.requestId, "card:card_1:2026-01-01T00:00:00Z");
    EXPECT_EQ(request.question,
              QStringLiteral("“") + QString(79, u'x')
                  + QStringLiteral("…” is blocked — needs a key"));
    EXPECT_EQ(request.agentId, "alpha");
    EXPECT_EQ(request.taskId, "card_1");
    ASSERT_EQ(request.options.size(), 2);
    EXPECT_EQ(request.options.first().label, "Let it continue");
    EXPECT_EQ(request.options.last().label, "Back to To Do");
    EXPECT_EQ(room->decisionQueue().count(), 2);
    room->publishOpenQuestion();
    EXPECT_EQ(openQuestions.question(QStringLiteral("wp_1")), "Ship on Monday?");

    // Another option, or a move that fails, answers false and keeps the question.
    EXPECT_FALSE(runTask(room->answerDecision(request, {"approve", "Allow", {}})).value_or(true));
    EXPECT_FALSE(runTask(room->answerDecision(request, request.options.last())).value_or(true));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().second, RoomBlockedQueue::Action::release);
    EXPECT_EQ(room->blockedCardQuestions().size(), 1);
    moveSucceeds = true;
    EXPECT_TRUE(runTask(room->answerDecision(request, request.options.first())).value_or(false));
    EXPECT_EQ(moves.last(), std::pair(QStringLiteral("card_1"), RoomBlockedQueue::Action::unblock));
    EXPECT_TRUE(room->blockedCardQuestions().isEmpty()) << "hidden at once";
    EXPECT_TRUE(storedHumanMessages().isEmpty()) << "a card's answer posts nothing";

    // Blocked again after a change: a new request id, asked again.
    inputs.blockedCards = QList<RoomBlockedQueue::BlockedCard> {first, asked};
    (*inputs.blockedCards)[0].updatedAt = "2026-01-02T00:00:00Z";
    room->setInputs(inputs);
    ASSERT_EQ(room->blockedCardQuestions().size(), 1);
    // A card that left the blocked list meanwhile answers false.
    const ParsedDecisionRequest again = room->blockedCardQuestions().first();
    inputs.blockedCards = QList<RoomBlockedQueue::BlockedCard> {};
    room->setInputs(inputs);
    EXPECT_FALSE(runTask(room->answerDecision(again, again.options.first())).value_or(true));
    EXPECT_EQ(RoomBlockedQueue::unblockMessage(asked),
              QStringLiteral("I unblocked “Ship it” (card_2) — carry on with it, and say here if "
                             "it is still stuck."));
}

TEST_F(DiscussionScreen, TheRoomsCoordinatorMovesItsStepsFromChatOnlyForward)
{
    WorkflowRecipe list {"ship",
                         "Ship it",
                         {},
                         {{"plan", "Plan", {}}, {"build", "Build", {}}, {"review", "Review", {}}}};
    steps.lists = {list};
    steps.armed.insert("board_1", "ship");
    roster.roster.first().kind = QStringLiteral("claude-code");
    const auto say = [&](const QString &agent, const QString &text) {
        injectAsAgent(agent, {{"text", text}});
    };
    say("alpha", "Step 1/3: Plan");
    say("beta", "Step 3/3: Review"); // not the coordinator
    say("alpha", "Step 2/3: Build");

    // The Lobby reads nothing, but moves its high water.
    auto lobby = screen();
    open(*lobby);
    lobby->scanStepReports();
    EXPECT_EQ(steps.writes, 0);
    EXPECT_GT(lobby->stepScanSeq(), 0);
    EXPECT_FALSE(lobby->followedSteps());

    DiscussionScreenInputs inputs;
    inputs.roomID = "room_1";
    inputs.boardID = "board_1";
    inputs.coordinatorAgentId = "ALPHA";
    auto room = screen(inputs);
    EXPECT_EQ(room->stepsScopeKey(), "board_1");
    open(*room);
    room->scanStepReports();
    ASSERT_TRUE(room->followedSteps());
    EXPECT_EQ(steps.progress("board_1").current, 2) << "step 1 changes nothing, step 2 moves";
    EXPECT_EQ(steps.progress("board_1").source, WorkflowStepProgress::Source::reported("alpha"));
    const int writes = steps.writes;
    room->scanStepReports();
    EXPECT_EQ(steps.writes, writes) << "each message is read once";

    // Backwards and beyond the list change nothing; the last step, then a new run.
    say("alpha", "Back to Step 1/3: Plan");
    say("alpha", "Step 3/3: Review");
    ASSERT_TRUE(runTask(room->model().pollNewer(room->model().generation())));
    EXPECT_EQ(steps.progress("board_1").current, 3);
    WorkflowStepProgress finished = steps.progress("board_1");
    finished.current = 4;
    steps.stored.insert("board_1", finished);
    clock.advance(std::chrono::minutes(5));
    say("alpha", "Step 1/3: Plan the next request");
    ASSERT_TRUE(runTask(room->model().pollNewer(room->model().generation())));
    EXPECT_EQ(steps.progress("board_1").current, 1);
    EXPECT_EQ(steps.progress("board_1").run, 2);
    EXPECT_EQ(steps.progress("board_1").runStartedAt, finished.at);

    // A server-hosted coordinator never moves them; stopping disarms only this scope.
    roster.roster.first().kind = QStringLiteral(" Tallowin ");
    room->model().syncAgentsFromRoster();
    say("alpha", "Step 2/3: Build");
    ASSERT_TRUE(runTask(room->model().pollNewer(room->model().generation())));
    EXPECT_EQ(steps.progress("board_1").current, 1);
    steps.armed.insert("room_2", "ship");
    room->stopFollowingSteps();
    EXPECT_FALSE(steps.armed.contains("board_1"));
    EXPECT_TRUE(steps.armed.contains("room_2"));

    inputs.boardID = QString();
    EXPECT_EQ(screen(inputs)->stepsScopeKey(), "__general__") << "an empty board is no room";
    inputs.boardID.reset();
    EXPECT_EQ(screen(inputs)->stepsScopeKey(), "room_1");
}

} // namespace discussion_screen_test
