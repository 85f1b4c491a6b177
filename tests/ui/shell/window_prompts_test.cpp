// The main window's prompts about agent work: the bulk wake and its notice, the active team, a
// restored session, the resume prompt and a stop of work told to the workspace; then the same
// in the running program against the stand-in, with the approval sheets, the lifecycle's hooks
// and a link into another workspace.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/shell_toast_center.h"
#include "application_info_keys.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/signed_in_permission_approvals.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/window_prompts.h"
#include "ui/terminal/agent_terminal_windows.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace window_prompts_test {

using namespace std::chrono_literals;
using InterruptedWorkPolicy::DeclineReason;
using InterruptedWorkPolicy::HeldCard;
using InterruptedWorkPolicy::Summary;
using TestSupport::waitUntil;

// Builds one roster row per name, in the order given, with the lower-cased name as the ID: "Alpha"
// becomes ID "alpha" with display name "Alpha". Two names that differ just in case would therefore
// share an ID. An empty list gives an empty list.
QList<DiscussionAgent> agents(const QStringList &names)
{
    QList<DiscussionAgent> rows;
    for (const QString &name : names)
        rows << rosterAgent(name.toLower(), name);
    return rows;
}

// One call to the publisher, kept as it arrived. The recorder fills it by position, so the fields
// must stay in the order of the parameters of post.
struct Note
{
    QString text;
    // Null for a note that belongs to no room, as with the lobby's stop or a restored session.
    std::optional<QString> scope;
    QJsonObject payload;
};

// Takes the place of the delivery service's publisher and keeps each note in call order. Its post
// has nothing to wait for and a QCoro task starts running when it is called, so a note is in the
// list as soon as post returns, without an event loop.
class RecordingNotes final : public HostNotePublisher
{
public:
    QCoro::Task<std::optional<APIError>> post(QString text, std::optional<QString> scope,
                                              QJsonObject payload) override
    {
        notes.append({text, scope, payload});
        // An empty optional means no error, so to the prompts each post has succeeded.
        co_return std::nullopt;
    }
    QList<Note> notes;
};

// The prompts over doubles: launches that fail for the named agents, a recorded trail.
class Prompts : public testing::Test
{
protected:
    void SetUp() override
    {
        // No test here steps the clock by hand, so the pauses of a wake have to end by themselves.
        // The requested lengths are still recorded and are compared later.
        clock.setAutoAdvance(true);
        WindowPrompts::Services services {
            .sleeper = clock,
            .toast = [this](const QString &text) { toasts << text; },
            .launch
            = [this](DiscussionAgent row, std::optional<QString> room) -> QCoro::Task<bool> {
                // The name is recorded before the outcome is decided, so agents that fail to start
                // appear in the launched list too. Both parameters are taken by value because a
                // coroutine keeps its own copies, while a reference could dangle after a
                // suspension.
                launched << row.displayName;
                rooms << room;
                // The outcome depends on the display name, so a test picks the failing agents by
                // the names it gave to agents().
                co_return !failing.contains(row.displayName);
            },
            .shutdown = [this](const DiscussionAgent &row) { shutDown << row.displayName; },
            .hideUnrevealed = [this] { ++hides; },
            .openRoomID = [this] { return openRoom; },
            .teamAgents =
                [this](const std::optional<QString> &room) {
                    // Records the room that was asked about, then gives the same team for
                    // whichever room it is. The room check in the test rests on this record and
                    // not on the answer.
                    teamRooms << room;
                    return team;
                },
            .roomTitle = [](const QString &id) -> std::optional<QString> {
                if (id == "r1")
                    return QStringLiteral("Launch");
                if (id == "r2")
                    return QStringLiteral("Billing");
                // A room without a known title, such as "r9" in the resume test, which lets that
                // test see how the prompt's text treats it.
                return std::nullopt;
            },
            .resume = [this] { ++resumes; },
            .decline = [this](DeclineReason reason) -> QCoro::Task<> {
                declines << reason;
                co_return;
            },
            .notes = [this]() -> HostNotePublisher * { return withNotes ? &notes : nullptr; }};
        // The callbacks read the fixture's fields at the time they are called, so a test may
        // change failing, openRoom, team or withNotes after this point and the same prompts object
        // follows the change.
        prompts = std::make_unique<WindowPrompts>(std::move(services));
        // The prompts object is also the context of the connection, so the connection ends with
        // it. The count lets a test show that a notice was not even raised and cleared again,
        // which the final value alone could not tell.
        QObject::connect(prompts.get(), &WindowPrompts::bulkWakeErrorChanged, prompts.get(),
                         [this] { ++noticeChanges; });
    }

