// The workspace's word on which agents run, across the program's end: after the program and the
// stand-in stopped and started again on one state, with the agents still listed online from
// the earlier run, every agent is woken by its first mention; a quit tells the workspace at
// once that this computer's agents are gone; what a restart carries of the work the person
// left running waits for their answer to the resume prompt, asked at the start, while a new
// message goes at once; and a pause outlives the quit.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/quit_sequence.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/interrupted_work.h"
#include "discussion/conversation_services.h"
#include "discussion/reply_arc_registry.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/reply_arc_caption_view.h"
#include "ui/participants/participant_row.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "roster.h"
#include "screenshots.h"
#include "task_runner.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace agent_presence_restart_program_test {

using namespace std::chrono_literals;

const QStringList agentIds {"ana", "bo", "cy"};

QJsonObject agentRow(const QString &id, const QString &name)
{
    return {{"id", "agt_" + id},
            {"agent_id", id},
            {"display_name", name},
            {"kind", "claude"},
            {"created_at", "2026-03-01T12:00:00Z"}};
}

// Three Claude agents on the fake CLI, each answering what is typed into it.
class AgentsAcrossTheProgramsEnd : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { cli.setScenario("claude", "turn = reply\n"); }

    void TearDown() override
    {
        endProgram();
        ProgramTest::TearDown();
    }

    // `seed` goes between the stand-in's start and the program's.
    void startBoth(
        bool kept, const std::function<void()> &seed = [] {})
    {
        ASSERT_NO_FATAL_FAILURE(startCloud(
            {.agents = {agentRow("ana", "Ana"), agentRow("bo", "Bo"), agentRow("cy", "Cy")},
             .welcome = Welcome::PastWithTools,
             .kept = kept}));
        seed();
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true}));
    }

    // The program ends without a word to the stand-in, its panes with it.
    void endProgram()
    {
        if (!app)
            return;
        TerminalRegistry &panes = app->context().terminals().registry;
        panes.terminateAll(QStringLiteral("test over"));
        TestSupport::waitUntil([&] { return panes.liveAgentIDs().isEmpty(); });
        app.reset();
    }

    // The person's message to the agent, as the composer of another of their computers posts
    // it; its text.
    QString mention(const QString &agentId, QString *eventId = nullptr)
    {
        const QString text = QStringLiteral("@%1 please answer %2").arg(agentId).arg(++m_posted);
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = "human.message";
        event.payload = QJsonObject {{"text", text}, {"mentions", QJsonArray {agentId}}};
        event.source = "manual";
        event.actorId = LocalCloud::LocalCloudServer::developmentUser.id;
        const QJsonObject stored
            = cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), ws, event);
        if (eventId)
            *eventId = stored.value("id").toString();
        return text;
    }

    // The agent's answer in the message's thread, as it posts one through its tools.
    void answer(const QString &agentId, const QString &eventId)
    {
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = "agent.message";
        event.payload = QJsonObject {{"text", "Done."}};
        event.parentId = eventId;
        event.source = agentId;
        event.actorId = agentId;
        cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), ws, event);
    }

    // How many times the text was typed into the agents' CLI, over every run of the program.
    qsizetype timesTyped(const QString &text) const
    {
        qsizetype times = 0;
        for (const TestSupport::FakeCliFolder::LogEntry &line : cli.log("claude")) {
            if (line.kind == "submit" && line.payload.contains(text.toUtf8()))
                ++times;
        }
        return times;
    }

    // The message was typed into the agent's CLI, running in a pane here.
    bool typedIn(const QString &agentId, const QString &text) const
    {
        TerminalRuntime *pane = app->context().terminals().registry.runtime(agentId);
        if (!pane || !pane->session())
            return false;
        for (const TestSupport::FakeCliFolder::LogEntry &line : cli.log("claude")) {
            if (line.kind == "submit" && line.payload.contains(text.toUtf8()))
                return true;
        }
        return false;
    }

    // The agents the stand-in lists online now: a host listed them in a report still inside
    // the presence window.
    QSet<QString> listedOnline() const
    {
        QSet<QString> online;
        const QDateTime now = cloud->state().now();
        for (const LocalCloud::Roster::Host &host :
             cloud->state().area<LocalCloud::Roster>().workspaces.value(ws).hosts) {
            if (host.lastSeen.secsTo(now) < LocalCloud::Roster::presenceWindowSeconds)
                online.unite(QSet<QString>(host.agentIds.cbegin(), host.agentIds.cend()));
        }
        return online;
    }

    // The texts of the waking notes posted.
    QStringList wakingNotes() const
    {
        QStringList texts;
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(ws)) {
            const QJsonObject payload = event.value("payload").toObject();
            if (event.value("type") == "coordinator.note" && payload.value("kind") == "waking")
                texts << payload.value("text").toString();
        }
        return texts;
    }

    // The resume prompt the dashboard shows, answered with a click on its "Resume"; false when
    // the start found nothing to ask about, or none shows within `within`.
    bool resumeWhenAsked(std::chrono::milliseconds within = 45s)
    {
        // The start reads what the last run left before it asks: settled, there is nothing to
        // ask about, and no prompt comes however long the test waits for one.
        const InterruptedWork &interrupted = app->context().coordination().interruptedWork;
        if (!TestSupport::waitUntil(
                [&] { return interrupted.state().phase != InterruptedWork::Phase::Unknown; },
                within))
            return false;
        if (interrupted.state().phase == InterruptedWork::Phase::Settled)
            return false;
        QAbstractButton *resume = nullptr;
        const bool shown = TestSupport::waitUntil(
            [&] {
                resume = window() ? window()->findChild<QAbstractButton *>(
                             QStringLiteral("dialog.resumeInterrupted.primary"))
                                  : nullptr;
                return resume && resume->isVisible();
            },
            within);
        if (!shown)
            return false;
        TestSupport::saveShot(TestSupport::grabAsPainted(resume->window()),
                              QStringLiteral("resume-question"));
        QTest::mouseClick(resume, Qt::LeftButton);
        return true;
    }

    // The program quits as a person quits it, once the workspace knows its live agents: they
    // become the interrupted work of the next start.
    void quitProgram(const QString &liveAgent)
    {
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return listedOnline().contains(liveAgent); }, 60s));
        QuitSequence &quit = app->delegate().quitSequence();
        bool terminated = false;
        QObject::connect(&quit, &QuitSequence::terminated, app.get(), [&] { terminated = true; });
        quit.setSkipQuitConfirmation(true);
        quit.requestQuit();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return terminated; }));
        endProgram();
    }

    // The person's messages typed into the agents' CLI, over every run of the program, in order.
    QStringList submitted() const
    {
        QStringList texts;
        for (const TestSupport::FakeCliFolder::LogEntry &line : cli.log("claude")) {
            if (line.kind == "submit")
                texts << QString::fromUtf8(line.payload);
        }
        return texts;
    }

    // Where in `submitted()` the message was typed (its first time from `from` on); -1: never.
    qsizetype typedAt(const QString &text, qsizetype from = 0) const
    {
        const QStringList texts = submitted();
        for (qsizetype i = from; i < texts.size(); ++i) {
            if (texts.at(i).contains(text))
                return i;
        }
        return -1;
    }

    // The stage the message's arc is at once the Lobby has read it from its history.
    std::optional<ReplyArcStage> arcOnceRead(const QString &eventId)
    {
        lobby = app->openLobby();
        ReplyArcRegistry &arcs = app->context().conversations().replyArcs;
        TestSupport::waitUntil([&] { return arcs.arc(eventId).has_value(); }, 20s);
        const std::optional<ReplyArcState> arc = arcs.arc(eventId);
        return arc ? std::optional(arc->stage) : std::nullopt;
    }

    // How many messages the Lobby shows as not answered before the quit.
    qsizetype shownNotAnswered() const
    {
        static const QString text
            = QStringLiteral("Not answered before Dizuri quit \u2014 resend it to ask again");
        qsizetype shown = 0;
        if (lobby) {
            for (const ReplyArcCaptionView *caption : lobby->findChildren<ReplyArcCaptionView *>())
                shown += caption->isVisible() && caption->text() == text;
        }
        return shown;
    }

    QPointer<CoordinationWindow> lobby;

    // Each agent mentioned once and answering here, with the stand-in listing all of them; with
    // `resume`, the resume prompt its start raises is answered first.
    void mentionEachAndAwaitItsStart(bool resume = false)
    {
        QHash<QString, QString> asked;
        for (const QString &id : agentIds)
            asked.insert(id, mention(id));
        if (resume)
            EXPECT_TRUE(resumeWhenAsked());
        for (const QString &id : agentIds)
            EXPECT_TRUE(TestSupport::waitUntil([&] { return typedIn(id, asked.value(id)); }, 45s))
                << id.toStdString() << " was not started by its first mention";
    }

    TestSupport::FakeCliFolder cli;

