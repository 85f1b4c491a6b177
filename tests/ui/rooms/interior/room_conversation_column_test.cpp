// The open room's conversation column in the running program against the stand-in: the room's
// conversation until a card is selected, then the card's thread under its banner, rebuilt for
// each scope; "Back to room" returns to the board's or the room's conversation; the board's
// blocked card asks its question in the room's conversation, and answering it moves the card.
// The inputs it hands the conversation follow a table of scopes. With TALLOWIN_SCREENSHOT_DIR
// set, saves the thread banner, the Steps strip compact and full, the clear-board sheet and the
// team change card in both schemes.
#include "ui/rooms/interior/room_conversation_column.h"

#include "ui/rooms/interior/clear_board_sheet.h"
#include "ui/rooms/interior/models/room_steps_sync.h"
#include "ui/rooms/interior/room_team_change_card.h"
#include "ui/settings/typed_confirm_sheet.h"

#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/decision_question_views.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/shell/conversation_screens.h"
#include "ui/shell/lobby_window.h"

#include "board_objects.h"
#include "event_log.h"
#include "program_test.h"
#include "recording_claims.h"
#include "roster.h"
#include "screenshots.h"
#include "task_board.h"
#include "ui/agents/agent_avatar.h"
#include "ui/discussion/message_row.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace room_conversation_column_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::TaskBoard;
using TestSupport::runTask;
using TestSupport::waitUntil;

// One row of the table: the board, the card and whether the board is loaded go into the state,
// while scope and discussionName are what the inputs must come out with.
struct ScopeCase
{
    // Used as the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char *name;
    std::optional<QString> board;
    std::optional<QString> boardTitle;
    std::optional<QString> task;
    std::optional<QString> taskTitle;
    bool loaded;
    QString scope;
    QString discussionName;
};

class ConversationScopes : public testing::TestWithParam<ScopeCase>
{
};

// The order of precedence is card, child board, room. With board "board" and card "c1" the mode's
// scope is "c1", yet boardID still says "board": choosing a card narrows the conversation without
// dropping the board. No program is needed, since the inputs are computed from the state alone.
TEST_P(ConversationScopes, FollowTheCardThenTheChildBoardThenTheRoom)
{
    const ScopeCase &row = GetParam();
    RoomConversationState state;
    state.roomID = "room";
    state.roomTitle = "Launch";
    state.selectedBoardID = row.board;
    state.selectedBoardTitle = row.boardTitle;
    state.selectedTaskID = row.task;
    state.selectedTaskTitle = row.taskTitle;
    state.boardLoaded = row.loaded;
    state.coordinatorID = "lead";
    // One card per lane, each meant for one list below: c1 in "ready" is the unstarted card, and
    // c2 in "blocked", with its reason, is the card that asks a question.
    state.columns
        = {{"ready", "Ready", {RoomBoardTask::Fields {.taskObjectId = "c1", .title = "Plan"}}},
           {"blocked",
            "Blocked",
            {RoomBoardTask::Fields {
                .taskObjectId = "c2", .title = "Ship", .blockerReason = "which day?"}}}};
    const DiscussionScreenInputs inputs = roomConversationInputs(state);
    EXPECT_EQ(inputs.mode, DiscussionMode::object(row.scope));
    EXPECT_EQ(inputs.discussionName, row.discussionName);
    EXPECT_EQ(inputs.roomID, QString("room"));
    EXPECT_EQ(inputs.boardID, row.board);
    EXPECT_EQ(inputs.taskID, row.task);
    EXPECT_EQ(inputs.pulseScope, QString("room"));
    // The state's coordinator arrives as the room's coordinator; the plain coordinator field stays
    // empty and still counts as resolved.
    EXPECT_EQ(inputs.roomCoordinatorAgentId, QString("lead"));
    EXPECT_FALSE(inputs.coordinatorAgentId);
    EXPECT_TRUE(inputs.coordinatorResolved);
    EXPECT_EQ(inputs.awaitsBoard, !row.loaded);
    // The state carries the same columns in both cases, so the loaded flag alone decides whether
    // the two lists are given.
    if (row.loaded) {
        EXPECT_EQ(inputs.unstartedCardIDs, QSet<QString> {"c1"});
        ASSERT_TRUE(inputs.blockedCards);
        ASSERT_EQ(inputs.blockedCards->size(), 1);
        EXPECT_EQ(inputs.blockedCards->first().id, "c2");
    } else {
        EXPECT_FALSE(inputs.unstartedCardIDs) << "none, not empty, until the board loads";
        EXPECT_FALSE(inputs.blockedCards);
    }
}