    // Waits for a wake of `count` agents to end (its last pause taken).
    bool wakeEnds(int count)
    {
        // A wake hides the unrevealed consoles once more than it has agents: two agents give three
        // hides. The comparison is exact and the counter runs through the whole test, so set hides
        // back to 0 before a second wake or wait for the running total instead.
        return waitUntil([&] { return hides == count + 1; });
    }

    // Declared before the prompts that use it as their sleeper, so it is destroyed after them.
    TestSupport::ManualClock clock;
    std::unique_ptr<WindowPrompts> prompts;
    QStringList toasts;
    QStringList launched;
    QList<std::optional<QString>> rooms;
    QStringList shutDown;
    QStringList failing;
    // Counts hideUnrevealed calls, and is the signal by which wakeEnds knows that a wake is over.
    int hides = 0;
    std::optional<QString> openRoom;
    QList<DiscussionAgent> team;
    QList<std::optional<QString>> teamRooms;
    int resumes = 0;
    QList<DeclineReason> declines;
    RecordingNotes notes;
    // Cleared by a test to act as if no delivery service existed: the notes callback then gives a
    // null pointer.
    bool withNotes = true;
    int noticeChanges = 0;
};

// The cases cover each wording. A single agent is named without numbers, a part of several is
// counted and named, and a failure of all of several is counted without names. With four agents of
// which Alpha and Beta fail, the notice reads "2 of 4 couldn't start: Alpha, Beta."
TEST_F(Prompts, ABulkWakeStartsEachAgentInTurnAndNamesThoseThatDidNotStart)
{
    struct Case
    {
        const char *name;
        QStringList agents;
        QStringList failing;
        QString toast;
        // Null when every agent started, in which case no dialog may be offered either.
        std::optional<QString> notice;
    };
    const QList<Case> cases {
        {"oneFails", {"Alpha"}, {"Alpha"}, "Turning on Alpha…", "Alpha couldn't start."},
        {"twoOfFourFail",
         {"Alpha", "Beta", "Gamma", "Delta"},
         {"Alpha", "Beta"},
         "Turning on 4 agents…",
         "2 of 4 couldn't start: Alpha, Beta."},
        {"allFail",
         {"Alpha", "Beta"},
         {"Alpha", "Beta"},
         "Turning on 2 agents…",
         "None of the 2 agents could start."},
        {"allStart", {"Alpha", "Beta"}, {}, "Turning on 2 agents…", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One prompts object serves all the cases, so the records, the hide count and the sleep
        // requests start afresh for each. Without the reset of hides, wakeEnds would compare
        // against the sum of several wakes.
        toasts.clear();
        launched.clear();
        rooms.clear();
        hides = 0;
        failing = c.failing;
        openRoom = QStringLiteral("room_7");
        clock.clearSleepRequests();
        // Clears the notice of the previous case, so that the last case, which expects none, is
        // not handed the text left by "allFail".
        prompts->bulkWakeNoticeClosed();
        prompts->bulkPower(agents(c.agents), ParticipantBulkKind::Wake);
        // Checked before any waiting: the toast has to be up by the time bulkPower returns, ahead
        // of the launches it announces.
        EXPECT_EQ(toasts, QStringList {c.toast});
        ASSERT_TRUE(wakeEnds(int(c.agents.size())));
        EXPECT_EQ(launched, c.agents) << "one after another, in list order";
        for (const std::optional<QString> &room : std::as_const(rooms))
            EXPECT_EQ(room, QStringLiteral("room_7"));
        // One pause for each agent, the last one included. The parentheses matter: they build a
        // list of that many equal pauses, where braces would list the two values as elements.
        EXPECT_EQ(clock.sleepRequests(),
                  QList<TallowinKit::Milliseconds>(c.agents.size(), WindowPrompts::wakePause));
        EXPECT_EQ(prompts->bulkWakeError(), c.notice);
        const std::optional<TWDialogSpec> spec = prompts->bulkWakeNotice();
        // Fatal on a mismatch, because the block below dereferences the expected notice and may do
        // so only when both are present.
        ASSERT_EQ(spec.has_value(), c.notice.has_value());
        if (spec) {
            EXPECT_EQ(spec->kind, TWDialogSpec::Kind::Notice);
            EXPECT_EQ(spec->key, QStringLiteral("bulkWakeFailed"));
            EXPECT_EQ(spec->title, QStringLiteral("Some agents didn't start"));
            EXPECT_EQ(spec->scope, QStringLiteral("Participants"));
            EXPECT_EQ(spec->body, *c.notice);
            EXPECT_EQ(spec->primary.title, QStringLiteral("Done"));
        }
    }
}

// The empty wake is a special case of the count: it has no agent to pause after, yet it takes one
// pause and hides once.
TEST_F(Prompts, AnEmptyWakePausesOnceAndClosingTheNoticeClearsIt)
{
    failing = {"Alpha"};
    prompts->bulkPower(agents({"Alpha"}), ParticipantBulkKind::Wake);
    ASSERT_TRUE(wakeEnds(1));
    ASSERT_TRUE(prompts->bulkWakeError());
    prompts->bulkWakeNoticeClosed();
    EXPECT_FALSE(prompts->bulkWakeError());

    clock.clearSleepRequests();
    prompts->bulkPower({}, ParticipantBulkKind::Wake);
    // The single toast is the one from Alpha's wake above, since the list was not cleared.
    EXPECT_TRUE(toasts.size() == 1) << "no toast for nobody";
    // The hide count was not reset either: Alpha's wake brought it to 2 and the empty wake adds 1.
    ASSERT_TRUE(waitUntil([&] { return hides == 3; }));
    EXPECT_EQ(clock.sleepRequests(), QList<TallowinKit::Milliseconds> {WindowPrompts::wakePause});
    EXPECT_FALSE(prompts->bulkWakeError());
}

// The records are read straight after the call, so a shutdown has to reach every agent before
// bulkPower returns, unlike a wake, which runs on through its pauses.
TEST_F(Prompts, ABulkShutdownStopsEachAgentWithoutAToastOrNotice)
{
    prompts->bulkPower(agents({"Alpha", "Beta"}), ParticipantBulkKind::Shutdown);
    EXPECT_EQ(shutDown, (QStringList {"Alpha", "Beta"}));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(noticeChanges, 0);
}

// An empty team differs from an empty bulk wake: it ends before the wake begins, so there is no
// pause. The open room serves twice, to look up the team and as the room each agent is launched
// in.
TEST_F(Prompts, TheActiveTeamWakesItsAgentsInTheOpenRoomAndNobodyWithoutOne)
{
    openRoom = QStringLiteral("room_3");
    prompts->startActiveTeam();
    EXPECT_EQ(teamRooms, (QList<std::optional<QString>> {QStringLiteral("room_3")}));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(clock.sleepRequests().size(), 0) << "no wake at all";

    team = agents({"Ann"});
    prompts->startActiveTeam();
    EXPECT_EQ(toasts, QStringList {"Turning on Ann…"});
    ASSERT_TRUE(wakeEnds(1));
    EXPECT_EQ(launched, QStringList {"Ann"});
    EXPECT_EQ(rooms, (QList<std::optional<QString>> {QStringLiteral("room_3")}));
}

// A restore goes through the same wake as the bulk action but reports failures differently. Its
// own toast comes before the wake's, and an empty session shows neither.
TEST_F(Prompts, ARestoredSessionStartsItsAgentsAndNotesThoseThatDidNotRestart)
{
    prompts->restoreSession({});
    EXPECT_TRUE(toasts.isEmpty());

    failing = {"Bo"};
    prompts->restoreSession(agents({"Ann", "Bo"}));
    EXPECT_EQ(toasts, (QStringList {WindowPrompts::interruptedToast, "Turning on 2 agents…"}));
    ASSERT_TRUE(wakeEnds(2));
    EXPECT_EQ(launched, (QStringList {"Ann", "Bo"}));
    // One note for the restore, read without a further wait once the last hide is counted, so it
    // has to be posted by then.
    ASSERT_EQ(notes.notes.size(), 1);
    EXPECT_EQ(
        notes.notes[0].text,
        QString::fromUtf8("⚠️ Bo didn't restart — wake it from the participants list."));
    EXPECT_EQ(notes.notes[0].payload.value("kind").toString(), QString("session_restore"));
    EXPECT_EQ(notes.notes[0].scope, std::nullopt);
    EXPECT_EQ(noticeChanges, 0) << "a restore notes the failures instead of a notice";

    // Every agent back: no note.
    failing.clear();
    // Back to zero for the second wake. The first left the count at 3, and wakeEnds(1) looks for
    // exactly 2.
    hides = 0;
    prompts->restoreSession(agents({"Ann"}));
    ASSERT_TRUE(wakeEnds(1));
    EXPECT_EQ(notes.notes.size(), 1);
}

// The publisher is asked for again at each stop, so clearing withNotes between calls takes effect
// at once. The third stop is dropped without an error and is not kept for later.
TEST_F(Prompts, StoppedWorkIsNotedIntoItsScopeOnlyWhileADeliveryServiceExists)
{
    prompts->workStopped({QStringLiteral("Stopped 2 agents."), QStringLiteral("room_1")});
    prompts->workStopped({QStringLiteral("Stopped the lobby."), std::nullopt});
    withNotes = false;
    prompts->workStopped({QStringLiteral("Nobody hears this."), std::nullopt});
    ASSERT_EQ(notes.notes.size(), 2);
    EXPECT_EQ(notes.notes[0].text, QString("Stopped 2 agents."));
    EXPECT_EQ(notes.notes[0].scope, QStringLiteral("room_1"));
    EXPECT_EQ(notes.notes[0].payload,
              HostNotePublisher::makePayload("work_stopped", QString(), QString(), false));
    EXPECT_EQ(notes.notes[1].scope, std::nullopt);
}

TEST_F(Prompts, TheResumePromptAsksAboutTheHeldWorkAndDeclinesUnlessResumed)
{
    // Five cards are chosen to exercise the room list: "r1" occurs twice, "r9" has no title, and
    // one card has no room. What remains is "Launch" and "Billing", each once, in the order of
    // first appearance.
    const Summary summary {{HeldCard {"t1", "codex", "Ship", QStringLiteral("r1")},
                            HeldCard {"t2", "codex", "Fix", QStringLiteral("r9")},
                            HeldCard {"t3", "claude", "Test", QStringLiteral("r1")},
                            HeldCard {"t4", "claude", "Doc", std::nullopt},
                            HeldCard {"t5", "claude", "Bill", QStringLiteral("r2")}},
                           3};
    EXPECT_FALSE(prompts->resumeDialog());
    prompts->presentResumePrompt(summary);
    std::optional<TWDialogSpec> spec = prompts->resumeDialog();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->kind, TWDialogSpec::Kind::Confirm);
    EXPECT_EQ(spec->key, QStringLiteral("resumeInterrupted"));
    EXPECT_EQ(spec->symbol, QStringLiteral("play.circle"));
    EXPECT_EQ(spec->title, QStringLiteral("Resume interrupted work?"));
    // The 5 is the number of cards. The 3 is the summary's own second value, passed on unchanged
    // and not worked out from the cards, which name just two agents.
    EXPECT_EQ(spec->body,
              InterruptedWorkPolicy::promptText(
                  5, 3, {QStringLiteral("Launch"), QStringLiteral("Billing")}));
    EXPECT_EQ(spec->help, HelpSurface::DialogResumeInterrupted);
    EXPECT_EQ(spec->primary.title, QStringLiteral("Resume"));
    EXPECT_EQ(spec->cancelTitle, QStringLiteral("Don't resume"));

    // "Don't resume" declines as chosen.
    prompts->resumePromptClosed();
    // The prompt is gone as soon as it is closed, while the decline is looked for after events
    // have run. The gap between the two is what leaves room for a button's action that arrives
    // after the closing.
    EXPECT_FALSE(prompts->resumePrompt());
    TestSupport::processEventsFor(1ms);
    EXPECT_EQ(declines, QList<DeclineReason> {DeclineReason::Chose});

    // "Resume" resumes, and its closing declines nothing, whether the dialog ends before the
    // button's action runs (as a dialog ends) or after it.
    prompts->presentResumePrompt(summary);
    prompts->resumeDialog()->primary.perform(QString());
    prompts->resumePromptClosed();
    prompts->presentResumePrompt(summary);
    // The action is copied out first, because once the prompt is closed resumeDialog() has nothing
    // to take it from.
    const auto resume = prompts->resumeDialog()->primary.perform;
    prompts->resumePromptClosed();
    // No events run between the closing and this call. If closing declined on the spot, the
    // decline would be recorded before the answer came and the count below would be 2.
    resume(QString());
    TestSupport::processEventsFor(1ms);
    EXPECT_EQ(resumes, 2);
    // Still the one decline from "Don't resume" above. Neither order of closing and resuming has
    // added another.
    EXPECT_EQ(declines.size(), 1);

    // A new summary clears the earlier answer.
    prompts->presentResumePrompt(summary);
    // Leaves the answer "resumed" behind without closing the prompt. If that answer carried over
    // to the next summary, the closing below would count as answered and the declines would stay
    // at 1.
    prompts->resumeDialog()->primary.perform(QString());
    prompts->presentResumePrompt(summary);
    prompts->resumePromptClosed();
    TestSupport::processEventsFor(1ms);
    EXPECT_EQ(declines.size(), 2);
}