private:
    int m_posted = 0;
};

TEST_F(AgentsAcrossTheProgramsEnd, AfterARestartEachAgentListedOnlineIsWokenByItsFirstMention)
{
    ASSERT_NO_FATAL_FAILURE(startBoth(true));
    ASSERT_NO_FATAL_FAILURE(mentionEachAndAwaitItsStart());
    const QSet<QString> all(agentIds.cbegin(), agentIds.cend());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return listedOnline() == all; }, 60s));

    // Both stop, the stand-in first, so the program's end never reaches it: the workspace
    // still lists the agents online when the two start again.
    cloud.reset();
    endProgram();
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    ASSERT_EQ(listedOnline(), all);
    const qsizetype notesBefore = wakingNotes().size();
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true}));

    // What each was typed and had not answered waits for the person's answer to the resume
    // prompt the start raises.
    ASSERT_NO_FATAL_FAILURE(mentionEachAndAwaitItsStart(true));
    const QStringList notes = wakingNotes().mid(notesBefore);
    EXPECT_EQ(notes.size(), agentIds.size()) << notes.join('\n').toStdString();
    // None of them coordinates: each is woken to answer the message.
    for (const char *name : {"Ana", "Bo", "Cy"})
        EXPECT_TRUE(notes.contains(QStringLiteral("⏳ Waking %1 to answer you — I'll deliver your "
                                                  "message once it's online.")
                                       .arg(name)))
            << notes.join('\n').toStdString();
}