// The padded title in CardOnAChildBoard comes back with its spaces, which pins that names are
// passed through untrimmed. The row with a board but no title checks that the scope is still the
// board while the name falls back to the room's.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversationScopes,
    testing::Values(
        ScopeCase {"Room", {}, {}, {}, {}, true, "room", "Launch"},
        ScopeCase {"RoomBeforeItsBoardLoads", {}, {}, {}, {}, false, "room", "Launch"},
        ScopeCase {"ChildBoard", "board", "Milestone", {}, {}, true, "board", "Milestone"},
        ScopeCase {
            "UnknownChildBoardTakesTheRoomsName", "board", {}, {}, {}, true, "board", "Launch"},
        ScopeCase {"CardOnAChildBoard", "board", "Milestone", "c1", "  Plan  ", true, "c1",
                   "  Plan  "},
        ScopeCase {"CardInTheRoom", {}, {}, "c1", "Plan", true, "c1", "Plan"}),
    [](const testing::TestParamInfo<ScopeCase> &info) { return std::string(info.param.name); });

// SetUp fills the local cloud but does not start the program. A test can therefore add its own
// cards, agents and events first and call open() afterwards, so that the program's first load
// already finds them.
class RoomConversationTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen}));
        roomId = room("Launch");
        childId = room("Milestone", roomId);
        planCard = card(roomId, "Plan the launch");
        // Claimed and started before it is blocked, so the card is stopped in the middle of its
        // work; answering its question later brings it back to "running".
        blockedCard = card(roomId, "Ship the notes", {"claim", "start"});
        ASSERT_FALSE(tasks()
                         .act(state(), ws, blockedCard, "block", "claude",
                              {{"reason", "Which day do we ship?"}})
                         .refusal);
    }

    void TearDown() override
    {
        // The column refers to the open room, and its conversations use the feed the lobby shares,
        // so the column goes first. All three go before the base class's TearDown, because as
        // plain members they would be destroyed only after it.
        column.reset();
        openRoom.reset();
        lobby.reset();
        ProgramTest::TearDown();
    }

    LocalCloud::CloudState &state() { return cloud->state(); }
    TaskBoard &tasks() { return state().area<TaskBoard>(); }
    // Adds a board straight to the local cloud and returns its id. With a parent given it becomes
    // that room's child board, as Milestone is to Launch.
    QString room(const QString &name, const QString &parent = {})
    {
        BoardObjects::NewWorkPackage wanted {QStringLiteral("Objective of ") + name};
        wanted.name = name;
        wanted.parentId = parent;
        return state()
            .area<BoardObjects>()
            .addWorkPackage(state(), ws, wanted)
            .value("id")
            .toString();
    }
    // Creates the card, links it to the board and then applies the verbs in the order given, as
    // agent "claude". Each verb acts on the status the one before left, so {"claim", "start"}
    // leaves a card under way and an empty list leaves it unstarted.
    QString card(const QString &in, const QString &title, const QStringList &verbs = {})
    {
        const QString id = tasks()
                               .create(state(), ws, {title, {}, {}, "manual", "manual"})
                               .value("id")
                               .toString();
        // The card is created in the workspace without a board; this link is what puts it on one.
        state().area<BoardObjects>().attach(state(), ws, in, id, "contains");
        for (const QString &verb : verbs)
            EXPECT_FALSE(tasks().act(state(), ws, id, verb, "claude", {}).refusal);
        return id;
    }
    // Reads the status the local cloud holds rather than the one the model shows, so a test sees
    // that a move really arrived there. The id must belong to an existing card, since the result
    // is dereferenced directly.
    QString statusOf(const QString &id)
    {
        return tasks().task(ws, id)->value("content").toObject().value("status").toString();
    }

    // The program, its rooms model showing the room, and the room's column over it.
    void open()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        AppContext &context = app->context();
        // The steps depend on each other: the workspace has to be selected and the rooms model has
        // to exist before the model can load its list and then read the one room in detail.
        ASSERT_TRUE(waitUntil([&] { return context.selectedWorkspaceId() == ws; },
                              TestSupport::programBound));
        ASSERT_TRUE(waitUntil([&] { return context.rooms().workPackages() != nullptr; },
                              TestSupport::programBound));
        model = context.rooms().workPackages();
        ASSERT_TRUE(runTask(model->load()));
        ASSERT_TRUE(runTask(model->select(roomId)));
        // Created before the column because every conversation uses the feed it shares. Its routes
        // only note that they were taken, so no settings or console window opens.
        lobby = std::make_unique<LobbyWindows>(
            context, app->ui(), app->delegate(),
            LobbyWindows::Routes {
                .agentSettings = [this] { routed.append(QStringLiteral("agentSettings")); },
                .revealConsole =
                    [this](const QString &agentId) {
                        routed.append(QStringLiteral("revealConsole ") + agentId);
                    },
                // These rooms' windows show their conversation alone.
                .participants = [](const QString &) -> QWidget * { return nullptr; }});
        OpenRoom::Inputs inputs {.api = context.signIn().api,
                                 .workspaceId = ws,
                                 .roomID = roomId,
                                 .onOpenObject = [](const QString &) {}};
        // The open room gets the program's own stores and model by reference, so a change made
        // through the model in a test reaches it the same way as in use. Only the claims are the
        // test's own recorder.
        openRoom = std::make_unique<OpenRoom>(
            OpenRoom::Services {*model, app->router(), context.teams().recipes,
                                context.realtime().roster(), context.rooms().coordinatorOverrides,
                                context.coordination().boardHolds, context.teams().steps,
                                context.rooms().nav, context.rooms().rules, context.rooms().watch,
                                context.defaults(), claims, context.clock(), context.sleeper()},
            std::move(inputs));
        // The callbacks below are kept by the column and run after open() has returned, so they
        // capture these pointers and the workspace id by value instead of referring to the locals.
        AppContext *program = &context;
        UIContext *windows = &app->ui();
        ConversationFeedShared *feed = &lobby->shared();
        const QString workspace = ws;
        WorkPackagesViewModel *rooms = model;
        RoomConversationColumn::Services services {
            .makeConversation
            = [program, windows, feed, workspace](const DiscussionScreenInputs &inputs,
                                                  RoomConversationColumn::BlockedCardAnswer answer,
                                                  QWidget *parent) -> DiscussionView * {
                // Counts every conversation the column asks for, which lets a test tell a rebuilt
                // conversation from one that was only given new inputs.
                ++built;
                ConversationScreenHooks hooks;
                // The answer callback comes from the column and is handed on to the conversation,
                // which is how a choice made on a question card finds its way back out.
                hooks.blockedCardAction = std::move(answer);
                return makeConversationScreen(*program, *windows, *feed, workspace, inputs,
                                              std::move(hooks), parent);
            },
            // The board's move, as the room's card actions make it.
            .answerBlockedCard = [rooms](RoomBlockedQueue::BlockedCard card,
                                         RoomBlockedQueue::Action action) -> QCoro::Task<bool> {
                // Unblocking sends the card on to the "progress" lane; the other answer puts it
                // back in "ready". The card is a by-value parameter, so it lives in the
                // coroutine's frame while the move is awaited.
                const QString to
                    = action == RoomBlockedQueue::Action::Unblock ? "progress" : "ready";
                co_return co_await rooms->moveCard(card.id, "blocked", to, std::nullopt,
                                                   std::nullopt, true);
            }};
        column = std::make_unique<RoomConversationColumn>(*openRoom, std::move(services));
        column->resize(720, 560);
        column->show();
        // Comes last, when the column already exists and is shown, so that it is there for
        // whatever the appearance sets off.
        openRoom->presence().appear();
    }
    // Fetches the view anew on each poll instead of once, because a change of scope replaces it.
    // No view yet counts as not ready.
    bool conversationReady()
    {
        return waitUntil([&] {
            DiscussionView *view = column->conversation();
            return view
                && view->controller().model().phase().kind
                == DiscussionViewModel::Phase::Kind::Ready;
        });
    }

    QString roomId;
    QString childId;
    QString planCard;
    QString blockedCard;
    // Owned by the program's rooms services and set in open(); it is null until then.
    WorkPackagesViewModel *model = nullptr;
    TestSupport::RecordingClaims claims;
    QStringList routed; // the lobby's routes out of these rooms, in the order taken
    // The lobby, the open room and the column are declared in the order they are built, so member
    // destruction alone would also take them down in reverse.
    std::unique_ptr<LobbyWindows> lobby;
    std::unique_ptr<OpenRoom> openRoom;
    std::unique_ptr<RoomConversationColumn> column;
    // Static because the callback that raises it does not capture the fixture. It keeps its value
    // from one test to the next, so a test either sets it to 0 first or compares it with a count
    // taken earlier.
    static inline int built = 0;
};