// The running program against the stand-in, signed in as the development user on Harbour.
class PromptsInTheProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // Past the first run: the dashboard itself shows.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen}));
        // Created before the program starts, so the workspace already exists when the program
        // first asks for its list. The link test later switches to it.
        quay
            = cloud->state()
                  .createWorkspace("Quay", "quay", LocalCloud::LocalCloudServer::developmentUser.id)
                  .id;
        // A sign-out purges every credential of the keyring the program reads.
        ASSERT_NO_FATAL_FAILURE(startProgram({.ownKeyring = true}));
    }

    // The references lead into the running program, so use them after SetUp has started it.
    AppContext &context() { return app->context(); }
    // Dereferences the shell without a check, so call it while the dashboard's shell exists, that
    // is, while signed in.
    DashboardShell &shell() { return *app->dashboardShell(); }

    // The stand-in's coordinator notes of a kind in a workspace.
    QList<QJsonObject> notesOfKind(const QString &workspace, const QString &kind)
    {
        // Reads the server's own event log and not the program's view of it, so a match proves
        // that the note was delivered. The whole event is returned, and the caller unwraps its
        // payload.
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspace)) {
            if (event.value("type").toString() == "coordinator.note"
                && event.value("payload").toObject().value("kind").toString() == kind)
                found << event;
        }
        return found;
    }

    // ID of the second workspace, the one that is not selected at the start.
    QString quay;
};