TEST_F(AgentsAcrossTheProgramsEnd, AQuitTellsTheWorkspaceAtOnceThatItsAgentsAreGone)
{
    ASSERT_NO_FATAL_FAILURE(startBoth(false));
    ASSERT_NO_FATAL_FAILURE(mentionEachAndAwaitItsStart());
    const QSet<QString> all(agentIds.cbegin(), agentIds.cend());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return listedOnline() == all; }, 60s));

    QuitSequence &quit = app->delegate().quitSequence();
    bool terminated = false;
    QSet<QString> listedAtTheEnd = all;
    QObject::connect(&quit, &QuitSequence::terminated, app.get(), [&] {
        terminated = true;
        listedAtTheEnd = listedOnline();
    });
    quit.setSkipQuitConfirmation(true);
    quit.requestQuit();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return terminated; }));
    EXPECT_TRUE(listedAtTheEnd.isEmpty())
        << QStringList(listedAtTheEnd.cbegin(), listedAtTheEnd.cend()).join(", ").toStdString();
}

// Only the interrupted work waits for the person's answer: asked at the start, the question may
// go unseen (the window behind others, in the tray), and a new message still goes to its agent
// as soon as it is ready, while what the restart carried waits, untyped.
TEST_F(AgentsAcrossTheProgramsEnd, ANewMessageGoesWhileTheQuestionWaits)
{
    ASSERT_NO_FATAL_FAILURE(startBoth(true));
    const QString before = mention("ana");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return typedIn("ana", before); }, 45s));
    cloud.reset();
    endProgram();
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true}));
    const InterruptedWork &interrupted = app->context().coordination().interruptedWork;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return interrupted.state().phase == InterruptedWork::Phase::Pending; }, 45s));
    // Asked at once, before any agent starts.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return interrupted.promptRaised(); }, 10s));

    const QString now = mention("ana");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return typedIn("ana", now); }, 60s));
    TestSupport::processEventsFor(3s);
    EXPECT_EQ(interrupted.state().phase, InterruptedWork::Phase::Pending);
    EXPECT_EQ(timesTyped(before), 1) << "the carried message waits for the answer";
    EXPECT_EQ(timesTyped(now), 1);
}