TEST_F(RoomConversationTest, ACardsThreadShowsUnderItsBannerAndBackToRoomReturnsToTheRoom)
{
    built = 0;
    open();
    ASSERT_TRUE(conversationReady());
    EXPECT_FALSE(column->banner()->isVisible());
    EXPECT_EQ(column->inputs()->mode, DiscussionMode::object(roomId));
    EXPECT_EQ(built, 1);
    // A QPointer becomes null when its object is deleted, so the check further down tells a
    // deleted conversation from one that is merely hidden.
    QPointer<DiscussionView> roomConversation = column->conversation();

    // Selecting a card shows its thread, in a conversation of its own.
    openRoom->selection().select(planCard, QStringLiteral("  Plan the launch  "));
    EXPECT_TRUE(column->banner()->isVisible());
    EXPECT_EQ(column->banner()->titleText()->text(), QStringLiteral("  Plan the launch  "));
    EXPECT_EQ(column->banner()->titleText()->textFormat(), Qt::PlainText);
    // The title's two leading spaces follow the one after "for", hence three in a row: the spoken
    // name leaves the title untrimmed too.
    EXPECT_EQ(column->banner()->accessibleName(),
              QStringLiteral("Showing the thread for   Plan the launch  "));
    // No events are processed between the selection and this check, so the old view has to be
    // deleted at once; one left to deleteLater would still be there.
    EXPECT_FALSE(roomConversation) << "the room's conversation went with its scope";
    EXPECT_EQ(built, 2);
    ASSERT_TRUE(conversationReady());
    EXPECT_EQ(column->conversation()->controller().inputs().mode, DiscussionMode::object(planCard));
    EXPECT_EQ(column->conversation()->controller().inputs().taskID, planCard);

    QTest::mouseClick(column->banner()->backButton(), Qt::LeftButton);
    EXPECT_FALSE(openRoom->selection().taskID());
    EXPECT_FALSE(openRoom->selection().taskTitle());
    EXPECT_FALSE(column->banner()->isVisible());
    // Coming back builds a third conversation, as the first one was deleted when the card was
    // selected.
    EXPECT_EQ(built, 3);
    EXPECT_EQ(column->conversation()->controller().inputs().mode, DiscussionMode::object(roomId));

    // With a child board shown, the way back leads to the board's conversation.
    ASSERT_TRUE(runTask(model->openBoard(childId)));
    // The board is opened through the model, not the column, so the test waits for the change to
    // reach the column's inputs before it selects a card.
    ASSERT_TRUE(waitUntil([&] { return column->inputs()->boardID == childId; }));
    openRoom->selection().select(planCard, QStringLiteral("Plan the launch"));
    EXPECT_EQ(column->inputs()->boardID, childId) << "the card keeps the board it is on";
    QTest::mouseClick(column->banner()->backButton(), Qt::LeftButton);
    // Clearing the card leaves the selected board alone, and without a card the board is next in
    // precedence, ahead of the room.
    EXPECT_EQ(column->inputs()->mode, DiscussionMode::object(childId));
    EXPECT_EQ(column->inputs()->discussionName, QString("Milestone"));
}