// Follows what the signed-in window installs and what a sign-out takes away again. The presenter
// is fetched anew at each step, since it comes and goes with the sign-in sheet and a kept pointer
// would not show that.
TEST_F(PromptsInTheProgram, TheSignedInWindowHoldsTheLifecycleHooksAndTheApprovalSheets)
{
    AgentLifecycleController &lifecycle = context().agentControl().lifecycle;
    ASSERT_TRUE(lifecycle.openRoomID.isInstalled());
    EXPECT_TRUE(context().agentControl().lifecycle.presentResumePrompt.isInstalled());
    EXPECT_EQ(lifecycle.openRoomID(), std::nullopt);
    // The open room is the Rooms area's selected room while Rooms is selected.
    DashboardRouter &router = app->router();
    // A room is selected here while another area is showing, so there is still no open room. Both
    // conditions are needed: the Rooms area has to be showing, and its selection has to be a room
    // and not the lobby.
    context().rooms().nav.setSelection(RoomSelection::room(QStringLiteral("room_1")));
    EXPECT_EQ(lifecycle.openRoomID(), std::nullopt);
    router.select(AppDestination::Work);
    EXPECT_EQ(lifecycle.openRoomID(), QStringLiteral("room_1"));
    context().rooms().nav.setSelection(RoomSelection::lobby());
    EXPECT_EQ(lifecycle.openRoomID(), std::nullopt);

    // The approval sheets wait out the sign-in sheet, and hold back behind the setup.
    ASSERT_NE(app->approvalPresenter(), nullptr);
    shell().setAuthPresented(true);
    EXPECT_EQ(app->approvalPresenter(), nullptr);
    shell().setAuthPresented(false);
    ASSERT_NE(app->approvalPresenter(), nullptr);
    EXPECT_FALSE(app->approvalPresenter()->holdForSetup());
    // The hold lasts as long as the setup widget lives. Deleting it is enough to lift the hold,
    // with no separate call.
    QWidget *setup = app->openConnectTools();
    EXPECT_TRUE(app->approvalPresenter()->holdForSetup());
    delete setup;
    EXPECT_FALSE(app->approvalPresenter()->holdForSetup());

    // Signed out, the lifecycle opens no room and declines a resume prompt by itself.
    ASSERT_TRUE(TestSupport::runTask(context().signIn().session.signOut()));
    EXPECT_FALSE(lifecycle.openRoomID.isInstalled());
    EXPECT_FALSE(context().agentControl().lifecycle.presentResumePrompt.isInstalled());
    EXPECT_EQ(app->approvalPresenter(), nullptr);
}

