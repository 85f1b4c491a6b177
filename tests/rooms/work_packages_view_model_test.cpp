// The rooms model against the stand-in on a manual clock: loading and opening the first program,
// stale replies, the edits and their edge cases, card moves with their verbs and claims, the
// child-board purge behind its question, the 5 s refresh and the task-event nudges.
#include "rooms/work_packages_view_model.h"

#include "coordination/pipeline/task_event_notifier.h"
#include "coordination/ports/room_board_index.h"
#include "discussion/transcript_cache.h"
#include "foundation/user_defaults.h"
#include "rooms/board/room_board_lanes.h"
#include "rooms/ports/child_board_purge_confirming.h"
#include "rooms/rooms_nav.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/supervision/room_rules_store.h"

#include "board_objects.h"
#include "deferred_completions.h"
#include "recording_claims.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace work_packages_view_model_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using LocalCloud::ReplyGate;
using LocalCloud::TaskBoard;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The question before a purge, answered by the test when it chooses.
class AnsweredPurge final : public ChildBoardPurgeConfirming
{
public:
    // Holds one entry per question, so its size counts the questions asked. The tests read it to
    // tell a purge that asked again from one that stayed silent.
    QList<QList<Board>> asked;
    QString roomTitle;

    // The question is recorded before the coroutine suspends, so a test can wait for asked to grow
    // and know that an answer can now be given. The arguments are taken by value because they must
    // stay alive in the coroutine frame across the wait.
    QCoro::Task<bool> confirmPurge(QString title, QList<Board> boards) override
    {
        roomTitle = title;
        asked.append(boards);
        QCoro::Task<bool> answering = m_answers.wait(title);
        co_return co_await std::move(answering);
    }
    // The wait is keyed by the title of the latest question, so this must be called after
    // confirmPurge has run. With two differently titled questions open at once, it would answer
    // the later one.
    void answer(bool deleting) { m_answers.complete(roomTitle, deleting); }

private:
    TestSupport::DeferredCompletions<bool> m_answers;
};

// Sets up one model per test against its own server state. The tests arrange rooms and cards
// directly in that state, drive the model through its public calls, then compare three things:
// what the model shows, what the server holds and which requests were received.
class WorkPackagesViewModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Everything below goes through the server, so a missing one has to stop here. A fatal
        // failure in SetUp also keeps gtest from running the test body.
        ASSERT_TRUE(stand.cloud);
        auto confirming = std::make_unique<AnsweredPurge>();
        // The raw pointer is taken before the move below, because confirming is null afterwards.
        // Ownership goes to confirmation, and the test keeps this pointer to give the answers.
        purge = confirming.get();
        confirmation.install(std::move(confirming));
        // The same manual clock fills both clock arguments, so one advance() moves all the time
        // the model sees.
        model = makeWorkPackagesViewModel(
            *stand.client, stand.ws,
            {index, nav, transcripts, claims, taskEvents, confirmation, stand.clock, stand.clock});
    }

    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    // Gives the live board storage. Changes made through it involve no HTTP request, so arranging
    // rooms leaves the request counts the tests check untouched.
    BoardObjects &board() { return state().area<BoardObjects>(); }
    QString prefix() const { return "/api/workspaces/" + stand.ws; }
    QString roomPath(const QString &id) const { return prefix() + "/work-packages/" + id; }

    // Creates the room first and then overwrites its status, since the creation spec used here
    // carries an objective, a name and a parent but no status. An empty parent makes a top-level
    // program; a room's id as parent makes a child board of it.
    QString room(const QString &objective, const QString &status = "active",
                 const QString &parent = {})
    {
        BoardObjects::NewWorkPackage spec {objective, {}, std::nullopt};
        spec.parentId = parent;
        const QString id
            = board().createWorkPackage(state(), stand.ws, spec).value("id").toString();
        setStatus(id, status);
        return id;
    }
    // The id must name an object already on the board, as the pointer is used directly.
    // QJsonObject::value returns a copy, so the changed content has to be inserted back or the new
    // status would be lost.
    void setStatus(const QString &id, const QString &status)
    {
        QJsonObject *object = board().mutableObject(stand.ws, id);
        QJsonObject content = object->value("content").toObject();
        content.insert("status", status);
        object->insert("content", content);
    }
    // Makes a task and links it to the room with "contains", which is what puts it on the board.
    // The new card starts as "ready", and the move tests count on that as their first lane.
    QString card(const QString &roomId, const QString &title = "Write the docs")
    {
        const QString id = state()
                               .area<TaskBoard>()
                               .create(state(), stand.ws, title, {}, "manual")
                               .value("id")
                               .toString();
        board().attach(state(), stand.ws, roomId, id, "contains");
        return id;
    }
    // Reads the status the server holds, in contrast to shownState, which reads what the model
    // shows. During a move the two can differ. The card must exist, as the pointer is used
    // unchecked.
    QString statusOf(const QString &cardId)
    {
        return state()
            .area<TaskBoard>()
            .task(stand.ws, cardId)
            ->value("content")
            .toObject()
            .value("status")
            .toString();
    }
    // The task state the model shows for a card.
    std::optional<WPTaskState> shownState(const QString &cardId) const
    {
        const auto &shown = model->shownDetail();
        // With no detail loaded there is nothing to show, so the answer is the same as for a card
        // that is not on the board.
        if (!shown)
            return std::nullopt;
        for (const WorkPackageLinkDTO &link : shown->links) {
            if (link.target.id == cardId)
                return link.target.task;
        }
        // An absent card gives an empty optional, which the delete test uses as proof of removal.
        // Tests that read a field with -> rely on the card still being linked.
        return std::nullopt;
    }
    int count(const QByteArray &method, const QString &path) const
    {
        return stand.cloud->countReceived(method, path);
    }
    // Counts reads of the list alone. A room's detail has a longer path, ending in the room's id,
    // and is counted separately through roomPath.
    int listReads() const { return count("GET", prefix() + "/work-packages"); }
    // Gives each task verb as its name, a space and its compact JSON body, in the order received,
    // for example: start {"agent_id":"claude"}. QJsonObject keeps its keys sorted, so the text can
    // be compared whatever order the client wrote them in.
    QList<QByteArray> verbsSent() const
    {
        QList<QByteArray> verbs;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received()) {
            // The trailing slash in "/tasks/" leaves out the POST that creates a task, whose path
            // ends in "/tasks". What remains has the verb as its last path segment.
            if (request.method == "POST" && request.path.contains("/tasks/"))
                verbs << request.segments.last().toUtf8() + " "
                        + QJsonDocument::fromJson(request.body).toJson(QJsonDocument::Compact);
        }
        return verbs;
    }
    // True means that select ran to its end and a detail arrived. Tests assert on it because a
    // finished select alone does not prove that the room could be read.
    bool selectRoom(const QString &id)
    {
        return runTask(model->select(id)) && model->detail().has_value();
    }

    // The order of these members matters. Members are built from top to bottom and destroyed in
    // reverse, so defaults needs folder before it, nav needs defaults, and the model at the end
    // goes away before the objects it was given.
    TestSupport::StandInClient stand;
    RoomBoardIndex index;
    QTemporaryDir folder;
    // The settings live in the temporary folder, so nav starts from an empty file in each test and
    // leaves the user's own settings alone.
    UserDefaults defaults {folder.filePath("defaults.ini")};
    RoomsNav nav {defaults};
    DiscussionTranscriptCache transcripts;
    TestSupport::RecordingClaims claims;
    TaskEventNotifier taskEvents;
    ChildBoardPurgeConfirmation confirmation;
    // Not owned: the object belongs to confirmation, so this must not be deleted here.
    AnsweredPurge *purge = nullptr;
    std::unique_ptr<WorkPackagesViewModel> model;
};