TEST_F(RoomConversationTest, AnsweringABlockedCardsQuestionInTheRoomsConversationMovesTheCard)
{
    open();
    ASSERT_TRUE(conversationReady());
    ASSERT_TRUE(column->inputs()->blockedCards);
    ASSERT_EQ(column->inputs()->blockedCards->size(), 1);
    DiscussionView *view = column->conversation();
    // Taken as a baseline after the first conversation is ready, since earlier tests in the same
    // process may have raised the count.
    const int before = built;
    ASSERT_TRUE(waitUntil([&] { return view->questionsPill()->isVisible(); }));
    QTest::mouseClick(view->questionsPill(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->questionsPopover() != nullptr; }));
    DecisionQuestionCard *question = view->questionsPopover()->card();
    ASSERT_TRUE(question);
    ASSERT_EQ(question->optionRows().size(), 2);
    // Two options stand for the two lanes a blocked card can go to. The id is checked before the
    // click, because clicking the other one would send the card to "ready" and the wait for
    // "running" would only time out.
    DecisionOptionRow *carryOn = question->optionRows().first();
    EXPECT_EQ(carryOn->option().id, RoomBlockedQueue::unblockOptionId);
    QTest::mouseClick(carryOn, Qt::LeftButton);

    // The click travels through the conversation's hook and answerBlockedCard to moveCard, and the
    // move to the "progress" lane shows up in the local cloud as status "running". The longer
    // limit leaves time for that whole path.
    ASSERT_TRUE(waitUntil([&] { return statusOf(blockedCard) == "running"; }, 10s));
    // The model's reload reaches the conversation: nothing is blocked any more.
    ASSERT_TRUE(waitUntil([&] {
        // The list must be there and be empty. Absent would mean that the board is not loaded,
        // which is no proof that nothing is blocked.
        return column->inputs()->blockedCards && column->inputs()->blockedCards->isEmpty();
    }));
    EXPECT_EQ(built, before) << "the same conversation, given the new board";
}