// The toast is read right after the post, so the notification has to be handled within that call.
// For this ID the text says "An agent" and the given message follows it.
TEST_F(PromptsInTheProgram, AnAgentsLaunchFailureShowsItsToastAtTheWindowsFoot)
{
    context().notificationHub().post(
        ShellNotification::agentLaunchFailed,
        QVariantMap {{"agentID", QStringLiteral("ghost")}, {"message", QStringLiteral("No CLI.")}});
    ASSERT_TRUE(context().shell().toasts.current());
    EXPECT_EQ(context().shell().toasts.current()->text,
              QString::fromUtf8("An agent couldn’t start. No CLI."));
}

// The window asks about the interrupted work as soon as the start found it, before any agent
// starts; closing the question declines it.
TEST_F(PromptsInTheProgram, TheResumePromptShowsInTheWindowAtTheStartAndClosingItDeclines)
{
    InterruptedWork &work = context().coordination().interruptedWork;
    // Plays the part of the program's start: the preparation has to begin before it can finish
    // with the held work.
    work.beginPreparation();
    work.finishPreparation(Summary {{HeldCard {"t1", "codex", "Ship", std::nullopt}}, 2}, {});
    EXPECT_TRUE(work.promptRaised());
    // The window has already taken the question when finishPreparation returns, so it cannot be
    // handed out a second time.
    EXPECT_FALSE(work.prompt()) << "asked once";
    // Bound by reference to the dialog center's current request, so the waiting below sees the
    // dialog appear. A copy would stay empty.
    const auto &request = app->ui().dialogs().request();
    ASSERT_TRUE(waitUntil([&] { return request.has_value(); }));
    EXPECT_EQ(request->spec.key, QStringLiteral("resumeInterrupted"));
    // The dialog belongs to the dashboard's own window, so it is shown there and not over some
    // other window.
    EXPECT_EQ(request->windowId, dialogWindowIdOf(app->dashboardIfOpen()));
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // Pictures are taken only when the variable names a folder. The pause lets the dialog finish
    // drawing before the window is grabbed.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(400ms);
        EXPECT_TRUE(app->dashboardIfOpen()->grab().save(QDir(dir).filePath("resume-prompt.png")));
    }
    // Ends the dialog without pressing a button, which counts as "Don't resume". The prompt clears
    // at once, and the decline follows through the event loop, hence the wait.
    app->ui().dialogs().endRequest();
    EXPECT_FALSE(shell().prompts().resumePrompt());
    EXPECT_TRUE(waitUntil([&] { return work.declinedThisLaunch(); }));
}