// Of the five rooms, three have no parent and count as programs, including the shipped and the
// archived one. Opening skips "Shipped work" although it was created first, takes "Launch", and
// then lands on its blocked milestone rather than the active one.
TEST_F(WorkPackagesViewModelTest, ALoadListsEveryRoomAtOnceAndOpensTheFirstActiveProgramOnItsFocus)
{
    room("Shipped work", "shipped");
    const QString launch = room("Launch");
    room("First milestone", "active", launch);
    const QString blocked = room("Second milestone", "blocked", launch);
    const QString old = room("Old work");
    // The archive mark sits on the object itself, beside "content", whereas the status lies inside
    // "content". That is why setStatus cannot be used here.
    board().mutableObject(stand.ws, old)->insert("archived_at", "2026-01-01T00:00:00.000Z");
    const QString cardId = card(blocked);

    // The spy has to exist before load() so that the change is caught. One signal means the flag
    // went to loaded once and did not flicker.
    QSignalSpy loadedChanges(model.get(), &WorkPackagesViewModel::listLoadedChanged);
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(listReads(), 1);
    EXPECT_EQ(model->summaries().size(), 5);
    EXPECT_EQ(model->programs().size(), 3);
    EXPECT_TRUE(model->listLoaded());
    EXPECT_FALSE(model->loading());
    EXPECT_EQ(loadedChanges.count(), 1);
    EXPECT_EQ(model->selectedProgramID(), launch);
    EXPECT_EQ(model->selectedID(), blocked);
    ASSERT_TRUE(model->detail());
    EXPECT_EQ(model->selectedContent()->objective, "Second milestone");
    // The index knows the boards and the cards of every detail stored.
    EXPECT_EQ(index.parentBoard(blocked), launch);
    EXPECT_TRUE(index.isArchived(old));
    // The card hangs on the blocked milestone, yet the index answers with the program above it: a
    // card on a child board is found under its parent room.
    EXPECT_EQ(index.roomForTask(cardId), launch);
}

// A failed load still counts as loaded, so whoever waits on listLoaded gets an end to the wait and
// can show the error in place of an empty list.
TEST_F(WorkPackagesViewModelTest, AFailedFirstLoadStillEndsLoadedWithTheErrorAndNothingOpen)
{
    stand.cloud->faults().add(
        Fault::status(500, "oops", "The list is down.").on("GET", prefix() + "/work-packages"));
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_TRUE(model->summaries().isEmpty());
    EXPECT_TRUE(model->listLoaded());
    EXPECT_EQ(model->error(), QString("The list is down."));
    EXPECT_FALSE(model->selectedID());
}

