// The conversation screen's composition against the local stand-in: a scope load starts every
// object's per-scope state over, new inputs reach the model or resolve the wake notes again, and
// the feed's changes resolve the notes, read step reports and note the room's pulse.
#include "screen_parts_fixture.h"
#include "steps_store_double.h"

#include "discussion/feed_probe.h"
#include "rooms/supervision/room_pulse.h"
#include "ui/discussion/models/discussion_screen_controller.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_screen_test {

using LocalCloud::EventLog;
using screen_parts::ScreenParts;
using TestSupport::waitUntil;

// Adds a whole controller to the fixture's parts, so the tests can watch one change of inputs or
// one poll travel through the loader, model, drafts, decisions, timeline, panels and steps
// together.
class DiscussionScreen : public ScreenParts
{
protected:
    // The model is built with an empty send scope. The conversation's mode and names go to the
    // controller as inputs, and the controller passes them on to the model, so a test sets them in
    // one place.
    std::unique_ptr<DiscussionScreenController> screen(DiscussionScreenInputs inputs = {})
    {
        auto model = std::make_unique<DiscussionViewModel>(
            *service, conversationContext(clock, clock, roster, wake), ws, SendScope {},
            QStringLiteral("dev-user"));
        return std::make_unique<DiscussionScreenController>(screenServices(), std::move(model),
                                                            std::move(inputs));
    }

    // Starts the screen and waits for its first page.
    static void open(DiscussionScreenController &screen)
    {
        // Both conditions below are needed: a model can be Ready with its former scope while a
        // switch is still under way.
        screen.start();
        ASSERT_TRUE(waitUntil([&] {
            return screen.model().phase().kind == DiscussionViewModel::Phase::Kind::Ready
                && !screen.model().switchingScope();
        }));
        // With polling stopped, new events arrive only when a test polls for them, which keeps the
        // order of events and signals in the test's hands. The fatal assertion above leaves only
        // this helper, not the test that called it.
        screen.model().stopPolling();
    }
};

// Fills every kind of per-scope state in the lobby, then moves to a room and checks each one.
// Drafts are kept per scope and come back on return; filters, skipped questions, the questions
// request and the thread root start over.
TEST_F(DiscussionScreen, ASwitchShowsTheNewScopesDraftAndStartsItsStateOver)
{
    injectAsAgent("alpha", question("q1", "Ship it?"));
    auto controller = screen();
    open(*controller);
    EXPECT_EQ(controller->loader().loads(), 1);
    EXPECT_EQ(probe.latest()->scope, "general");
    controller->drafts().setDraft("lobby words");
    // Checked as fatal because the next line takes the first request from the list.
    ASSERT_EQ(controller->decisions().pendingDecisionRequests().size(), 1);
    controller->decisions().skipQuestion(controller->decisions().pendingDecisionRequests().first());
    controller->decisions().setQuestionsRequested(true);
    DiscussionFilterState filters;
    filters.query = "needle";
    controller->timeline().setFilters(filters);
    DiscussionMessage root;
    root.id = QStringLiteral("evt_root");
    controller->panels().setThreadRoot(root);
    // Counting starts after the first load, so the total covers the switch alone.
    int scopeChanges = 0;
    QObject::connect(controller.get(), &DiscussionScreenController::scopeChanged,
                     [&] { ++scopeChanges; });

    DiscussionScreenInputs room;
    room.mode = DiscussionMode::object("room_1");
    // The prefill is written under the room's key before the switch, since the switch is what
    // picks it up as the room's draft.
    prefill.write(ws, QStringLiteral("room_1"), "prepared");
    controller->setInputs(room);
    EXPECT_EQ(scopeChanges, 1);
    EXPECT_EQ(controller->loader().loads(), 2);
    EXPECT_EQ(controller->drafts().draft(), "prepared") << "the waiting prefill lands";
    EXPECT_EQ(controller->timeline().filters(), DiscussionFilterState {});
    EXPECT_FALSE(controller->decisions().questionsRequested());
    EXPECT_TRUE(controller->decisions().skippedQuestions().isEmpty());
    EXPECT_FALSE(controller->panels().threadRoot());
    EXPECT_EQ(probe.latest()->scope, "room_1") << "a fresh reading for the new scope";
    EXPECT_EQ(controller->model().scope().mode, room.mode) << "the model loads the new scope";

    // Empty inputs mean the lobby again, whose draft was kept while the room was shown.
    controller->setInputs({});
    EXPECT_EQ(controller->drafts().draft(), "lobby words");
    controller->leave();
}