// The person clicks "Resume" on the prompt in the window: the held work resumes. (The dialog
// ends before its button's action runs; the prompt's closing must not decline first.)
TEST_F(PromptsInTheProgram, ClickingResumeResumesTheHeldWork)
{
    InterruptedWork &work = context().coordination().interruptedWork;
    work.beginPreparation();
    work.finishPreparation(Summary {{HeldCard {"t1", "codex", "Ship", std::nullopt}}, 2}, {});
    // Looked up again on each pass, because the button does not exist until the dialog is built.
    // The name is made of the dialog's key and its role. The assertion around the wait keeps a
    // null pointer from being clicked.
    QAbstractButton *resume = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        resume = app->dashboardIfOpen()->findChild<QAbstractButton *>(
            QStringLiteral("dialog.resumeInterrupted.primary"));
        return resume && resume->isVisible();
    }));
    QTest::mouseClick(resume, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return work.state().phase == InterruptedWork::Phase::Settled; }));
    // Gives a late decline time to arrive. Without this wait the check below could pass merely
    // because it ran too early.
    TestSupport::processEventsFor(100ms);
    EXPECT_FALSE(work.declinedThisLaunch());
    EXPECT_FALSE(shell().prompts().resumePrompt());
}

// Unanswered, the question ends with its timeout, and the window no longer asks it.
TEST_F(PromptsInTheProgram, TheQuestionLeavesTheWindowOnceItsTimeoutEndedIt)
{
    InterruptedWork &work = context().coordination().interruptedWork;
    work.beginPreparation();
    // A summary without cards still raises the question, so the window must not rely on there
    // being one.
    work.finishPreparation(Summary {{}, 1}, {});
    ASSERT_TRUE(waitUntil([&] { return shell().prompts().resumePrompt().has_value(); }));
    // Ends the question directly with the timeout's reason, so the test need not sit through the
    // timeout itself.
    TestSupport::runTask(work.decline(DeclineReason::TimedOut));
    EXPECT_TRUE(waitUntil([&] { return !shell().prompts().resumePrompt(); }));
    TestSupport::processEventsFor(100ms);
    // A timeout is not the person's answer, so it does not count as declined for this launch. The
    // check also shows that the window, in dropping its prompt, sends no decline of its own, which
    // would set it.
    EXPECT_FALSE(work.declinedThisLaunch());
}