// The setter does not compare old and new values. The second call changes nothing and still
// signals, so a listener must not take the signal as proof of a different value.
TEST_F(WorkPackagesViewModelTest, EveryAssignmentSignalsEvenAnEqualValue)
{
    QSignalSpy errors(model.get(), &WorkPackagesViewModel::errorChanged);
    model->setError(std::nullopt);
    model->setError(std::nullopt);
    EXPECT_EQ(errors.count(), 2);
}

// Both replies are held so that the test decides their order. QCoro tasks start at once, so the
// first select is already under way when the second overtakes it. The first reply is then let
// through while the second is still held, which is the moment a stale detail could be shown.
TEST_F(WorkPackagesViewModelTest, ASelectOvertakenByAnotherIsDropped)
{
    const QString first = room("First");
    const QString second = room("Second");
    auto firstGate = std::make_shared<ReplyGate>();
    auto secondGate = std::make_shared<ReplyGate>();
    stand.cloud->faults().add(Fault::held(firstGate).on("GET", roomPath(first)));
    stand.cloud->faults().add(Fault::held(secondGate).on("GET", roomPath(second)));
    QCoro::Task<> selectingFirst = model->select(first);
    QCoro::Task<> selectingSecond = model->select(second);
    // Waiting for the second request to arrive proves that it is in flight before the first reply
    // is released.
    ASSERT_TRUE(waitUntil([&] { return count("GET", roomPath(second)) == 1; }));
    firstGate->open();
    ASSERT_TRUE(runTask(std::move(selectingFirst)));
    EXPECT_FALSE(model->detail()) << "the first room's reply is dropped";
    EXPECT_TRUE(model->detailLoading()) << "the newer request keeps the flag";
    secondGate->open();
    ASSERT_TRUE(runTask(std::move(selectingSecond)));
    EXPECT_EQ(model->detail()->workPackage.id, second);
    EXPECT_FALSE(model->detailLoading());
}

TEST_F(WorkPackagesViewModelTest, ABoardThatFailsToOpenFallsBackToMainWithTheWordedError)
{
    const QString id = room("Launch");
    ASSERT_TRUE(selectRoom(id));
    // This id was never created, so the read answers not found. The error joins a fixed sentence,
    // saying that Main is shown, with the errorText for a missing object in brackets.
    ASSERT_TRUE(runTask(model->openBoard(QString("obj_missing"))));
    EXPECT_FALSE(model->selectedBoardID());
    EXPECT_FALSE(model->boardDetail());
    EXPECT_FALSE(model->boardDetailLoading());
    EXPECT_EQ(model->error(),
              QString("Couldn't open that board \u2014 showing Main. (This project "
                      "no longer exists.)"));
}

// The room is given every brief field the test checks, so a rename that sent the name alone as the
// whole content would lose them. The new name is trimmed: "  New name \n" is stored as "New name".
TEST_F(WorkPackagesViewModelTest, RenameKeepsTheOtherMembersOfTheBrief)
{
    BoardObjects::NewWorkPackage spec {"Launch", "Old name", std::nullopt};
    spec.subtitle = "Phase 5";
    spec.summary = "Context";
    spec.band = "Hardening";
    const QString id = board().createWorkPackage(state(), stand.ws, spec).value("id").toString();
    ASSERT_TRUE(selectRoom(id));
    ASSERT_TRUE(runTask(model->rename(id, "  New name \n")));
    const QJsonObject content = board().object(stand.ws, id)->value("content").toObject();
    EXPECT_EQ(content.value("name"), "New name");
    EXPECT_EQ(content.value("subtitle"), "Phase 5");
    EXPECT_EQ(content.value("summary"), "Context");
    EXPECT_EQ(content.value("band"), "Hardening");
    // Selecting a room does not read the list, so the summary found here came with the rename.
    EXPECT_EQ(model->summaries().first().name, QString("New name"));
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->error());

    // A null string clears the subtitle. It is stored as an empty string, the key stays present,
    // and the name set just before is untouched.
    ASSERT_TRUE(runTask(model->setSubtitle(id, QString())));
    EXPECT_EQ(board().object(stand.ws, id)->value("content").toObject().value("subtitle"), "");
    EXPECT_EQ(board().object(stand.ws, id)->value("content").toObject().value("name"), "New name");
}

// Archiving a room that is not open keeps the selected room but closes its child board. Archiving
// the open room goes further and leaves nothing selected.
TEST_F(WorkPackagesViewModelTest, ArchivingAnotherRoomStillReturnsTheOpenOneToMain)
{
    const QString open = room("Open");
    const QString other = room("Other");
    const QString sub = room("Sub", "active", open);
    ASSERT_TRUE(selectRoom(open));
    ASSERT_TRUE(runTask(model->openBoard(sub)));
    ASSERT_TRUE(runTask(model->archive(other)));
    EXPECT_EQ(model->selectedID(), open);
    EXPECT_FALSE(model->selectedBoardID());
    EXPECT_TRUE(board().object(stand.ws, other)->contains("archived_at"));
    ASSERT_TRUE(runTask(model->archive(open)));
    EXPECT_FALSE(model->selectedID());
    EXPECT_FALSE(model->detail());
}