// Every message keeps a true receipt across a restart: one whose turn ended in its coding
// tool's error still says so once the program starts again, and it is not typed again.
TEST_F(AgentsAcrossTheProgramsEnd, AFailedTurnsReceiptReadsTheSameAfterARestart)
{
    cli.setScenario("claude", "turn = error\nturn.ms = 300\n");
    ASSERT_NO_FATAL_FAILURE(startBoth(true));
    QString eventId;
    const QString asked = mention("ana", &eventId);
    const ReplyArcStage failed = ReplyArcStage::turnFailed(
        "ana",
        QStringLiteral("API Error: Can't reach the API server \u2014 check your internet or DNS "
                       "(ENOTFOUND)"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return arcOnceRead(eventId) == failed; }, 60s));
    TestSupport::saveShot(TestSupport::grabAsPainted(lobby), QStringLiteral("failed-turn"));
    ASSERT_NO_FATAL_FAILURE(quitProgram("ana"));

    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true}));
    EXPECT_FALSE(resumeWhenAsked(10s)) << "nothing of a failed turn is carried";
    EXPECT_EQ(arcOnceRead(eventId), failed);
    TestSupport::saveShot(TestSupport::grabAsPainted(lobby),
                          QStringLiteral("failed-turn-after-restart"));
    TestSupport::processEventsFor(3s);
    EXPECT_EQ(timesTyped(asked), 1);
}

// A message typed into an agent's CLI just before both programs stopped: unanswered, it is typed
// again once after they start again and the person chose Resume; answered, it is not. Also when the
// workspace hands it out again because the cursor never moved past it (the program stopped before
// it could), and when the answer reached the workspace as the program ended, behind more than a
// page of events.
struct InFlightCase
{
    const char *name;
    bool answeredBeforeTheEnd;
    bool cursorBehind;
    qsizetype timesTyped;
    bool answeredAtTheEnd = false;
    // The restart asks before it types it again: it found the message unanswered.
    bool asked = false;
};

void PrintTo(const InFlightCase &row, std::ostream *out)
{
    *out << row.name;
}

class AMessageInFlightAtTheEnd
    : public AgentsAcrossTheProgramsEnd
    , public testing::WithParamInterface<InFlightCase>
{
};

TEST_P(AMessageInFlightAtTheEnd, IsTypedAgainOnceAfterTheRestartUnlessItWasAnswered)
{
    ASSERT_NO_FATAL_FAILURE(startBoth(true, [&] {
        if (GetParam().cursorBehind)
            cloud->faults().add(LocalCloud::Fault::status(503, "unavailable", "Try again later.")
                                    .on("POST", "/api/workspaces/" + ws + "/subscriptions/",
                                        LocalCloud::Fault::PathMatch::Prefix)
                                    .times(100'000));
    }));
    QString eventId;
    const QString asked = mention("ana", &eventId);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return typedIn("ana", asked); }, 45s));
    if (GetParam().answeredBeforeTheEnd) {
        answer("ana", eventId);
        // The program has read the answer.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                AgentDeliveryService *delivery = app->context().deliveryService();
                return delivery && delivery->carried().byAgent().isEmpty();
            },
            30s));
    }

    cloud.reset();
    endProgram();
    ASSERT_NO_FATAL_FAILURE(restartCloud());
    if (GetParam().answeredAtTheEnd) {
        // Another agent's acknowledgements fill the first page the program reads.
        for (int i = 0; i < AgentDeliveryService::pollLimit; ++i) {
            LocalCloud::EventLog::NewEvent ack;
            ack.topic = "agent.message";
            ack.type = "agent.ack";
            ack.payload = QJsonObject {{"text", QStringLiteral("ok %1").arg(i)}};
            ack.source = "bo";
            ack.actorId = "bo";
            cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), ws, ack);
        }
        answer("ana", eventId);
    }
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true}));

    // A later message wakes the agent; what the restart carried waits for the person's Resume.
    const QString later = mention("ana");
    EXPECT_EQ(resumeWhenAsked(GetParam().asked ? 45s : 10s), GetParam().asked);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return typedIn("ana", later); }, 60s));
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return timesTyped(asked) == GetParam().timesTyped; }, 30s));
    TestSupport::processEventsFor(3s);
    EXPECT_EQ(timesTyped(asked), GetParam().timesTyped);
    EXPECT_EQ(timesTyped(later), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Restart, AMessageInFlightAtTheEnd,
    testing::Values(InFlightCase {"Unanswered", false, false, 2, false, true},
                    InFlightCase {"AnsweredBeforeTheEnd", true, false, 1},
                    InFlightCase {"UnansweredWithTheCursorBehind", false, true, 2, false, true},
                    InFlightCase {"AnsweredWithTheCursorBehind", true, true, 1},
                    // Read only after the start carried it: asked about, never typed again.
                    InFlightCase {"AnsweredAsTheProgramEndedBehindAPage", false, false, 1, true,
                                  true}),
    [](const testing::TestParamInfo<InFlightCase> &info) { return std::string(info.param.name); });