// A change of mode before the start is only remembered, and the start then loads the latest one,
// disc_2. After the start, new names with the same mode reach the model without a load.
TEST_F(DiscussionScreen, NewNamesReachTheModelWithoutALoadAndNothingLoadsBeforeTheStart)
{
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::discussion("disc_1");
    inputs.discussionName = QStringLiteral("Design");
    auto controller = screen(inputs);
    inputs.mode = DiscussionMode::discussion("disc_2");
    controller->setInputs(inputs);
    EXPECT_EQ(controller->loader().loads(), 0) << "not started";
    open(*controller);
    EXPECT_EQ(controller->model().scope().mode, inputs.mode);

    int states = 0;
    QObject::connect(controller.get(), &DiscussionScreenController::stateChanged,
                     [&] { ++states; });
    // Two fields change in one call, yet one stateChanged is expected: the signal follows the
    // call, not each field.
    inputs.discussionName = QStringLiteral("Design review");
    inputs.coordinatorAgentId = QStringLiteral("alpha");
    controller->setInputs(inputs);
    EXPECT_EQ(controller->model().scope().discussionName, "Design review");
    EXPECT_EQ(controller->model().scope().coordinatorAgentId, "alpha");
    // Still the one load made by the start, because the mode did not change.
    EXPECT_EQ(controller->loader().loads(), 1);
    EXPECT_EQ(states, 1);
    controller->setInputs(inputs);
    EXPECT_EQ(states, 1) << "the same inputs change nothing";
    controller->leave();
}

// Three notes end in three ways. The waking note is retired once alpha is online, the timeout is
// resolved when beta answers, and the idle note is withheld while the board is awaited, then
// retired when card_1 turns out to be started.
TEST_F(DiscussionScreen, WakeNotesFollowTheEventsTheRosterTheBoardAndEachLoad)
{
    // Set before the screen opens, so the first load already finds alpha online and retires the
    // waking note.
    roster.roster.first().effectiveStatus = QStringLiteral("online");
    const QString waking = wakeNote("waking", "alpha");
    const QString timeout = wakeNote("reply_timeout", "beta");
    const QString idle = wakeNote("board_idle", "", "card_1");
    DiscussionScreenInputs inputs;
    inputs.awaitsBoard = true;
    auto lobby = screen(inputs);
    // One list takes both signals, so their order can be checked and not only their number.
    QStringList heard;
    QObject::connect(lobby.get(), &DiscussionScreenController::wakeNotesChanged,
                     [&] { heard.append("notes"); });
    QObject::connect(lobby.get(), &DiscussionScreenController::stateChanged,
                     [&] { heard.append("state"); });
    open(*lobby);
    EXPECT_EQ(lobby->wakeNotes().retired(), QSet<QString> {waking}) << "resolved after the load";
    EXPECT_EQ(lobby->wakeNotes().withheld(), QSet<QString> {idle});
    // A missing entry gives index -1, and the next line would then read the list's first entry as
    // if it followed the notes.
    ASSERT_GE(heard.indexOf("notes"), 0);
    EXPECT_EQ(heard.at(heard.indexOf("notes") + 1), "state") << "then the screen's state";

    // An answer in the feed resolves the note in place.
    injectAsAgent("beta", {{"text", "here now"}});
    ASSERT_TRUE(pollNewer(lobby->scope()));
    EXPECT_TRUE(lobby->wakeNotes().resolved().contains(timeout));

    // The board loads with its card started.
    const int builds = lobby->timeline().builds();
    inputs.awaitsBoard = false;
    // A set that is present but empty says that the board is known and has no unstarted card. That
    // makes card_1 count as started and retires its idle note.
    inputs.unstartedCardIDs = QSet<QString> {};
    lobby->setInputs(inputs);
    EXPECT_EQ(lobby->wakeNotes().retired(), (QSet<QString> {waking, idle}));
    // The snapshot is asked for before the count is read, so that the rebuild due after the hidden
    // note is included.
    lobby->timeline().snapshot();
    EXPECT_EQ(lobby->timeline().builds(), builds + 1) << "hiding a note rebuilds the projection";

    // A roster change resolves again; a new load of the scope starts over.
    roster.roster.first().effectiveStatus.reset();
    lobby->model().syncAgentsFromRoster();
    // Alpha is no longer online, but a note already retired stays so within the same load.
    EXPECT_TRUE(lobby->wakeNotes().retired().contains(waking));
    // A new epoch loads the scope again and resolves the notes from nothing. The wait includes the
    // retired set, because the phase alone could still be that of the load before.
    lobby->loader().setFeedEpoch(1);
    ASSERT_TRUE(waitUntil([&] {
        return lobby->model().phase().kind == DiscussionViewModel::Phase::Kind::Ready
            && !lobby->model().switchingScope()
            && lobby->wakeNotes().retired() == QSet<QString> {idle};
    })) << "with alpha offline its waking note shows again";
    lobby->leave();
}