// The agent a card is handed to answers in the card's thread and completes the card: both rows
// carry who sent them, by the name and picture the room's own conversation gives that agent.
TEST_F(RoomConversationTest, AnAgentsRowsInACardsThreadCarryItsNameAndPicture)
{
    // Added before open(), so the roster already knows the agent when its rows are built. The
    // verbs and the message below name it by agent_id "milo", while the rows must show the display
    // name "Milo".
    state().area<LocalCloud::Roster>().workspaces[ws].agents
        << QJsonObject {{"id", "agt_milo"},
                        {"agent_id", "milo"},
                        {"display_name", "Milo"},
                        {"kind", "claude"},
                        {"created_at", "2026-03-01T12:00:00Z"}};
    ASSERT_FALSE(tasks().act(state(), ws, planCard, "claim", "milo", {}).refusal);
    // The subject is the card, which is what places the message in its thread. It falls between
    // the claim and the start, so the thread mixes the agent's words with its steps.
    state().area<LocalCloud::EventLog>().append(
        state(), ws,
        {.topic = "agent.message",
         .type = "agent.message",
         .payload = QJsonObject {{"text", "Drafted the launch plan; it is on the card."}},
         .subjectObjectId = planCard,
         .source = "milo",
         .actorId = "milo"});
    ASSERT_FALSE(tasks().act(state(), ws, planCard, "start", "milo", {}).refusal);
    ASSERT_FALSE(tasks().act(state(), ws, planCard, "complete", "milo", {}).refusal);
    open();
    ASSERT_TRUE(conversationReady());
    openRoom->selection().select(planCard, QStringLiteral("Plan the launch"));
    ASSERT_TRUE(conversationReady());
    // Taken only after the second wait: the selection replaced the room's conversation, and a
    // pointer fetched earlier would be dangling.
    DiscussionView *view = column->conversation();
    // Whether an agent's row shows who sent it: its picture and its name above the text.
    const auto showsItsSender = [](DiscussionMessageRow *row) {
        // Three things have to hold together: the row is told to show a header, its picture is
        // visible, and some visible text in it is exactly the name. A hidden label with the right
        // name does not count.
        auto *avatar = row->findChild<AgentAvatar *>();
        const QList<TWText *> texts = row->findChildren<TWText *>();
        return row->input().showsHeader && avatar && avatar->isVisible()
            && std::any_of(texts.cbegin(), texts.cend(), [](const TWText *text) {
                   return text->isVisible() && text->text() == "Milo";
               });
    };
    // The feed settles each row as the thread's events arrive: every one of the agent's rows,
    // its reply and its card's steps, comes to show its sender.
    QStringList senders;
    QStringList without;
    const bool settled = waitUntil([&] {
        // Both lists start afresh on each poll, so after a timeout they describe the last pass
        // alone and the failure message shows what was on screen then.
        senders.clear();
        without.clear();
        for (DiscussionMessageRow *row : view->findChildren<DiscussionMessageRow *>()) {
            if (!row->isVisible() || row->input().message.role != DiscussionRole::Agent)
                continue;
            senders << row->input().message.typeLabel;
            if (!showsItsSender(row))
                without << row->input().message.typeLabel;
        }
        // An empty list of rows without a sender also holds when there are no rows at all.
        // Requiring both labels makes sure that the reply and the completed step have arrived.
        return without.isEmpty() && senders.contains("agent message")
            && senders.contains("task completed");
    });
    EXPECT_TRUE(settled) << "rows: " << senders.join(", ").toStdString()
                         << "; without a sender: " << without.join(", ").toStdString();
}

TEST_F(RoomConversationTest, ThreadBannerScreenshots)
{
    // Checked before open(), so a run without a screenshot directory does not start the program.
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    open();
    openRoom->selection().select(planCard, QStringLiteral("Plan the launch"));
    ASSERT_TRUE(conversationReady());
    TestSupport::saveInBothSchemes(app->ui().theme(), "d-thread-banner",
                                   [&](ColorScheme) { return column->grab(); });
}