TEST_F(PromptsInTheProgram, AStopOfWorkIsNotedToTheSelectedWorkspace)
{
    // A stop reported before the delivery service exists would be dropped, so the post has to wait
    // for it.
    ASSERT_TRUE(waitUntil([&] { return context().deliveryService() != nullptr; }));
    context().notificationHub().post(
        ShellNotification::workStopped,
        ShellNotification::workStoppedPayload({QStringLiteral("Stopped Codex."), std::nullopt}));
    ASSERT_TRUE(waitUntil([&] { return notesOfKind(ws, "work_stopped").size() == 1; }));
    EXPECT_EQ(notesOfKind(ws, "work_stopped").first().value("payload").toObject().value("text"),
              QString("Stopped Codex."));
    // Without text nothing is posted.
    context().notificationHub().post(ShellNotification::workStopped,
                                     QVariantMap {{"scope", QStringLiteral("room_1")}});
    // Nothing should arrive, so there is no event to wait for. A fixed time passes before the
    // count is compared with the one note already there.
    TestSupport::processEventsFor(200ms);
    EXPECT_EQ(notesOfKind(ws, "work_stopped").size(), 1);
}

TEST_F(PromptsInTheProgram, ALinkIntoAnotherWorkspaceSelectsItBeforeOpeningTheObject)
{
    // The route names the workspace as well as the object, and comparing the whole route below
    // shows that both came through.
    const DeepLinkRoute route {DeepLinkRoute::Target::Object, quay, QStringLiteral("obj_1"),
                               QStringLiteral("objects")};
    context().notificationHub().post(ShellNotification::deepLinkRoute,
                                     ShellNotification::deepLinkPayload(route));
    DashboardRouter &router = app->router();
    // The route becomes pending after the workspace has changed, so the selection can be read
    // straight away. Changing the workspace reloads its data, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return router.pendingRoute == route; }, 30s));
    EXPECT_EQ(context().selectedWorkspaceId(), quay);
    EXPECT_EQ(router.path(), QList<DashboardRoute> {DashboardRoute::objectDetail("obj_1")});

    // A link to a workspace, or to one the person does not have, changes no selection.
    const DeepLinkRoute elsewhere {DeepLinkRoute::Target::Task, QStringLiteral("ws_unknown"),
                                   QStringLiteral("t1"), QStringLiteral("work")};
    context().notificationHub().post(ShellNotification::deepLinkRoute,
                                     ShellNotification::deepLinkPayload(elsewhere));
    // The route is still handed to the router, which shows that the link was handled. The
    // selection stays on Quay, where the first link left it.
    ASSERT_TRUE(waitUntil([&] { return router.pendingRoute == elsewhere; }));
    EXPECT_EQ(context().selectedWorkspaceId(), quay);
}