// Covers the local effects of a clear together: transcript pages dropped for the room and its
// child board, the feed epoch going from 0 to 1, the child board closed and the detail read again.
TEST_F(WorkPackagesViewModelTest, ClearingARoomForgetsItsPagesRaisesTheEpochAndReopensMain)
{
    const QString id = room("Launch");
    const QString sub = room("Milestone", "active", id);
    card(id);
    ASSERT_TRUE(runTask(model->load()));
    ASSERT_EQ(model->selectedID(), sub) << "the program opens on its milestone";
    // load() has opened the milestone, so the program must be selected explicitly before its child
    // board is opened on top of it.
    ASSERT_TRUE(selectRoom(id));
    ASSERT_TRUE(runTask(model->openBoard(sub)));
    // Pages are keyed by workspace and object id. The page for "elsewhere" belongs to neither the
    // room nor its board and shows that the clear does not empty the whole cache.
    for (const QString &scope : {id, sub, QString("elsewhere")})
        transcripts.store({TallowinKit::CoordinationEvent {}}, 1, 1, false,
                          stand.ws + "|obj:" + scope);
    // Taken after the selects above, so that the difference counts just the read caused by the
    // clear.
    const int reads = count("GET", roomPath(id));

    ASSERT_TRUE(runTask(model->clear(id, false)));
    EXPECT_FALSE(transcripts.entry(stand.ws + "|obj:" + id));
    EXPECT_FALSE(transcripts.entry(stand.ws + "|obj:" + sub));
    EXPECT_TRUE(transcripts.entry(stand.ws + "|obj:elsewhere"));
    EXPECT_EQ(nav.feedEpoch(), 1);
    EXPECT_FALSE(model->selectedBoardID());
    EXPECT_EQ(count("GET", roomPath(id)), reads + 1) << "the room's detail is read again";
    EXPECT_TRUE(model->detail()->links.isEmpty());
    EXPECT_FALSE(model->busy());
}

// A 404 normally reads as a project that no longer exists. For a clear it means that the route is
// unknown, so the wording differs. The epoch stays at 0 because nothing was cleared.
TEST_F(WorkPackagesViewModelTest, AClearTheServerDoesNotKnowIsWordedAsAMissingAction)
{
    const QString id = room("Launch");
    stand.cloud->faults().add(
        Fault::status(404, "not_found", "No route.").on("POST", roomPath(id) + "/clear"));
    ASSERT_TRUE(runTask(model->clear(id, true)));
    EXPECT_EQ(model->error(),
              QString("Couldn't clear this \u2014 the live API does not have that action yet."));
    EXPECT_EQ(nav.feedEpoch(), 0);
}

// The list read starts before the clear and succeeds after the clear has failed. That late success
// must not wipe the banner. Together with the next test this gives the rule: a good load takes
// away a load's own error but not the error of an action.
TEST_F(WorkPackagesViewModelTest, AFailedClearStaysOnTheBannerWhenAListReadInFlightLandsAfterIt)
{
    const QString id = room("Launch");
    ASSERT_TRUE(runTask(model->load()));
    auto gate = std::make_shared<ReplyGate>();
    stand.cloud->faults().add(Fault::held(gate).on("GET", prefix() + "/work-packages"));
    stand.cloud->faults().add(
        Fault::status(404, "not_found", "No route.").on("POST", roomPath(id) + "/clear"));
    QCoro::Task<> refreshing = model->load();
    // The count is 2 because the first load() already made one read. From here the refresh is
    // waiting at the gate.
    ASSERT_TRUE(waitUntil([&] { return count("GET", prefix() + "/work-packages") == 2; }));
    ASSERT_TRUE(runTask(model->clear(id, false)));
    const QString failed("Couldn't clear this \u2014 the live API does not have that action yet.");
    ASSERT_EQ(model->error(), failed);
    gate->open();
    ASSERT_TRUE(runTask(std::move(refreshing)));
    EXPECT_EQ(model->error(), failed) << "a person's failed action is not taken away by a read";
}

TEST_F(WorkPackagesViewModelTest, AListThatFailedIsForgottenOnceItLoads)
{
    room("Launch");
    stand.cloud->faults().add(
        Fault::status(500, "oops", "The list is down.").on("GET", prefix() + "/work-packages"));
    ASSERT_TRUE(runTask(model->load()));
    ASSERT_EQ(model->error(), QString("The list is down."));
    // The fault answered a single request, so this load gets the real list and removes the error
    // the first one left.
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_FALSE(model->error());
}