// One message from the room's coordinator has two effects: it stamps the room's activity and hides
// its pulse, and its text moves the armed step list forward.
TEST_F(DiscussionScreen, NewMessagesNoteTheRoomsPulseAndMoveItsSteps)
{
    steps.lists = {{"ship", "Ship it", {}, {{QUuid(), "Plan", {}}, {QUuid(), "Build", {}}}}};
    // Arms the list "ship" for the room before the screen opens, so the steps are followed from
    // the first page.
    steps.armed.insert("wp_1", "ship");
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("wp_1");
    inputs.roomID = inputs.pulseScope = QStringLiteral("wp_1");
    inputs.coordinatorAgentId = QStringLiteral("alpha");
    auto room = screen(inputs);
    open(*room);
    ASSERT_TRUE(room->steps().followed());
    // The pulse is set after the first page has loaded, because messages arriving in the room hide
    // it.
    RoomPulse::State showing;
    showing.phase = RoomPulse::Phase::Watching;
    pulses.setState(showing, QStringLiteral("wp_1"));

    // Moves the clock so the stamp expected below can only come from the new message and not from
    // the opening.
    clock.advance(std::chrono::seconds(30));
    EventLog::NewEvent said;
    said.topic = said.type = QStringLiteral("agent.message");
    // The text itself carries the report: "Step 2/2: Build" names the second of the two steps, so
    // the progress reads 2.
    said.payload = QJsonObject {{"text", "Step 2/2: Build"}};
    // The subject files the event under the room; without it the room's feed would not be the one
    // to receive the message.
    said.subjectObjectId = QStringLiteral("wp_1");
    said.source = said.actorId = QStringLiteral("alpha");
    cloud->state().area<EventLog>().append(cloud->state(), ws, said);
    ASSERT_TRUE(pollNewer(room->scope()));
    EXPECT_EQ(pulses.lastActivity(QStringLiteral("wp_1")), clock.now());
    EXPECT_EQ(pulses.state(QStringLiteral("wp_1")).phase, RoomPulse::Phase::Hidden);
    EXPECT_EQ(steps.progress("wp_1").current, 2);
    EXPECT_GT(room->steps().scanSeq(), 0);
    room->leave();
}

} // namespace discussion_screen_test