// The same wake as in the tests over doubles, here with real launches: the failure comes from the
// lifecycle, and the notice appears as a dialog in the window.
TEST_F(PromptsInTheProgram, ABulkWakeStartsTheAgentsThroughTheLifecycleAndNamesTheOneThatDidNot)
{
    // A local of the test, so it stays in place until the terminals below have been ended.
    TestSupport::FakeCliFolder cli;
    DiscussionAgent claude = rosterAgent(QStringLiteral("claude"), QStringLiteral("Claude"));
    claude.kind = QStringLiteral("claude");
    // No coding tool runs an agent of no kind: its launch fails.
    const DiscussionAgent ghost = rosterAgent(QStringLiteral("ghost"), QStringLiteral("Ghost"));
    shell().prompts().bulkPower({claude, ghost}, ParticipantBulkKind::Wake);
    ASSERT_TRUE(context().shell().toasts.current());
    EXPECT_EQ(context().shell().toasts.current()->text, QStringLiteral("Turning on 2 agents…"));
    const auto &request = app->ui().dialogs().request();
    // The notice comes after both launches and their pauses, so once it is there Claude's launch
    // has ended too and its terminal can be inspected without another wait.
    ASSERT_TRUE(waitUntil([&] { return request.has_value(); }, 30s));
    EXPECT_EQ(request->spec.key, QStringLiteral("bulkWakeFailed"));
    EXPECT_EQ(request->spec.body, QStringLiteral("1 of 2 couldn't start: Ghost."));
    // Terminals are registered under the agent's ID, not its display name. A session on the
    // runtime shows that the launch went through.
    TerminalRuntime *pane = context().terminals().registry.runtime("claude");
    ASSERT_TRUE(pane && pane->session());
    EXPECT_FALSE(app->agentWindows().isVisible("claude")) << "its console stays hidden";
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(400ms);
        EXPECT_TRUE(
            app->dashboardIfOpen()->grab().save(QDir(dir).filePath("bulk-wake-notice.png")));
    }
    // Ending the dialog is passed back to the prompts as the notice's closing, which clears the
    // error.
    app->ui().dialogs().endRequest();
    EXPECT_FALSE(shell().prompts().bulkWakeError());
    // Ends Claude's session and waits until no agent is live, so that no process runs on while the
    // program is being torn down.
    context().terminals().registry.terminateAll(QStringLiteral("test over"));
    EXPECT_TRUE(waitUntil([&] { return context().terminals().registry.liveAgentIDs().isEmpty(); }));
}

} // namespace window_prompts_test