// Adding a card takes two requests, creating the task and attaching it to the room. The second is
// refused here, and its error must reach the banner even though the first one succeeded.
TEST_F(WorkPackagesViewModelTest, AnAddWhoseAttachFailsReportsTheAttachsError)
{
    const QString id = room("Launch");
    ASSERT_TRUE(selectRoom(id));
    ASSERT_TRUE(runTask(model->addTask("   ", "", std::nullopt)));
    EXPECT_EQ(count("POST", prefix() + "/tasks"), 0) << "a blank title sends nothing";
    stand.cloud->faults().add(
        Fault::status(403, "forbidden", "No.").on("POST", roomPath(id) + "/attach"));
    ASSERT_TRUE(runTask(model->addTask(" Docs ", " ", std::nullopt)));
    EXPECT_EQ(model->error(), QString("You don't have permission to do that."));
    // The refused attach is the last request received, so the task creation is the one before it.
    // A further request after the failure would shift this index.
    const QJsonObject sent
        = QJsonDocument::fromJson(
              stand.cloud->received().at(stand.cloud->received().size() - 2).body)
              .object();
    EXPECT_EQ(sent.value("summary"), "Docs") << "an empty summary is the title";
}

TEST_F(WorkPackagesViewModelTest, DeletingACardTellsWhetherTheServerDeletedIt)
{
    const QString id = room("Launch");
    const QString cardId = card(id);
    ASSERT_TRUE(selectRoom(id));
    const std::optional<bool> deleted = runTask(model->deleteTask(cardId));
    // runTask wraps the result in an optional. An empty one equals neither true nor false, so this
    // comparison also fails if no result came back.
    EXPECT_EQ(deleted, true);
    EXPECT_FALSE(shownState(cardId));
    EXPECT_EQ(runTask(model->deleteTask(cardId)), false) << "a second delete finds nothing";
    EXPECT_EQ(model->error(), QString("This project no longer exists."));
}

// The room's screen around a deletion: the rules see the card as the person asked, and its delete
// rules fire only once the server deleted it.
TEST_F(WorkPackagesViewModelTest, DeleteRulesFireOnlyForACardTheServerDeleted)
{
    const QString id = room("Launch");
    const QString kept = card(id, "Keep the changelog");
    const QString gone = card(id, "Drop the old fixtures");
    ASSERT_TRUE(selectRoom(id));
    RoomRulesStore store(RoomRulesStore::defaultPath(), stand.clock, stand.clock);
    // The rule watches the "ready" lane because that is where new cards start. Its board key
    // "board" must match the one passed to observe, deletionRequested and cardDeleted below.
    store.append(
        RoomBoardRules::RoomRule {.id = "trace",
                                  .moment = RoomBoardRules::RuleMoment::OnDelete,
                                  .lane = "ready",
                                  .action = {.verb = RoomBoardRules::RuleAction::Verb::PostInChat,
                                             .text = "A card left the board"}},
        "board");
    RoomRulesRunner runner(RoomRulesRunner::Source::of(store), claims, stand.clock);
    QStringList posted;
    // The executor keeps this lambda and calls it later, so posted is captured by reference and
    // has to outlive those calls. An empty answer reports no error.
    runner.executor().postInChat
        = [&posted](const QString &text) -> RoomRulesRunner::Executor::Answer {
        posted << text;
        co_return std::nullopt;
    };
    const auto observed = [&] {
        const QList<RoomBoardColumn> columns = roomBoardTasks(model->shownDetail()->links);
        const RoomBoardRules::Context context {.columns = columns, .now = stand.clock.now()};
        runner.observe(columns, "board", context);
        return context;
    };
    // The order is the point here. The runner hears of the request while the card is still on the
    // board, then the server is asked, then the board without the card is observed, and last the
    // runner learns the outcome. The delete rule waits for cardDeleted, so a refused deletion ends
    // in deletionFailed and posts nothing.
    const auto removeCard = [&](const QString &cardId) {
        runner.deletionRequested(cardId, "board");
        const bool deleted = runTask(model->deleteTask(cardId)).value_or(false);
        const RoomBoardRules::Context after = observed();
        if (deleted)
            runner.cardDeleted(cardId, "board", after);
        else
            runner.deletionFailed(cardId);
        return deleted;
    };
    // Gives the runner a first view of the board with both cards on it, before either is removed.
    observed();

    // A card is deleted by a PATCH on its object, not by a DELETE request, so the refusal has to
    // be set on that method.
    stand.cloud->faults().add(
        Fault::status(403, "forbidden", "No.").on("PATCH", prefix() + "/objects/" + kept));
    EXPECT_FALSE(removeCard(kept));
    EXPECT_TRUE(posted.isEmpty()) << "the card is still there";
    EXPECT_TRUE(runner.activity().isEmpty());

    EXPECT_TRUE(removeCard(gone));
    EXPECT_EQ(posted, QStringList {"A card left the board"});
    ASSERT_EQ(runner.activity().size(), 1);
    // The card has left the board by now, so its title must come from what the runner saw earlier.
    EXPECT_EQ(runner.activity()[0].cardTitle, "Drop the old fixtures");
    EXPECT_EQ(store.rules("board")[0].runCount, 1);
}