// What the person does before each quit.
enum class BeforeTheQuit {
    // Nothing: the message is typed and not answered.
    LeaveUnanswered,
    // Stop in the Lobby's composer, the message in the agent's turn.
    Stop,
    // Pause from the agent's row, and send it one more message, held for it.
    Pause,
};

struct CarryRow
{
    const char *name;
    BeforeTheQuit before;
    const char *scenario;
};

void PrintTo(const CarryRow &row, std::ostream *out)
{
    *out << row.name;
}

class TheWorkLeftAtAQuit
    : public AgentsAcrossTheProgramsEnd
    , public testing::WithParamInterface<CarryRow>
{
protected:
    // The composer's Stop in the Lobby, as the person clicks it.
    void stopFromTheLobby()
    {
        lobby = app->openLobby();
        ASSERT_TRUE(lobby);
        QAbstractButton *stop = nullptr;
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                stop = lobby->findChild<QAbstractButton *>(QStringLiteral("composer.stop"));
                return stop && stop->isVisible();
            },
            20s));
        const qsizetype before = interruptions();
        QTest::mouseClick(stop, Qt::LeftButton);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return interruptions() > before; }, 10s));
    }

    qsizetype interruptions() const
    {
        qsizetype count = 0;
        for (const TestSupport::FakeCliFolder::LogEntry &line : cli.log("claude"))
            count += line.kind == "event" && line.payload == "interrupted";
        return count;
    }

    // "Pause" from the agent's row in the Lobby, or "Resume" from its controls or, running
    // nowhere (paused before the quit), its context menu, as the person chooses it.
    void fromItsRow(const QString &title)
    {
        lobby = app->openLobby();
        ASSERT_TRUE(lobby);
        QAction *chosen = nullptr;
        std::unique_ptr<QMenu> context;
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                for (QToolButton *controls :
                     lobby->findChildren<QToolButton *>(QStringLiteral("participants.controls"))) {
                    Q_EMIT controls->menu()->aboutToShow();
                    for (QAction *action : controls->menu()->actions()) {
                        if (action->text() == title)
                            chosen = action;
                    }
                }
                for (ParticipantRow *row : lobby->findChildren<ParticipantRow *>()) {
                    if (chosen || row->agent().agentId != QStringLiteral("ana"))
                        continue;
                    context.reset(row->buildContextMenu(nullptr));
                    for (QAction *action : context->actions()) {
                        if (action->text() == title)
                            chosen = action;
                    }
                }
                return chosen != nullptr;
            },
            20s))
            << title.toStdString();
        const bool pausing = title == QStringLiteral("Pause");
        chosen->trigger();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return app->context().terminals().pauses.isPaused("ana") == pausing; }, 10s));
    }
};