// The room's Steps strip, compact and full, the clear-board sheet with its word typed and the
// team change card, over the room in the program.
TEST_F(RoomConversationTest, StepsStripClearSheetAndTeamCardScreenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    // These cards join the two from SetUp, and both are made before open() so that its load and
    // select read them. One is complete and the other under way, which gives the strip different
    // step states to draw.
    card(roomId, "Step 1 plan the release", {"claim", "start", "complete"});
    card(roomId, "Step 2 write the notes", {"claim", "start"});
    open();
    WorkflowRecipeStore &steps = app->context().teams().steps;
    steps.saveCustom({"release",
                      "Release",
                      {},
                      {{QUuid::createUuid(), "Plan the release", {}},
                       {QUuid::createUuid(), "Write the notes", {}},
                       {QUuid::createUuid(), "Review", {}},
                       {QUuid::createUuid(), "Ship", {}}}});
    // The recipe has to be saved first, because it is looked up here by its id and dereferenced.
    // The fixed date keeps the run's start the same each time.
    steps.arm(*steps.recipe("release"), roomId, QDateTime(QDate(2026, 1, 1), QTime(), Qt::UTC));
    // Reads the room once more after the recipe is armed, before the strip's input is taken from
    // the open room.
    ASSERT_TRUE(runTask(model->select(roomId)));
    Theme &theme = app->ui().theme();
    // Builds a fresh strip for each picture, so each scheme is drawn from scratch. The width
    // selects the form: a number gives the compact strip and nullopt the full one.
    const auto strip = [&](std::optional<int> width, const QSize &size) {
        QWidget frame;
        frame.resize(size);
        const std::optional<RoomBoardSteps> input = roomStepsStrip(*openRoom, width);
        EXPECT_TRUE(input);
        // The strip is a child of the frame on the stack and is destroyed with it, so the picture
        // is taken before the lambda returns.
        QWidget *shown = app->ui().stepsColumns().makeColumn(
            *input, [](const QString &) { return std::nullopt; }, &frame);
        EXPECT_TRUE(shown);
        auto *layout = new QHBoxLayout(&frame);
        layout->addWidget(shown, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch();
        frame.show();
        return std::make_unique<QPixmap>(frame.grab());
    };
    TestSupport::saveInBothSchemes(theme, "d-steps-strip-compact", [&](ColorScheme) {
        return *strip(300, {120, 420});
    });
    TestSupport::saveInBothSchemes(theme, "d-steps-strip-full", [&](ColorScheme) {
        return *strip(std::nullopt, {300, 420});
    });

    openRoom->sheets().setClearingBoard(true);
    // The sheet gets the column as parent but is owned by this pointer. It is local, so it goes
    // before the column does, and deleting a child first removes it from its parent.
    std::unique_ptr<TypedConfirmSheet> sheet(makeClearBoardSheet(*openRoom, column.get()));
    sheet->show();
    QTest::keyClicks(sheet->field(), QStringLiteral("DELETE"));
    TestSupport::saveInBothSchemes(theme, "d-clear-board-sheet",
                                   [&](ColorScheme) { return sheet->grab(); });
    // Cancelled although the word is typed, so the board keeps its cards for the team change card
    // that follows.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);

    // The request is set before the card is made, as the card is built over the open room's state.
    // nullopt asks for no particular team.
    openRoom->sheets().setPendingTeamChange(TeamChangeRequest {std::nullopt});
    std::unique_ptr<RoomTeamChangeCard> teamCard(makeRoomTeamChangeCard(
        *openRoom,
        RoomTeamChange::Services {.model = nullptr,
                                  .castTeam = [](QString, QString) -> QCoro::Task<CastOutcome> {
                                      co_return CastOutcome::noCrew();
                                  },
                                  .clearTeam = [](const QString &) {}},
        column.get()));
    teamCard->show();
    TestSupport::saveInBothSchemes(theme, "d-team-change-card",
                                   [&](ColorScheme) { return teamCard->grab(); });
    // Escape has to do more than close the card: the pending request in the room's sheet state
    // must be cleared with it.
    QTest::keyClick(teamCard.get(), Qt::Key_Escape);
    EXPECT_FALSE(openRoom->sheets().pendingTeamChange());
}

} // namespace

} // namespace room_conversation_column_test