// A move shows its result before the server confirms it. The lane "progress" corresponds to the
// task status "running", and reaching it takes two verbs in order, claim and then start, both
// naming the chosen agent.
TEST_F(WorkPackagesViewModelTest, AClaimedStartShowsRunningAtOnceAndReachesTheServer)
{
    const QString id = room("Launch");
    const QString cardId = card(id);
    ASSERT_TRUE(selectRoom(id));
    // The board's read-back waits: the card shows its lane before any reply.
    auto gate = std::make_shared<ReplyGate>();
    // Added after selectRoom, whose own detail read would otherwise be held and never finish.
    stand.cloud->faults().add(Fault::held(gate).on("GET", roomPath(id)));
    QCoro::Task<bool> moving
        = model->moveCard(cardId, "ready", "progress", QString("claude"), std::nullopt, true);
    ASSERT_TRUE(waitUntil([&] { return shownState(cardId)->status == "running"; }));
    EXPECT_EQ(shownState(cardId)->agentID, QString("claude"));
    EXPECT_TRUE(model->busy());
    gate->open();
    EXPECT_EQ(runTask(std::move(moving)), true);
    EXPECT_EQ(verbsSent(),
              (QList<QByteArray> {
                  R"(claim {"agent_id":"claude","lease_seconds":3600,"release_hold":true})",
                  R"(start {"agent_id":"claude"})"}));
    EXPECT_EQ(statusOf(cardId), "running");
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(claims.claims.isEmpty());
}

// When the claim is refused the sequence stops, so one verb is sent and no start follows. The card
// is shown in "ready" again, and the failed move is recorded once, with the lanes and the banner's
// text as its detail and the card as its scope.
TEST_F(WorkPackagesViewModelTest, ARefusedClaimSendsNoStartAndRecordsOneBoardMoveClaim)
{
    const QString id = room("Launch");
    const QString cardId = card(id);
    ASSERT_TRUE(selectRoom(id));
    stand.cloud->faults().add(Fault::status(429, "rate_limited", "Slow down.")
                                  .on("POST", prefix() + "/tasks/" + cardId + "/claim"));
    EXPECT_EQ(runTask(model->moveCard(cardId, "ready", "progress", QString("claude"), std::nullopt,
                                      true)),
              false);
    EXPECT_EQ(verbsSent().size(), 1);
    const QString refused = "Too many requests \u2014 try again in a moment.";
    EXPECT_EQ(model->error(), refused);
    ASSERT_EQ(claims.claims.size(), 1);
    const BugClaim &claim = claims.claims.first();
    EXPECT_EQ(claim.kind, BugClaimKind::BoardMove);
    EXPECT_EQ(claim.agentId, std::nullopt);
    EXPECT_EQ(claim.summary, "a card moved lane, but the move did not stick");
    EXPECT_EQ(claim.detail, "ready\u2192progress " + refused);
    EXPECT_EQ(claim.scope, cardId);
    EXPECT_EQ(shownState(cardId)->status, "ready");
    EXPECT_FALSE(model->busy());
}

TEST_F(WorkPackagesViewModelTest, MovesTheTableRefusesSendNothingAndChangeNothing)
{
    const QString id = room("Launch");
    const QString cardId = card(id);
    // Without a selected room there is no board to move on, so the answer is false before any verb
    // is sent.
    EXPECT_EQ(
        runTask(model->moveCard(cardId, "progress", "done", std::nullopt, std::nullopt, true)),
        false)
        << "nothing selected";
    ASSERT_TRUE(selectRoom(id));
    // A marker text: a refused move must leave an earlier error standing, neither clearing it nor
    // adding its own.
    model->setError(QString("kept"));
    // The first pair is refused because no agent is given; with "claude" the same move goes
    // through in the tests around this one. The others cover a skipped lane, a finished card, a
    // move onto the same lane and a move to "failed".
    for (const auto &[from, to] : {std::pair {"ready", "progress"},
                                   {"ready", "done"},
                                   {"done", "ready"},
                                   {"progress", "progress"},
                                   {"progress", "failed"}}) {
        EXPECT_EQ(runTask(model->moveCard(cardId, from, to, std::nullopt, std::nullopt, true)),
                  false)
            << from << "->" << to;
    }
    EXPECT_TRUE(verbsSent().isEmpty());
    EXPECT_EQ(model->error(), QString("kept"));
    EXPECT_FALSE(model->busy());
}

