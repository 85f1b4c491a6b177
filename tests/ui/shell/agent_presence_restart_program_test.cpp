// The workspace's word on which agents run, across the program's end: after the program and the
// stand-in stopped and started again on one state, with the agents still listed online from
// the earlier run, every agent is woken by its first mention; and a quit tells the workspace at
// once that this computer's agents are gone.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/quit_sequence.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "ui/shell/tallowin_app.h"

#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "roster.h"
#include "task_runner.h"

#include <QJsonArray>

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

    // Each agent mentioned once and answering here, with the stand-in listing all of them.
    void mentionEachAndAwaitItsStart()
    {
        QHash<QString, QString> asked;
        for (const QString &id : agentIds)
            asked.insert(id, mention(id));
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

    ASSERT_NO_FATAL_FAILURE(mentionEachAndAwaitItsStart());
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

// A message typed into an agent's CLI just before both programs stopped: unanswered, it is typed
// again once after they start again; answered, it is not. Also when the workspace hands it out
// again because the cursor never moved past it (the program stopped before it could), and when
// the answer reached the workspace as the program ended, behind more than a page of events.
struct InFlightCase
{
    const char *name;
    bool answeredBeforeTheEnd;
    bool cursorBehind;
    qsizetype timesTyped;
    bool answeredAtTheEnd = false;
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

    // A later message waits behind what is typed again, so once it is typed the count is final.
    const QString later = mention("ana");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return typedIn("ana", later); }, 60s));
    EXPECT_EQ(timesTyped(asked), GetParam().timesTyped);
    EXPECT_EQ(timesTyped(later), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Restart, AMessageInFlightAtTheEnd,
    testing::Values(InFlightCase {"Unanswered", false, false, 2},
                    InFlightCase {"AnsweredBeforeTheEnd", true, false, 1},
                    InFlightCase {"UnansweredWithTheCursorBehind", false, true, 2},
                    InFlightCase {"AnsweredWithTheCursorBehind", true, true, 1},
                    InFlightCase {"AnsweredAsTheProgramEndedBehindAPage", false, false, 1, true}),
    [](const testing::TestParamInfo<InFlightCase> &info) { return std::string(info.param.name); });

} // namespace agent_presence_restart_program_test