// Three runs of the program, quit twice as a person quits it. A restart starts nothing by itself
// and types nothing of the work it carries before the person answers its resume prompt, asked at
// the start: it carries a message typed and not answered once, never a message a Stop caught or
// one typed into an agent the person paused, and each it does not carry reads as not answered
// before the quit; a message carried once is not carried again. A pause (the Lobby's Stop
// pauses too) outlives the quit: nothing starts the agent but the person's Resume, and what was
// held for it then goes, in the order posted.
TEST_P(TheWorkLeftAtAQuit, IsCarriedOnlyAsThePersonLeftItAndAsksFirst)
{
    const CarryRow &row = GetParam();
    cli.setScenario("claude", QString::fromLatin1(row.scenario));
    ASSERT_NO_FATAL_FAILURE(startBoth(true));
    QStringList asked;
    QStringList askedIds;
    QStringList held;
    for (int run = 0; run < 3; ++run) {
        const bool pausedAtTheQuit = run > 0 && row.before != BeforeTheQuit::LeaveUnanswered;
        if (run > 0) {
            ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true}));
            // Nothing starts, nothing is typed, before the person speaks.
            const qsizetype typedBefore = submitted().size();
            TestSupport::processEventsFor(4s);
            EXPECT_EQ(app->context().terminals().registry.runtime("ana"), nullptr) << run;
            EXPECT_EQ(submitted().size(), typedBefore) << run;
            EXPECT_EQ(app->context().terminals().pauses.isPaused("ana"), pausedAtTheQuit) << run;
            if (pausedAtTheQuit && run == 1) {
                lobby = app->openLobby();
                TestSupport::saveShot(TestSupport::grabAsPainted(lobby),
                                      QStringLiteral("paused-after-restart-") + row.name);
            }
        }
        QString eventId;
        asked << mention("ana", &eventId);
        askedIds << eventId;
        const qsizetype typedBefore = submitted().size();
        // A message typed and left unanswered is carried, and a message held for the paused
        // agent waits: each is asked about first.
        const bool carried = run > 0 && row.before == BeforeTheQuit::LeaveUnanswered;
        const bool asks = carried || (run > 0 && row.before == BeforeTheQuit::Pause);
        EXPECT_EQ(resumeWhenAsked(asks ? 45s : 10s), asks) << run;
        if (pausedAtTheQuit) {
            // Still paused: the mention starts nothing, until the person resumes the agent.
            TestSupport::processEventsFor(3s);
            EXPECT_EQ(app->context().terminals().registry.runtime("ana"), nullptr) << run;
            EXPECT_EQ(timesTyped(asked.last()), 0) << run;
            ASSERT_NO_FATAL_FAILURE(fromItsRow(QStringLiteral("Resume")));
        }
        ASSERT_TRUE(TestSupport::waitUntil([&] { return typedIn("ana", asked.last()); }, 60s))
            << run;
        if (run > 0) {
            const QString &previous = asked.at(run - 1);
            // Carried: typed once more, before the newer message.
            EXPECT_EQ(timesTyped(previous), carried ? 2 : 1) << run;
            if (carried)
                EXPECT_LT(typedAt(previous, typedBefore), typedAt(asked.last(), typedBefore))
                    << run;
            else
                EXPECT_EQ(arcOnceRead(askedIds.at(run - 1)), ReplyArcStage::notAnsweredBeforeQuit())
                    << run;
            // Carried once already: not again.
            if (run > 1)
                EXPECT_EQ(timesTyped(asked.at(run - 2)), carried ? 2 : 1) << run;
            // Held for the agent paused at the quit: typed once it is resumed, before the newer.
            if (row.before == BeforeTheQuit::Pause) {
                EXPECT_EQ(timesTyped(held.at(run - 1)), 1) << run;
                EXPECT_LT(typedAt(held.at(run - 1), typedBefore),
                          typedAt(asked.last(), typedBefore))
                    << run;
            }
            // And the Lobby says so under each not carried, those of the earlier runs still
            // (their receipts outlive a restart): with a paused agent, each held for it at an
            // earlier quit too, typed after its Resume and not answered either.
            if (!carried) {
                const qsizetype notAnswered
                    = row.before == BeforeTheQuit::Pause ? run + (run - 1) : run;
                EXPECT_TRUE(
                    TestSupport::waitUntil([&] { return shownNotAnswered() == notAnswered; }, 10s))
                    << run << ": " << shownNotAnswered();
                if (run == 2)
                    TestSupport::saveShot(TestSupport::grabAsPainted(lobby),
                                          QStringLiteral("not-answered-before-quit-") + row.name);
            }
        }
        switch (row.before) {
        case BeforeTheQuit::LeaveUnanswered:
            break;
        case BeforeTheQuit::Stop:
            ASSERT_NO_FATAL_FAILURE(stopFromTheLobby());
            break;
        case BeforeTheQuit::Pause: {
            ASSERT_NO_FATAL_FAILURE(fromItsRow(QStringLiteral("Pause")));
            held << mention("ana");
            TestSupport::processEventsFor(3s);
            EXPECT_EQ(timesTyped(held.last()), 0) << run;
            break;
        }
        }
        ASSERT_NO_FATAL_FAILURE(quitProgram("ana"));
    }
    // The last one waits for the Resume still to come.
    if (!held.isEmpty())
        EXPECT_EQ(typedAt(held.last()), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Restarts, TheWorkLeftAtAQuit,
    testing::Values(CarryRow {"TypedAndUnanswered", BeforeTheQuit::LeaveUnanswered,
                              "turn = quiet\n"},
                    CarryRow {"AfterAStop", BeforeTheQuit::Stop, "turn = working\n"},
                    CarryRow {"WithAPausedAgent", BeforeTheQuit::Pause, "turn = quiet\n"}),
    [](const testing::TestParamInfo<CarryRow> &info) { return std::string(info.param.name); });

} // namespace agent_presence_restart_program_test