// Walks one card through three moves. The block and the release are sent as "console-native"
// although the card was started for "claude", and a block without a reason gets a standard one.
TEST_F(WorkPackagesViewModelTest, MovesWithoutAClaimActAsTheConsoleAndReleaseClearsTheAgent)
{
    const QString id = room("Launch");
    const QString cardId = card(id);
    ASSERT_TRUE(selectRoom(id));
    ASSERT_EQ(runTask(model->moveCard(cardId, "ready", "progress", QString("claude"), std::nullopt,
                                      false)),
              true);
    ASSERT_EQ(
        runTask(model->moveCard(cardId, "progress", "blocked", std::nullopt, std::nullopt, false)),
        true);
    ASSERT_EQ(
        runTask(model->moveCard(cardId, "blocked", "ready", std::nullopt, std::nullopt, false)),
        true);
    const QList<QByteArray> verbs = verbsSent();
    // The first move accounts for two of the four verbs, so the block is at index 2 and the
    // release at index 3.
    ASSERT_EQ(verbs.size(), 4);
    EXPECT_EQ(verbs.at(2),
              R"(block {"agent_id":"console-native","reason":"Blocked from the board."})");
    EXPECT_EQ(verbs.at(3), R"(release {"agent_id":"console-native"})");
    EXPECT_EQ(shownState(cardId)->agentID, std::nullopt);
    EXPECT_EQ(statusOf(cardId), "ready");
}

// The purge runs up to its question and stays suspended there. The list is loaded first, and the
// question names both child boards with their titles and card counts: 1 for the first, which was
// given a card, and 0 for the second.
TEST_F(WorkPackagesViewModelTest, PurgingChildBoardsWaitsForDeleteAndAsksOncePerRun)
{
    const QString id = room("Launch");
    const QString first = room("Milestone one", "active", id);
    const QString second = room("Milestone two", "active", id);
    card(first);
    ASSERT_TRUE(runTask(model->load()));
    const int reads = listReads();
    QCoro::Task<> purging = model->purgeChildBoards(id);
    ASSERT_TRUE(waitUntil([&] { return purge->asked.size() == 1; }));
    EXPECT_EQ(purge->roomTitle, "Launch");
    EXPECT_EQ(purge->asked.first(),
              (QList<ChildBoardPurgeConfirming::Board> {{first, "Milestone one", 1},
                                                        {second, "Milestone two", 0}}));
    TestSupport::processEventsFor(50ms);
    // Events have been processed for a while with the question still open, so a delete that did
    // not wait for the answer would have shown up by now.
    EXPECT_EQ(count("DELETE", roomPath(first)) + count("DELETE", roomPath(second)), 0);
    purge->answer(true);
    ASSERT_TRUE(runTask(std::move(purging)));
    EXPECT_EQ(count("DELETE", roomPath(first)), 1);
    EXPECT_EQ(count("DELETE", roomPath(second)), 1);
    // Two boards are deleted but the list is read once, after both.
    EXPECT_EQ(listReads(), reads + 1);
    EXPECT_FALSE(board().workPackage(stand.ws, first));
    // The boards are gone by now. The declined case below shows the same silence while a board
    // still exists.
    ASSERT_TRUE(runTask(model->purgeChildBoards(id)));
    EXPECT_EQ(purge->asked.size(), 1) << "a room is asked once per run";
}

// The refused delete sets the error and the reload that follows succeeds. The error must outlast
// that reload, or the person would see the board remain without a reason.
TEST_F(WorkPackagesViewModelTest, ABoardThePurgeCouldNotDeleteIsStillReportedAfterTheReload)
{
    const QString id = room("Launch");
    const QString first = room("Milestone", "active", id);
    ASSERT_TRUE(runTask(model->load()));
    stand.cloud->faults().add(Fault::status(403, "forbidden", "No.").on("DELETE", roomPath(first)));
    QCoro::Task<> purging = model->purgeChildBoards(id);
    ASSERT_TRUE(waitUntil([&] { return purge->asked.size() == 1; }));
    purge->answer(true);
    ASSERT_TRUE(runTask(std::move(purging)));
    EXPECT_EQ(model->error(), QString("You don't have permission to do that."));
    EXPECT_EQ(model->summaries().size(), 2) << "the list was read again";
}

TEST_F(WorkPackagesViewModelTest, ADeclinedPurgeDeletesNothingAndIsNotAskedAgain)
{
    const QString id = room("Launch");
    room("Milestone", "active", id);
    ASSERT_TRUE(runTask(model->load()));
    QCoro::Task<> purging = model->purgeChildBoards(id);
    ASSERT_TRUE(waitUntil([&] { return purge->asked.size() == 1; }));
    purge->answer(false);
    ASSERT_TRUE(runTask(std::move(purging)));
    // The refusal is remembered for the room: the board is still there, yet the second call ends
    // without a question.
    ASSERT_TRUE(runTask(model->purgeChildBoards(id)));
    EXPECT_EQ(purge->asked.size(), 1);
    EXPECT_EQ(model->summaries().size(), 2);
    for (const LocalCloud::HttpRequest &request : stand.cloud->received())
        EXPECT_NE(request.method, "DELETE");
    ASSERT_TRUE(runTask(model->purgeChildBoards(room("Alone"))));
    EXPECT_EQ(purge->asked.size(), 1) << "a room without boards is not asked";
}

TEST_F(WorkPackagesViewModelTest, TheFirstAutoRefreshComesAfterFiveSecondsAndNoneWhileBusy)
{
    const QString id = room("Launch");
    ASSERT_TRUE(selectRoom(id));
    model->startAutoRefresh();
    // The second start must not add a second loop. The sleeper count below would be 2 if it did.
    model->startAutoRefresh();
    // 4900 ms is just short of the interval and the 100 ms below completes it. Starting the
    // refresh therefore reads nothing at once; the first read comes after a full 5 s.
    stand.clock.advance(4900ms);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(listReads(), 0);
    stand.clock.advance(100ms);
    // The turn has ended when only the loop's own sleep is pending: one loop, however often it
    // is started.
    ASSERT_TRUE(waitUntil([&] { return listReads() == 1 && stand.clock.pendingSleepers() == 1; }));

    // An edit in flight holds the next turn back.
    auto gate = std::make_shared<ReplyGate>();
    stand.cloud->faults().add(Fault::held(gate).on("PATCH", roomPath(id)));
    QCoro::Task<> renaming = model->rename(id, "New");
    // Once the PATCH has arrived, the rename is in flight and held, so the busy flag stays up
    // through the coming turn.
    ASSERT_TRUE(waitUntil([&] { return count("PATCH", roomPath(id)) == 1; }));
    ASSERT_TRUE(model->busy());
    const int reads = count("GET", roomPath(id));
    // A full interval passes and the turn comes due, but while the model is busy it reads neither
    // the list nor the detail. A read at this point could bring back the old name over the edit.
    stand.clock.advance(5s);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(count("GET", roomPath(id)), reads);
    EXPECT_EQ(listReads(), 1);
    gate->open();
    ASSERT_TRUE(runTask(std::move(renaming)));

    // Another screen closing leaves the refresh running; its owner stops it.
    const QUuid owner = QUuid::createUuid();
    model->setInteriorOwner(owner);
    // A fresh id cannot match the owner, so this close is ignored.
    model->closeInterior(id, QUuid::createUuid());
    EXPECT_TRUE(model->isAutoRefreshing());
    model->closeInterior(id, owner);
    EXPECT_FALSE(model->isAutoRefreshing());
}

// Five events 20 ms apart end in a single read, because each new event restarts the 400 ms wait.
// The clock moves 480 ms in all up to that read, far below the 5 s interval, so the periodic
// refresh cannot be its cause.
TEST_F(WorkPackagesViewModelTest, ABurstOfTaskEventsGivesOneQuietRefreshAfterTheLast)
{
    const QString id = room("Launch");
    ASSERT_TRUE(selectRoom(id));
    model->startAutoRefresh();
    for (int event = 0; event < 5; ++event) {
        Q_EMIT taskEvents.taskEventObserved("task.claimed");
        stand.clock.advance(20ms);
    }
    // The last event came 20 ms ago: its nudge is due 380 ms from now.
    stand.clock.advance(379ms);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(listReads(), 0);
    stand.clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return listReads() == 1; }));
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(listReads(), 1);

    // An event 0.2 s after that refresh started waits out the 1.5 s spacing.
    stand.clock.advance(200ms);
    // Earlier sleeps are dropped from the record so that the check sees just the one this event
    // asks for.
    stand.clock.clearSleepRequests();
    Q_EMIT taskEvents.taskEventObserved("task.completed");
    // The refresh started 200 ms ago, and 1500 - 200 leaves 1300 ms. That is longer than the usual
    // 400 ms wait, so the spacing decides.
    EXPECT_EQ(stand.clock.sleepRequests(), QList<TallowinKit::Milliseconds> {1300ms});
}

// One row of the wording table. The name becomes part of the gtest name, so it must be unique and
// made of letters and digits. An empty error stands for a failure that did not come from the API.
struct ErrorCase
{
    const char *name;
    std::optional<APIError> error;
    QString text;
};

class ErrorWording : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ErrorWording, IsTheUserTextOfEachFailure)
{
    // errorText is called without a model, so these cases need no server and no clock.
    EXPECT_EQ(WorkPackagesViewModel::errorText(GetParam().error), GetParam().text);
}

// Two rows share the forbidden error and differ by code: "human_approval_required" has its own
// sentence, while "nope" falls to the general one. A server error passes its own message through,
// and a cancelled request gives an empty text, leaving nothing to show.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorWording,
    testing::Values(
        ErrorCase {"NotAnAPIError", std::nullopt, "Something went wrong."},
        ErrorCase {"Unauthorized", APIError::unauthorized(),
                   "Your session expired \u2014 sign in again."},
        ErrorCase {"HumanApproval", APIError::forbidden("human_approval_required"),
                   "Deployment must be authorized by a human \u2014 advance it here in the app."},
        ErrorCase {"Forbidden", APIError::forbidden("nope"),
                   "You don't have permission to do that."},
        ErrorCase {"NotFound", APIError::notFound(), "This project no longer exists."},
        ErrorCase {"RateLimited", APIError::rateLimited(),
                   "Too many requests \u2014 try again in a moment."},
        ErrorCase {"Server", APIError::server("boom", "The server's own words."),
                   "The server's own words."},
        ErrorCase {"Offline", APIError::offline(), "You appear to be offline."},
        ErrorCase {"Decoding", APIError::decoding(), "Couldn't read the response."},
        ErrorCase {"Cancelled", APIError::cancelled(), ""}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace work_packages_view_model_test
